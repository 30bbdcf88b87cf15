#include "server/src/http/listener.h"

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <sstream>
#include <thread>

namespace zelmora::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

struct Listener::Impl {
  std::string host;
  std::uint16_t port;
  std::size_t max_body;
  Handler handler;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::atomic<bool> stopping{false};
};

namespace {

// How long, and how much, a refused request's unread body is drained before the close.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr std::size_t kDrainBytes = 64 << 20;

// Ends a connection whose client may still be sending a body the server refused: closing a
// socket with unread data makes the kernel reset the connection, and a reset can destroy the
// answer before the client reads it. So stop sending, read and drop what arrives until the
// client closes (it has read the answer) or the time or byte budget runs out, then close.
void close_after_refusal(tcp::socket& socket) {
  beast::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  const auto deadline = std::chrono::steady_clock::now() + kDrainTime;
  std::size_t drained = 0;
  char sink[16 * 1024];
  while (drained < kDrainBytes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{socket.native_handle(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::recv(socket.native_handle(), sink, sizeof sink, 0);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
  socket.close(ec);
}

void serve_connection(tcp::socket socket, Listener* /*unused*/, const Handler& handler,
                      std::size_t max_body) {
  beast::error_code ec;
  beast::flat_buffer buffer;
  std::string remote;
  auto ep = socket.remote_endpoint(ec);
  if (!ec) remote = ep.address().to_string();
  socket.set_option(tcp::no_delay(true), ec);
  for (;;) {
    bhttp::request_parser<bhttp::string_body> parser;
    parser.body_limit(max_body);
    parser.header_limit(16 * 1024);
    // The parser checks Content-Length against the limit as soon as the header is complete, so
    // an oversized body is refused before any of it is read (a chunked one once it passes).
    bhttp::read(socket, buffer, parser, ec);
    Request req;
    bool too_large = ec == bhttp::error::body_limit;
    if (ec && !too_large) break;
    const auto& msg = parser.get();
    req.method = std::string(msg.method_string());
    req.target = std::string(msg.target());
    auto q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    for (const auto& f : msg) {
      std::string name(f.name_string());
      for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      req.headers[name] = std::string(f.value());
    }
    req.body_too_large = too_large;
    if (!too_large) req.body = msg.body();
    req.remote_address = remote;

    Response r = handler(req);
    bool keep = !too_large && msg.keep_alive();
    if (r.shared) {
      // Header and the pieces of the body straight from where they lie, in one write.
      bhttp::response<bhttp::empty_body> res{static_cast<bhttp::status>(r.status), 11};
      for (const auto& [k, v] : r.headers) res.set(k, v);
      res.keep_alive(keep);
      res.content_length(r.body.size() + r.shared->size() + r.tail.size());
      std::ostringstream header_text;
      header_text << res.base();
      std::string header = header_text.str();
      std::array<asio::const_buffer, 4> pieces = {asio::buffer(header), asio::buffer(r.body),
                                                  asio::buffer(*r.shared), asio::buffer(r.tail)};
      asio::write(socket, pieces, ec);
    } else {
      bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(r.status), 11};
      for (const auto& [k, v] : r.headers) res.set(k, v);
      res.body() = std::move(r.body);
      res.keep_alive(keep);
      res.prepare_payload();
      bhttp::write(socket, res, ec);
    }
    if (too_large && !ec) return close_after_refusal(socket);
    if (ec || !keep) break;
  }
  socket.shutdown(tcp::socket::shutdown_both, ec);
}

}  // namespace

Listener::Listener(std::string host, std::uint16_t port, std::size_t max_body, Handler handler)
    : impl_(std::make_unique<Impl>()) {
  impl_->host = std::move(host);
  impl_->port = port;
  impl_->max_body = max_body;
  impl_->handler = std::move(handler);
}

Listener::~Listener() { stop(); }

Result<std::uint16_t> Listener::open() {
  beast::error_code ec;
  auto addr = asio::ip::make_address(impl_->host, ec);
  if (ec) return Error::invalid("Cannot listen on '" + impl_->host + "': not an IP address");
  tcp::endpoint ep{addr, impl_->port};
  impl_->acceptor.open(ep.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(ep, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return Error::internal("Cannot listen on " + impl_->host + ": " + ec.message());
  return impl_->acceptor.local_endpoint().port();
}

void Listener::run() {
  while (!impl_->stopping) {
    beast::error_code ec;
    tcp::socket socket{impl_->io};
    impl_->acceptor.accept(socket, ec);
    if (ec) {
      if (impl_->stopping) break;
      continue;
    }
    std::thread(serve_connection, std::move(socket), this, std::cref(impl_->handler),
                impl_->max_body)
        .detach();
  }
}

void Listener::stop() {
  impl_->stopping = true;
  beast::error_code ec;
  impl_->acceptor.close(ec);
}

}  // namespace zelmora::http
