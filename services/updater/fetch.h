// One blocking HTTP GET through libcurl, for the updater's worker threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "services/common/result.h"

namespace zelmora::updater {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct GetOptions {
  std::string accept;
  Headers headers;
  std::optional<long> timeout_ms;  // whole request; none: only the stall limit applies
  std::string proxy;               // empty: the system's default
};

struct GetResult {
  long status = 0;
  std::vector<std::uint8_t> body;  // empty when on_chunk took the body
};

// Called once before the first chunk (and before the end of an empty body) with the announced
// length (nullopt when the server does not give one), then once per chunk.
struct BodySink {
  std::function<void(std::optional<std::uint64_t> length)> on_start;
  std::function<void(std::span<const std::uint8_t> chunk)> on_chunk;
};

// GETs url following redirects. Fails only on transport errors, with curl's description; any
// HTTP status is a result. Without a sink the body is collected into the result; with one,
// chunks of a 2xx answer go to the sink and the body of any other status is dropped.
services::Result<GetResult> http_get(const std::string& url, const GetOptions& options,
                                     const BodySink* sink = nullptr);

}  // namespace zelmora::updater
