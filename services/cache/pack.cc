/*
 * Turns a JSON value into Base64 text and back. Packing serializes the value, puts two marker
 * bytes in front of the plain or compressed text and encodes the whole; unpacking decodes it,
 * picks a decoder by the markers and parses the result. Both compressors take their input in
 * pieces and share grow_output for the growing result. Codec failures come back as failed Results
 * with a readable reason, and every return after a successful init first ends the codec stream.
 */
#include "services/cache/pack.h"

#include <lzma.h>
#include <sodium.h>
#include <zlib.h>

#include <algorithm>

namespace zelmora::cache {
namespace {

// Byte 0 of a packed value is 1 for compressed text, and byte 1 then names the codec; plain text
// carries 0, 0. Changing a number makes values already stored unreadable.
constexpr std::uint8_t kMarkerPacked = 1;
constexpr std::uint8_t kMarkerZlib = 1;
constexpr std::uint8_t kMarkerXz = 2;

std::string lzma_reason(lzma_ret code) {
  switch (code) {
    case LZMA_MEM_ERROR:
      return "memory allocation failed";
    case LZMA_FORMAT_ERROR:
      return "input is not in the .xz format";
    case LZMA_OPTIONS_ERROR:
      return "unsupported options";
    case LZMA_DATA_ERROR:
      return "compressed data is corrupt";
    case LZMA_BUF_ERROR:
      return "compressed data is truncated";
    case LZMA_UNSUPPORTED_CHECK:
      return "unsupported integrity check";
    default:
      return "liblzma error " + std::to_string(static_cast<int>(code));
  }
}

std::string zlib_reason(const z_stream& stream, int code) {
  if (stream.msg) return stream.msg;
  // This wording fits inflate: the compress loops carry on after this code and do not report it.
  if (code == Z_BUF_ERROR) return "compressed data is truncated";
  return "zlib error " + std::to_string(code);
}

// Appends whatever the compressor produced into out's free tail.
template <class Stream>
void grow_output(Stream& stream, Bytes& out, std::size_t& used) {
  // The codec lowers avail_out as it writes, so 100 bytes with 30 left gives used = 70. A full
  // buffer of S bytes grows to 2S + kPieceSize, which keeps the number of reallocations small for
  // large output.
  used = out.size() - stream.avail_out;
  if (stream.avail_out == 0) {
    out.resize(out.size() * 2 + kPieceSize);
    stream.avail_out = static_cast<decltype(stream.avail_out)>(out.size() - used);
  }
  // Set on every call, since resize may have moved the buffer and left next_out dangling.
  stream.next_out = out.data() + used;
}

}  // namespace

// Walks the text one sequence at a time: the lead byte gives the number of continuation bytes and
// the first code bits, and each continuation byte adds six more. For C3 A9, code starts at 3 and
// becomes (3 << 6) | 0x29 = 0xE9. Empty text is valid.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    std::size_t extra;
    std::uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // is rejected before anything past the end is read.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, codes past the Unicode range and surrogates: C0 80 decodes to 0,
    // below kMin[1] = 0x80, and ED A0 80 decodes to 0xD800. kMin[0] only fills the slot, as extra
    // is at least 1 here.
    if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

Result<Bytes> zlib_compress(std::string_view text, int level) {
  z_stream stream{};
  int code = deflateInit(&stream, level);
  if (code != Z_OK)
    return Result<Bytes>::fail("Failed to compress value: " + zlib_reason(stream, code));
  Bytes out(kPieceSize);
  std::size_t used = 0;
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  std::size_t offset = 0;
  // Feed the text in pieces of at most kPieceSize bytes, then finish the stream.
  while (offset < text.size()) {
    std::size_t piece = std::min(kPieceSize, text.size() - offset);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + offset));
    stream.avail_in = static_cast<uInt>(piece);
    while (stream.avail_in > 0) {
      code = deflate(&stream, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible, so the loop goes on once grow_output
      // has made room.
      if (code != Z_OK && code != Z_BUF_ERROR) {
        std::string reason = zlib_reason(stream, code);
        deflateEnd(&stream);
        return Result<Bytes>::fail("Failed to compress value chunk: " + reason);
      }
      grow_output(stream, out, used);
    }
    offset += piece;
  }
  // Repeats until the codec reports the end, as pending output may need several rounds. For empty
  // text this loop alone still produces a complete stream.
  for (;;) {
    code = deflate(&stream, Z_FINISH);
    grow_output(stream, out, used);
    if (code == Z_STREAM_END) break;
    if (code != Z_OK && code != Z_BUF_ERROR) {
      std::string reason = zlib_reason(stream, code);
      deflateEnd(&stream);
      return Result<Bytes>::fail("Failed to finish compression: " + reason);
    }
  }
  deflateEnd(&stream);
  out.resize(used);
  return Result<Bytes>::ok(std::move(out));
}

