#pragma once
// Money inside the server is whole paise (std::int64_t); rupees as doubles appear only at the JSON
// edge, where the client sends and expects them.
#include <cstdint>
#include <string>

namespace zelmora::domain {

// Rounds to the nearest 0.01 of the exact value of `x`, ties away from zero: 25 * 0.025 (exactly
// 0.625) gives 0.63, while 1312.20 * 0.025 (stored just below 32.805) gives 32.80. The client
// rounds with the very same rule.
double round_money(double x);

// Whole paise of an amount already on a 0.01 grid (or rounded first).
std::int64_t to_paise(double rupees);
double from_paise(std::int64_t paise);
// An amount as the till prints it, for messages: "₹1,05,000.50", "-₹2.00".
std::string rupees_text(std::int64_t paise);

// A POS bill in paise.
struct Bill {
  std::int64_t subtotal = 0;
  std::int64_t discount = 0;  // capped at the subtotal
  std::int64_t charge = 0;
  std::int64_t taxable = 0;  // max(0, subtotal - discount + charge); the charge is taxed
  std::int64_t cgst = 0;     // 2.5 %
  std::int64_t sgst = 0;     // 2.5 %
  std::int64_t tax = 0;
  std::int64_t total = 0;
};

// The POS bill: GST 5 % split evenly between CGST and SGST, each rounded on its own. Each half is
// 2.5 % of the taxable amount as the client holds it (a double of rupees, subtotal - discount +
// charge), rounded by round_money, so the two sides agree at every half-paisa tie.
Bill compute_bill(std::int64_t subtotal, std::int64_t discount, std::int64_t charge);

}  // namespace zelmora::domain
