/*
 * Works out what one order line costs and checks an order's sums against fixed limits. Both
 * functions work in whole paise and refuse with a message that names the field or the limit.
 */
#include "server/src/domain/order_amounts.h"

#include "server/src/domain/money.h"

namespace zelmora::domain {

Result<std::int64_t> line_amount(std::int64_t unit_price,
                                 std::span<const std::int64_t> addon_prices, std::int64_t quantity,
                                 const std::string& path) {
  auto at_most = [&](const std::string& field, std::int64_t bound) {
    return Error::invalid(path + "." + field + ": must be at most " + rupees_text(bound));
  };
  if (unit_price > kMaxUnitPaise) return at_most("unit_price", kMaxUnitPaise);
  std::int64_t unit = unit_price;
  // Each price is checked before it is added, which is what keeps the running sum bounded.
  for (std::int64_t p : addon_prices) {
    if (p > kMaxUnitPaise) return at_most("selected_addons", kMaxUnitPaise);
    unit += p;  // at most 101 prices of ₹1,00,000: no overflow
  }
  // Both factors are bounded (the quantity by its field), so the product fits.
  std::int64_t amount = unit * quantity;
  if (amount > kMaxLinePaise) {
    return Error::invalid(path + ": a line may come to at most " + rupees_text(kMaxLinePaise));
  }
  return amount;
}

Status check_order_amounts(std::int64_t lines_sum, std::optional<std::int64_t> claimed_subtotal,
                           std::int64_t discount, std::int64_t charge) {
  // A client that claims no subtotal skips this check; one that does must match to the paisa.
  if (claimed_subtotal && *claimed_subtotal != lines_sum) {
    return Error::invalid("subtotal: " + rupees_text(*claimed_subtotal) + " differs from the " +
                          rupees_text(lines_sum) + " the items come to");
  }
  // A discount equal to the lines is allowed and leaves only the charge to tax.
  if (discount > lines_sum) {
    return Error::invalid("discount_amount: " + rupees_text(discount) +
                          " is more than the subtotal of " + rupees_text(lines_sum));
  }
  // Tax adds 5 % of what is taxed; check the bound on the total with it included.
  std::int64_t taxable = lines_sum - discount + charge;
  // The 5 % is rounded up: 1010 paise add 1029 / 20 = 51. The lines are also bounded alone, or a
  // large discount could bring an oversized order under the limit.
  if (lines_sum > kMaxOrderPaise || charge > kMaxOrderPaise ||
      taxable + (taxable + 19) / 20 > kMaxOrderPaise) {
    return Error::invalid("The order's total may be at most " + rupees_text(kMaxOrderPaise));
  }
  return ok_status();
}

}  // namespace zelmora::domain
