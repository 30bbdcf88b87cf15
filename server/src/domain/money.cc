#include "server/src/domain/money.h"

#include <algorithm>
#include <cmath>

namespace zelmora::domain {

double round_money(double x) {
  // A double has 53 significant bits and 100 needs 7 more, so the product is exact in the
  // 64-bit mantissa of long double; roundl then rounds the true value, ties away from zero.
  static_assert(sizeof(long double) > sizeof(double), "needs extended precision");
  long double cents = std::roundl(static_cast<long double>(x) * 100.0L);
  return static_cast<double>(cents / 100.0L);
}

std::int64_t to_paise(double rupees) {
  return static_cast<std::int64_t>(std::llroundl(static_cast<long double>(rupees) * 100.0L));
}

double from_paise(std::int64_t paise) { return static_cast<double>(paise) / 100.0; }

Bill compute_bill(double subtotal, double discount, double charge) {
  Bill b;
  b.subtotal = subtotal;
  b.discount = std::min(subtotal, std::max(0.0, discount));
  b.charge = std::max(0.0, charge);
  b.taxable = std::max(0.0, subtotal - b.discount + b.charge);
  b.cgst = round_money(b.taxable * 0.025);
  b.sgst = round_money(b.taxable * 0.025);
  b.tax = round_money(b.cgst + b.sgst);
  b.total = round_money(b.taxable + b.tax);
  return b;
}

}  // namespace zelmora::domain
