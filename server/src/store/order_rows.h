#pragma once
// Reading an order of an outlet and writing it as the wire shows it: shared by the order and
// payment stores, inside their transactions. Not for other families.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/src/store/database.h"
#include "server/src/store/store_types.h"
#include "server/src/wire/json_writer.h"

namespace zelmora::store {

struct ItemCols {
  Col id, order_id, menu_item_id, variant_id, item_name, variant_name, quantity, unit_price,
      total_price, notes, addons;
  explicit ItemCols(const Rows& r);
};

struct OrderCols {
  Col id, business_id, location_id, order_number, order_type, table_id, table_label, customer_id,
      customer_name, customer_phone, customer_email, guest_count, status, payment_status, subtotal,
      discount, charge, cgst, sgst, tax, total, paid, notes, delivery_address, kot_number,
      invoice_number, business_date, received_at, created_at, updated_at, staff_id, staff_name;
  explicit OrderCols(const Rows& r);
};

// SELECT of orders with their table's label; the caller adds WHERE … .
extern const char* const kOrderSelect;

// The order's table as the client shows it, or "" for none.
std::string order_table_label(const Rows& r, std::size_t i, const OrderCols& c);

// The order's members up to and including its "items" list (the lines `item_rows` of `items`);
// the caller closes the object (after adding members of its own).
void write_order_head(wire::JsonWriter& w, const Rows& r, std::size_t i, const OrderCols& c,
                      const Rows& items, const ItemCols& ic,
                      const std::vector<std::size_t>& item_rows);

nlohmann::json invoice_json(const Rows& r, std::size_t i);
nlohmann::json payment_json(const Rows& r, std::size_t i);

struct TicketCols {
  Col id, ticket_number, order_id, order_number, table_label, order_type, station_name, status,
      items, created_at;
  explicit TicketCols(const Rows& r);
};

// A kitchen ticket; its "table_number" is the row's table label, or with `order_label` given
// the order's own ("" writes null).
void write_ticket(wire::JsonWriter& w, const Rows& r, std::size_t i, const TicketCols& c,
                  const std::string* order_label = nullptr);

// Kitchen tickets with their order's number, type and table, filtered and ordered by `where`.
Result<Rows> select_tickets(Connection& c, const std::string& where, const Params& params);

// The rows of one order of the tenant's outlet and its lines.
struct OrderRows {
  Rows order, items;
};
Result<OrderRows> load_order_rows(Connection& c, const Tenant& t, std::int64_t id, bool lock);

std::vector<std::size_t> all_rows(const Rows& r);

// The order of the tenant's outlet with its lines as JSON text, or 404.
Result<std::string> load_order_text(Connection& c, const Tenant& t, std::int64_t id, bool lock);

// What the order and payment rules need of an order of the tenant's outlet, or 404.
struct OrderState {
  std::string status, payment_status, customer_phone, customer_name;
  std::optional<std::int64_t> customer_id;
  std::int64_t subtotal = 0, discount = 0, charge = 0, cgst = 0, sgst = 0, tax = 0, total = 0,
               paid = 0, refunded = 0;
  std::string order_number;
};
Result<OrderState> load_order_state(Connection& c, const Tenant& t, std::int64_t id, bool lock);

// The customer whose points an order redeems and earns: its linked customer, else the customer
// of the business with the order's phone number; none when neither exists.
struct LoyaltyAccount {
  std::int64_t id = 0, points = 0;
};
Result<std::optional<LoyaltyAccount>> loyalty_account(Connection& c, const Tenant& t,
                                                      const OrderState& order);

// Open kitchen tickets follow their order (domain::ticket_status_for).
Status sync_tickets(Connection& c, const Tenant& t, std::int64_t order_id,
                    std::string_view order_status);

// A finished order frees the table it was seated at.
Status release_table(Connection& c, const Tenant& t, std::int64_t order_id);

}  // namespace zelmora::store
