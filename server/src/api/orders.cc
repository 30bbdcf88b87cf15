// /v2/orders, /v2/orders/{id}[/status|/cancel|/split-bill] and POST /v2/payments.
#include "server/src/api/fields.h"
#include "server/src/api/order_wire.h"
#include "server/src/api/routes.h"
#include "server/src/crypto/secrets.h"
#include "server/src/domain/business_day.h"
#include "server/src/domain/money.h"
#include "server/src/domain/order_rules.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using store::AddonInput;
using store::OrderInput;
using store::OrderLineInput;
using store::PaymentInput;

// Both limits are inclusive: 500 lines pass and 501 are refused. The add-on limit applies to each
// line separately.
constexpr std::size_t kMaxLines = 500, kMaxAddons = 100;

// Pairs each body member with its rule and the input member it fills. "items", "created_at" and
// the two approval tokens are not in the table because read_order has to convert them, and
// "order_type" is not required because read_order can derive it.
const Field<OrderInput> kOrderFields[] = {
    {choice("order_type", {"dine_in", "takeaway", "delivery"}, 16), &OrderInput::order_type},
    {text("customer_name", 200), &OrderInput::customer_name},
    {text("customer_phone", 32), &OrderInput::customer_phone},
    {text("customer_email", 254), &OrderInput::customer_email},
    {id("table_id"), &OrderInput::table_id},
    {id("customer_id"), &OrderInput::customer_id},
    {whole("guest_count", 1, 500), &OrderInput::guest_count},
    {text("notes", 1000), &OrderInput::notes},
    {text("delivery_address", 500), &OrderInput::delivery_address},
    {money("subtotal"), &OrderInput::subtotal},
    {money("discount_amount"), &OrderInput::discount},
    {money("charge_amount"), &OrderInput::charge},
    {text("customer_gstin", 15), &OrderInput::customer_gstin},
    {text("place_of_supply", 2), &OrderInput::place_of_supply},
    {text("aggregator_name", 100), &OrderInput::aggregator_name},
    {text("aggregator_gstin", 15), &OrderInput::aggregator_gstin},
};

// "item_id" and "price" are accepted as second names of the two required members. The add-ons are
// read separately by read_addons.
const Field<OrderLineInput> kLineFields[] = {
    {id("menu_item_id").required().alias("item_id"), &OrderLineInput::menu_item_id},
    {id("variant_id"), &OrderLineInput::variant_id},
    {whole("quantity", 1, 10000), &OrderLineInput::quantity},
    {money("unit_price").required().alias("price"), &OrderLineInput::unit_price},
    {text("notes", 500), &OrderLineInput::notes},
};

// The add-on's "id" is missing here because it may be a number or text, which read_addons checks
// itself.
const Field<AddonInput> kAddonFields[] = {
    {text("name", 200), &AddonInput::name},
    {money("price"), &AddonInput::price},
};

// "method" is plain text and not a choice, since it may be left out in favour of
// "payment_method_id"; read_payment checks the final value.
const Field<PaymentInput> kPaymentFields[] = {
    {id("order_id").required(), &PaymentInput::order_id},
    {money("amount").required(), &PaymentInput::amount},
    {text("method", 16), &PaymentInput::method},
    {text("transaction_reference", 100), &PaymentInput::transaction_reference},
    {text("card_last4", 16), &PaymentInput::card_last4},
    {money("cash_tendered"), &PaymentInput::cash_tendered},
    {whole("loyalty_points_redeemed", 0, 100'000'000), &PaymentInput::loyalty_points_redeemed},
    {id("shift_id"), &PaymentInput::shift_id},
};

struct StatusInput {
  std::string status;
};
// The allowed values come from the domain's own list, so a status added there is accepted here
// without a change.
const Field<StatusInput> kOrderStatusFields[] = {
    {choice("status", domain::order_statuses(), 32).required(), &StatusInput::status},
};

struct CancelInput {
  std::string reason;
};
// The reason is optional and reaches the store as empty text when it is left out.
const Field<CancelInput> kCancelFields[] = {
    {text("reason", 500), &CancelInput::reason},
};

struct SplitInput {
  std::string split_type;
};
const Field<SplitInput> kSplitFields[] = {
    {text("split_type", 32).required(), &SplitInput::split_type},
};

