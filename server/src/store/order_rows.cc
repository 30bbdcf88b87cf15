// Reading the orders of an outlet, shared by the order, payment and GST stores.
#include "server/src/store/order_rows.h"

#include <algorithm>
#include <unordered_map>

#include "server/src/domain/numbering.h"
#include "server/src/domain/order_rules.h"
#include "server/src/domain/validation.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

// Where a row is found by its id (or its order's id), the tenant's columns are compared as
// +column: the unary plus keeps the planner off the composite (business, outlet, …) indexes, which
// with statistics taken while the table was small it may otherwise walk from end to end.
const char* const kOrderSelect =
    "SELECT o.*, dt.table_number AS table_label FROM orders o LEFT JOIN dining_tables dt "
    "ON dt.id = o.table_id AND dt.business_id = o.business_id ";

namespace {

// Keeps SQL NULL apart from a stored number, so an order without a table, customer or staff member
// carries nullopt instead of an id that looks real.
std::optional<std::int64_t> opt_id(const Rows& r, std::size_t i, Col c) {
  if (r.is_null(i, c)) return std::nullopt;
  return r.i(i, c);
}

// As opt_id, but for text: nullopt means the column is NULL, while an empty string that was stored
// comes back as an empty string.
std::optional<std::string> opt_text(const Rows& r, std::size_t i, Col c) {
  if (r.is_null(i, c)) return std::nullopt;
  return r.s(i, c);
}

// Column positions of an order_items result, looked up by name once so that line_row can run per
// row without repeating the lookups. An instance belongs to the Rows it was built from; another
// query may place its columns differently.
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

// The rows must come from the same Rows that `c` was built from. Only variant_id is read as
// optional here; the other columns are read directly.
OrderLineRow line_row(const Rows& r, std::size_t i, const ItemCols& c) {
  OrderLineRow l;
  l.id = r.i(i, c.id);
  l.order_id = r.i(i, c.order_id);
  l.menu_item_id = r.i(i, c.menu_item_id);
  l.variant_id = opt_id(r, i, c.variant_id);
  l.item_name = r.s(i, c.item_name);
  l.variant_name = r.s(i, c.variant_name);
  l.quantity = r.i(i, c.quantity);
  l.unit_price = r.i(i, c.unit_price);
  l.total_price = r.i(i, c.total_price);
  l.notes = r.s(i, c.notes);
  l.addons_json = r.s(i, c.addons);
  return l;
}

// The same one-time lookup for orders. It asks for table_label, which is not a column of orders
// but an alias added by kOrderSelect, so the query has to start from that select or supply the
// alias itself.
struct OrderCols {
  Col id, business_id, location_id, order_number, order_type, table_id, table_label, customer_id,
      customer_name, customer_phone, customer_email, guest_count, status, payment_status, subtotal,
      discount, charge, cgst, sgst, tax, total, paid, notes, delivery_address, kot_number,
      invoice_number, business_date, received_at, created_at, updated_at, staff_id, staff_name;
  explicit OrderCols(const Rows& r)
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
};

// Fills everything but the order's lines; order_rows attaches those afterwards.
OrderRow order_row(const Rows& r, std::size_t i, const OrderCols& c) {
  OrderRow o;
  o.id = r.i(i, c.id);
  o.business_id = r.i(i, c.business_id);
  o.location_id = r.i(i, c.location_id);
  o.order_number = r.s(i, c.order_number);
  o.order_type = r.s(i, c.order_type);
  o.table_id = opt_id(r, i, c.table_id);
  o.table_label = r.s(i, c.table_label);
  // The join can leave an order that has a table_id without a table number, for example when no
  // dining_tables row of the same business matches. The label is then built from the id. Without a
  // table_id the label stays as read.
  if (o.table_label.empty() && o.table_id) o.table_label = domain::table_label(*o.table_id);
  o.customer_name = r.s(i, c.customer_name);
  o.customer_phone = r.s(i, c.customer_phone);
  o.customer_email = r.s(i, c.customer_email);
  o.guest_count = r.i(i, c.guest_count);
  o.status = r.s(i, c.status);
  o.payment_status = r.s(i, c.payment_status);
  o.subtotal = r.i(i, c.subtotal);
  o.discount = r.i(i, c.discount);
  o.charge = r.i(i, c.charge);
  o.cgst = r.i(i, c.cgst);
  o.sgst = r.i(i, c.sgst);
  o.tax = r.i(i, c.tax);
  o.total = r.i(i, c.total);
  o.paid = r.i(i, c.paid);
  o.notes = r.s(i, c.notes);
  o.delivery_address = r.s(i, c.delivery_address);
  o.customer_id = opt_id(r, i, c.customer_id);
  o.kot_number = opt_text(r, i, c.kot_number);
  o.invoice_number = opt_text(r, i, c.invoice_number);
  o.business_date = r.s(i, c.business_date);
  o.received_at = r.s(i, c.received_at);
  o.created_at = r.s(i, c.created_at);
  o.updated_at = r.s(i, c.updated_at);
  o.staff_id = opt_id(r, i, c.staff_id);
  o.staff_name = r.s(i, c.staff_name);
  return o;
}

}  // namespace

