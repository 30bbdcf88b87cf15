#pragma once
// Reading an order of an outlet into its rows: shared by the order, payment and GST stores,
// inside their transactions. Not for other families.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/store/database.h"
#include "server/src/store/order_types.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

// SELECT of orders with their table's label; the caller adds WHERE … .
extern const char* const kOrderSelect;

// The orders of `r` with their lines among `items` (rows of order_items, in their order).
std::vector<OrderRow> order_rows(const Rows& r, const Rows& items);

OrderInvoiceRow order_invoice_row(const Rows& r, std::size_t i);
PaymentRow payment_row(const Rows& r, std::size_t i);

// Kitchen tickets with their order's number, type and table, filtered and ordered by `where`.
Result<std::vector<TicketRow>> select_tickets(Connection& c, const std::string& where,
                                              const Params& params);

// The order of the tenant's outlet with its lines, or 404.
Result<OrderRow> load_order(Connection& c, const Tenant& t, std::int64_t id, bool lock);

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
