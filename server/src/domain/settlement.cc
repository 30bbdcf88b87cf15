/*
 * Settles one payment in a fixed order: redeemed points come off the bill first, then the money is
 * held against what they leave, and only cash yields change. Each check returns its refusal at
 * once, so a filled tender comes back only when all have passed.
 */
#include "server/src/domain/settlement.h"

#include <string>

#include "server/src/domain/loyalty.h"
#include "server/src/domain/money.h"

namespace zelmora::domain {

Result<Tender> settle_tender(const TenderRequest& r) {
  Tender t;
  if (r.points > 0) {
    // No balance at all means no customer and is a bad request; a balance that is merely too small
    // is a conflict.
    if (!r.points_balance) {
      return Error::invalid("loyalty_points_redeemed: the order has no customer to redeem from");
    }
    if (r.points > *r.points_balance) {
      return Error::conflict("loyalty_points_redeemed: the customer has only " +
                             std::to_string(*r.points_balance) + " points");
    }
    t.points_value = redemption_value_paise(r.points);
    // Refusing points worth more than the bill keeps the remainder computed below from going
    // negative.
    if (t.points_value > r.due) {
      return Error::invalid("loyalty_points_redeemed: " + std::to_string(r.points) +
                            " points are worth more than the " + rupees_text(r.due) + " due");
    }
  }
  std::int64_t due = r.due - t.points_value;
  // A bill of nothing (a full discount) settles with a payment of nothing.
  if (r.amount <= 0 && r.points <= 0 && r.due > 0) {
    return Error::invalid("amount: must be more than 0");
  }
  if (r.amount > due) {
    return Error::invalid("amount: " + rupees_text(r.amount) + " is more than the " +
                          rupees_text(due) + " due");
  }
  t.applied = r.amount;
  if (r.method == "cash") {
    // With 50000 due, points worth 10000, an amount of 40000 and 50000 handed over, change is
    // 10000 and nothing stays due.
    std::int64_t tendered = r.cash_tendered.value_or(r.amount);
    if (tendered < r.amount) {
      return Error::invalid("cash_tendered: " + rupees_text(tendered) +
                            " does not cover the amount of " + rupees_text(r.amount));
    }
    t.cash_tendered = tendered;
    t.change = tendered - r.amount;
  }
  t.due_after = due - t.applied;
  return t;
}

}  // namespace zelmora::domain
