#pragma once
// The /v2/ path families. Each add_* registers its paths on the router.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "server/src/domain/clock.h"
#include "server/src/http/router.h"
#include "server/src/store/stores.h"

namespace zelmora::api {

// Failed logins per e-mail and client address; too many within the window answer 429.
class LoginLimiter {
 public:
  static constexpr int kMaxFailures = 10;
  static constexpr std::int64_t kWindowMs = 15 * 60 * 1000;
  explicit LoginLimiter(const domain::Clock& clock) : clock_(clock) {}
  bool blocked(const std::string& key);
  void failed(const std::string& key);
  void succeeded(const std::string& key);

 private:
  const domain::Clock& clock_;
  std::mutex mu_;
  std::map<std::string, std::deque<std::int64_t>> failures_;  // times of failures, in ms
};

struct Services {
  store::Stores& stores;
  const domain::Clock& clock;
  const http::Config& config;
  LoginLimiter& limiter;
};

void add_auth_routes(http::Router& r, Services s);
void add_order_routes(http::Router& r, Services s);
void add_table_routes(http::Router& r, Services s);
void add_menu_routes(http::Router& r, Services s);
void add_customer_routes(http::Router& r, Services s);
void add_kitchen_routes(http::Router& r, Services s);
void add_inventory_routes(http::Router& r, Services s);
// Families this server does not offer yet: a clear 404.
void add_later_routes(http::Router& r);

// Turns a store result into a reply with a status.
inline Result<http::Reply> reply(Result<nlohmann::json> r, int status = 200) {
  if (!r) return r.error();
  return http::Reply{status, std::move(r.value())};
}
inline Result<http::Reply> reply(Result<std::shared_ptr<const std::string>> json_text) {
  if (!json_text) return json_text.error();
  http::Reply r;
  r.raw = std::move(json_text.value());
  return r;
}
inline Result<http::Reply> reply(Result<std::string> json_text) {
  if (!json_text) return json_text.error();
  return reply(std::make_shared<const std::string>(std::move(json_text.value())));
}
inline Result<http::Reply> reply(Result<store::Created> r) {
  if (!r) return r.error();
  http::Reply out{r->status, std::move(r->data), r->replayed};
  out.raw = std::move(r->text);
  return out;
}
inline Result<http::Reply> reply_deleted(Status st, std::int64_t id) {
  if (!st) return st.error();
  return http::Reply{200, {{"id", id}, {"deleted", true}}};
}

}  // namespace zelmora::api
