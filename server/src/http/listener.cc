#include "server/src/http/listener.h"

#include "server/src/http/request_reader.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <algorithm>
#include <array>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

namespace zelmora::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// After an answer that closes the connection, what the client still sends is read and dropped
// for a while before the socket closes: closing with unread input sends a reset, which can
// destroy the answer before the client has read it.
constexpr std::chrono::milliseconds kLingerTime{2000};
constexpr std::size_t kLingerBytes = 64 << 20;
// Accept back-off while the process is out of descriptors or memory.
constexpr std::chrono::milliseconds kFirstBackoff{10}, kMaxBackoff{1000};
// Descriptors kept free for the database, logs and the answers to refused connections.
constexpr rlim_t kSpareDescriptors = 64;
// A worker thread with no connection for this long ends; the pool grows again on demand.
constexpr std::chrono::seconds kWorkerIdle{60};

const char* kBusyMessage = "The server is busy; please try again in a moment";

// The answer to a plain HTTP request sent to a TLS port, written unencrypted so the sender can
// read why it failed.
constexpr std::string_view kSpeaksHttps =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nConnection: close\r\n"
    "Content-Length: 63\r\n\r\n"
    "{\"message\":\"This server speaks HTTPS: use an https:// address\"}";

bool out_of_resources(const beast::error_code& ec) {
  namespace errc = boost::system::errc;
  return ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
         ec == errc::no_buffer_space || ec == errc::not_enough_memory;
}

beast::error_code last_error() { return {errno, boost::system::system_category()}; }

// The throwing forms of read_some and write_some, which complete Beast's stream concepts, from a
// stream's forms that set an error code (the only ones this file calls).
template <typename Stream>
class ThrowingForms {
 public:
  template <typename MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers) {
    beast::error_code ec;
    std::size_t n = static_cast<Stream&>(*this).read_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }
  template <typename ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers) {
    beast::error_code ec;
    std::size_t n = static_cast<Stream&>(*this).write_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }
};

// A connected socket read and written with a deadline, for Beast's synchronous algorithms:
// an operation still waiting when the deadline passes fails with beast::error::timeout. The
// thread blocks in the kernel on its own connection only, as with a plain blocking socket.
class DeadlineSocket : public ThrowingForms<DeadlineSocket> {
 public:
  // What the TLS stream layered on top asks of the layer below it.
  using lowest_layer_type = tcp::socket;
  using executor_type = tcp::socket::executor_type;

  // Reads block (bounded by the receive time-out); writes never do (see write_some).
  explicit DeadlineSocket(tcp::socket& socket) : socket_(socket), fd_(socket.native_handle()) {
    beast::error_code ignored;
    socket_.native_non_blocking(false, ignored);
  }

  lowest_layer_type& lowest_layer() { return socket_; }
  executor_type get_executor() { return socket_.get_executor(); }

  void expires_after(std::chrono::milliseconds d) {
    deadline_ = Clock::now() + d;
    after_first_byte_.reset();
  }
  // A deadline for the first byte to arrive, then another from that byte on: a kept-alive
  // connection's idle time, then the next request's header time, without a poll in between.
  void expires_after(std::chrono::milliseconds first_byte, std::chrono::milliseconds then) {
    deadline_ = Clock::now() + first_byte;
    after_first_byte_ = then;
  }

