// /v2/customers[/{id}], /v2/loyalty/points/{id}.
#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/loyalty.h"
#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using store::CustomerInput;

// No field is required, as updates use the same table. The two dates are taken as text of limited
// length; a rule that spans several fields belongs in the create route or in read_customer.
const Field<CustomerInput> kCustomerFields[] = {
    {text("name", 200), &CustomerInput::name},
    {text("phone", 32), &CustomerInput::phone},
    {text("email", 254), &CustomerInput::email},
    {text("date_of_birth", 40), &CustomerInput::date_of_birth},
    {text("anniversary_date", 40), &CustomerInput::anniversary_date},
};

// Shared by the list, the single read, the create and the update, so a change here shows in all
// four. The value of the points is worked out from the balance on each call, not stored with the
// customer.
json customer_json(const store::CustomerRow& c) {
  json out = {{"id", c.id},
              {"name", c.name},
              {"phone", c.phone},
              {"email", c.email},
              {"tier_name", c.tier_name},
              {"tier_discount_percent", c.tier_discount_percent},
              {"loyalty_points", c.loyalty_points},
              {"points_monetary_value", domain::redemption_value_paise(c.loyalty_points) / 100},
              {"lifetime_spend", domain::from_paise(c.lifetime_spend)},
              {"total_orders", c.total_orders},
              {"tags", c.tags},
              {"allergens", c.allergens},
              {"created_at", c.created_at}};
  // A date that is not known is left out altogether, while an unknown phone or e-mail is sent as
  // an empty string; clients must expect these two keys to be missing.
  if (!c.date_of_birth.empty()) out["date_of_birth"] = c.date_of_birth;
  if (!c.anniversary_date.empty()) out["anniversary_date"] = c.anniversary_date;
  return out;
}

// The points of each entry are computed from the order's total by points_earned, while the balance
// is read from the customer. A change to the earning rule thus alters the history shown for old
// orders but not the balance.
json loyalty_json(const store::LoyaltyRow& l) {
  json history = json::array();
  for (const auto& e : l.history) {
    history.push_back({{"order_id", e.order_id},
                       {"order_number", e.order_number},
                       {"points", domain::points_earned(e.total)},
                       {"type", "earned"},
                       {"created_at", e.paid_at}});
  }
  const store::CustomerRow& c = l.customer;
  // The balance is sent twice, at the top level and inside customer_loyalty, from the same value
  // so that the two cannot differ.
  return {{"customer_id", c.id},
          {"current_points", c.loyalty_points},
          {"customer_loyalty", {{"current_points", c.loyalty_points}, {"tier_name", c.tier_name}}},
          {"history", history}};
}

// The customer's fields of `body` over `in` (empty for a create, the current values for an update).
Status read_customer(const json& body, CustomerInput& in) {
  ZM_CHECK(read_fields(body, kCustomerFields, in));
  // An empty e-mail is allowed and is how one is removed. The test is on the merged value, so an
  // update that sends no e-mail still has the stored one checked.
  if (!in.email.empty() && !domain::is_valid_email(in.email)) {
    return field_error({}, "email", "is not an e-mail address");
  }
  return ok_status();
}

}  // namespace

// The handlers keep a reference to the customer store, so it must outlive the router.
void add_customer_routes(http::Router& r, Services s) {
  store::CustomerStore& customers = s.stores.customers;
  r.add("GET", "/v2/customers", [&customers](http::Context& ctx) {
    return reply(listed(customers.customers(ctx.tenant), customer_json));
  });
  r.add("GET", "/v2/customers/{id}", [&customers](http::Context& ctx) {
    return reply(answered(customers.customer(ctx.tenant, ctx.ids[0]), customer_json));
  });
  r.add("POST", "/v2/customers", [&customers](http::Context& ctx) -> Result<http::Reply> {
    CustomerInput in;
    ZM_CHECK(read_customer(ctx.body, in));
    // A customer needs something to be known by: a phone alone or a name alone will do, an e-mail
    // alone will not.
    if (in.name.empty() && in.phone.empty()) {
      return field_error({}, "name", "is required when there is no phone");
    }
    return reply(customers.save_customer(ctx.tenant, in, ctx.idempotency, customer_json));
  });
  r.add("PUT", "/v2/customers/{id}", [&customers](http::Context& ctx) {
    return reply(answered(
        customers.update_customer(ctx.tenant, ctx.ids[0],
                                  [&](CustomerInput& in) { return read_customer(ctx.body, in); }),
        customer_json));
  });
  r.add("GET", "/v2/loyalty/points/{id}", [&customers](http::Context& ctx) {
    return reply(answered(customers.loyalty(ctx.tenant, ctx.ids[0]), loyalty_json));
  });
}

}  // namespace zelmora::api
