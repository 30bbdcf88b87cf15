// /v2/kitchen/tickets and /v2/kitchen/tickets/{id}/status.
#include "server/src/api/fields.h"
#include "server/src/api/order_wire.h"
#include "server/src/api/routes.h"
#include "server/src/domain/order_rules.h"

namespace zelmora::api {

namespace {

// Filled by read_fields through the table below.
struct TicketStatusInput {
  std::string status;
};
// The allowed words come from domain::ticket_statuses(), so this table needs no edit when that
// list changes.
const Field<TicketStatusInput> kTicketStatusFields[] = {
    {choice("status", domain::ticket_statuses(), 32).required(), &TicketStatusInput::status},
};

}  // namespace

// The handlers refer to the order store itself, not to `s`, so the store must outlive the router.
void add_kitchen_routes(http::Router& r, Services s) {
  store::OrderStore& orders = s.stores.orders;
  r.add("GET", "/v2/kitchen/tickets", [&orders](http::Context& ctx) {
    return reply(written(orders.kitchen_tickets(ctx.tenant), ticket_list_text));
  });
  r.add("PUT", "/v2/kitchen/tickets/{id}/status",
        [&orders](http::Context& ctx) -> Result<http::Reply> {
          // The body is checked before the store is called, so an absent or unknown status changes
          // nothing.
          TicketStatusInput in;
          ZM_CHECK(read_fields(ctx.body, kTicketStatusFields, in));
          return reply(orders.set_ticket_status(ctx.tenant, ctx.ids[0], in.status, ctx.idempotency,
                                                ticket_text));
        });
}

}  // namespace zelmora::api