  // Waits until the socket can be read (or has closed); false with `ec` set otherwise.
  bool wait(short events, beast::error_code& ec) {
    for (;;) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left.count() <= 0) {
        ec = beast::error::timeout;
        return false;
      }
      pollfd p{fd_, events, 0};
      int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
      if (r > 0) return true;  // ready, closed or failed: the next call says which
      if (r < 0 && errno != EINTR) {
        ec = last_error();
        return false;
      }
    }
  }

  template <typename MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, beast::error_code& ec) {
    ec = {};
    asio::mutable_buffer into;
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers);
         ++it) {
      asio::mutable_buffer b = *it;
      if (b.size() > 0) {
        into = b;
        break;
      }
    }
    if (into.size() == 0) return 0;
    // A blocking receive bounded by the socket's receive time-out, kept at or below the time
    // left: the thread sleeps in the kernel until bytes come, one system call per read as with
    // a plain blocking socket (a poll before each read cost a quarter more per request). The
    // time-out is set again only when the deadline comes nearer than it, so the common path
    // makes no extra call.
    for (;;) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left.count() <= 0) {
        ec = beast::error::timeout;
        return 0;
      }
      if (receive_timeout_ > left + kTimeoutSlack && !set_receive_timeout(left, ec)) return 0;
      ssize_t n = ::recv(fd_, into.data(), into.size(), 0);
      if (n > 0) {
        if (after_first_byte_) {
          deadline_ = Clock::now() + *after_first_byte_;
          after_first_byte_.reset();
        }
        return static_cast<std::size_t>(n);
      }
      if (n == 0) {
        ec = asio::error::eof;
        return 0;
      }
      // EAGAIN: the time-out passed; the loop checks the deadline.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        ec = last_error();
        return 0;
      }
    }
  }

  template <typename ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers, beast::error_code& ec) {
    ec = {};
    std::array<iovec, 64> iov{};
    std::size_t count = 0;
    for (auto it = asio::buffer_sequence_begin(buffers);
         it != asio::buffer_sequence_end(buffers) && count < iov.size(); ++it) {
      asio::const_buffer b = *it;
      if (b.size() == 0) continue;
      iov[count].iov_base = const_cast<void*>(b.data());
      iov[count].iov_len = b.size();
      ++count;
    }
    if (count == 0) return 0;
    msghdr msg{};
    msg.msg_iov = iov.data();
    msg.msg_iovlen = count;
    for (;;) {
      ssize_t n = ::sendmsg(fd_, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        ec = last_error();
        return 0;
      }
      if (!wait(POLLOUT, ec)) return 0;
    }
  }

  using ThrowingForms::read_some;
  using ThrowingForms::write_some;

 private:
  // How much later than its deadline a read may give up.
  static constexpr std::chrono::milliseconds kTimeoutSlack{50};

  bool set_receive_timeout(std::chrono::milliseconds t, beast::error_code& ec) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(t.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
      ec = last_error();
      return false;
    }
    receive_timeout_ = t;
    return true;
  }

  tcp::socket& socket_;
  int fd_;
  Clock::time_point deadline_ = Clock::now();
  std::optional<std::chrono::milliseconds> after_first_byte_;
  // None set yet: a receive would wait for ever.
  std::chrono::milliseconds receive_timeout_ = std::chrono::milliseconds::max();
};

// A connection's bytes: the deadline socket itself, or TLS over it (each TLS read and write
// then waits under the socket's current deadline too).
class Transport : public ThrowingForms<Transport> {
 public:
  Transport(DeadlineSocket& raw, asio::ssl::context* tls) : raw_(raw) {
    if (tls) tls_.emplace(raw_, *tls);
  }

  bool is_tls() const { return tls_.has_value(); }

  template <typename MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, beast::error_code& ec) {
    return tls_ ? tls_->read_some(buffers, ec) : raw_.read_some(buffers, ec);
  }
  template <typename ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers, beast::error_code& ec) {
    return tls_ ? tls_->write_some(buffers, ec) : raw_.write_some(buffers, ec);
  }
  using ThrowingForms::read_some;
  using ThrowingForms::write_some;

  // Whether received bytes wait inside the TLS layer, where polling the socket cannot see them.
  bool has_buffered_input() {
    if (!tls_) return false;
    SSL* ssl = tls_->native_handle();
    return SSL_pending(ssl) > 0 || BIO_ctrl_pending(SSL_get_rbio(ssl)) > 0;
  }

  // The server's side of the TLS handshake (nothing to do in plain HTTP).
  void handshake(beast::error_code& ec) {
    if (tls_) tls_->handshake(asio::ssl::stream_base::server, ec);
  }

  // Sends TLS's close_notify without waiting for the client's: the lingering close that follows
  // drains whatever the client still sends.
  void close_notify() {
    if (!tls_) return;
    SSL_set_shutdown(tls_->native_handle(), SSL_RECEIVED_SHUTDOWN);
    beast::error_code ec;
    tls_->shutdown(ec);
  }

 private:
  DeadlineSocket& raw_;
  std::optional<asio::ssl::stream<DeadlineSocket&>> tls_;
};

