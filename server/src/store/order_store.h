#pragma once
// Orders and kitchen tickets of an outlet (their payments: payment_store.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/domain/money.h"
#include "server/src/store/database.h"
#include "server/src/store/order_types.h"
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
  std::string order_type, customer_name, customer_phone, customer_email, notes, delivery_address;
  // A registered buyer's GSTIN and the place of supply its invoice names ("": the outlet's state).
  std::string customer_gstin, place_of_supply;
  // An order through a delivery aggregator (an e-commerce operator that pays the GST under
  // section 9(5)) names it; its bill then carries no GST.
  std::string aggregator_name, aggregator_gstin;
  std::optional<std::int64_t> table_id, customer_id;
  std::optional<std::int64_t> created_at_ms;  // when the till took the order; none: on receipt
  std::int64_t guest_count = 2;
  std::optional<std::int64_t> subtotal;   // paise, as the till computed it, add-ons included
  std::int64_t discount = 0, charge = 0;  // paise
  std::vector<OrderLineInput> lines;
  std::int64_t user_id = 0;  // who takes the order: named in the audit of a price override
  // SHA-256 of the body's approval_token (a manager's approval by PIN); "" when none.
  std::string approval_token_hash;
  // SHA-256 of the body's price_approval_token: a manager's approval of lines charged otherwise
  // than the catalogue; "" when none.
  std::string price_approval_token_hash;
};

// Who acts on an order and the discount share above which their role needs discount.override or
// a manager's approval.
struct OrderActor {
  ActingStaff staff;
  int discount_threshold_percent = 10;
};

class OrderStore {
 public:
  OrderStore(Database& db, const domain::Clock& clock);
  ~OrderStore();

  // The outlet's orders of the last `days` days, newest first. While no order of the window is
  // added, changed or ages out, every reader gets the same snapshot (the same pointer), checked
  // by one query.
  Result<std::shared_ptr<const OrderList>> recent_orders(const Tenant& t, int days);
  // The order with its items, invoices, payments and kitchen tickets.
  Result<OrderDetail> order_detail(const Tenant& t, std::int64_t id);
  // The new order (201, answered by `answer` of it) with its kitchen ticket. Refused: a table
  // against the order type's rule or of another outlet, an unknown customer, a dish unknown or
  // unavailable, amounts beyond their bounds or a subtotal other than the lines', a taken time out
  // of bounds. The order records `by` as its member. A discount above the threshold by a role
  // without discount.override spends the input's approval (403 without a valid one); either way it
  // is written to the manager audit trail, with the approval's use, in the order's transaction.
  // A line (or add-on) charged otherwise than the catalogue is taken when the role has
  // price.override, else with the input's price approval (spent once), else when the catalogue
  // charged that price within the last day (a stale menu at the till); else 403 naming the line.
  // Each is written to the manager trail: an override under whoever allowed it, a stale price
  // as "Stale Menu Price".
  Result<Created> create_order(const Tenant& t, const OrderInput& in,
                               const std::optional<Idempotency>& idem, const OrderActor& by,
                               const TextAnswer<OrderRow>& answer);
  // The bill the order would have, by the same pricing and amount checks as create_order, with
  // nothing stored (the table, customer and taken time are not looked at).
  Result<domain::Bill> quote_order(const Tenant& t, const OrderInput& in);
  // The order after the move; `status` is one of domain::order_statuses().
  // Cancelling (here or by cancel_order) an order whose KOT was sent needs order.void_kot, one
  // with money paid order.cancel_paid (403 otherwise); a void is written to the audit trail.
  Result<OrderRow> set_order_status(const Tenant& t, std::int64_t id, const std::string& status,
                                    const ActingStaff& by);
  Result<OrderRow> cancel_order(const Tenant& t, std::int64_t id, const std::string& reason,
                                const ActingStaff& by);
  // Records how the bill of an order is split; the new split's id.
  Result<std::int64_t> split_bill(const Tenant& t, std::int64_t id, const std::string& split_type,
                                  const std::string& splits_json);
  // The outlet's open kitchen tickets, oldest first.
  Result<std::vector<TicketRow>> kitchen_tickets(const Tenant& t);
  // The ticket (200, answered by `answer` of it) after the move; `status` is one of
  // domain::ticket_statuses(). The same status again changes nothing; a completed or cancelled
  // ticket refuses another (409). With a key, a resend answers what the first send did, whatever
  // the ticket became since.
  Result<Created> set_ticket_status(const Tenant& t, std::int64_t id, const std::string& status,
                                    const std::optional<Idempotency>& idem,
                                    const TextAnswer<TicketRow>& answer);

 private:
  Database& db_;
  const domain::Clock& clock_;
  struct OrderListCache;
  std::unique_ptr<OrderListCache> list_cache_;
};

}  // namespace zelmora::store
