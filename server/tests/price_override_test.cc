// The rule on lines charged otherwise than the catalogue, as a table of cases.
#include <gtest/gtest.h>

#include <string>

#include "server/src/domain/price_override.h"

namespace zelmora::domain {
namespace {

using V = PriceVerdict;

// Runs one pricing decision over a table of cases, then checks the wording of its refusal. A price
// holds the amount charged, the menu amount and earlier menu amounts, all in paise. The rows fix
// the order of precedence: an equal price comes first, then the member's own permission, an
// approval, a match in the history, and last a refusal. Thus 19900 against 21000 with 19900 in the
// history is stale when nobody approved it, but an approved override when somebody did.
struct Case {
  const char* why;
  ChargedPrice price;
  bool may_override, approved;
  PriceVerdict want;
};

class PriceVerdictTest : public ::testing::TestWithParam<Case> {};

TEST_P(PriceVerdictTest, JudgesTheChargedPrice) {
  const Case& c = GetParam();
  EXPECT_EQ(judge_price(c.price, c.may_override, c.approved), c.want) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriceVerdictTest,
    ::testing::Values(
        Case{"the menu price needs nothing", {21000, 21000, {}}, false, false, V::kMenuPrice},
        Case{"a manager overrides alone", {19900, 21000, {}}, true, false, V::kOverride},
        Case{"the member's own permission comes before an approval",
             {19900, 21000, {}},
             true,
             true,
             V::kOverride},
        Case{"a cashier with a manager's approval",
             {19900, 21000, {}},
             false,
             true,
             V::kApprovedOverride},
        Case{"an approval comes before the price history",
             {19900, 21000, {19900}},
             false,
             true,
             V::kApprovedOverride},
        Case{"yesterday's price from a stale menu",
             {19900, 21000, {18000, 19900}},
             false,
             false,
             V::kStaleMenuPrice},
        Case{"a raise the till has not seen yet",
             {23000, 21000, {23000}},
             false,
             false,
             V::kStaleMenuPrice},
        Case{"a price the dish never had", {100, 21000, {19900}}, false, false, V::kRefused},
        Case{"no history at all", {19900, 21000, {}}, false, false, V::kRefused},
        Case{
            "one paisa off is still another price", {20999, 21000, {}}, false, false, V::kRefused}),
    // By position: a case holds pointers, which would make names that change between runs.
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Paise become rupees with two decimals and a thousands comma, so 125000 reads 1,250.00. The
// escape takes exactly four hex digits, which is why the digits of the amount can follow it
// directly.
TEST(PriceRefusalText, NamesTheFieldBothPricesAndWhatToDo) {
  EXPECT_EQ(price_refusal_text("items[2].unit_price", 19900, 125000),
            "items[2].unit_price: \u20b9199.00 is not the menu price of \u20b91,250.00; a manager "
            "must approve a price change");
}

}  // namespace
}  // namespace zelmora::domain
