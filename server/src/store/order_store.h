#pragma once
// Orders, payments, invoices and kitchen tickets of an outlet.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct AddonInput {
  json id;  // null, a number or text, as the till names the add-on
  std::string name;
  std::int64_t price = 0;  // paise, per unit
};

struct OrderLineInput {
  std::int64_t menu_item_id = 0;
  std::optional<std::int64_t> variant_id;
  std::int64_t quantity = 1;
  std::int64_t unit_price = 0;  // paise
  std::vector<AddonInput> addons;
  std::string notes;
};

struct OrderInput {
  std::string order_type = "dine_in", customer_name, customer_phone, customer_email, notes,
              delivery_address;
  std::optional<std::int64_t> table_id;
  std::int64_t guest_count = 2;
  std::optional<std::int64_t> subtotal;   // paise, as the till computed it, add-ons included
  std::int64_t discount = 0, charge = 0;  // paise
  std::vector<OrderLineInput> lines;
};

struct PaymentInput {
  std::int64_t order_id = 0;
  std::string method, transaction_reference, card_last4;
  std::int64_t amount = 0;                                   // paise
  std::optional<std::int64_t> cash_tendered, change_amount;  // paise
};

class OrderStore {
 public:
  OrderStore(Database& db, const domain::Clock& clock);
  ~OrderStore();

  // The outlet's orders of the last `days` days, newest first, as JSON text.
  // The answer is shared with later readers of the same unchanged window.
  Result<std::shared_ptr<const std::string>> recent_orders(const Tenant& t, int days);
  // {"order": …} with its items, invoices, payments and kitchen tickets, as JSON text.
  Result<std::string> order_detail(const Tenant& t, std::int64_t id);
  Result<Created> create_order(const Tenant& t, const OrderInput& in,
                               const std::optional<Idempotency>& idem);
  // The order as JSON text after the move; `status` is one of domain::order_statuses().
  Result<std::string> set_order_status(const Tenant& t, std::int64_t id, const std::string& status);
  Result<std::string> cancel_order(const Tenant& t, std::int64_t id, const std::string& reason);
  // Records how the bill of an order is split; the new split's id.
  Result<std::int64_t> split_bill(const Tenant& t, std::int64_t id, const std::string& split_type,
                                  const std::string& splits_json);
  Result<Created> record_payment(const Tenant& t, const PaymentInput& in,
                                 const std::optional<Idempotency>& idem);
  // The outlet's open kitchen tickets, oldest first, as JSON text.
  Result<std::string> kitchen_tickets(const Tenant& t);
  // The ticket as JSON text; `status` is one of domain::ticket_statuses().
  Result<std::string> set_ticket_status(const Tenant& t, std::int64_t id,
                                        const std::string& status);

 private:
  Database& db_;
  const domain::Clock& clock_;
  struct OrderListCache;
  std::unique_ptr<OrderListCache> list_cache_;
};

}  // namespace zelmora::store
