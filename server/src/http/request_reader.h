#pragma once
// One HTTP/1.1 request from the bytes a parser read, with the limits of ListenerOptions: what a
// refused request is answered, and the Request the handler sees. The listener reads from its
// socket with these; a fuzz target feeds them bytes straight from memory.
#include <boost/beast/http.hpp>
#include <optional>
#include <string>

#include "server/src/http/listener.h"

namespace zelmora::http {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A JSON answer with a fixed ASCII message (503 carries Retry-After).
Response message_response(int status, const char* message);

// Sets the header and body limits of options on a new parser (the body limit of the largest
// upload, narrowed by narrow_body_limit once the header is read).
void limit_parser(RequestParser& parser, const ListenerOptions& options);

// After reading the header: sets the body limit of this request's route; whether the body it
// declares is already over that limit (the request is then too large, its body unread).
bool narrow_body_limit(RequestParser& parser, const ListenerOptions& options);

// After reading the header: the 414 or 431 owed for a request line or header over its limit, or
// nothing when the request may go on.
std::optional<Response> refusal_after_header(const RequestParser& parser,
                                             const boost::beast::error_code& ec,
                                             const ListenerOptions& options);

// After reading the body: the 400 owed for bytes that are not HTTP, or nothing. A body over its
// limit is not refused here: the handler answers it.
std::optional<Response> refusal_after_body(const boost::beast::error_code& ec);

// Whether ec says only that the body was over its limit.
bool body_too_large(const boost::beast::error_code& ec);

// The request as the handler sees it: header names in lower case, the target split at '?',
// the body dropped when it was too large. Moves the body out of parser.
Request request_of(RequestParser& parser, bool too_large, std::string remote_address);

}  // namespace zelmora::http
