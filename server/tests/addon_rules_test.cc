// Add-on options: which option a sold add-on is.
#include <gtest/gtest.h>

#include "server/src/domain/addon_rules.h"

namespace zelmora::domain {
namespace {

TEST(AddonRules, ASoldAddonIsMatchedByIdWithinTheDishsGroupsElseByName) {
  // Option ids repeat across groups: 1 is Cheese in Toppings and Mayo in Dips.
  const std::vector<AddonGroupOptions> groups = {
      {10, {{1, "Cheese"}, {2, "Olives"}}},
      {20, {{1, "Mayo"}, {2, "Peri Peri"}}},
      {30, {{1, "Jalapeno"}}},
      {40, {{5, "Truffle"}}},
      {50, {{6, "Truffle"}}},
  };
  const std::vector<std::int64_t> dish = {10, 20};
  const struct {
    const char* what;
    SoldAddon sold;
    std::optional<AddonRef> want;
  } cases[] = {
      {"id and name", {1, "Mayo"}, AddonRef{20, 1}},
      {"name trimmed and case-blind", {1, " mayo "}, AddonRef{20, 1}},
      {"an id two groups share, renamed", {1, "Aioli"}, std::nullopt},
      {"an id no group of the dish has", {3, "X"}, std::nullopt},
      {"no id: by name", {std::nullopt, "Olives"}, AddonRef{10, 2}},
      {"wrong id, right name", {9, "Peri Peri"}, AddonRef{20, 2}},
      {"a group taken off the dish", {std::nullopt, "Jalapeno"}, AddonRef{30, 1}},
      {"two other groups share the name", {std::nullopt, "Truffle"}, std::nullopt},
      {"nothing of that name", {std::nullopt, "Salsa"}, std::nullopt},
      {"no name and no id", {std::nullopt, ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_sold_addon(c.sold, dish, groups), c.want) << c.what;
  }
  // A renamed option is still found by its id when only one of the dish's groups has it.
  EXPECT_EQ(match_sold_addon({2, "Black Olives"}, {10, 30}, groups), (AddonRef{10, 2}));
}

TEST(AddonRules, TheTillsIdIsAnIntegerOrTextHoldingOne) {
  EXPECT_EQ(sold_addon_id(102), 102);
  EXPECT_EQ(sold_addon_id(" 102 "), 102);
  EXPECT_EQ(sold_addon_id(nullptr), std::nullopt);
  EXPECT_EQ(sold_addon_id("cheese"), std::nullopt);
  EXPECT_EQ(sold_addon_id(1.5), std::nullopt);
  EXPECT_EQ(sold_addon_id("-3"), std::nullopt);
  EXPECT_EQ(sold_addon_id("99999999999999999999"), std::nullopt);
}

}  // namespace
}  // namespace zelmora::domain