// Whether a failed handshake met a plain HTTP request.
bool is_plain_http(const beast::error_code& ec) {
  return ec.category() == asio::error::get_ssl_category() &&
         ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_HTTP_REQUEST;
}

// What the acceptor and the workers share. Workers hold it, so it outlives the Listener while
// one of them still finishes a connection.
struct State {
  ListenerOptions options;
  Handler handler;
  std::unique_ptr<asio::ssl::context> tls;  // set by open() when the listener serves TLS
  std::mutex mu;
  std::condition_variable ready;
  std::deque<tcp::socket> queue;  // accepted, each promised to an idle worker
  std::size_t workers = 0, idle = 0;
  bool stopping = false;
};

// One connection served by one worker thread: requests in turn, each with its deadlines.
class Connection {
 public:
  Connection(tcp::socket socket, State& state)
      : socket_(std::move(socket)),
        stream_(socket_),
        transport_(stream_, state.tls.get()),
        state_(state) {}

  void serve() {
    try {
      beast::error_code ec;
      auto ep = socket_.remote_endpoint(ec);
      if (!ec) remote_ = ep.address().to_string();
      socket_.set_option(tcp::no_delay(true), ec);
      if (transport_.is_tls()) {
        stream_.expires_after(options().handshake_timeout);
        transport_.handshake(ec);
        if (is_plain_http(ec)) {
          stream_.expires_after(options().write_timeout);
          asio::write(stream_, asio::buffer(kSpeaksHttps), ec);
          if (!ec) linger();
        }
        if (ec) return;
      }
      // The first request's header is due this long after the accept (or the handshake).
      stream_.expires_after(options().header_timeout);
      while (serve_one()) {
        if (buffer_.size() > 0 || transport_.has_buffered_input()) {
          stream_.expires_after(options().header_timeout);
          continue;
        }
        // Between requests: the idle time for a first byte, then the header's own deadline.
        stream_.expires_after(options().idle_timeout, options().header_timeout);
      }
    } catch (const std::bad_alloc&) {
      // Best effort: the answer fits the socket's send buffer of a connection that is failing.
      try {
        send(message_response(503, kBusyMessage), false);
      } catch (const std::exception&) {
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "error: connection from %s: %s\n", remote_.c_str(), e.what());
    }
  }

 private:
  const ListenerOptions& options() const { return state_.options; }

  // Reads and answers one request; whether the connection stays open for another.
  bool serve_one() {
    RequestParser parser;
    limit_parser(parser, options());
    beast::error_code ec;
    bhttp::read_header(transport_, buffer_, parser, ec);
    if (auto refused = refusal_after_header(parser, ec, options())) return send(*refused);
    bool declared_too_large = !ec && narrow_body_limit(parser, options());
    if (!ec && !declared_too_large && !parser.is_done()) {
      stream_.expires_after(options().body_timeout);
      bhttp::read(transport_, buffer_, parser, ec);
    }
    bool too_large = declared_too_large || body_too_large(ec);
    if (auto refused = refusal_after_body(ec)) return send(*refused);
    if (ec && !too_large) return false;  // the client left, or a deadline passed

    bool keep = !too_large && parser.get().keep_alive();
    Request req = request_of(parser, too_large, remote_);

    Response r;
    try {
      r = state_.handler(req);
    } catch (const std::bad_alloc&) {
      r = message_response(503, kBusyMessage);
      keep = false;
    } catch (...) {
      // The application catches its own failures; this is the transport's last line.
      std::fprintf(stderr, "error: a request handler failed unexpectedly\n");
      r = message_response(500, "Internal server error");
      keep = false;
    }
    return send(std::move(r), keep);
  }

