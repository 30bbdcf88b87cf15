#pragma once
// Rules of a cash register shift: the denominations a drawer is counted in, what the drawer
// should hold, and how far the count is from it. Money in paise.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/domain/result.h"

namespace zelmora::domain {

// The notes a drawer is counted in, largest first; coins are counted as one amount.
inline constexpr std::array<std::int64_t, 6> kNoteRupees = {500, 200, 100, 50, 20, 10};
// At most this many of one note in a drawer, and at most this much in coins (₹1,00,000).
inline constexpr std::int64_t kMaxNotesOfOneKind = 100'000;
inline constexpr std::int64_t kMaxCoinsPaise = 1'00'000LL * 100;

// A drawer count: how many of each note of kNoteRupees (same order) and the coins' value.
struct DrawerCount {
  std::array<std::int64_t, kNoteRupees.size()> notes{};
  std::int64_t coins_paise = 0;
};
// The value of a count in paise; a 400 naming the denomination for a negative or too large one.
Result<std::int64_t> count_total(const DrawerCount& c);

// The cash side of a shift.
struct CashFlow {
  std::int64_t opening_float = 0;
  std::int64_t tendered = 0;  // cash handed over by guests
  std::int64_t change = 0;    // change handed back
  std::int64_t drops = 0;     // cash taken to the safe
  std::int64_t payouts = 0;   // cash paid out of the drawer
  std::int64_t refunds = 0;   // cash given back on refunds (a positive amount)
};
// What the drawer should hold: float + tendered − change − drops − pay-outs − cash refunds.
std::int64_t expected_cash(const CashFlow& f);
// Counted minus expected: positive is an overage, negative a shortage.
inline std::int64_t cash_variance(std::int64_t counted, std::int64_t expected) {
  return counted - expected;
}

// A drop or pay-out: its kind ("drop" or "payout") and amount; more than nothing, and a drop or
// pay-out cannot take out more than the drawer should hold (`in_drawer`). 400/409 with a reason.
inline constexpr std::string_view kMovementKinds[] = {"drop", "payout"};
Status check_movement(std::string_view kind, std::int64_t amount, std::int64_t in_drawer);

// One shift's float: at most ₹1,00,000.
inline constexpr std::int64_t kMaxFloatPaise = 1'00'000LL * 100;
Status check_opening_float(std::int64_t paise);

}  // namespace zelmora::domain
