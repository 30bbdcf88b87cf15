#pragma once
// Request bytes turned into JSON and back without trusting them: a parse bounded in depth, a
// dump that cannot throw on text that is not UTF-8, and a printable form for log lines.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/src/domain/result.h"

namespace zelmora::http {

// Deeper bodies are refused: copying, writing out or destroying a tree recurses once per level.
constexpr std::size_t kMaxJsonDepth = 64;

// Whether arrays and objects in `text` nest deeper than `max_depth`, counting brackets outside
// strings; one pass, no allocation. Malformed text is left for the parser to refuse.
bool json_deeper_than(std::string_view text, std::size_t max_depth);

// The parsed body, or a 400 error when it is not JSON or nests deeper than kMaxJsonDepth.
Result<nlohmann::json> parse_request_json(const std::string& text);

// JSON text of `value`; bytes that are not UTF-8 become U+FFFD instead of throwing.
std::string dump_json(const nlohmann::json& value);

// `bytes` for a log line: printable ASCII as is, every other byte as \xHH.
std::string printable(std::string_view bytes);

}  // namespace zelmora::http