// Joins two separate results in memory, with one pass over each, instead of one query per order.
// Orders keep the sequence of `r` and lines keep the sequence of `items`, so the callers' ORDER BY
// clauses decide both.
std::vector<OrderRow> order_rows(const Rows& r, const Rows& items) {
  OrderCols oc(r);
  ItemCols ic(items);
  std::vector<OrderRow> out;
  out.reserve(r.size());
  // Maps an order id to its index in `out`. With orders 7 and 9 in `r`, it holds 7 at 0 and 9 at
  // 1, so a line whose order_id is 9 is appended to out[1].items.
  std::unordered_map<std::int64_t, std::size_t> at;
  at.reserve(r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    out.push_back(order_row(r, i, oc));
    // emplace keeps the first entry for an id. Should a query return the same order twice, both
    // rows appear in the output, but the lines go only to the first.
    at.emplace(out.back().id, i);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Lines of an order that is not in `r` are skipped, so `items` may cover more orders than `r`
    // does.
    auto it = at.find(items.i(i, ic.order_id));
    if (it != at.end()) out[it->second].items.push_back(line_row(items, i, ic));
  }
  return out;
}

// Reads columns by name on each call, with no prepared column set, so it can be used on a single
// row. The amounts are taken over in paise, without conversion.
OrderInvoiceRow order_invoice_row(const Rows& r, std::size_t i) {
  OrderInvoiceRow v;
  v.id = r.i(i, "id");
  v.order_id = r.i(i, "order_id");
  v.location_id = r.i(i, "location_id");
  v.invoice_number = r.s(i, "invoice_number");
  v.invoice_date = r.s(i, "invoice_date");
  v.subtotal = r.i(i, "subtotal_paise");
  v.discount = r.i(i, "discount_paise");
  v.charge = r.i(i, "charge_paise");
  v.cgst = r.i(i, "cgst_paise");
  v.sgst = r.i(i, "sgst_paise");
  v.tax = r.i(i, "tax_paise");
  v.total = r.i(i, "total_paise");
  v.status = r.s(i, "status");
  v.created_at = r.s(i, "created_at");
  return v;
}

// Like order_invoice_row, it looks columns up by name per call. The result must offer staff_name
// along with the payment's own columns.
PaymentRow payment_row(const Rows& r, std::size_t i) {
  PaymentRow p;
  p.id = r.i(i, "id");
  p.order_id = r.i(i, "order_id");
  p.invoice_id = r.i(i, "invoice_id");
  p.method = r.s(i, "method");
  p.amount = r.i(i, "amount_paise");
  p.status = r.s(i, "status");
  p.transaction_reference = r.s(i, "transaction_reference");
  p.created_at = r.s(i, "created_at");
  p.staff_name = r.s(i, "staff_name");
  p.loyalty_points_redeemed = r.i(i, "loyalty_points_redeemed");
  p.loyalty_amount = r.i(i, "loyalty_paise");
  p.card_last4 = r.s(i, "card_last4");
  // The cash fields are assigned only when the column holds a value, so a payment with no recorded
  // cash is not turned into one with zero tendered or zero change.
  if (!r.is_null(i, "cash_tendered_paise")) p.cash_tendered = r.i(i, "cash_tendered_paise");
  if (!r.is_null(i, "change_paise")) p.change = r.i(i, "change_paise");
  return p;
}

// `where` is appended to the SQL text as it stands, so it should be fixed SQL using the aliases k,
// o and dt, with its values passed in `params` as $1 onwards. Nothing here limits the result to a
// tenant; that condition, and any ORDER BY, must be part of `where`.
Result<std::vector<TicketRow>> select_tickets(Connection& c, const std::string& where,
                                              const Params& params) {
  // The inner join drops tickets whose order does not exist, while the left join keeps tickets of
  // orders without a table and gives them an empty label. Unlike order_row, no label is derived
  // from the table id.
  ZM_TRY(r, c.query("SELECT k.*, o.order_number, o.order_type, COALESCE(dt.table_number, '') AS "
                    "table_label FROM kitchen_tickets k JOIN orders o ON o.id = k.order_id LEFT "
                    "JOIN dining_tables dt ON dt.id = o.table_id AND dt.business_id = "
                    "o.business_id WHERE " +
                        where,
                    params));
  Col id = r.col("id"), number = r.col("ticket_number"), order_id = r.col("order_id"),
      order_number = r.col("order_number"), label = r.col("table_label"),
      type = r.col("order_type"), station = r.col("station_name"), status = r.col("status"),
      items = r.col("items_json"), created = r.col("created_at");
  std::vector<TicketRow> out;
  out.reserve(r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    // The values are matched to TicketRow's members by position, and most of them are strings, so
    // swapping two would still compile. Keep this list in step with the struct, not with the
    // column lookups above.
    out.push_back({r.i(i, id), r.i(i, order_id), r.s(i, number), r.s(i, order_number), r.s(i, type),
                   r.s(i, station), r.s(i, status), r.s(i, created), r.s(i, label), r.s(i, items)});
  }
  return out;
}

