#pragma once
// A small blocking HTTP/1.1 server on Boost.Beast: one thread per connection, keep-alive.
#include <atomic>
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

using Handler = std::function<Response(const Request&)>;

class Listener {
 public:
  Listener(std::string host, std::uint16_t port, std::size_t max_body, Handler handler);
  ~Listener();
  // Binds and listens; the port actually bound (useful with port 0).
  Result<std::uint16_t> open();
  // Accepts connections until stop(); blocks the calling thread.
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmora::http
