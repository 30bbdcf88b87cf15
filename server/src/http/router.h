#pragma once
// Routes, the per-request context handed to the path families, and the application that wires
// authentication, tenancy, CORS, limits and error mapping around them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/src/domain/result.h"
#include "server/src/http/listener.h"
#include "server/src/store/store_types.h"

namespace zelmora::http {

using nlohmann::json;

struct Config {
  std::vector<std::string> allowed_origins = {"zelmora://localhost", "http://localhost:1420"};
  int order_days = 7;              // GET /v2/orders answers this many days of history
  std::size_t max_body = 1 << 20;  // bytes
  bool log_requests = true;
};

struct Context {
  const Request& request;
  json body;             // {} when the request had none
  store::Tenant tenant;  // set on authenticated routes
  std::int64_t user_id = 0;
  std::vector<std::int64_t> ids;  // the {id} segments of the path, in order
  std::optional<store::Idempotency> idempotency;
};

struct Reply {
  Reply() = default;
  Reply(int s, json d, bool was_replayed = false)
      : status(s), data(std::move(d)), replayed(was_replayed) {}
  int status = 200;
  json data;
  bool replayed = false;
  // When set: the data as JSON text already written, in place of `data`.
  std::shared_ptr<const std::string> raw;
};

using RouteFn = std::function<Result<Reply>(Context&)>;

struct Route {
  std::string method;
  std::vector<std::string> segments;  // "{id}" matches a positive integer
  bool authenticated = true;
  RouteFn fn;
};

class Router {
 public:
  void add(const std::string& method, const std::string& pattern, RouteFn fn,
           bool authenticated = true);
  // The route for a method and path, its path ids, and whether the path exists at all.
  const Route* match(const std::string& method, const std::string& path,
                     std::vector<std::int64_t>& ids, bool& path_known) const;

 private:
  std::vector<Route> routes_;
};

inline Result<Reply> ok(json data, int status = 200) { return Reply{status, std::move(data)}; }

}  // namespace zelmora::http
