// Orders, payments, invoices and kitchen tickets.
#include "server/src/store/order_store.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

#include "server/src/domain/loyalty.h"
#include "server/src/domain/money.h"
#include "server/src/domain/numbering.h"
#include "server/src/domain/order_rules.h"
#include "server/src/domain/validation.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"
#include "server/src/wire/json_writer.h"

namespace zelmora::store {

namespace {

using domain::from_paise;
using domain::to_paise;
using wire::JsonWriter;

// Where a row is found by its id (or its order's id), the tenant's columns are compared as
// +column: the unary plus keeps the planner off the composite (business, outlet, …) indexes, which
// with statistics taken while the table was small it may otherwise walk from end to end.
const char* kOrderSelect =
    "SELECT o.*, dt.table_number AS table_label FROM orders o LEFT JOIN dining_tables dt "
    "ON dt.id = o.table_id AND dt.business_id = o.business_id ";

// A text cell as a JSON string (numbers in a text column as their digits).
void put_text(JsonWriter& w, std::string_view key, const Rows& r, std::size_t i, Col c) {
  std::string_view v = r.text(i, c);
  if (v.empty() && !r.is_null(i, c)) {
    w.field(key, r.s(i, c));
  } else {
    w.field(key, v);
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

struct ItemCols {
  Col id, order_id, menu_item_id, variant_id, item_name, variant_name, quantity, unit_price,
      total_price, notes, addons;
  explicit ItemCols(const Rows& r)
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
};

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

struct OrderCols {
  Col id, business_id, location_id, order_number, order_type, table_id, table_label, customer_name,
      customer_phone, customer_email, guest_count, status, payment_status, subtotal, discount,
      charge, cgst, sgst, tax, total, notes, created_at, updated_at;
  explicit OrderCols(const Rows& r)
      : id(r.col("id")),
        business_id(r.col("business_id")),
        location_id(r.col("location_id")),
        order_number(r.col("order_number")),
        order_type(r.col("order_type")),
        table_id(r.col("table_id")),
        table_label(r.col("table_label")),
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
        notes(r.col("notes")),
        created_at(r.col("created_at")),
        updated_at(r.col("updated_at")) {}
};

// The order's table as the client shows it, or "" for none.
std::string order_table_label(const Rows& r, std::size_t i, const OrderCols& c) {
  std::string label = r.s(i, c.table_label);
  if (label.empty() && !r.is_null(i, c.table_id)) label = domain::table_label(r.i(i, c.table_id));
  return label;
}

// The order's members up to and including its "items" list; the caller closes the object
// (after adding members of its own).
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
  put_text(w, "created_at", r, i, c.created_at);
  put_text(w, "updated_at", r, i, c.updated_at);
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
            {"invoice_id", r.i(i, "invoice_id")},
            {"method", r.s(i, "method")},
            {"amount", from_paise(r.i(i, "amount_paise"))},
            {"status", r.s(i, "status")},
            {"transaction_reference", r.s(i, "transaction_reference")},
            {"created_at", r.s(i, "created_at")}};
  if (!r.s(i, "card_last4").empty()) p["card_last4"] = r.s(i, "card_last4");
  if (!r.is_null(i, "cash_tendered_paise")) {
    p["cash_tendered"] = from_paise(r.i(i, "cash_tendered_paise"));
  }
  if (!r.is_null(i, "change_paise")) p["change_amount"] = from_paise(r.i(i, "change_paise"));
  return p;
}

struct TicketCols {
  Col id, ticket_number, order_id, order_number, table_label, order_type, station_name, status,
      items, created_at;
  explicit TicketCols(const Rows& r)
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
};

// A kitchen ticket; its "table_number" is the row's table label, or with `order_label` given
// the order's own ("" writes null).
void write_ticket(JsonWriter& w, const Rows& r, std::size_t i, const TicketCols& c,
                  const std::string* order_label = nullptr) {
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

// Kitchen tickets with their order's number, type and table, filtered and ordered by `where`.
Result<Rows> select_tickets(Connection& c, const std::string& where, const Params& params) {
  return c.query(
      "SELECT k.*, o.order_number, o.order_type, COALESCE(dt.table_number, '') AS table_label "
      "FROM kitchen_tickets k JOIN orders o ON o.id = k.order_id LEFT JOIN dining_tables dt ON "
      "dt.id = o.table_id AND dt.business_id = o.business_id WHERE " +
          where,
      params);
}

// The rows of one order of the tenant's outlet and its lines.
struct OrderRows {
  Rows order, items;
};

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

// The order of the tenant's outlet with its lines as JSON text, or 404.
Result<std::string> load_order_text(Connection& c, const Tenant& t, std::int64_t id, bool lock) {
  ZM_TRY(rows, load_order_rows(c, t, id, lock));
  std::string text;
  JsonWriter w(text);
  write_order_head(w, rows.order, 0, OrderCols(rows.order), rows.items, ItemCols(rows.items),
                   all_rows(rows.items));
  w.end_object();
  return text;
}

// What the order rules need of an order of the tenant's outlet, or 404.
struct OrderState {
  std::string status, payment_status, customer_phone;
  std::int64_t subtotal = 0, discount = 0, charge = 0, cgst = 0, sgst = 0, tax = 0, total = 0;
};

Result<OrderState> load_order_state(Connection& c, const Tenant& t, std::int64_t id, bool lock) {
  std::string sql =
      "SELECT status, payment_status, customer_phone, subtotal_paise, discount_paise, "
      "charge_paise, cgst_paise, sgst_paise, tax_paise, total_paise FROM orders WHERE id = $1 AND "
      "+business_id = $2 AND +location_id = $3";
  if (lock) sql += for_update(c);
  ZM_TRY(r, c.query(sql, {id, t.business_id, t.location_id}));
  if (r.empty()) return Error::not_found("Order " + std::to_string(id) + " not found");
  return OrderState{r.s(0, "status"),         r.s(0, "payment_status"), r.s(0, "customer_phone"),
                    r.i(0, "subtotal_paise"), r.i(0, "discount_paise"), r.i(0, "charge_paise"),
                    r.i(0, "cgst_paise"),     r.i(0, "sgst_paise"),     r.i(0, "tax_paise"),
                    r.i(0, "total_paise")};
}

// Open kitchen tickets follow their order (domain::ticket_status_for).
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

// A finished order frees the table it was seated at.
Status release_table(Connection& c, const Tenant& t, std::int64_t order_id) {
  ZM_CHECK(
      c.query("UPDATE dining_tables SET status = 'vacant', current_order_id = NULL, "
              "guest_name = NULL, seated_at = NULL WHERE business_id = $1 AND "
              "current_order_id = $2",
              {t.business_id, order_id}));
  return ok_status();
}

// A line's amount: its unit price and the prices of its add-ons, times its quantity.
std::int64_t line_total(const OrderLineInput& l) {
  std::int64_t unit = l.unit_price;
  for (const auto& a : l.addons) unit += a.price;
  return unit * l.quantity;
}

// The stored form of a line's add-ons, prices in rupees as the order answers show them.
std::string addons_text(const std::vector<AddonInput>& addons) {
  json out = json::array();
  for (const auto& a : addons) {
    out.push_back({{"id", a.id}, {"name", a.name}, {"price", from_paise(a.price)}});
  }
  return out.dump();
}

json find_variant(const json& variants, std::int64_t id) {
  for (const auto& v : variants) {
    if (v.value("id", std::int64_t{0}) == id) return v;
  }
  return nullptr;
}

}  // namespace

// Built answers of recent_orders per outlet and window, each with the stamp of the snapshot it
// was built from. The database stays the only state: an answer is reused only when a fresh
// stamp shows that no order of its window was added, changed or aged out since.
struct OrderStore::OrderListCache {
  struct Entry {
    std::int64_t count = -1, version_sum = -1;
    std::string oldest;  // created_at of the oldest order listed; "" when none
    std::shared_ptr<const std::string> text;
  };
  std::mutex mu;
  std::map<std::tuple<std::int64_t, std::int64_t, int>, Entry> entries;
};

OrderStore::OrderStore(Database& db, const domain::Clock& clock)
    : db_(db), clock_(clock), list_cache_(std::make_unique<OrderListCache>()) {}
OrderStore::~OrderStore() = default;

Result<std::shared_ptr<const std::string>> OrderStore::recent_orders(const Tenant& t, int days) {
  std::string cutoff = domain::iso_time(clock_.now_ms() - std::int64_t{days} * 86400000);
  auto key = std::make_tuple(t.business_id, t.location_id, days);
  using Text = std::shared_ptr<const std::string>;
  struct Stamp {
    std::int64_t count, version_sum;
  };
  auto read_stamp = [&](Connection& c) -> Result<Stamp> {
    ZM_TRY(stamp, c.query("SELECT COUNT(*) AS n, COALESCE(SUM(version), 0) AS v FROM orders "
                          "WHERE business_id = $1 AND location_id = $2 AND created_at >= $3",
                          {t.business_id, t.location_id, cutoff}));
    return Stamp{stamp.i(0, "n"), stamp.i(0, "v")};
  };
  // The cached answer, if the stamp shows it still lists the very same rows.
  auto cached = [&](const Stamp& s) -> Text {
    std::lock_guard lock(list_cache_->mu);
    auto it = list_cache_->entries.find(key);
    // Orders never leave the table and versions only grow, so while every cached order is
    // still inside the window, an equal count and sum mean the very same rows.
    if (it != list_cache_->entries.end() && it->second.count == s.count &&
        it->second.version_sum == s.version_sum &&
        (it->second.oldest.empty() || it->second.oldest >= cutoff)) {
      return it->second.text;
    }
    return nullptr;
  };
  // The stamp alone needs no snapshot: one statement, outside a transaction.
  ZM_TRY(first, unwrapped<Stamp>(db_, read_stamp));
  if (Text hit = cached(first)) return hit;
  return in_tx<Text>(db_, false, [&](Connection& c) -> Result<Text> {
    // One snapshot for the stamp and the lists.
    ZM_TRY(stamp, read_stamp(c));
    if (Text hit = cached(stamp)) return hit;
    std::int64_t count = stamp.count, version_sum = stamp.version_sum;
    ZM_TRY(rows, c.query(std::string(kOrderSelect) +
                             "WHERE o.business_id = $1 AND o.location_id = $2 AND "
                             "o.created_at >= $3 ORDER BY o.created_at DESC, o.id DESC",
                         {t.business_id, t.location_id, cutoff}));
    ZM_TRY(items, c.query("SELECT i.* FROM order_items i JOIN orders o ON o.id = i.order_id "
                          "WHERE o.business_id = $1 AND o.location_id = $2 AND "
                          "o.created_at >= $3 ORDER BY i.id",
                          {t.business_id, t.location_id, cutoff}));
    OrderCols oc(rows);
    ItemCols ic(items);
    std::unordered_map<std::int64_t, std::vector<std::size_t>> lines;
    lines.reserve(rows.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      lines[items.i(i, ic.order_id)].push_back(i);
    }
    static const std::vector<std::size_t> kNone;
    auto text = std::make_shared<std::string>();
    text->reserve(rows.size() * 1500 + 2);
    JsonWriter w(*text);
    w.begin_array();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto it = lines.find(rows.i(i, oc.id));
      write_order_head(w, rows, i, oc, items, ic, it == lines.end() ? kNone : it->second);
      w.end_object();
    }
    w.end_array();
    std::string oldest = rows.empty() ? "" : rows.s(rows.size() - 1, oc.created_at);
    if (static_cast<std::int64_t>(rows.size()) == count) {
      std::lock_guard lock(list_cache_->mu);
      list_cache_->entries[key] = {count, version_sum, oldest, text};
    }
    return Text(std::move(text));
  });
}

Result<std::string> OrderStore::order_detail(const Tenant& t, std::int64_t id) {
  return in_tx<std::string>(db_, false, [&](Connection& c) -> Result<std::string> {
    ZM_TRY(rows, load_order_rows(c, t, id, false));
    ZM_TRY(inv, c.query("SELECT * FROM invoices WHERE order_id = $1 AND business_id = $2 "
                        "ORDER BY id DESC",
                        {id, t.business_id}));
    ZM_TRY(pay, c.query("SELECT * FROM payments WHERE order_id = $1 AND business_id = $2 "
                        "ORDER BY id DESC",
                        {id, t.business_id}));
    ZM_TRY(kt, select_tickets(c, "k.order_id = $1 AND +k.business_id = $2 ORDER BY k.id",
                              {id, t.business_id}));
    OrderCols oc(rows.order);
    std::string label = order_table_label(rows.order, 0, oc);
    json invoices = json::array(), payments = json::array();
    for (std::size_t i = 0; i < inv.size(); ++i) invoices.push_back(invoice_json(inv, i));
    for (std::size_t i = 0; i < pay.size(); ++i) payments.push_back(payment_json(pay, i));
    std::string address = rows.order.s(0, "delivery_address");
    std::string text = "{\"order\":";
    JsonWriter w(text);
    write_order_head(w, rows.order, 0, oc, rows.items, ItemCols(rows.items), all_rows(rows.items));
    w.key("invoices").raw(invoices.dump());
    w.key("payments").raw(payments.dump());
    w.key("kitchen_tickets").begin_array();
    TicketCols tc(kt);
    for (std::size_t i = 0; i < kt.size(); ++i) write_ticket(w, kt, i, tc, &label);
    w.end_array();
    w.key("delivery");
    if (address.empty()) {
      w.null();
    } else {
      w.begin_object().field("delivery_address", address).end_object();
    }
    w.end_object();
    text += '}';
    return text;
  });
}

Result<Created> OrderStore::create_order(const Tenant& t, const OrderInput& in,
                                         const std::optional<Idempotency>& idem) {
  return idempotent(db_, clock_, t, "POST /v2/orders", idem, [&](Connection& c) -> Result<Created> {
    std::optional<std::string> table_label;
    if (in.table_id) {
      ZM_TRY(tb, c.query("SELECT table_number FROM dining_tables WHERE id = $1 AND "
                         "business_id = $2 AND location_id = $3",
                         {*in.table_id, t.business_id, t.location_id}));
      if (tb.empty()) {
        return Error::invalid("Table " + std::to_string(*in.table_id) +
                              " does not exist at this outlet");
      }
      table_label = tb.s(0, "table_number");
    }
    struct Line {
      const OrderLineInput* in;
      std::string name, variant_name;
    };
    std::vector<Line> lines;
    std::int64_t line_sum = 0;
    for (const auto& l : in.lines) {
      ZM_TRY(mi, c.query("SELECT name, variants_json FROM menu_items WHERE id = $1 AND "
                         "+business_id = $2 AND deleted = 0",
                         {l.menu_item_id, t.business_id}));
      if (mi.empty()) {
        return Error::invalid("Menu item " + std::to_string(l.menu_item_id) + " does not exist");
      }
      Line line{&l, mi.s(0, "name"), ""};
      if (l.variant_id) {
        json v = find_variant(parse_or(mi.s(0, "variants_json"), json::array()), *l.variant_id);
        if (v.is_null()) {
          return Error::invalid("Variant " + std::to_string(*l.variant_id) + " of menu item " +
                                std::to_string(l.menu_item_id) + " does not exist");
        }
        line.variant_name = v.value("name", "");
        line.name += " (" + line.variant_name + ")";
      }
      line_sum += line_total(l);
      lines.push_back(std::move(line));
    }
    // The till may count add-ons that its lines do not itemise, so a larger subtotal is taken
    // as given; a smaller one cannot be right.
    std::int64_t subtotal = line_sum;
    if (in.subtotal) {
      if (*in.subtotal < subtotal) {
        return Error::invalid("subtotal: is less than the sum of the order's items");
      }
      subtotal = *in.subtotal;
    }
    domain::Bill bill = domain::compute_bill(subtotal, in.discount, in.charge);
    std::string now = clock_.now_iso();
    ZM_TRY(id, insert_id(c,
                         "INSERT INTO orders (business_id, location_id, order_number, order_type, "
                         "table_id, customer_name, customer_phone, customer_email, guest_count, "
                         "status, subtotal_paise, discount_paise, charge_paise, cgst_paise, "
                         "sgst_paise, tax_paise, total_paise, payment_status, notes, "
                         "delivery_address, cancel_reason, created_at, updated_at) VALUES ($1, "
                         "$2, '', $3, $4, $5, $6, $7, $8, 'placed', $9, $10, $11, $12, $13, $14, "
                         "$15, 'unpaid', $16, $17, '', $18, $18)",
                         {t.business_id, t.location_id, in.order_type, opt(in.table_id),
                          in.customer_name, in.customer_phone, in.customer_email, in.guest_count,
                          bill.subtotal, bill.discount, bill.charge, bill.cgst, bill.sgst, bill.tax,
                          bill.total, in.notes, in.delivery_address, now}));
    ZM_CHECK(c.query("UPDATE orders SET order_number = $1 WHERE id = $2",
                     {domain::order_number(id), id}));
    json ticket_items = json::array();
    std::int64_t n = 0;
    for (const auto& line : lines) {
      const auto& l = *line.in;
      ZM_CHECK(c.query(
          "INSERT INTO order_items (order_id, business_id, menu_item_id, "
          "variant_id, item_name, variant_name, quantity, unit_price_paise, "
          "total_price_paise, notes, addons_json, status) VALUES ($1, $2, $3, $4, "
          "$5, $6, $7, $8, $9, $10, $11, 'pending')",
          {id, t.business_id, l.menu_item_id, opt(l.variant_id), line.name, line.variant_name,
           l.quantity, l.unit_price, line_total(l), l.notes, addons_text(l.addons)}));
      ticket_items.push_back({{"id", ++n},
                              {"item_name", line.name},
                              {"name", line.name},
                              {"variant_name", line.variant_name},
                              {"quantity", l.quantity},
                              {"notes", l.notes}});
    }
    ZM_TRY(ticket_id,
           insert_id(c,
                     "INSERT INTO kitchen_tickets (business_id, location_id, order_id, "
                     "ticket_number, station_name, status, items_json, created_at) VALUES ($1, "
                     "$2, $3, '', 'Main Kitchen', 'new', $4, $5)",
                     {t.business_id, t.location_id, id, ticket_items.dump(), now}));
    ZM_CHECK(c.query("UPDATE kitchen_tickets SET ticket_number = $1 WHERE id = $2",
                     {domain::ticket_number(ticket_id), ticket_id}));
    if (in.table_id && in.order_type == "dine_in") {
      ZM_CHECK(
          c.query("UPDATE dining_tables SET status = 'occupied', current_order_id = $1, "
                  "guest_name = $2, seated_at = $3 WHERE id = $4 AND business_id = $5",
                  {id, in.customer_name, now, *in.table_id, t.business_id}));
    }
    ZM_TRY(order, load_order_text(c, t, id, false));
    return Created::from_text(201, std::move(order));
  });
}

Result<std::string> OrderStore::set_order_status(const Tenant& t, std::int64_t id,
                                                 const std::string& status) {
  return in_tx<std::string>(db_, true, [&](Connection& c) -> Result<std::string> {
    ZM_TRY(order, load_order_state(c, t, id, true));
    ZM_CHECK(domain::check_order_move(order.status, order.payment_status, status));
    ZM_CHECK(c.query(
        "UPDATE orders SET status = $1, updated_at = $2, version = version + 1 WHERE id = $3 AND "
        "+business_id = $4",
        {status, clock_.now_iso(), id, t.business_id}));
    ZM_CHECK(sync_tickets(c, t, id, status));
    if (domain::frees_table(status)) ZM_CHECK(release_table(c, t, id));
    return load_order_text(c, t, id, false);
  });
}

Result<std::string> OrderStore::cancel_order(const Tenant& t, std::int64_t id,
                                             const std::string& reason) {
  return in_tx<std::string>(db_, true, [&](Connection& c) -> Result<std::string> {
    ZM_TRY(order, load_order_state(c, t, id, true));
    if (order.status == "cancelled") return load_order_text(c, t, id, false);
    ZM_CHECK(domain::check_order_move(order.status, order.payment_status, "cancelled"));
    ZM_CHECK(
        c.query("UPDATE orders SET status = 'cancelled', cancel_reason = $1, version = version + "
                "1, updated_at = $2 WHERE id = $3 AND +business_id = $4",
                {reason, clock_.now_iso(), id, t.business_id}));
    ZM_CHECK(sync_tickets(c, t, id, "cancelled"));
    ZM_CHECK(release_table(c, t, id));
    return load_order_text(c, t, id, false);
  });
}

Result<std::int64_t> OrderStore::split_bill(const Tenant& t, std::int64_t id,
                                            const std::string& split_type,
                                            const std::string& splits_json) {
  return in_tx<std::int64_t>(db_, true, [&](Connection& c) -> Result<std::int64_t> {
    ZM_CHECK(load_order_state(c, t, id, false));
    return insert_id(c,
                     "INSERT INTO order_splits (business_id, order_id, split_type, "
                     "splits_json, created_at) VALUES ($1, $2, $3, $4, $5)",
                     {t.business_id, id, split_type, splits_json, clock_.now_iso()});
  });
}

Result<Created> OrderStore::record_payment(const Tenant& t, const PaymentInput& in,
                                           const std::optional<Idempotency>& idem) {
  return idempotent(
      db_, clock_, t, "POST /v2/payments", idem, [&](Connection& c) -> Result<Created> {
        ZM_TRY(order, load_order_state(c, t, in.order_id, true));
        ZM_CHECK(domain::check_payable(order.status, order.payment_status));
        std::string now = clock_.now_iso();
        std::string fy = domain::financial_year(static_cast<std::time_t>(clock_.now_ms() / 1000));
        ZM_CHECK(
            c.query("INSERT INTO invoice_counters (location_id, fy, last_value) VALUES ($1, "
                    "$2, 0) ON CONFLICT DO NOTHING",
                    {t.location_id, fy}));
        ZM_TRY(seq, c.query("UPDATE invoice_counters SET last_value = last_value + 1 WHERE "
                            "location_id = $1 AND fy = $2 RETURNING last_value",
                            {t.location_id, fy}));
        ZM_TRY(number, domain::invoice_number(fy, seq.i(0, "last_value")));
        ZM_TRY(invoice_id,
               insert_id(
                   c,
                   "INSERT INTO invoices (business_id, location_id, order_id, invoice_number, "
                   "invoice_date, subtotal_paise, discount_paise, charge_paise, cgst_paise, "
                   "sgst_paise, tax_paise, total_paise, status, created_at) VALUES ($1, $2, $3, "
                   "$4, $5, $6, $7, $8, $9, $10, $11, $12, 'paid', $5)",
                   {t.business_id, t.location_id, in.order_id, number, now, order.subtotal,
                    order.discount, order.charge, order.cgst, order.sgst, order.tax, order.total}));
        auto money_or_null = [](const std::optional<std::int64_t>& v) {
          return v ? Value{*v} : Value{nullptr};
        };
        std::string reference = in.transaction_reference;
        ZM_TRY(
            payment_id,
            insert_id(c,
                      "INSERT INTO payments (business_id, location_id, order_id, invoice_id, "
                      "method, amount_paise, status, transaction_reference, card_last4, "
                      "cash_tendered_paise, change_paise, created_at) VALUES ($1, $2, $3, $4, $5, "
                      "$6, 'completed', $7, $8, $9, $10, $11)",
                      {t.business_id, t.location_id, in.order_id, invoice_id, in.method, in.amount,
                       reference, in.card_last4, money_or_null(in.cash_tendered),
                       money_or_null(in.change_amount), now}));
        if (reference.empty()) {
          ZM_CHECK(c.query("UPDATE payments SET transaction_reference = $1 WHERE id = $2",
                           {"TXN-" + std::to_string(payment_id), payment_id}));
        }
        ZM_CHECK(
            c.query("UPDATE orders SET status = 'completed', payment_status = 'paid', version = "
                    "version + 1, "
                    "updated_at = $1 WHERE id = $2 AND +business_id = $3",
                    {now, in.order_id, t.business_id}));
        ZM_CHECK(sync_tickets(c, t, in.order_id, "completed"));
        ZM_CHECK(release_table(c, t, in.order_id));
        std::string digits = domain::phone_key(order.customer_phone);
        if (!digits.empty()) {
          std::int64_t total = order.total;
          ZM_CHECK(
              c.query("UPDATE customers SET lifetime_spend_paise = lifetime_spend_paise + $1, "
                      "loyalty_points = loyalty_points + $2, total_orders = total_orders + 1 "
                      "WHERE business_id = $3 AND phone_digits = $4",
                      {total, domain::points_earned(total), t.business_id, digits}));
        }
        ZM_TRY(inv, c.query("SELECT * FROM invoices WHERE id = $1", {invoice_id}));
        ZM_TRY(pay, c.query("SELECT * FROM payments WHERE id = $1", {payment_id}));
        return Created{201, json{{"payment", payment_json(pay, 0)},
                                 {"invoice", invoice_json(inv, 0)},
                                 {"order_id", in.order_id}}};
      });
}

Result<std::string> OrderStore::kitchen_tickets(const Tenant& t) {
  return in_tx<std::string>(db_, false, [&](Connection& c) -> Result<std::string> {
    ZM_TRY(rows, select_tickets(c,
                                "k.business_id = $1 AND k.location_id = $2 AND k.status NOT IN "
                                "('completed', 'cancelled') ORDER BY k.created_at, k.id",
                                {t.business_id, t.location_id}));
    std::string text;
    JsonWriter w(text);
    w.begin_array();
    TicketCols tc(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) write_ticket(w, rows, i, tc);
    w.end_array();
    return text;
  });
}

Result<std::string> OrderStore::set_ticket_status(const Tenant& t, std::int64_t id,
                                                  const std::string& status) {
  return in_tx<std::string>(db_, true, [&](Connection& c) -> Result<std::string> {
    ZM_TRY(upd, c.query("UPDATE kitchen_tickets SET status = $1 WHERE id = $2 AND "
                        "+business_id = $3 AND +location_id = $4 RETURNING id",
                        {status, id, t.business_id, t.location_id}));
    if (upd.empty()) return Error::not_found("Kitchen ticket " + std::to_string(id) + " not found");
    ZM_TRY(rows, select_tickets(c, "k.id = $1", {id}));
    std::string text;
    JsonWriter w(text);
    write_ticket(w, rows, 0, TicketCols(rows));
    return text;
  });
}

}  // namespace zelmora::store
