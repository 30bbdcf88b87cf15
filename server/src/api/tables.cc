// /v2/tables[/{id}], /v2/reservations, /v2/waitlist[/{id}/status].
#include "server/src/api/routes.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

void add_table_routes(http::Router& r, Services s) {
  r.add("GET", "/v2/tables",
        [s](http::Context& ctx) { return reply(s.stores.floor.tables(ctx.tenant)); });
  r.add("POST", "/v2/tables", [s](http::Context& ctx) {
    return reply(s.stores.floor.create_table(ctx.tenant, ctx.body, ctx.idempotency));
  });
  r.add("PUT", "/v2/tables/{id}", [s](http::Context& ctx) {
    return reply(s.stores.floor.update_table(ctx.tenant, ctx.ids[0], ctx.body));
  });
  r.add("DELETE", "/v2/tables/{id}", [s](http::Context& ctx) {
    return reply_deleted(s.stores.floor.delete_table(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
  r.add("GET", "/v2/reservations",
        [s](http::Context& ctx) { return reply(s.stores.floor.reservations(ctx.tenant)); });
  r.add("POST", "/v2/reservations", [s](http::Context& ctx) {
    return reply(s.stores.floor.create_reservation(ctx.tenant, ctx.body, ctx.idempotency));
  });
  r.add("GET", "/v2/waitlist",
        [s](http::Context& ctx) { return reply(s.stores.floor.waitlist(ctx.tenant)); });
  r.add("POST", "/v2/waitlist", [s](http::Context& ctx) {
    return reply(s.stores.floor.add_to_waitlist(ctx.tenant, ctx.body, ctx.idempotency));
  });
  r.add("PUT", "/v2/waitlist/{id}/status", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(status, domain::require_text(ctx.body, "status", 32));
    return reply(s.stores.floor.update_waitlist_status(ctx.tenant, ctx.ids[0], status));
  });
}

}  // namespace zelmora::api
