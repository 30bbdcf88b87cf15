// /v2/customers[/{id}], /v2/loyalty/points/{id}.
#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using store::CustomerInput;

const Field<CustomerInput> kCustomerFields[] = {
    {text("name", 200), &CustomerInput::name},
    {text("phone", 32), &CustomerInput::phone},
    {text("email", 254), &CustomerInput::email},
    {text("date_of_birth", 40), &CustomerInput::date_of_birth},
    {text("anniversary_date", 40), &CustomerInput::anniversary_date},
};

// The customer's fields of `body` over `in` (empty for a create, the current values for an update).
Status read_customer(const json& body, CustomerInput& in) {
  ZM_CHECK(read_fields(body, kCustomerFields, in));
  if (!in.email.empty() && !domain::is_valid_email(in.email)) {
    return field_error({}, "email", "is not an e-mail address");
  }
  return ok_status();
}

}  // namespace

void add_customer_routes(http::Router& r, Services s) {
  store::CustomerStore& customers = s.stores.customers;
  r.add("GET", "/v2/customers",
        [&customers](http::Context& ctx) { return reply(customers.customers(ctx.tenant)); });
  r.add("GET", "/v2/customers/{id}", [&customers](http::Context& ctx) {
    return reply(customers.customer(ctx.tenant, ctx.ids[0]));
  });
  r.add("POST", "/v2/customers", [&customers](http::Context& ctx) -> Result<http::Reply> {
    CustomerInput in;
    ZM_CHECK(read_customer(ctx.body, in));
    if (in.name.empty() && in.phone.empty()) {
      return field_error({}, "name", "is required when there is no phone");
    }
    return reply(customers.save_customer(ctx.tenant, in, ctx.idempotency));
  });
  r.add("PUT", "/v2/customers/{id}", [&customers](http::Context& ctx) -> Result<http::Reply> {
    return reply(customers.update_customer(
        ctx.tenant, ctx.ids[0], [&](CustomerInput& in) { return read_customer(ctx.body, in); }));
  });
  r.add("GET", "/v2/loyalty/points/{id}", [&customers](http::Context& ctx) {
    return reply(customers.loyalty(ctx.tenant, ctx.ids[0]));
  });
}

}  // namespace zelmora::api
