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

std::string rupees_text(std::int64_t paise) {
  bool negative = paise < 0;
  std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(paise) : paise;
  std::string whole = std::to_string(v / 100);
  // Indian grouping: the last three digits, then groups of two.
  std::string grouped;
  std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t left = n - i;
    if (i > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0))) grouped += ',';
    grouped += whole[i];
  }
  unsigned cents = static_cast<unsigned>(v % 100);
  return std::string(negative ? "-" : "") + "\u20b9" + grouped + "." +
         static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);
}

Bill compute_bill(std::int64_t subtotal, std::int64_t discount, std::int64_t charge) {
  Bill b;
  b.subtotal = subtotal;
  b.discount = std::min(subtotal, std::max<std::int64_t>(0, discount));
  b.charge = std::max<std::int64_t>(0, charge);
  b.taxable = std::max<std::int64_t>(0, subtotal - b.discount + b.charge);
  // Not b.taxable * 2.5 / 100 in paise: the exact half-paisa ties would then all round up,
  // where the client's double (1312.20 * 0.025 is just below 32.805) rounds some down.
  double taxable_rupees =
      std::max(0.0, from_paise(subtotal) - from_paise(b.discount) + from_paise(b.charge));
  b.cgst = to_paise(round_money(taxable_rupees * 0.025));
  b.sgst = to_paise(round_money(taxable_rupees * 0.025));
  b.tax = b.cgst + b.sgst;
  b.total = b.taxable + b.tax;
  return b;
}

}  // namespace zelmora::domain
