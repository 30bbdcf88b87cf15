// Reading and writing the orders of an outlet, shared by the order and payment stores.
#include "server/src/store/order_rows.h"

#include <algorithm>

#include "server/src/domain/money.h"
#include "server/src/domain/numbering.h"
#include "server/src/domain/order_rules.h"
#include "server/src/domain/validation.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

using domain::from_paise;
using wire::JsonWriter;

// Where a row is found by its id (or its order's id), the tenant's columns are compared as
// +column: the unary plus keeps the planner off the composite (business, outlet, …) indexes, which
// with statistics taken while the table was small it may otherwise walk from end to end.
const char* const kOrderSelect =
    "SELECT o.*, dt.table_number AS table_label FROM orders o LEFT JOIN dining_tables dt "
    "ON dt.id = o.table_id AND dt.business_id = o.business_id ";

namespace {

// A text cell as a JSON string (numbers in a text column as their digits).
void put_text(JsonWriter& w, std::string_view key, const Rows& r, std::size_t i, Col c) {
  std::string_view v = r.text(i, c);
  if (v.empty() && !r.is_null(i, c)) {
    w.field(key, r.s(i, c));
  } else {
    w.field(key, v);
  }
}

void put_text_or_null(JsonWriter& w, std::string_view key, const Rows& r, std::size_t i, Col c) {
  if (r.is_null(i, c)) {
    w.key(key).null();
  } else {
    put_text(w, key, r, i, c);
  }
}

void put_id_or_null(JsonWriter& w, std::string_view key, const Rows& r, std::size_t i, Col c) {
  w.key(key);
  if (r.is_null(i, c)) {
    w.null();
  } else {
    w.value(r.i(i, c));
  }
}

// Stored JSON text that our own writes produced; anything unreadable reads as [].
void put_stored_list(JsonWriter& w, std::string_view key, std::string_view stored) {
  w.key(key);
  if (stored == "[]" || stored.empty()) {
    w.raw("[]");
    return;
  }
  json parsed = json::parse(stored, nullptr, false);
  w.raw(parsed.is_array() ? parsed.dump() : "[]");
}

void write_item(JsonWriter& w, const Rows& r, std::size_t i, const ItemCols& c,
                const std::string& line_state) {
  w.begin_object();
  w.field("id", r.i(i, c.id));
  w.field("order_id", r.i(i, c.order_id));
  w.field("menu_item_id", r.i(i, c.menu_item_id));
  put_id_or_null(w, "variant_id", r, i, c.variant_id);
  put_text(w, "item_name", r, i, c.item_name);
  put_text(w, "variant_name", r, i, c.variant_name);
  w.field("quantity", r.i(i, c.quantity));
  w.field("unit_price", from_paise(r.i(i, c.unit_price)));
  w.field("total_price", from_paise(r.i(i, c.total_price)));
  put_text(w, "notes", r, i, c.notes);
  put_stored_list(w, "addons", r.text(i, c.addons));
  w.field("status", line_state);
  w.end_object();
}

}  // namespace

ItemCols::ItemCols(const Rows& r)
    : id(r.col("id")),
      order_id(r.col("order_id")),
      menu_item_id(r.col("menu_item_id")),
      variant_id(r.col("variant_id")),
      item_name(r.col("item_name")),
      variant_name(r.col("variant_name")),
      quantity(r.col("quantity")),
      unit_price(r.col("unit_price_paise")),
      total_price(r.col("total_price_paise")),
      notes(r.col("notes")),
      addons(r.col("addons_json")) {}

OrderCols::OrderCols(const Rows& r)
    : id(r.col("id")),
      business_id(r.col("business_id")),
      location_id(r.col("location_id")),
      order_number(r.col("order_number")),
      order_type(r.col("order_type")),
      table_id(r.col("table_id")),
      table_label(r.col("table_label")),
      customer_id(r.col("customer_id")),
      customer_name(r.col("customer_name")),
      customer_phone(r.col("customer_phone")),
      customer_email(r.col("customer_email")),
      guest_count(r.col("guest_count")),
      status(r.col("status")),
      payment_status(r.col("payment_status")),
      subtotal(r.col("subtotal_paise")),
      discount(r.col("discount_paise")),
      charge(r.col("charge_paise")),
      cgst(r.col("cgst_paise")),
      sgst(r.col("sgst_paise")),
      tax(r.col("tax_paise")),
      total(r.col("total_paise")),
      paid(r.col("paid_paise")),
      notes(r.col("notes")),
      delivery_address(r.col("delivery_address")),
      kot_number(r.col("kot_number")),
      invoice_number(r.col("invoice_number")),
      business_date(r.col("business_date")),
      received_at(r.col("received_at")),
      created_at(r.col("created_at")),
      updated_at(r.col("updated_at")),
      staff_id(r.col("staff_id")),
      staff_name(r.col("staff_name")) {}

