// Raw bytes as one HTTP request to the whole server: the request reader with the listener's
// limits, then CORS, size and media-type checks, JSON parsing, authentication and the router.
#include <boost/asio/buffer.hpp>
#include <cstddef>
#include <cstdint>

#include "fuzz/server_env.h"
#include "server/src/http/request_reader.h"

using namespace zelmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ServerEnv& env = fuzz::server_env();
  http::ListenerOptions options;
  http::RequestParser parser;
  http::limit_parser(parser, options);
  parser.eager(true);
  boost::beast::error_code ec;
  std::size_t offset = 0;
  while (!parser.is_done()) {
    std::size_t used = parser.put(boost::asio::buffer(data + offset, size - offset), ec);
    offset += used;
    if (ec || used == 0) break;
  }
  if (ec == boost::beast::http::error::need_more) return 0;  // the client would time out
  if (auto refused = http::refusal_after_header(parser, ec, options)) {
    fuzz::check_answer(*refused);
    return 0;
  }
  if (auto refused = http::refusal_after_body(ec)) {
    fuzz::check_answer(*refused);
    return 0;
  }
  bool too_large = http::body_too_large(ec);
  if (ec && !too_large) return 0;
  if (!too_large && !parser.is_done()) return 0;
  fuzz::check_answer(env.app->handle(http::request_of(parser, too_large, "127.0.0.1")));
  return 0;
}
