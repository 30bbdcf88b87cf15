#pragma once
// Rupee arithmetic shared by orders, invoices and payments. Amounts travel as doubles (what the
// client sends and expects) and are stored as whole paise.
#include <cstdint>

namespace zelmora::domain {

// Rounds to the nearest 0.01 of the exact value of `x`, ties away from zero: 25 * 0.025 (exactly
// 0.625) gives 0.63, while 1312.20 * 0.025 (stored just below 32.805) gives 32.80.
double round_money(double x);

// Whole paise of an amount already on a 0.01 grid (or rounded first).
std::int64_t to_paise(double rupees);
double from_paise(std::int64_t paise);

struct Bill {
  double subtotal = 0;
  double discount = 0;  // capped at the subtotal
  double charge = 0;
  double taxable = 0;  // max(0, subtotal - discount + charge); the charge is taxed
  double cgst = 0;     // 2.5 %
  double sgst = 0;     // 2.5 %
  double tax = 0;
  double total = 0;
};

// The POS bill: GST 5 % split evenly between CGST and SGST, each rounded on its own.
Bill compute_bill(double subtotal, double discount, double charge);

}  // namespace zelmora::domain
