// /v2/kitchen/tickets and /v2/kitchen/tickets/{id}/status.
#include "server/src/api/routes.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

void add_kitchen_routes(http::Router& r, Services s) {
  r.add("GET", "/v2/kitchen/tickets",
        [s](http::Context& ctx) { return reply(s.stores.orders.kitchen_tickets(ctx.tenant)); });
  r.add("PUT", "/v2/kitchen/tickets/{id}/status", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(status, domain::require_text(ctx.body, "status", 32));
    return reply(s.stores.orders.set_ticket_status(ctx.tenant, ctx.ids[0], status));
  });
}

}  // namespace zelmora::api
