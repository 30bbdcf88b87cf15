/*
 * Recognises a picture by its leading bytes and converts bytes to and from padded base64. The
 * encoder and the decoder work from one alphabet, the decoder deriving its reverse table from it,
 * so a change there reaches both. No state is kept between calls, and input that is refused comes
 * back as an empty optional.
 */
#include "server/src/domain/image_rules.h"

#include <array>
#include <cstdint>

namespace zelmora::domain {

namespace {

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Each length test runs before the substr calls that depend on it, because substr throws when its
// start lies past the end. Short or empty input therefore falls through to none.
std::optional<std::string_view> image_media_type(std::string_view bytes) {
  using namespace std::string_view_literals;
  // PNG: the eight-byte signature followed by the IHDR chunk.
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv) && bytes.size() >= 16 &&
      bytes.substr(12, 4) == "IHDR") {
    return "image/png";
  }
  // JPEG: start of image, then a marker.
  if (bytes.size() >= 4 && starts_with(bytes, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  // WebP: a RIFF container of the WEBP form with a VP8, VP8L or VP8X first chunk.
  if (bytes.size() >= 16 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP" &&
      bytes.substr(12, 3) == "VP8") {
    return "image/webp";
  }
  return std::nullopt;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the unsigned casts a byte from 0x80 up would be sign-extended and overwrite the bits
    // of its neighbours.
    std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                      (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
  }
  // One byte left gives two characters and "==", two give three and "=": "M" is 0x4D0000 here,
  // sextets 19 and 16, so "TQ==".
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::array<int, 256> value{};
  // Every character outside the alphabet keeps -1, "=" included, so "=" is refused anywhere but in
  // the closing padding.
  value.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      // Padding counts as zero bits; "TQ==" rebuilds 0x4D0000, and pad 2 then lets only its top
      // byte out.
      int v = (k >= 4 - static_cast<std::size_t>(pad)) ? 0 : value[c];
      if (v < 0) return std::nullopt;
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    out += static_cast<char>((n >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace zelmora::domain