  // Writes the answer; whether the connection stays open. An answer that closes it is followed
  // by the lingering close.
  bool send(Response r, bool keep = false) {
    beast::error_code ec;
    stream_.expires_after(options().write_timeout);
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
      asio::write(transport_, pieces, ec);
    } else {
      bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(r.status), 11};
      for (const auto& [k, v] : r.headers) res.set(k, v);
      res.body() = std::move(r.body);
      res.keep_alive(keep);
      res.prepare_payload();
      bhttp::write(transport_, res, ec);
    }
    if (ec) return false;
    if (!keep) {
      transport_.close_notify();
      linger();
    }
    return keep;
  }

  // Stop sending, then drop what the client still sends until it closes too, the linger time
  // passes or it has sent too much.
  void linger() {
    beast::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return;
    stream_.expires_after(kLingerTime);
    std::array<char, 16 * 1024> sink;
    for (std::size_t drained = 0; drained < kLingerBytes;) {
      std::size_t n = stream_.read_some(asio::buffer(sink), ec);
      if (ec) return;
      drained += n;
    }
  }

  tcp::socket socket_;
  DeadlineSocket stream_;  // the socket's bytes as they travel, encrypted or not
  Transport transport_;    // the bytes of HTTP
  State& state_;
  std::string remote_;
  beast::flat_buffer buffer_;
};

void worker(std::shared_ptr<State> state) {
  std::unique_lock lock(state->mu);
  for (;;) {
    ++state->idle;
    bool has_work = state->ready.wait_for(lock, kWorkerIdle,
                                          [&] { return !state->queue.empty() || state->stopping; });
    --state->idle;
    if (!has_work || state->stopping) break;
    tcp::socket socket = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    Connection(std::move(socket), *state).serve();
    lock.lock();
  }
  --state->workers;
}

// Answers 503 on the accepting thread without waiting for anything: what the client already
// sent is read (so the close does not reset the answer away), the answer fits an empty send
// buffer, and the socket closes. A TLS client could not read a plain answer: it gets none.
void refuse(tcp::socket& socket, bool tls) {
  static constexpr std::string_view kBusy =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nRetry-After: 1\r\n"
      "Connection: close\r\nContent-Length: 62\r\n\r\n"
      "{\"message\":\"The server is busy; please try again in a moment\"}";
  int fd = socket.native_handle();
  char sink[4096];
  for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
  if (!tls) (void)::send(fd, kBusy.data(), kBusy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
}

// A server context for TLS 1.2 and later with this certificate chain and key.
Result<std::unique_ptr<asio::ssl::context>> make_tls_context(const std::string& certificate,
                                                             const std::string& key) {
  auto ctx = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                   asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                   asio::ssl::context::no_tlsv1_1);
  SSL_CTX_set_options(ctx->native_handle(), SSL_OP_NO_RENEGOTIATION);
  beast::error_code ec;
  ctx->use_certificate_chain_file(certificate, ec);
  if (ec)
    return Error::invalid("Cannot use the TLS certificate " + certificate + ": " + ec.message());
  ctx->use_private_key_file(key, asio::ssl::context::pem, ec);
  bool mismatch =
      ec && ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == X509_R_KEY_VALUES_MISMATCH;
  if (!ec && SSL_CTX_check_private_key(ctx->native_handle()) != 1) mismatch = true;
  ERR_clear_error();
  if (mismatch) {
    return Error::invalid("The TLS key " + key + " does not belong to the certificate " +
                          certificate);
  }
  if (ec) return Error::invalid("Cannot use the TLS key " + key + ": " + ec.message());
  return ctx;
}

}  // namespace

struct Listener::Impl {
  std::string host;
  std::uint16_t port;
  std::shared_ptr<State> state = std::make_shared<State>();
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::atomic<bool> stopping{false};