std::string order_table_label(const Rows& r, std::size_t i, const OrderCols& c) {
  std::string label = r.s(i, c.table_label);
  if (label.empty() && !r.is_null(i, c.table_id)) label = domain::table_label(r.i(i, c.table_id));
  return label;
}

void write_order_head(JsonWriter& w, const Rows& r, std::size_t i, const OrderCols& c,
                      const Rows& items, const ItemCols& ic,
                      const std::vector<std::size_t>& item_rows) {
  std::string label = order_table_label(r, i, c);
  std::string_view type = r.text(i, c.order_type);
  double discount = from_paise(r.i(i, c.discount));
  double charge = from_paise(r.i(i, c.charge));
  double tax = from_paise(r.i(i, c.tax));
  double total = from_paise(r.i(i, c.total));
  std::string status = r.s(i, c.status);
  w.begin_object();
  w.field("id", r.i(i, c.id));
  w.field("business_id", r.i(i, c.business_id));
  w.field("location_id", r.i(i, c.location_id));
  put_text(w, "order_number", r, i, c.order_number);
  w.field("channel_name", type == "dine_in" ? "POS Dine-In" : "POS Counter");
  w.field("order_type", type);
  put_id_or_null(w, "table_id", r, i, c.table_id);
  w.key("table_number");
  if (label.empty()) {
    w.null();
  } else {
    w.value(label);
  }
  put_text(w, "customer_name", r, i, c.customer_name);
  put_text(w, "customer_phone", r, i, c.customer_phone);
  put_text(w, "customer_email", r, i, c.customer_email);
  w.field("guest_count", r.i(i, c.guest_count));
  w.field("status", status);
  put_text(w, "payment_status", r, i, c.payment_status);
  w.field("subtotal", from_paise(r.i(i, c.subtotal)));
  w.field("discount_amount", discount);
  w.field("discount_total", discount);
  w.field("charge_amount", charge);
  w.field("charge_total", charge);
  w.field("cgst_amount", from_paise(r.i(i, c.cgst)));
  w.field("sgst_amount", from_paise(r.i(i, c.sgst)));
  w.field("tax_amount", tax);
  w.field("tax_total", tax);
  w.field("total_amount", total);
  w.field("grand_total", total);
  put_text(w, "notes", r, i, c.notes);
  put_text(w, "delivery_address", r, i, c.delivery_address);
  put_id_or_null(w, "customer_id", r, i, c.customer_id);
  put_text_or_null(w, "kot_number", r, i, c.kot_number);
  put_text_or_null(w, "invoice_number", r, i, c.invoice_number);
  std::int64_t paid = r.i(i, c.paid);
  w.field("amount_paid", from_paise(paid));
  w.field("amount_due", from_paise(std::max<std::int64_t>(0, r.i(i, c.total) - paid)));
  w.key("next_statuses").begin_array();
  for (auto s : domain::next_statuses(status, r.text(i, c.payment_status))) w.value(s);
  w.end_array();
  put_text(w, "business_date", r, i, c.business_date);
  put_text(w, "received_at", r, i, c.received_at);
  put_text(w, "created_at", r, i, c.created_at);
  put_text(w, "updated_at", r, i, c.updated_at);
  put_id_or_null(w, "staff_id", r, i, c.staff_id);
  put_text(w, "staff_name", r, i, c.staff_name);
  w.key("items").begin_array();
  std::string line_state(domain::line_status(status));
  for (std::size_t j : item_rows) write_item(w, items, j, ic, line_state);
  w.end_array();
}

