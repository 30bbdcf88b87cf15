#pragma once
// Dish pictures: which bytes are a picture the client can show, and the text form they are
// stored in. Pure: no I/O.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::domain {

// The largest picture a dish may have, in bytes.
constexpr std::size_t kMaxDishImageBytes = 5 * 1024 * 1024;

// The media type of a PNG, JPEG or WebP picture judged by its first bytes (its signature), not
// by any name or header a sender gives; none for anything else.
std::optional<std::string_view> image_media_type(std::string_view bytes);

// Standard base64 with padding, and back; none when `text` is not such base64.
std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zelmora::domain
