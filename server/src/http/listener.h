#pragma once
// The HTTP/1.1 transport on Boost.Beast, plain or over TLS: a bounded pool of worker threads,
// each serving one connection at a time (keep-alive), blocking in the kernel on that connection
// alone. Every read and write has a deadline, an idle connection is closed, and the number of
// connections is capped: one more is answered 503 (over TLS it is closed unanswered).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/src/domain/result.h"

namespace zelmora::http {

struct Request {
  std::string method, target, path, query, body, remote_address;
  std::map<std::string, std::string> headers;  // names in lower case
  bool body_too_large = false;
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? "" : it->second;
  }
};

struct Response {
  int status = 200;
  std::string body;
  // A large shared text sent after `body` and before `tail` without being copied.
  std::shared_ptr<const std::string> shared;
  std::string tail;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The handler may block (database, password hashing): it runs on the connection's worker
// thread, so the requests of several connections run at once. An exception escaping it answers
// 500 (503 for an allocation failure) and closes that connection.
using Handler = std::function<Response(const Request&)>;

struct ListenerOptions {
  std::size_t max_body = 1 << 20;  // bytes; a larger body reaches the handler as body_too_large
  // Routes that take more (uploads): the largest body any of them takes, and the limit of one
  // request by its method and path (none: max_body for every request).
  std::size_t max_upload_body = 0;
  std::function<std::size_t(const std::string& method, const std::string& path)> body_limit;
  // Open connections, and so worker threads (started on demand, ended after a minute idle); one
  // more is answered 503 with Retry-After and closed. Lowered to fit the descriptor limit.
  std::size_t max_connections = 512;
  std::size_t max_target = 8 * 1024;         // bytes of the URL; longer answers 414
  std::size_t max_header_bytes = 16 * 1024;  // request line and fields; more answers 431
  // A request's header must be complete this long after its first byte (after the accept for
  // the first request); the connection is closed otherwise.
  std::chrono::milliseconds header_timeout{10'000};
  std::chrono::milliseconds body_timeout{30'000};   // from the end of the header
  std::chrono::milliseconds idle_timeout{30'000};   // between requests of a kept-alive connection
  std::chrono::milliseconds write_timeout{30'000};  // to send one answer
  // TLS: the handshake must be complete this long after the accept; the header's deadline then
  // starts afresh.
  std::chrono::milliseconds handshake_timeout{10'000};
  // Serve TLS (1.2 or later) with this PEM certificate chain and key; plain HTTP when empty.
  std::string tls_certificate_file{}, tls_key_file{};
};

class Listener {
 public:
  Listener(std::string host, std::uint16_t port, ListenerOptions options, Handler handler);
  ~Listener();
  // Loads the TLS certificate if one is set, binds and listens; the port actually bound (useful
  // with port 0). An unusable certificate or key is an error naming the file.
  Result<std::uint16_t> open();
  // Accepts connections until stop(); blocks the calling thread.
  void run();
  // Async-signal-safe: may be called from a signal handler. run() then returns without waiting
  // for the connections being served.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmora::http