json invoice_json(const Rows& r, std::size_t i) {
  return {{"id", r.i(i, "id")},
          {"order_id", r.i(i, "order_id")},
          {"location_id", r.i(i, "location_id")},
          {"invoice_number", r.s(i, "invoice_number")},
          {"invoice_date", r.s(i, "invoice_date")},
          {"subtotal", from_paise(r.i(i, "subtotal_paise"))},
          {"discount_amount", from_paise(r.i(i, "discount_paise"))},
          {"charge_amount", from_paise(r.i(i, "charge_paise"))},
          {"cgst_amount", from_paise(r.i(i, "cgst_paise"))},
          {"sgst_amount", from_paise(r.i(i, "sgst_paise"))},
          {"tax_amount", from_paise(r.i(i, "tax_paise"))},
          {"grand_total", from_paise(r.i(i, "total_paise"))},
          {"status", r.s(i, "status")},
          {"hsn_sac_code", "996331"},
          {"created_at", r.s(i, "created_at")}};
}

json payment_json(const Rows& r, std::size_t i) {
  json p = {{"id", r.i(i, "id")},
            {"order_id", r.i(i, "order_id")},
            {"invoice_id", nullptr},
            {"method", r.s(i, "method")},
            {"amount", from_paise(r.i(i, "amount_paise"))},
            {"status", r.s(i, "status")},
            {"transaction_reference", r.s(i, "transaction_reference")},
            {"created_at", r.s(i, "created_at")},
            {"staff_name", r.s(i, "staff_name")}};
  // Until the payments cover the bill there is no invoice (stored as 0).
  if (r.i(i, "invoice_id") > 0) p["invoice_id"] = r.i(i, "invoice_id");
  if (r.i(i, "loyalty_points_redeemed") > 0) {
    p["loyalty_points_redeemed"] = r.i(i, "loyalty_points_redeemed");
    p["loyalty_amount"] = from_paise(r.i(i, "loyalty_paise"));
  }
  if (!r.s(i, "card_last4").empty()) p["card_last4"] = r.s(i, "card_last4");
  if (!r.is_null(i, "cash_tendered_paise")) {
    p["cash_tendered"] = from_paise(r.i(i, "cash_tendered_paise"));
  }
  if (!r.is_null(i, "change_paise")) p["change_amount"] = from_paise(r.i(i, "change_paise"));
  return p;
}

TicketCols::TicketCols(const Rows& r)
    : id(r.col("id")),
      ticket_number(r.col("ticket_number")),
      order_id(r.col("order_id")),
      order_number(r.col("order_number")),
      table_label(r.col("table_label")),
      order_type(r.col("order_type")),
      station_name(r.col("station_name")),
      status(r.col("status")),
      items(r.col("items_json")),
      created_at(r.col("created_at")) {}

void write_ticket(JsonWriter& w, const Rows& r, std::size_t i, const TicketCols& c,
                  const std::string* order_label) {
  w.begin_object();
  w.field("id", r.i(i, c.id));
  put_text(w, "ticket_number", r, i, c.ticket_number);
  w.field("order_id", r.i(i, c.order_id));
  put_text(w, "order_number", r, i, c.order_number);
  if (!order_label) {
    put_text(w, "table_number", r, i, c.table_label);
  } else if (order_label->empty()) {
    w.key("table_number").null();
  } else {
    w.field("table_number", *order_label);
  }
  put_text(w, "order_type", r, i, c.order_type);
  put_text(w, "station_name", r, i, c.station_name);
  put_text(w, "status", r, i, c.status);
  put_stored_list(w, "items", r.text(i, c.items));
  put_text(w, "created_at", r, i, c.created_at);
  w.end_object();
}

Result<Rows> select_tickets(Connection& c, const std::string& where, const Params& params) {
  return c.query(
      "SELECT k.*, o.order_number, o.order_type, COALESCE(dt.table_number, '') AS table_label "
      "FROM kitchen_tickets k JOIN orders o ON o.id = k.order_id LEFT JOIN dining_tables dt ON "
      "dt.id = o.table_id AND dt.business_id = o.business_id WHERE " +
          where,
      params);
}