Result<Bytes> xz_compress(std::string_view text, int preset) {
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret code = lzma_easy_encoder(&stream, static_cast<std::uint32_t>(preset), LZMA_CHECK_CRC64);
  if (code != LZMA_OK) return Result<Bytes>::fail("Failed to compress value: " + lzma_reason(code));
  Bytes out(kPieceSize);
  std::size_t used = 0;
  stream.next_out = out.data();
  stream.avail_out = out.size();
  std::size_t offset = 0;
  while (offset < text.size()) {
    std::size_t piece = std::min(kPieceSize, text.size() - offset);
    stream.next_in = reinterpret_cast<const std::uint8_t*>(text.data() + offset);
    stream.avail_in = piece;
    while (stream.avail_in > 0) {
      code = lzma_code(&stream, LZMA_RUN);
      // Stricter than the zlib loop: liblzma returns LZMA_BUF_ERROR only after repeated calls
      // without progress, and grow_output leaves free space before each call, so a full buffer
      // does not end up here.
      if (code != LZMA_OK) {
        lzma_end(&stream);
        return Result<Bytes>::fail("Failed to compress value chunk: " + lzma_reason(code));
      }
      grow_output(stream, out, used);
    }
    offset += piece;
  }
  for (;;) {
    code = lzma_code(&stream, LZMA_FINISH);
    grow_output(stream, out, used);
    if (code == LZMA_STREAM_END) break;
    if (code != LZMA_OK) {
      lzma_end(&stream);
      return Result<Bytes>::fail("Failed to finish compression: " + lzma_reason(code));
    }
  }
  lzma_end(&stream);
  out.resize(used);
  return Result<Bytes>::ok(std::move(out));
}

Result<std::string> zlib_decompress(const std::uint8_t* data, std::size_t size) {
  const std::string prefix = "Failed to decompress Zlib data: ";
  z_stream stream{};
  int code = inflateInit(&stream);
  if (code != Z_OK) return Result<std::string>::fail(prefix + zlib_reason(stream, code));
  std::string text;
  char buffer[kPieceSize];
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    code = inflate(&stream, Z_NO_FLUSH);
    // When the input ends early, inflate can make no more progress and returns Z_BUF_ERROR, so a
    // truncated stream leaves the loop with an error instead of spinning.
    if (code != Z_OK && code != Z_STREAM_END) {
      std::string reason = zlib_reason(stream, code);
      inflateEnd(&stream);
      return Result<std::string>::fail(prefix + reason);
    }
    text.append(buffer, sizeof buffer - stream.avail_out);
  } while (code != Z_STREAM_END);
  inflateEnd(&stream);
  return Result<std::string>::ok(std::move(text));
}

Result<std::string> xz_decompress(const std::uint8_t* data, std::size_t size) {
  const std::string prefix = "Failed to decompress LZMA2 data: ";
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret code = lzma_stream_decoder(&stream, UINT64_MAX, 0);
  if (code != LZMA_OK) return Result<std::string>::fail(prefix + lzma_reason(code));
  std::string text;
  std::uint8_t buffer[kPieceSize];
  stream.next_in = data;
  stream.avail_in = size;
  do {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    // Once all input is in, LZMA_FINISH makes a truncated stream an error instead of a stall.
    code = lzma_code(&stream, stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    if (code != LZMA_OK && code != LZMA_STREAM_END) {
      lzma_end(&stream);
      return Result<std::string>::fail(prefix + lzma_reason(code));
    }
    text.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream.avail_out);
  } while (code != LZMA_STREAM_END);
  lzma_end(&stream);
  return Result<std::string>::ok(std::move(text));
}