// The add-ons of a line: under "selected_addons" or "addons"; anything but a list is ignored.
Status read_addons(const json& item, const std::string& path, OrderLineInput& line) {
  // The presence of "selected_addons" alone decides which list is read; "addons" is not looked at
  // when both are sent.
  const char* key = item.contains("selected_addons") ? "selected_addons" : "addons";
  if (!item.contains(key) || !item[key].is_array()) return ok_status();
  const json& list = item[key];
  if (list.size() > kMaxAddons) {
    return field_error(path, key, "holds more than " + std::to_string(kMaxAddons) + " add-ons");
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Builds the place named in an error, for example "items[2].addons[0]" for the first add-on of
    // the third line.
    std::string at = path + "." + key + "[" + std::to_string(i) + "]";
    AddonInput addon;
    ZM_CHECK(read_fields(list[i], kAddonFields, addon, at));
    // The till's own id for the add-on, kept as it was sent: a number, text or nothing.
    if (given(list[i], "id")) {
      const json& id = list[i]["id"];
      if (!id.is_number() && !id.is_string())
        return field_error(at, "id", "must be a number or text");
      // Kept as JSON so that the number 7 and the text "7" stay different.
      addon.id = id;
    }
    line.addons.push_back(std::move(addon));
  }
  return ok_status();
}

// Reads and checks a whole cart. Creating and quoting an order both go through here, so a cart
// refused by one on these rules is refused by the other. The first failing check ends the reading
// with its error.
Result<OrderInput> read_order(const json& body) {
  OrderInput in;
  ZM_CHECK(read_fields(body, kOrderFields, in));
  // A till that names no order type means a dine-in order when it names a table.
  if (in.order_type.empty()) in.order_type = in.table_id ? "dine_in" : "takeaway";
  ZM_CHECK(check_buyer(in.customer_gstin, in.place_of_supply));
  in.customer_gstin = domain::upper(in.customer_gstin);
  // Changed before the check below, so the checked text and the text handed to the store are the
  // same.
  in.aggregator_gstin = domain::upper(in.aggregator_gstin);
  if (!in.aggregator_gstin.empty() && !domain::is_valid_gstin_with_check(in.aggregator_gstin)) {
    return field_error({}, "aggregator_gstin", "is not a valid GSTIN");
  }
  // Goes one way only: a GSTIN needs a name, but an aggregator may be named without its GSTIN.
  if (!in.aggregator_gstin.empty() && in.aggregator_name.empty()) {
    return field_error({}, "aggregator_name", "must name the aggregator of aggregator_gstin");
  }
  // Testing the name is enough to recognise an aggregator order, because a GSTIN without a name
  // was already refused above. These two checks must keep their order.
  if (!in.aggregator_name.empty() && !in.customer_gstin.empty()) {
    return field_error({}, "customer_gstin",
                       "cannot be given for an aggregator order: the aggregator bills the buyer");
  }
  ZM_TRY(taken, read_field(body, text("created_at", 64)));
  // Without the member the input's creation time keeps its default; text that can't be parsed
  // fails the request.
  if (taken) {
    ZM_TRY(ms, domain::parse_iso_instant(std::get<std::string>(*taken)));
    in.created_at_ms = ms;
  }
  // The presence test must come first: indexing a const JSON object with a missing key is
  // undefined behaviour.
  if (!body.contains("items") || !body["items"].is_array() || body["items"].empty()) {
    return field_error({}, "items", "must list at least one item");
  }
  const json& items = body["items"];
  if (items.size() > kMaxLines) {
    return field_error({}, "items", "holds more than " + std::to_string(kMaxLines) + " items");
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string path = "items[" + std::to_string(i) + "]";
    OrderLineInput line;
    ZM_CHECK(read_fields(items[i], kLineFields, line, path));
    ZM_CHECK(read_addons(items[i], path, line));
    in.lines.push_back(std::move(line));
  }
  // Each token's member name is paired with the input member for its hash, so both are handled
  // alike. Only the SHA-256 of a token goes into the input, and an empty token counts as none.
  for (auto [name, hash] :
       {std::pair{"approval_token", &OrderInput::approval_token_hash},
        std::pair{"price_approval_token", &OrderInput::price_approval_token_hash}}) {
    ZM_TRY(approval, read_field(body, text(name, 128)));
    if (approval && !std::get<std::string>(*approval).empty()) {
      in.*hash = crypto::sha256_hex(std::get<std::string>(*approval));
    }
  }
  return in;
}

Result<PaymentInput> read_payment(const json& body) {
  PaymentInput in;
  ZM_CHECK(read_fields(body, kPaymentFields, in));
  // The field's rule only limits the length to 16, so the exact length is checked here. Empty
  // means not given; the characters need not be digits.
  if (!in.card_last4.empty() && in.card_last4.size() != 4) {
    return field_error({}, "card_last4", "must be exactly 4 characters");
  }
  // The till's older way to name the method: 0 or 1 cash, 2 UPI, 3 card.
  ZM_TRY(index, read_field(body, whole("payment_method_id", 0, 3)));
  // The index counts only when no method is named, and with neither the method is cash. An index
  // of 2 picks "upi"; the 0 to 3 range of its rule keeps the lookup inside the table.
  if (in.method.empty()) {
    static const char* kByIndex[] = {"cash", "cash", "upi", "card"};
    in.method = kByIndex[index ? std::get<std::int64_t>(*index) : 0];
  }
  // Comes after the fallback so that one check covers both ways of naming the method. The
  // comparison is exact, so "UPI" is refused.
  if (in.method != "cash" && in.method != "upi" && in.method != "card") {
    return field_error({}, "method", "must be cash, upi or card");
  }
  // The older name of the reference, taken as it is.
  if (!given(body, "transaction_reference") && body.contains("transaction_ref") &&
      body["transaction_ref"].is_string()) {
    in.transaction_reference = body["transaction_ref"].get<std::string>();
  }
  return in;
}

}  // namespace

