// Add-on options: ids kept across edits of a group, and which option a sold add-on is.
#include <gtest/gtest.h>

#include "server/src/domain/addon_rules.h"

namespace zelmora::domain {
namespace {

std::vector<std::int64_t> ids_of(const std::vector<AddonOption>& options) {
  std::vector<std::int64_t> out;
  for (const auto& o : options) out.push_back(o.id);
  return out;
}

TEST(AddonRules, OptionsKeepTheirIdsAndANewOneTakesNoIdOfAnother) {
  const std::vector<AddonOption> current = {{101, "Mozzarella"}, {102, "Mayo"}, {103, "Peri"}};
  const struct {
    const char* what;
    std::vector<AddonOption> next;
    std::vector<std::int64_t> want;
  } cases[] = {
      {"as they are, without ids", {{0, "Mozzarella"}, {0, "Mayo"}}, {101, 102}},
      {"renamed with its id, new one above all", {{102, "Garlic Mayo"}, {0, "Olives"}}, {102, 104}},
      {"an id sent wins over a name", {{103, "Mayo"}, {0, "Mayo"}}, {103, 102}},
      {"a new option above an id sent", {{500, "X"}, {0, "Y"}}, {500, 501}},
      {"all new", {{0, "A"}, {0, "B"}}, {104, 105}},
  };
  for (const auto& c : cases) {
    auto next = c.next;
    keep_option_ids(next, current);
    EXPECT_EQ(ids_of(next), c.want) << c.what;
  }
  std::vector<AddonOption> fresh = {{0, "A"}, {0, "B"}};
  keep_option_ids(fresh, {});
  EXPECT_EQ(ids_of(fresh), (std::vector<std::int64_t>{1, 2}));
}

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