std::string base64_encode(const Bytes& bytes) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  // The length from sodium counts the NUL: 3 bytes need 4 characters plus 1, so text starts at 5
  // and is cut to 4.
  std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.resize(text.size() - 1);  // the encoder's terminating NUL
  return text;
}

Result<Bytes> base64_decode(std::string_view text) {
  // An upper bound, cut to the real length below: 8 characters get 9 bytes of room and decode to
  // at most 6.
  Bytes bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium stops at the first character outside the alphabet and can still
  // report success, so end is compared with the end of the text to reject trailing junk.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return Result<Bytes>::fail("invalid Base64 text");
  }
  bytes.resize(length);
  return Result<Bytes>::ok(std::move(bytes));
}

// The threshold applies to the serialized text, and a text of exactly that size is compressed.
// Below it the text follows the markers as it is: the value 5 becomes the bytes 0, 0, 0x35 and is
// returned as "AAA1".
Result<std::string> pack_value(const nlohmann::json& value, Method method) {
  std::string text;
  try {
    // dump throws on strings that are not valid UTF-8; the catch turns that into a failed Result.
    text = value.dump();
  } catch (const nlohmann::json::exception& e) {
    return Result<std::string>::fail(std::string("Failed to serialize value: ") + e.what());
  }
  Bytes packed;
  if (text.size() < kCompressionThreshold) {
    packed.reserve(text.size() + 2);
    packed = {0, 0};
    packed.insert(packed.end(), text.begin(), text.end());
  } else {
    auto compressed = method == Method::kZlib ? zlib_compress(text, kCompressionLevel)
                                              : xz_compress(text, kCompressionLevel);
    if (!compressed) return Result<std::string>::fail(compressed.error());
    packed.reserve(compressed->size() + 2);
    packed = {kMarkerPacked, method == Method::kZlib ? kMarkerZlib : kMarkerXz};
    packed.insert(packed.end(), compressed->begin(), compressed->end());
  }
  return Result<std::string>::ok(base64_encode(packed));
}

Result<nlohmann::json> unpack_value(std::string_view base64) {
  using R = Result<nlohmann::json>;
  auto bytes = base64_decode(base64);
  if (!bytes) return R::fail("Failed to decode base64: " + bytes.error());
  // Both markers must be present before payload and size are computed, or size would wrap around
  // below zero.
  if (bytes->size() < 2) return R::fail("Failed to decode base64: packed value is too short");
  const std::uint8_t* payload = bytes->data() + 2;
  const std::size_t size = bytes->size() - 2;
  if ((*bytes)[0] == kMarkerPacked) {
    const std::uint8_t marker = (*bytes)[1];
    Result<std::string> text = Result<std::string>::fail("");
    if (marker == kMarkerZlib) {
      text = zlib_decompress(payload, size);
    } else if (marker == kMarkerXz) {
      text = xz_decompress(payload, size);
    } else {
      return R::fail("Unknown compression method marker: " + std::to_string(marker));
    }
    if (!text) return R::fail(text.error());
    // With exceptions turned off, parse returns a discarded value for bad input instead of
    // throwing.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded())
      return R::fail("Failed to parse decompressed JSON: invalid JSON text");
    return R::ok(std::move(parsed));
  }
  std::string_view text(reinterpret_cast<const char*>(payload), size);
  // Checked before parsing so that bad bytes get their own message rather than the general JSON
  // one.
  if (!valid_utf8(text)) return R::fail("Failed to decode uncompressed data: invalid UTF-8");
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return R::fail("Failed to deserialize value: invalid JSON text");
  return R::ok(std::move(parsed));
}

}  // namespace zelmora::cache
