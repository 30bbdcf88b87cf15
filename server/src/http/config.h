#pragma once
// The server's settings, read once at start-up from the command line.
#include <cstddef>
#include <string>
#include <vector>

namespace zelmora::http {

struct Config {
  std::vector<std::string> allowed_origins = {"zelmora://localhost", "http://localhost:1420"};
  int order_days = 7;              // GET /v2/orders answers this many days of history
  std::size_t max_body = 1 << 20;  // bytes
  bool log_requests = true;
};

}  // namespace zelmora::http
