// /v2/orders, /v2/orders/{id}[/status|/cancel|/split-bill] and POST /v2/payments.
#include <set>

#include "server/src/api/routes.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using domain::json;

const std::set<std::string> kOrderTypes = {"dine_in", "takeaway", "delivery"};

Result<store::OrderLineInput> read_line(const json& item, std::size_t index) {
  if (!item.is_object()) {
    return Error::invalid("Item " + std::to_string(index + 1) + " must be an object");
  }
  store::OrderLineInput line;
  auto at = [&](Error e) {
    e.message = "Item " + std::to_string(index + 1) + ": " + e.message;
    return e;
  };
  auto id = domain::require_id(item, item.contains("menu_item_id") ? "menu_item_id" : "item_id");
  if (!id) return at(id.error());
  line.menu_item_id = *id;
  auto variant = domain::optional_id(item, "variant_id");
  if (!variant) return at(variant.error());
  line.variant_id = *variant;
  auto qty = domain::optional_int(item, "quantity", 1, 1, 10000);
  if (!qty) return at(qty.error());
  line.quantity = *qty;
  auto price = domain::require_money(item, item.contains("unit_price") ? "unit_price" : "price");
  if (!price) return at(price.error());
  line.unit_price = *price;
  auto notes = domain::optional_text(item, "notes", "", 500);
  if (!notes) return at(notes.error());
  line.notes = *notes;
  const char* addon_key = item.contains("selected_addons") ? "selected_addons" : "addons";
  if (item.contains(addon_key) && item[addon_key].is_array()) {
    for (const auto& a : item[addon_key]) {
      auto p = domain::optional_money(a, "price", 0);
      if (!p) return at(p.error());
      line.addons_total += *p;
      line.addons.push_back(
          {{"id", a.value("id", json(nullptr))}, {"name", a.value("name", "")}, {"price", *p}});
    }
  }
  return line;
}

Result<store::OrderInput> read_order(const json& body) {
  ZM_CHECK(domain::require_object(body));
  store::OrderInput in;
  ZM_TRY(type, domain::optional_text(body, "order_type", "dine_in", 16));
  if (!kOrderTypes.count(type)) {
    return Error::invalid("Field 'order_type' must be dine_in, takeaway or delivery");
  }
  in.order_type = type;
  ZM_TRY(name, domain::optional_text(body, "customer_name", "", 200));
  in.customer_name = name.empty() ? "Walk-in Guest" : name;
  ZM_TRY(phone, domain::optional_text(body, "customer_phone", "", 32));
  in.customer_phone = phone;
  ZM_TRY(email, domain::optional_text(body, "customer_email", "", 254));
  in.customer_email = email;
  ZM_TRY(table, domain::optional_id(body, "table_id"));
  in.table_id = table;
  ZM_TRY(guests, domain::optional_int(body, "guest_count", 2, 1, 500));
  in.guest_count = guests;
  ZM_TRY(notes, domain::optional_text(body, "notes", "", 1000));
  in.notes = notes;
  ZM_TRY(address, domain::optional_text(body, "delivery_address", "", 500));
  in.delivery_address = address;
  if (body.contains("subtotal") && !body["subtotal"].is_null()) {
    ZM_TRY(sub, domain::require_money(body, "subtotal"));
    in.subtotal = sub;
  }
  ZM_TRY(discount, domain::optional_money(body, "discount_amount", 0));
  in.discount = discount;
  ZM_TRY(charge, domain::optional_money(body, "charge_amount", 0));
  in.charge = charge;
  if (!body.contains("items") || !body["items"].is_array() || body["items"].empty()) {
    return Error::invalid("Field 'items' must list at least one item");
  }
  if (body["items"].size() > 500) return Error::invalid("An order holds at most 500 items");
  for (std::size_t i = 0; i < body["items"].size(); ++i) {
    ZM_TRY(line, read_line(body["items"][i], i));
    in.lines.push_back(line);
  }
  return in;
}

Result<store::PaymentInput> read_payment(const json& body) {
  ZM_CHECK(domain::require_object(body));
  store::PaymentInput in;
  ZM_TRY(order, domain::require_id(body, "order_id"));
  in.order_id = order;
  ZM_TRY(amount, domain::require_money(body, "amount"));
  if (amount <= 0) return Error::invalid("Field 'amount' must be more than 0");
  in.amount = amount;
  ZM_TRY(method_id, domain::optional_int(body, "payment_method_id", 0, 0, 3));
  ZM_TRY(method, domain::optional_text(body, "method", "", 16));
  if (method.empty()) {
    static const char* kByIdx[] = {"cash", "cash", "upi", "card"};
    method = kByIdx[method_id];
  }
  if (method != "cash" && method != "upi" && method != "card") {
    return Error::invalid("Field 'method' must be cash, upi or card");
  }
  in.method = method;
  ZM_TRY(ref, domain::optional_text(body, "transaction_reference",
                                    body.value("transaction_ref", json("")).is_string()
                                        ? body.value("transaction_ref", "")
                                        : "",
                                    100));
  in.transaction_reference = ref;
  ZM_TRY(last4, domain::optional_text(body, "card_last4", "", 4));
  in.card_last4 = last4;
  if (body.contains("cash_tendered") && !body["cash_tendered"].is_null()) {
    ZM_TRY(t, domain::require_money(body, "cash_tendered"));
    in.cash_tendered = t;
  }
  if (body.contains("change_amount") && !body["change_amount"].is_null()) {
    ZM_TRY(c, domain::require_money(body, "change_amount"));
    in.change_amount = c;
  }
  return in;
}

}  // namespace

void add_order_routes(http::Router& r, Services s) {
  r.add("GET", "/v2/orders", [s](http::Context& ctx) {
    return reply(s.stores.orders.recent_orders(ctx.tenant, s.config.order_days));
  });
  r.add("POST", "/v2/orders", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_order(ctx.body));
    return reply(s.stores.orders.create_order(ctx.tenant, in, ctx.idempotency));
  });
  r.add("GET", "/v2/orders/{id}", [s](http::Context& ctx) {
    return reply(s.stores.orders.order_detail(ctx.tenant, ctx.ids[0]));
  });
  r.add("PUT", "/v2/orders/{id}/status", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_CHECK(domain::require_object(ctx.body));
    ZM_TRY(status, domain::require_text(ctx.body, "status", 32));
    return reply(s.stores.orders.set_order_status(ctx.tenant, ctx.ids[0], status));
  });
  r.add("POST", "/v2/orders/{id}/cancel", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_CHECK(domain::require_object(ctx.body));
    ZM_TRY(reason, domain::optional_text(ctx.body, "reason", "", 500));
    return reply(s.stores.orders.cancel_order(ctx.tenant, ctx.ids[0], reason));
  });
  r.add("POST", "/v2/orders/{id}/split-bill", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_CHECK(domain::require_object(ctx.body));
    ZM_TRY(type, domain::require_text(ctx.body, "split_type", 32));
    if (!ctx.body.contains("splits") || !ctx.body["splits"].is_array()) {
      return Error::invalid("Field 'splits' must be a list");
    }
    return reply(s.stores.orders.split_bill(ctx.tenant, ctx.ids[0], type, ctx.body["splits"]), 201);
  });
  r.add("POST", "/v2/payments", [s](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_payment(ctx.body));
    return reply(s.stores.orders.record_payment(ctx.tenant, in, ctx.idempotency));
  });
}

}  // namespace zelmora::api
