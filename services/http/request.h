// One HTTP request as the page prepared it, and the parts of the http family that do not
// touch the network: reading clientConfig, the scope and scheme rules, data: URLs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/contract/command.h"
#include "services/common/result.h"

namespace zelmora::http {

using bridge::Bytes;
using bridge::Json;
using services::Result;
using Headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kUserAgent = "zelmora-http/0.1.1";

struct RequestConfig {
  std::string method;
  std::string url;
  Headers headers;
  Bytes body;
  std::optional<long> max_redirections;
  std::optional<long> connect_timeout_ms;
  std::string proxy;  // empty: no proxy
};

// A response decoded locally from a data: URL.
struct LocalResponse {
  std::string content_type;
  Bytes body;
};

// Reads clientConfig from the arguments of a fetch call (error texts name the argument).
Result<RequestConfig> parse_client_config(const bridge::Call& call);

// The lower-case scheme of url, or nullopt when url has none.
std::optional<std::string> url_scheme(const std::string& url);

// Decodes a data: URL: "failed to process data url" when it cannot be parsed, "failed to decode
// data url into bytes" when its Base64 payload is damaged.
Result<LocalResponse> decode_data_url(const std::string& url);

// True when url may be requested under the allow-list patterns. A URL with user information
// ("http://allowed:1@elsewhere/") is never allowed: its host is not what the pattern shows.
bool url_in_scope(const std::vector<std::string>& scope, const std::string& url);

// Applies the headers the bridge adds: Content-Length 0 for a POST or PUT without body,
// Accept-Encoding identity with a Range header, the bridge's User-Agent when none is given,
// and Origin (replacing any given one) when origin is not empty.
void add_bridge_headers(RequestConfig& config, const std::string& origin);

// Case-insensitive header lookup.
const std::string* find_header(const Headers& headers, const std::string& name);
void erase_header(Headers& headers, const std::string& name);

// "scheme://host:port" of url (port made explicit), or empty when url cannot be parsed.
std::string url_origin(const std::string& url);
// Resolves location against base; empty when it cannot be resolved.
std::string resolve_url(const std::string& base, const std::string& location);

}  // namespace zelmora::http
