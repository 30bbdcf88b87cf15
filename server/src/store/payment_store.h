#pragma once
// Payments of an outlet's orders: each settles part or all of a bill; the one that covers it
// completes the order, issues its invoice and credits the customer's loyalty.
#include <cstdint>
#include <optional>
#include <string>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/order_types.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct PaymentInput {
  std::int64_t order_id = 0;
  std::string method, transaction_reference, card_last4;
  std::int64_t amount = 0;                    // paise
  std::optional<std::int64_t> cash_tendered;  // paise
  std::int64_t loyalty_points_redeemed = 0;
  std::optional<std::int64_t> shift_id;  // the register's shift; see register_shift_of
};

class PaymentStore {
 public:
  PaymentStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  // 201, answered by `answer` of the payment, the invoice it issued (none until the order's
  // payments and redeemed points cover its total) and the order after it. Refusals are those of
  // domain::settle_tender, a redemption that another payment spent first (409), an order
  // cancelled or already paid (409), and the refusals of register_shift_of. The payment records
  // `by` as the member who took it and the register shift it is counted in.
  Result<Created> record_payment(const Tenant& t, const PaymentInput& in,
                                 const std::optional<Idempotency>& idem, const ActingStaff& by,
                                 const Answer<PaymentRecorded>& answer);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
