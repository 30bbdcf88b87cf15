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

struct OrderLineInput {
  std::int64_t menu_item_id = 0;
  std::optional<std::int64_t> variant_id;
  std::int64_t quantity = 1;
  double unit_price = 0;
  double addons_total = 0;  // per unit
  json addons = json::array();
  std::string notes;
};

struct OrderInput {
  std::string customer_name, customer_phone, customer_email, order_type, notes, delivery_address;
  std::optional<std::int64_t> table_id;
  std::int64_t guest_count = 2;
  std::optional<double> subtotal;  // as the till computed it, add-ons included
  double discount = 0, charge = 0;
  std::vector<OrderLineInput> lines;
};

struct PaymentInput {
  std::int64_t order_id = 0;
  std::string method, transaction_reference, card_last4;
  double amount = 0;
  std::optional<double> cash_tendered, change_amount;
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
  Result<json> set_order_status(const Tenant& t, std::int64_t id, const std::string& status);
  Result<json> cancel_order(const Tenant& t, std::int64_t id, const std::string& reason);
  Result<json> split_bill(const Tenant& t, std::int64_t id, const std::string& split_type,
                          const json& splits);
  Result<Created> record_payment(const Tenant& t, const PaymentInput& in,
                                 const std::optional<Idempotency>& idem);
  // The outlet's open kitchen tickets, oldest first, as JSON text.
  Result<std::string> kitchen_tickets(const Tenant& t);
  Result<json> set_ticket_status(const Tenant& t, std::int64_t id, const std::string& status);

 private:
  Database& db_;
  const domain::Clock& clock_;
  struct OrderListCache;
  std::unique_ptr<OrderListCache> list_cache_;
};

}  // namespace zelmora::store