  // Gives the connection to an idle worker, or to a new one while fewer than the cap exist;
  // false when the cap is reached or no thread could be started.
  bool hand_over(tcp::socket& socket) {
    std::lock_guard lock(state->mu);
    if (state->idle > state->queue.size()) {
      state->queue.push_back(std::move(socket));
      state->ready.notify_one();
      return true;
    }
    if (state->workers >= state->options.max_connections) return false;
    state->queue.push_back(std::move(socket));
    ++state->workers;
    try {
      std::thread(worker, state).detach();
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "listener: cannot start a connection thread: %s\n", e.what());
      --state->workers;
      socket = std::move(state->queue.back());
      state->queue.pop_back();
      return false;
    }
    return true;
  }
};

Listener::Listener(std::string host, std::uint16_t port, ListenerOptions options, Handler handler)
    : impl_(std::make_unique<Impl>()) {
  impl_->host = std::move(host);
  impl_->port = port;
  impl_->state->options = options;
  impl_->state->handler = std::move(handler);
}

Listener::~Listener() {
  stop();
  std::lock_guard lock(impl_->state->mu);
  impl_->state->stopping = true;
  impl_->state->ready.notify_all();
}

Result<std::uint16_t> Listener::open() {
  const auto& o = impl_->state->options;
  if (!o.tls_certificate_file.empty() || !o.tls_key_file.empty()) {
    auto tls = make_tls_context(o.tls_certificate_file, o.tls_key_file);
    if (!tls) return tls.error();
    impl_->state->tls = std::move(tls.value());
  }
  beast::error_code ec;
  auto addr = asio::ip::make_address(impl_->host, ec);
  if (ec) return Error::invalid("Cannot listen on '" + impl_->host + "': not an IP address");
  tcp::endpoint ep{addr, impl_->port};
  impl_->acceptor.open(ep.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(ep, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return Error::internal("Cannot listen on " + impl_->host + ": " + ec.message());
  // The cap answers 503 before the process runs out of descriptors and accept() starts failing.
  rlimit limit{};
  auto& cap = impl_->state->options.max_connections;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    rlim_t usable = limit.rlim_cur > 2 * kSpareDescriptors ? limit.rlim_cur - kSpareDescriptors
                                                           : limit.rlim_cur / 2;
    cap = std::min<std::size_t>(cap, std::max<rlim_t>(usable, 1));
  }
  return impl_->acceptor.local_endpoint().port();
}

void Listener::run() {
  const bool tls = impl_->state->tls != nullptr;
  std::chrono::milliseconds backoff{0};
  while (!impl_->stopping) {
    beast::error_code ec;
    tcp::socket socket{impl_->io};
    impl_->acceptor.accept(socket, ec);
    if (impl_->stopping) break;
    if (ec) {
      if (!out_of_resources(ec)) continue;
      // The pending connection stays in the kernel's queue; try again later instead of spinning.
      backoff = std::clamp(backoff * 2, kFirstBackoff, kMaxBackoff);
      std::fprintf(stderr, "accept: %s; retrying in %lld ms\n", ec.message().c_str(),
                   static_cast<long long>(backoff.count()));
      std::this_thread::sleep_for(backoff);
      continue;
    }
    backoff = std::chrono::milliseconds{0};
    try {
      if (!impl_->hand_over(socket)) refuse(socket, tls);
    } catch (const std::exception&) {
      refuse(socket, tls);  // out of memory for the queue: this connection alone is refused
    }
  }
  // Idle workers end now; busy ones after their connection. Nothing waits for them: every
  // acknowledged write is already durable.
  std::lock_guard lock(impl_->state->mu);
  impl_->state->stopping = true;
  impl_->state->ready.notify_all();
}

void Listener::stop() {
  impl_->stopping = true;
  // Only a system call, so safe in a signal handler: the blocked accept fails and run() ends.
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
}

}  // namespace zelmora::http
