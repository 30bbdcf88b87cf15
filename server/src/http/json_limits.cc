/*
 * Guards the way between raw bytes and JSON: a linear scan bounds the nesting before the parser
 * builds a tree, and the output helpers replace or escape bytes that do not fit.
 */
#include "server/src/http/json_limits.h"

#include <cstdio>

namespace zelmora::http {

bool json_deeper_than(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 64, the 64th open bracket passes and the 65th ends the scan.
      if (++depth > max_depth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The check above keeps a stray closing bracket from wrapping the unsigned depth.
      --depth;
    }
  }
  return false;
}

Result<nlohmann::json> parse_request_json(const std::string& text) {
  if (json_deeper_than(text, kMaxJsonDepth)) {
    return Error::invalid("Request body nests deeper than " + std::to_string(kMaxJsonDepth) +
                          " levels");
  }
  // With exceptions off, a syntax error comes back as a discarded value.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return Error::invalid("Request body is not valid JSON");
  return value;
}

std::string dump_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    // The backslash is escaped too, as \x5c, so a literal "\x0a" in the input differs from a
    // newline.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace zelmora::http
