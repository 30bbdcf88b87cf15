// The packed form of a cached value: two header bytes and a payload, carried as standard
// Base64 text. Header 0,0: the JSON text as is; 1,1: a zlib stream; 1,2: an .xz stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/common/result.h"

namespace zelmora::cache {

using services::Result;
using Bytes = std::vector<std::uint8_t>;

enum class Method { kZlib, kXz };

inline constexpr std::size_t kCompressionThreshold = 1024;
inline constexpr int kCompressionLevel = 6;
inline constexpr std::size_t kPieceSize = 65536;

// Packs the JSON text of value: texts shorter than the threshold get header 0,0, longer ones
// are compressed with method. Answers the Base64 form, or "Failed to compress value…" texts.
Result<std::string> pack_value(const nlohmann::json& value, Method method);
// Reverses pack_value; answers the error texts of a damaged packed value.
Result<nlohmann::json> unpack_value(std::string_view base64);

// Raw codecs, also used by the tests to check streams.
Result<Bytes> zlib_compress(std::string_view text, int level);
Result<Bytes> xz_compress(std::string_view text, int preset);
Result<std::string> zlib_decompress(const std::uint8_t* data, std::size_t size);
Result<std::string> xz_decompress(const std::uint8_t* data, std::size_t size);

// True when text is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool valid_utf8(std::string_view text);

std::string base64_encode(const Bytes& bytes);
Result<Bytes> base64_decode(std::string_view text);

}  // namespace zelmora::cache
