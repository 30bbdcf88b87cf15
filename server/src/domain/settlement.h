#pragma once
// How one payment settles part or all of an order's bill. Pure rules over paise; the payment
// store applies them inside the transaction that records the payment.
#include <cstdint>
#include <optional>
#include <string_view>

#include "server/src/domain/result.h"

namespace zelmora::domain {

struct TenderRequest {
  std::string_view method;  // cash, card or upi
  std::int64_t amount = 0;  // paise the till puts towards the bill (may be 0 with points)
  std::optional<std::int64_t> cash_tendered;   // paise handed over, cash only
  std::int64_t points = 0;                     // loyalty points to redeem
  std::optional<std::int64_t> points_balance;  // the order's customer's points; none: no customer
  std::int64_t due = 0;                        // paise still due on the order
};

struct Tender {
  std::int64_t applied = 0;                           // paise of money put towards the bill
  std::int64_t points_value = 0;                      // paise the redeemed points pay
  std::optional<std::int64_t> cash_tendered, change;  // cash only
  std::int64_t due_after = 0;                         // paise still due after this payment
};

// The tender, or the refusal: points beyond the customer's balance (409) or worth more than is
// due (400); an amount above what is due after the points, by any method (400: the change of
// cash comes from what was tendered); cash tendered below the amount (400); nothing at all
// (400). Cash without a tendered amount was handed over exactly.
Result<Tender> settle_tender(const TenderRequest& r);

}  // namespace zelmora::domain
