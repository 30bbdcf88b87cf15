#pragma once
// The server's settings, read once at start-up from the command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelmora::http {

// The origins of the client's development server, admitted only when the server is started for
// development (`serve --dev`).
inline const std::vector<std::string> kDevelopmentOrigins = {"http://localhost:1420"};

struct Config {
  std::vector<std::string> allowed_origins = {"zelmora://localhost"};
  int order_days = 7;              // GET /v2/orders answers this many days of history
  std::size_t max_body = 1 << 20;  // bytes
  bool log_requests = true;
  // A token lives this long after its last use, and never longer than the absolute limit after
  // its login.
  std::int64_t session_idle_ms = 12LL * 3600 * 1000;
  std::int64_t session_max_ms = 72LL * 3600 * 1000;
  std::size_t hash_concurrency = 0;  // password hashes at once; 0: the number of cores
  // A discount above this share of the bill needs discount.override or a manager's PIN.
  int discount_threshold_percent = 10;
  int idle_lock_minutes = 5;  // the terminal locks itself after this long without use
};

}  // namespace zelmora::http
