/*
 * Checks and prepares what the page asks for before a request goes out. The fetch command calls
 * parse_client_config first, then branches on url_scheme: a data: URL is decoded here without any
 * network, an http or https one must pass url_in_scope. add_bridge_headers then completes the
 * header list, after the page's own headers have been validated. Nothing is kept between calls,
 * and failures come back as an error text, nullopt, false or an empty string.
 */
#include "services/http/request.h"

#include <curl/curl.h>
#include <sodium.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace zelmora::http {
namespace {

// Characters HTTP allows in a token, used for header names and for the method. The unsigned
// parameter matters: std::isalnum is undefined for negative values, which bytes above 127 could
// give as plain char.
bool token_char(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Header names must be tokens and values free of line breaks and NUL, or they would let the
// page inject extra headers or requests.
bool valid_header(const std::string& name, const std::string& value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), token_char)) return false;
  // The length 3 is needed to include the NUL in the search set; without it the string would end
  // before it.
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes are kept literally instead of failing: "a%20b%2" gives "a b%2". A plus sign is
// not turned into a space, and the result may contain NUL bytes.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Gives a null handle when libcurl rejects the text. With flags 0 it does not guess a scheme, so a
// URL without one is rejected too.
UrlHandle parse_url(const std::string& url) {
  UrlHandle handle(curl_url(), &curl_url_cleanup);
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) handle.reset();
  return handle;
}

// libcurl allocates the text, so it is copied and released here. A part that is absent and a
// failed lookup both give an empty string.
std::string url_part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || !text) return {};
  std::string out = text;
  curl_free(text);
  return out;
}

}  // namespace

// The pointer refers into headers and must not be used after the list is changed.
const std::string* find_header(const Headers& headers, const std::string& name) {
  for (const auto& [n, v] : headers)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return &v;
  return nullptr;
}

void erase_header(Headers& headers, const std::string& name) {
  std::erase_if(headers,
                [&](const auto& h) { return strcasecmp(h.first.c_str(), name.c_str()) == 0; });
}

// Stops at the first problem and reports it under the clientConfig key. Optional fields that are
// missing or null keep the defaults of RequestConfig; method and url are required.
Result<RequestConfig> parse_client_config(const bridge::Call& call) {
  using R = Result<RequestConfig>;
  auto it = call.args.find("clientConfig");
  if (it == call.args.end()) return R::fail(call.missing_key("clientConfig"));
  const Json& c = *it;
  auto invalid = [&](const std::string& what) {
    return R::fail(call.invalid_key("clientConfig", what));
  };
  if (!c.is_object()) return invalid("an object");
  RequestConfig config;
  if (!c.contains("method") || !c["method"].is_string()) return invalid("method to be a string");
  if (!c.contains("url") || !c["url"].is_string()) return invalid("url to be a string");
  config.method = c["method"].get<std::string>();
  config.url = c["url"].get<std::string>();
  // The method's case is kept, which matters later: add_bridge_headers compares it exactly with
  // "POST" and "PUT".
  if (config.method.empty() || !std::all_of(config.method.begin(), config.method.end(), token_char))
    return invalid("method to be an HTTP method");
  if (auto h = c.find("headers"); h != c.end() && !h->is_null()) {
    if (!h->is_array()) return invalid("headers to be a list of [name, value] pairs");
    for (const auto& pair : *h) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return invalid("headers to be a list of [name, value] pairs");
      auto name = pair[0].get<std::string>();
      auto value = pair[1].get<std::string>();
      if (!valid_header(name, value)) return invalid("valid header names and values");
      config.headers.emplace_back(std::move(name), std::move(value));
    }
  }
  if (auto d = c.find("data"); d != c.end() && !d->is_null()) {
    if (!d->is_array()) return invalid("data to be a list of bytes or null");
    config.body.reserve(d->size());
    for (const auto& b : *d) {
      // The range is tested on the wide integer before narrowing, otherwise 256 would wrap to 0. A
      // number written as 3.0 is refused as well, since it is not an integer in the JSON.
      if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
        return invalid("data to be a list of bytes or null");
      config.body.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }
  }
  for (auto [key, target] : {std::pair{"maxRedirections", &config.max_redirections},
                             std::pair{"connectTimeout", &config.connect_timeout_ms}}) {
    auto f = c.find(key);
    if (f == c.end() || f->is_null()) continue;
    // Any number is accepted here, and the conversion to long drops the fraction, so 2.9 becomes
    // 2.
    if (!f->is_number() || f->get<double>() < 0)
      return invalid(std::string(key) + " to be a non-negative number");
    *target = static_cast<long>(f->get<double>());
  }
  if (auto p = c.find("proxy"); p != c.end() && !p->is_null()) {
    // {"all": "http://proxy:3128"} or {"all": {"url": …}}; other forms are not supported.
    const Json* all = p->is_object() && p->contains("all") ? &(*p)["all"] : nullptr;
    if (all && all->is_object() && all->contains("url")) all = &(*all)["url"];
    if (!all || !all->is_string()) return invalid("proxy to be {\"all\": url}");
    config.proxy = all->get<std::string>();
  }
  return R::ok(std::move(config));
}