// An order of another business or location gives the same not-found error as an id that does not
// exist. With `lock` on PostgreSQL, the row lock lasts until the transaction ends, so the caller
// needs an open transaction for it to protect later writes.
Result<OrderRow> load_order(Connection& c, const Tenant& t, std::int64_t id, bool lock) {
  std::string sql =
      std::string(kOrderSelect) + "WHERE o.id = $1 AND +o.business_id = $2 AND +o.location_id = $3";
  // PostgreSQL refuses FOR UPDATE on the nullable side of an outer join, and dining_tables is on
  // that side here, so the clause names only o. Other dialects get no locking clause.
  if (lock && c.dialect() == Dialect::kPostgres) sql += " FOR UPDATE OF o";
  ZM_TRY(rows, c.query(sql, {id, t.business_id, t.location_id}));
  if (rows.empty()) return Error::not_found("Order " + std::to_string(id) + " not found");
  // Runs after the order has been found and, if asked for, locked. Sorting by id gives the lines a
  // stable sequence.
  ZM_TRY(items, c.query("SELECT * FROM order_items WHERE order_id = $1 AND business_id = $2 "
                        "ORDER BY id",
                        {id, t.business_id}));
  // order_rows returns one entry per row and `rows` is not empty here, so front() exists. It is
  // moved out of the temporary vector, which spares copying the lines.
  return std::move(order_rows(rows, items).front());
}

// A lighter read than load_order: one query, no lines and no table label, but with refunded_paise,
// which order_row does not take over. As there is no outer join, the locking clause need not name
// a table and comes from for_update.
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
  // Left unset on NULL, which is what sends loyalty_account to the phone number instead.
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

// Finds the customer's points by the order's customer_id or, only if it has none, by phone. An id
// that matches no customer does not fall back to the phone. Finding no account is a success
// holding nullopt; an error means that the query failed.
Result<std::optional<LoyaltyAccount>> loyalty_account(Connection& c, const Tenant& t,
                                                      const OrderState& order) {
  using R = std::optional<LoyaltyAccount>;
  // Starts as an empty success so that both branches can assign to it and share the checks below.
  Result<Rows> rows = Rows{};
  if (order.customer_id) {
    rows = c.query("SELECT id, loyalty_points FROM customers WHERE id = $1 AND business_id = $2",
                   {*order.customer_id, t.business_id});
  } else {
    std::string digits = domain::phone_key(order.customer_phone);
    // Without a phone key there is nobody to look up. Going on would search for customers whose
    // phone_digits is empty and could tie the order to an unrelated one.
    if (digits.empty()) return R{};
    rows = c.query(
        "SELECT id, loyalty_points FROM customers WHERE business_id = $1 AND phone_digits = $2",
        {t.business_id, digits});
  }
  if (!rows) return rows.error();
  if (rows->empty()) return R{};
  return R{LoyaltyAccount{rows->i(0, "id"), rows->i(0, "loyalty_points")}};
}

// Carries an order's new status over to its kitchen tickets. Where ticket_status_for has no
// counterpart for the status, the tickets stay untouched and the call still succeeds.
Status sync_tickets(Connection& c, const Tenant& t, std::int64_t order_id,
                    std::string_view order_status) {
  auto ticket = domain::ticket_status_for(order_status);
  if (!ticket) return ok_status();
  // Completed and cancelled tickets are final: if one of an order's three tickets is completed,
  // only the other two change. Having no ticket left to update is not an error.
  ZM_CHECK(
      c.query("UPDATE kitchen_tickets SET status = $1 WHERE order_id = $2 AND "
              "+business_id = $3 AND status NOT IN ('completed', 'cancelled')",
              {std::string(*ticket), order_id, t.business_id}));
  return ok_status();
}

// Finds the table through current_order_id, not through the order's table_id, so a table that has
// since been given to another order keeps its guests. Clearing that column in the same statement
// means a repeated call matches nothing and changes nothing.
Status release_table(Connection& c, const Tenant& t, std::int64_t order_id) {
  ZM_CHECK(
      c.query("UPDATE dining_tables SET status = 'vacant', current_order_id = NULL, "
              "guest_name = NULL, seated_at = NULL WHERE business_id = $1 AND "
              "current_order_id = $2",
              {t.business_id, order_id}));
  return ok_status();
}

}  // namespace zelmora::store
