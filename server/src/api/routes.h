#pragma once
// The /v2/ path families. Each add_* registers its paths on the router.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/api/hash_gate.h"
#include "server/src/domain/clock.h"
#include "server/src/http/router.h"
#include "server/src/store/stores.h"

namespace zelmora::api {

struct Services {
  store::Stores& stores;
  const domain::Clock& clock;
  const http::Config& config;
  HashGate& hash_gate;  // every password check of the application goes through it
};

// The business a request's Host header names (none for loopback and addresses); 404 when it
// names a workspace that does not exist.
Result<std::optional<std::int64_t>> workspace_named_by_host(store::AuthStore& auth,
                                                            const http::Request& req);

void add_auth_routes(http::Router& r, Services s);
void add_order_routes(http::Router& r, Services s);
void add_table_routes(http::Router& r, Services s);
void add_menu_routes(http::Router& r, Services s);
void add_menu_admin_routes(http::Router& r, Services s);
void add_customer_routes(http::Router& r, Services s);
void add_kitchen_routes(http::Router& r, Services s);
void add_inventory_routes(http::Router& r, Services s);
void add_outlet_routes(http::Router& r, Services s);
void add_accounts_routes(http::Router& r, Services s);

// The calendar date, as days since 1970-01-01, in the time zone of the tenant's outlet now.
Result<std::int64_t> outlet_today(Services s, const domain::Tenant& t);

// Staff, roles, PIN sign-in and approvals, the manager audit trail.
void add_staff_routes(http::Router& r, Services s);

void add_gst_routes(http::Router& r, Services s);
// Cash register shifts: open, drops and pay-outs, close with a count, X and Z reports.
void add_shift_routes(http::Router& r, Services s);

// The member a request acts for, as the stores record them.
inline store::ActingStaff acting_staff(const http::Context& ctx) {
  return {ctx.staff_id, ctx.staff_name, ctx.role};
}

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
// A row's answer written as JSON text by `write`, or the store's error.
template <typename Row, typename Write>
Result<std::string> written(Result<Row> row, Write write) {
  if (!row) return row.error();
  return std::string(write(row.value()));
}
// A row's answer written by `write`, or the store's error.
template <typename Row, typename Write>
Result<nlohmann::json> answered(Result<Row> row, Write write) {
  if (!row) return row.error();
  return nlohmann::json(write(row.value()));
}
// A list answer: each row written by `write`, in the store's order.
template <typename Row, typename Write>
Result<nlohmann::json> listed(Result<std::vector<Row>> rows, Write write) {
  if (!rows) return rows.error();
  nlohmann::json out = nlohmann::json::array();
  for (const Row& row : rows.value()) out.push_back(write(row));
  return out;
}

inline Result<http::Reply> reply_deleted(Status st, std::int64_t id) {
  if (!st) return st.error();
  return http::Reply{200, {{"id", id}, {"deleted", true}}};
}

}  // namespace zelmora::api