std::optional<std::string> url_scheme(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  for (char& ch : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-' && ch != '.')
      return std::nullopt;
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return scheme;
}

Result<LocalResponse> decode_data_url(const std::string& url) {
  using R = Result<LocalResponse>;
  // The first comma ends the media type; later ones belong to the payload.
  const auto comma = url.find(',');
  if (url.size() < 5 || strncasecmp(url.c_str(), "data:", 5) != 0 || comma == std::string::npos)
    return R::fail("failed to process data url");
  std::string media = url.substr(5, comma - 5);
  std::string payload = percent_decode(std::string_view(url).substr(comma + 1));
  LocalResponse response;
  bool base64 = false;
  // The marker counts only at the very end of the media part, and is cut off so that it does not
  // show up in the content type.
  if (media.size() >= 7 && strcasecmp(media.c_str() + media.size() - 7, ";base64") == 0) {
    base64 = true;
    media.resize(media.size() - 7);
  }
  // When the media part is blank, find_first_not_of gives npos and the erase empties it, which
  // selects the default type below. A part with parameters only, such as ";charset=utf-8", becomes
  // "text/plain;charset=utf-8".
  media.erase(0, media.find_first_not_of(" \t"));
  if (media.empty())
    response.content_type = "text/plain;charset=US-ASCII";
  else
    response.content_type = media[0] == ';' ? "text/plain" + media : media;
  if (!base64) {
    response.body.assign(payload.begin(), payload.end());
    return R::ok(std::move(response));
  }
  // Forgiving Base64: white space is skipped and padding is optional.
  std::erase_if(payload, [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); });
  while (!payload.empty() && payload.back() == '=') payload.pop_back();
  // The 3 spare bytes cover the rounding of the division. "aGVsbG8" has 7 characters: 7 * 3 / 4 is
  // 5, so 8 bytes are reserved and 5 are used.
  response.body.resize(payload.size() * 3 / 4 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // A remainder of 1 leaves only 6 bits, too few for a byte. Because an end pointer is passed,
  // libsodium stops at an invalid character instead of failing, so the end must be compared with
  // the payload's: "@@@" stops at its first character.
  if (payload.size() % 4 == 1 ||
      sodium_base642bin(response.body.data(), response.body.size(), payload.data(), payload.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      end != payload.data() + payload.size()) {
    return R::fail("failed to decode data url into bytes");
  }
  response.body.resize(length);
  return R::ok(std::move(response));
}

bool url_in_scope(const std::vector<std::string>& scope, const std::string& url) {
  auto parsed = parse_url(url);
  if (!parsed) return false;
  // Credentials are refused before any pattern is consulted, because text in front of an @ can
  // look like an allowed host while the request would go to the host behind it.
  if (!url_part(parsed.get(), CURLUPART_USER).empty() ||
      !url_part(parsed.get(), CURLUPART_PASSWORD).empty())
    return false;
  return bridge::scope_allows(scope, url);
}

// Headers the page set itself win, except Origin, which is replaced by the caller's origin unless
// that is empty. Asking for identity with Range keeps the byte positions those of the unencoded
// content.
void add_bridge_headers(RequestConfig& config, const std::string& origin) {
  const bool sends_body = config.method == "POST" || config.method == "PUT";
  if (sends_body && config.body.empty() && !find_header(config.headers, "Content-Length"))
    config.headers.emplace_back("Content-Length", "0");
  if (find_header(config.headers, "Range") && !find_header(config.headers, "Accept-Encoding"))
    config.headers.emplace_back("Accept-Encoding", "identity");
  if (!find_header(config.headers, "User-Agent"))
    config.headers.emplace_back("User-Agent", kUserAgent);
  if (!origin.empty()) {
    erase_header(config.headers, "Origin");
    config.headers.emplace_back("Origin", origin);
  }
}

std::string url_origin(const std::string& url) {
  auto parsed = parse_url(url);
  if (!parsed) return {};
  return url_part(parsed.get(), CURLUPART_SCHEME) + "://" + url_part(parsed.get(), CURLUPART_HOST) +
         ":" + url_part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

std::string resolve_url(const std::string& base, const std::string& location) {
  auto parsed = parse_url(base);
  if (!parsed) return {};
  // Setting a URL on a handle that already holds one resolves it against the old one: "/echo"
  // keeps the base's scheme, host and port, while an absolute location replaces them. The result
  // has not been checked against the scope.
  if (curl_url_set(parsed.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) return {};
  return url_part(parsed.get(), CURLUPART_URL);
}

}  // namespace zelmora::http
