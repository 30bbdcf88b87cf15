// /v2/customers[/{id}], /v2/loyalty/points/{id}.
#include "server/src/api/routes.h"

namespace zelmora::api {

void add_customer_routes(http::Router& r, Services s) {
  r.add("GET", "/v2/customers",
        [s](http::Context& ctx) { return reply(s.stores.customers.customers(ctx.tenant)); });
  r.add("GET", "/v2/customers/{id}", [s](http::Context& ctx) {
    return reply(s.stores.customers.customer(ctx.tenant, ctx.ids[0]));
  });
  r.add("POST", "/v2/customers", [s](http::Context& ctx) {
    return reply(s.stores.customers.save_customer(ctx.tenant, ctx.body, ctx.idempotency));
  });
  r.add("PUT", "/v2/customers/{id}", [s](http::Context& ctx) {
    return reply(s.stores.customers.update_customer(ctx.tenant, ctx.ids[0], ctx.body));
  });
  r.add("GET", "/v2/loyalty/points/{id}", [s](http::Context& ctx) {
    return reply(s.stores.customers.loyalty(ctx.tenant, ctx.ids[0]));
  });
}

}  // namespace zelmora::api