Result<OrderRows> load_order_rows(Connection& c, const Tenant& t, std::int64_t id, bool lock) {
  std::string sql =
      std::string(kOrderSelect) + "WHERE o.id = $1 AND +o.business_id = $2 AND +o.location_id = $3";
  if (lock && c.dialect() == Dialect::kPostgres) sql += " FOR UPDATE OF o";
  ZM_TRY(rows, c.query(sql, {id, t.business_id, t.location_id}));
  if (rows.empty()) return Error::not_found("Order " + std::to_string(id) + " not found");
  ZM_TRY(items, c.query("SELECT * FROM order_items WHERE order_id = $1 AND business_id = $2 "
                        "ORDER BY id",
                        {id, t.business_id}));
  return OrderRows{std::move(rows), std::move(items)};
}

std::vector<std::size_t> all_rows(const Rows& r) {
  std::vector<std::size_t> out(r.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = i;
  return out;
}

Result<std::string> load_order_text(Connection& c, const Tenant& t, std::int64_t id, bool lock) {
  ZM_TRY(rows, load_order_rows(c, t, id, lock));
  std::string text;
  JsonWriter w(text);
  write_order_head(w, rows.order, 0, OrderCols(rows.order), rows.items, ItemCols(rows.items),
                   all_rows(rows.items));
  w.end_object();
  return text;
}

Result<OrderState> load_order_state(Connection& c, const Tenant& t, std::int64_t id, bool lock) {
  std::string sql =
      "SELECT status, payment_status, customer_phone, customer_name, customer_id, subtotal_paise, "
      "discount_paise, charge_paise, cgst_paise, sgst_paise, tax_paise, total_paise, paid_paise, "
      "refunded_paise, order_number FROM orders WHERE id = $1 AND +business_id = $2 AND "
      "+location_id = $3";
  if (lock) sql += for_update(c);
  ZM_TRY(r, c.query(sql, {id, t.business_id, t.location_id}));
  if (r.empty()) return Error::not_found("Order " + std::to_string(id) + " not found");
  OrderState o;
  o.status = r.s(0, "status");
  o.payment_status = r.s(0, "payment_status");
  o.customer_phone = r.s(0, "customer_phone");
  o.customer_name = r.s(0, "customer_name");
  if (!r.is_null(0, "customer_id")) o.customer_id = r.i(0, "customer_id");
  o.subtotal = r.i(0, "subtotal_paise");
  o.discount = r.i(0, "discount_paise");
  o.charge = r.i(0, "charge_paise");
  o.cgst = r.i(0, "cgst_paise");
  o.sgst = r.i(0, "sgst_paise");
  o.tax = r.i(0, "tax_paise");
  o.total = r.i(0, "total_paise");
  o.paid = r.i(0, "paid_paise");
  o.refunded = r.i(0, "refunded_paise");
  o.order_number = r.s(0, "order_number");
  return o;
}

Result<std::optional<LoyaltyAccount>> loyalty_account(Connection& c, const Tenant& t,
                                                      const OrderState& order) {
  using R = std::optional<LoyaltyAccount>;
  Result<Rows> rows = Rows{};
  if (order.customer_id) {
    rows = c.query("SELECT id, loyalty_points FROM customers WHERE id = $1 AND business_id = $2",
                   {*order.customer_id, t.business_id});
  } else {
    std::string digits = domain::phone_key(order.customer_phone);
    if (digits.empty()) return R{};
    rows = c.query(
        "SELECT id, loyalty_points FROM customers WHERE business_id = $1 AND phone_digits = $2",
        {t.business_id, digits});
  }
  if (!rows) return rows.error();
  if (rows->empty()) return R{};
  return R{LoyaltyAccount{rows->i(0, "id"), rows->i(0, "loyalty_points")}};
}

Status sync_tickets(Connection& c, const Tenant& t, std::int64_t order_id,
                    std::string_view order_status) {
  auto ticket = domain::ticket_status_for(order_status);
  if (!ticket) return ok_status();
  ZM_CHECK(
      c.query("UPDATE kitchen_tickets SET status = $1 WHERE order_id = $2 AND "
              "+business_id = $3 AND status NOT IN ('completed', 'cancelled')",
              {std::string(*ticket), order_id, t.business_id}));
  return ok_status();
}

Status release_table(Connection& c, const Tenant& t, std::int64_t order_id) {
  ZM_CHECK(
      c.query("UPDATE dining_tables SET status = 'vacant', current_order_id = NULL, "
              "guest_name = NULL, seated_at = NULL WHERE business_id = $1 AND "
              "current_order_id = $2",
              {t.business_id, order_id}));
  return ok_status();
}

}  // namespace zelmora::store
