#pragma once
// Routes and the per-request context handed to the path families. The pipeline that fills the
// context (authentication, tenancy, limits) lives in app/; http/ never sees the store.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/src/domain/idempotency.h"
#include "server/src/domain/result.h"
#include "server/src/domain/tenant.h"
#include "server/src/http/config.h"
#include "server/src/http/listener.h"

namespace zelmora::http {

using nlohmann::json;

struct Context {
  const Request& request;
  json body;                 // {} when the request had none
  domain::Tenant tenant;     // set on authenticated routes
  std::int64_t user_id = 0;  // the session's user (who signed the device in)
  // The member the request acts for (signed in by PIN on the device, else the user), their role
  // code and the SHA-256 of the session's token; set on authenticated routes.
  std::int64_t staff_id = 0;
  std::string staff_name, role, session_key;
  std::vector<std::int64_t> ids;  // the {id} segments of the path, in order
  std::optional<domain::Idempotency> idempotency;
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
  // When set with `raw`: `raw` is the whole body as these bytes of this media type (a picture),
  // sent without the envelope.
  std::string content_type;
};

using RouteFn = std::function<Result<Reply>(Context&)>;

struct Route {
  std::string method, pattern;
  std::vector<std::string> segments;  // "{id}" matches a positive integer
  bool authenticated = true;
  RouteFn fn;
  // Above 0: the route takes its body as bytes of any type, up to this many (an upload); the
  // handler reads them from the request. 0: a JSON body within the server's limit.
  std::size_t raw_body = 0;
  std::string too_large_message;  // the 413's text for a raw body over its limit
  // Above 0: a JSON body may be up to this many bytes, in place of the server's limit (a whole
  // catalogue in one request).
  std::size_t json_body = 0;
};

class Router {
 public:
  void add(const std::string& method, const std::string& pattern, RouteFn fn,
           bool authenticated = true);
  // An authenticated route whose body is up to `max_bytes` raw bytes; a larger one is answered
  // 413 with `too_large_message`.
  void add_raw(const std::string& method, const std::string& pattern, std::size_t max_bytes,
               std::string too_large_message, RouteFn fn);
  // Lets the JSON body of the route added as `method` `pattern` be up to `max_bytes`.
  void widen_json_body(const std::string& method, const std::string& pattern,
                       std::size_t max_bytes);
  // The route for a method and path, its path ids, and whether the path exists at all. The
  // first route added that matches wins.
  const Route* match(const std::string& method, const std::string& path,
                     std::vector<std::int64_t>& ids, bool& path_known) const;
  // Every route, in the order added.
  const std::vector<Route>& routes() const { return routes_; }

 private:
  void index_last();

  std::vector<Route> routes_;
  // The routes (positions in routes_, ascending) by their number of segments and first two
  // segments, so a request is compared with the few routes that can match it, not all of them;
  // routes with an {id} among those two segments are tried for every path of their length.
  std::unordered_map<std::string, std::vector<std::size_t>> by_prefix_;
  std::unordered_map<std::size_t, std::vector<std::size_t>> open_prefix_;
};

inline Result<Reply> ok(json data, int status = 200) { return Reply{status, std::move(data)}; }

}  // namespace zelmora::http
