/*
 * Turns a page URL into a served file in separate steps: request_path_of cuts the path out of the
 * URL, and serve_asset decodes it, looks it up in the table, decompresses the entry and picks a
 * content type. The functions keep no state between calls, and the table belongs to the caller.
 * Lookup works on compressed entries, while the type is chosen from the decompressed bytes, so
 * decompression has to come first.
 */
#include "host/assets/resolver.h"

#include <brotli/decode.h>

#include <array>
#include <cstring>

namespace zelmora::assets {

namespace {

// The value of one hex digit in either case, or -1 for any other character, which percent_decode
// uses as its validity test.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_bytes(std::string_view content, std::string_view signature,
                       std::size_t offset = 0) {
  // The length is checked first because substr throws when offset lies beyond the end of content.
  return content.size() >= offset + signature.size() &&
         content.substr(offset, signature.size()) == signature;
}

// Binary file signatures; plain text never matches, so text files fall through to the
// extension table.
std::optional<std::string> sniff(std::string_view c) {
  using namespace std::string_view_literals;
  // The sv suffix keeps NUL bytes inside a signature. Without it the icon signature, which starts
  // with a NUL, would become an empty view and match every file.
  if (starts_with_bytes(c, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with_bytes(c, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with_bytes(c, "GIF87a"sv) || starts_with_bytes(c, "GIF89a"sv)) return "image/gif";
  // RIFF is a container shared by several formats; the four bytes after it hold a size, so the
  // format name is looked for at offset 8.
  if (starts_with_bytes(c, "RIFF"sv) && starts_with_bytes(c, "WEBP"sv, 8)) return "image/webp";
  if (starts_with_bytes(c, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (starts_with_bytes(c, "%PDF-"sv)) return "application/pdf";
  if (starts_with_bytes(c, "wOFF"sv)) return "font/woff";
  if (starts_with_bytes(c, "wOF2"sv)) return "font/woff2";
  if (starts_with_bytes(c, "\x00\x61\x73\x6d"sv)) return "application/wasm";
  if (starts_with_bytes(c, "ftyp"sv, 4)) return "video/mp4";
  if (starts_with_bytes(c, "\x1f\x8b"sv)) return "application/gzip";
  if (starts_with_bytes(c, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with_bytes(c, "OggS"sv)) return "audio/ogg";
  return std::nullopt;
}

// A linear scan for an exact match, so the table need not be sorted. The result points into the
// caller's table.
const AssetEntry* find(std::span<const AssetEntry> table, std::string_view key) {
  for (const auto& entry : table)
    if (entry.path == key) return &entry;
  return nullptr;
}

}  // namespace

std::string request_path_of(std::string_view url) {
  std::size_t start = 0;
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    start = url.find('/', scheme + 3);
    if (start == std::string_view::npos) return "/";
  }
  std::string_view rest = url.substr(start);
  rest = rest.substr(0, rest.find_first_of("?#"));
  return rest.empty() ? "/" : std::string(rest);
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The bound keeps both digits inside s. "%2E" gives 2 * 16 + 14 = 46, a dot. The output is not
    // decoded again, so "%252E" becomes "%2E".
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string content_type_for(std::string_view path, std::string_view content) {
  const bool svg = path.size() >= 4 && path.substr(path.size() - 4) == ".svg";
  if (!svg) {
    if (auto sniffed = sniff(content)) return *sniffed;
  }
  // Takes what follows the last dot of the whole path and compares it byte for byte, so "CSS" in
  // capitals is not found and gets the default.
  auto dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  static const std::array<std::pair<std::string_view, std::string_view>, 16> kTypes = {{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const auto& [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "text/html";
}

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::array<uint8_t, 64 * 1024> buffer;
  size_t available_in = size;
  const uint8_t* next_in = data;
  BrotliDecoderResult result;
  // All input is supplied at once, so the loop repeats only to empty the 64 KiB buffer. A decoder
  // that asks for more input has met a truncated stream, which ends the loop and is reported as
  // failure below.
  do {
    size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

AssetResponse serve_asset(std::string_view request_path, std::span<const AssetEntry> table,
                          const std::function<void(const std::string&)>& log) {
  std::string_view raw = request_path;
  // Removes one slash, and before decoding, so a trailing "%2F" remains part of the name.
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // For "/docs/" path is "docs", and the keys tried are "/docs", "/docs.html" and
  // "/docs/index.html". Table paths are absolute, hence the slash put back in front.
  const AssetEntry* entry = find(table, "/" + path);
  if (!entry) entry = find(table, "/" + path + ".html");
  if (!entry) entry = find(table, "/" + path + "/index.html");
  if (!entry) {
    if (log) log("Asset `" + path + "` not found; fallback to index.html");
    entry = find(table, "/index.html");
  }
  if (!entry || !entry->data) return AssetResponse{500, "", ""};
  auto body = brotli_decompress(entry->data, entry->size);
  if (!body) return AssetResponse{500, "", ""};
  AssetResponse response;
  // The type follows the requested path, not the entry found: "/docs" served from
  // "/docs/index.html" has no extension and gets text/html as the default.
  response.content_type = content_type_for(path, *body);
  response.body = std::move(*body);
  return response;
}

}  // namespace zelmora::assets