// Registers the handlers. They keep references to the stores, which must therefore outlive the
// router, and copies of the two settings, so a later change of the configuration does not reach
// them.
void add_order_routes(http::Router& r, Services s) {
  store::OrderStore& orders = s.stores.orders;
  int days = s.config.order_days;
  // Shared ownership keeps one cache alive for as long as the handler exists, and lets the handler
  // be copied although the cache holds a mutex.
  auto lists = std::make_shared<OrderListAnswers>();
  r.add("GET", "/v2/orders", [&orders, days, lists](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(list, orders.recent_orders(ctx.tenant, days));
    http::Reply out;
    // The reply shares the cached text, so no tree is built or dumped for a list that was already
    // written.
    out.raw = lists->text_of(ctx.tenant, days, std::move(list));
    return out;
  });
  int threshold = s.config.discount_threshold_percent;
  r.add("POST", "/v2/orders", [&orders, threshold](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_order(ctx.body));
    // Set from the request's context after the body was read; the body has no field for it.
    in.user_id = ctx.user_id;
    // The writer is handed to the store together with the idempotency value, instead of being
    // applied to the store's result as in the routes below.
    return reply(orders.create_order(ctx.tenant, in, ctx.idempotency,
                                     {acting_staff(ctx), threshold}, order_text));
  });
  // What a cart would cost, worked out as an order's bill is, with nothing stored.
  r.add("POST", "/v2/orders/quote", [&orders](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_order(ctx.body));
    ZM_TRY(bill, orders.quote_order(ctx.tenant, in));
    using domain::from_paise;
    return http::Reply{200,
                       {{"subtotal", from_paise(bill.subtotal)},
                        {"discount_amount", from_paise(bill.discount)},
                        {"charge_amount", from_paise(bill.charge)},
                        {"cgst_amount", from_paise(bill.cgst)},
                        {"sgst_amount", from_paise(bill.sgst)},
                        {"tax_amount", from_paise(bill.tax)},
                        {"total_amount", from_paise(bill.total)}}};
  });
  r.add("GET", "/v2/orders/{id}", [&orders](http::Context& ctx) {
    return reply(written(orders.order_detail(ctx.tenant, ctx.ids[0]), order_detail_text));
  });
  r.add("PUT", "/v2/orders/{id}/status", [&orders](http::Context& ctx) -> Result<http::Reply> {
    StatusInput in;
    ZM_CHECK(read_fields(ctx.body, kOrderStatusFields, in));
    return reply(written(
        orders.set_order_status(ctx.tenant, ctx.ids[0], in.status, acting_staff(ctx)), order_text));
  });
  r.add("POST", "/v2/orders/{id}/cancel", [&orders](http::Context& ctx) -> Result<http::Reply> {
    CancelInput in;
    ZM_CHECK(read_fields(ctx.body, kCancelFields, in));
    return reply(written(orders.cancel_order(ctx.tenant, ctx.ids[0], in.reason, acting_staff(ctx)),
                         order_text));
  });
  r.add("POST", "/v2/orders/{id}/split-bill", [&orders](http::Context& ctx) -> Result<http::Reply> {
    SplitInput in;
    ZM_CHECK(read_fields(ctx.body, kSplitFields, in));
    // Only the outer shape is checked here; the entries of the list are passed on unread.
    if (!ctx.body.contains("splits") || !ctx.body["splits"].is_array()) {
      return field_error({}, "splits", "must be a list");
    }
    const json& splits = ctx.body["splits"];
    ZM_TRY(id, orders.split_bill(ctx.tenant, ctx.ids[0], in.split_type, splits.dump()));
    // The list in the answer is the one from the request, not read back from the store.
    return http::Reply{
        201,
        {{"id", id}, {"order_id", ctx.ids[0]}, {"split_type", in.split_type}, {"splits", splits}}};
  });
  store::PaymentStore& payments = s.stores.payments;
  r.add("POST", "/v2/payments", [&payments](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_payment(ctx.body));
    // The answer carries the order beside the payment, so the till gets the amount still due
    // without a second request.
    return reply(payments.record_payment(ctx.tenant, in, ctx.idempotency, acting_staff(ctx),
                                         payment_answer));
  });
}

}  // namespace zelmora::api
