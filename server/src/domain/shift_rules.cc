/*
 * Adds up a counted drawer, works out what it should hold, and checks movements and opening floats
 * against their limits. The functions keep no state, so the caller supplies the totals of the
 * shift and what the drawer should hold.
 */
#include "server/src/domain/shift_rules.h"

#include "server/src/domain/money.h"

namespace zelmora::domain {

Result<std::int64_t> count_total(const DrawerCount& c) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < kNoteRupees.size(); ++i) {
    // Checking each count before it is multiplied bounds the running total well inside 64 bits.
    if (c.notes[i] < 0 || c.notes[i] > kMaxNotesOfOneKind) {
      return Error::invalid("counts." + std::to_string(kNoteRupees[i]) +
                            ": must be a whole number from 0 to " +
                            std::to_string(kMaxNotesOfOneKind));
    }
    // Notes are in rupees, hence the 100: two notes of 500 add 2 * 500 * 100 = 100000 paise.
    total += c.notes[i] * kNoteRupees[i] * 100;
  }
  if (c.coins_paise < 0 || c.coins_paise > kMaxCoinsPaise) {
    return Error::invalid("counts.coins: must be an amount from 0 to " +
                          rupees_text(kMaxCoinsPaise));
  }
  return total + c.coins_paise;
}

// Refunds are subtracted, so they must come in as a positive amount. A float of 200000, 50000
// tendered, 5000 change and a drop of 100000 leave 145000.
std::int64_t expected_cash(const CashFlow& f) {
  return f.opening_float + f.tendered - f.change - f.drops - f.payouts - f.refunds;
}

Status check_movement(std::string_view kind, std::int64_t amount, std::int64_t in_drawer) {
  if (kind != "drop" && kind != "payout") {
    return Error::invalid("kind: must be drop or payout");
  }
  if (amount <= 0) return Error::invalid("amount: must be more than 0");
  // Taking out exactly what the drawer should hold is allowed and leaves it at zero.
  if (amount > in_drawer) {
    return Error::conflict("amount: the drawer should hold only " + rupees_text(in_drawer) +
                           "; a " + std::string(kind == "drop" ? "drop" : "pay-out") +
                           " cannot take more");
  }
  return ok_status();
}

Status check_opening_float(std::int64_t paise) {
  if (paise < 0) return Error::invalid("opening_float: must be at least 0");
  if (paise > kMaxFloatPaise) {
    return Error::invalid("opening_float: must be at most " + rupees_text(kMaxFloatPaise));
  }
  return ok_status();
}

}  // namespace zelmora::domain
