/*
 * Turns what a Beast parser has read into either a refusal or the Request a handler sees. The
 * calls follow the parse: limits are set before any byte is read, the header is judged and the
 * body limit narrowed next, and the body is judged last. The parser carries the state between
 * these steps. request_of empties the parser's body, so it comes after everything that still needs
 * it.
 */
#include "server/src/http/request_reader.h"

#include <algorithm>
#include <cctype>

namespace zelmora::http {

namespace beast = boost::beast;
namespace bhttp = beast::http;

namespace {

// Everything in the wire codes of the HTTP category except the ends of a stream is a malformed
// request that deserves a 400.
bool is_malformed(const beast::error_code& ec) {
  // Beast's HTTP errors share one category, so the category of bad_method stands for all of them.
  // Socket errors belong to other categories and yield false.
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

}  // namespace

Response message_response(int status, const char* message) {
  Response r;
  r.status = status;
  // The message goes between the quotes unescaped, so it must hold no quote, backslash or control
  // character.
  r.body = std::string("{\"message\":\"") + message + "\"}";
  r.headers.emplace_back("Content-Type", "application/json");
  if (status == 503) r.headers.emplace_back("Retry-After", "1");
  return r;
}

void limit_parser(RequestParser& parser, const ListenerOptions& options) {
  parser.header_limit(static_cast<std::uint32_t>(options.max_header_bytes));
  // Beast compares a declared Content-Length with this limit while it parses the header, when the
  // route is still unknown. The larger limit keeps an upload from being refused too early.
  parser.body_limit(std::max(options.max_body, options.max_upload_body));
}

bool narrow_body_limit(RequestParser& parser, const ListenerOptions& options) {
  std::size_t limit = options.max_body;
  if (options.body_limit) {
    const auto& msg = parser.get();
    std::string target(msg.target());
    limit =
        options.body_limit(std::string(msg.method_string()), target.substr(0, target.find('?')));
  }
  // A chunked body declares no length, so it passes here and is stopped by the limit set below
  // while it is read.
  if (auto declared = parser.content_length(); declared && *declared > limit) return true;
  parser.body_limit(limit);
  return false;
}

std::optional<Response> refusal_after_header(const RequestParser& parser,
                                             const beast::error_code& ec,
                                             const ListenerOptions& options) {
  if (ec == bhttp::error::header_limit) {
    // The parser keeps the request line once it is complete: without it, the line was too long.
    if (parser.get().target().empty()) return message_response(414, "URL is too long");
    return message_response(431, "Request headers are too large");
  }
  if (!ec && parser.get().target().size() > options.max_target) {
    return message_response(414, "URL is too long");
  }
  return std::nullopt;
}

bool body_too_large(const beast::error_code& ec) { return ec == bhttp::error::body_limit; }

std::optional<Response> refusal_after_body(const beast::error_code& ec) {
  // A body over its limit is also an error of the HTTP category, so without the second test it
  // would be answered 400.
  if (is_malformed(ec) && !body_too_large(ec)) {
    return message_response(400, "Malformed HTTP request");
  }
  return std::nullopt;
}

Request request_of(RequestParser& parser, bool too_large, std::string remote_address) {
  auto& msg = parser.get();
  Request req;
  req.method = std::string(msg.method_string());
  req.target = std::string(msg.target());
  auto q = req.target.find('?');
  req.path = req.target.substr(0, q);
  // Only the first '?' splits: "/a?b?c" gives the path "/a" and the query "b?c".
  if (q != std::string::npos) req.query = req.target.substr(q + 1);
  for (const auto& f : msg) {
    std::string name(f.name_string());
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A header sent twice keeps its last value, whatever the case of its name.
    req.headers[name] = std::string(f.value());
  }
  req.body_too_large = too_large;
  if (!too_large) req.body = std::move(msg.body());
  req.remote_address = std::move(remote_address);
  return req;
}

}  // namespace zelmora::http
