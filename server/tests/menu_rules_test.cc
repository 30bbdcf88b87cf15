// Menu rules: bulk price modes, prices by outlet and channel, SKUs, colours and schedules.
#include <gtest/gtest.h>

#include "server/src/domain/menu_rules.h"

namespace zelmora::domain {
namespace {

// Prices are whole paise, while the value is a percentage in one mode and rupees in the other two.
// kFixed 20 on 34900 adds 2000 and gives 36900; kSet 299.999 is 29999.9 paise and rounds to 30000,
// whatever the old price was.
TEST(MenuRules, PriceModesRoundToWholePaiseAndMayGoNegative) {
  const struct {
    PriceMode mode;
    std::int64_t price;
    double value;
    std::int64_t want;
  } cases[] = {
      {PriceMode::kPercentage, 34900, -5, 33155},  // ₹349 − 5 % → ₹331.55
      {PriceMode::kPercentage, 34900, 10, 38390},  // ₹349 + 10 % → ₹383.90
      {PriceMode::kPercentage, 34900, 0, 34900},
      {PriceMode::kPercentage, 1, 50, 2},            // 1.5 paise: a tie rounds away from zero
      {PriceMode::kPercentage, 34900, 12.5, 39263},  // 392.625 → 392.63
      {PriceMode::kFixed, 34900, 20, 36900},
      {PriceMode::kFixed, 1000, -20, -1000},  // negative: the caller refuses it
      {PriceMode::kSet, 34900, 299.999, 30000},
      {PriceMode::kSet, 34900, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply_price_mode(c.mode, c.price, c.value), c.want)
        << static_cast<int>(c.mode) << " " << c.price << " " << c.value;
  }
  EXPECT_EQ(price_mode("percentage"), PriceMode::kPercentage);
  // An unknown mode name yields an empty optional, so a caller has to check the result before
  // using it.
  EXPECT_FALSE(price_mode("double").has_value());
}

TEST(MenuRules, TheCataloguePriceFallsBackFromChannelRowToVariantToBase) {
  // The fields are variant id, outlet, channel and price in paise. Variant id 0 marks a row for
  // the dish sold without a variant.
  std::vector<ChannelPrice> rows = {
      {11, 1, "delivery", 38900}, {0, 1, "dine_in", 31000}, {11, 2, "dine_in", 43625}};
  EXPECT_EQ(catalogue_price(30000, 34900, 11, rows, 1, "delivery"), 38900);
  EXPECT_EQ(catalogue_price(30000, 34900, 11, rows, 1, "takeaway"), 34900);  // the variant
  EXPECT_EQ(catalogue_price(30000, 34900, 11, rows, 2, "dine_in"), 43625);
  EXPECT_EQ(catalogue_price(30000, std::nullopt, 0, rows, 1, "dine_in"), 31000);
  EXPECT_EQ(catalogue_price(30000, std::nullopt, 0, rows, 3, "delivery"), 30000);  // the base
}

TEST(MenuRules, SkusAndColours) {
  // Up to three leading letters of each name, in capitals, are joined by a dash. A shorter name is
  // used whole, and two empty names leave the dash alone.
  EXPECT_EQ(variant_sku("Paneer Tikka", "Large"), "PAN-LAR");
  EXPECT_EQ(variant_sku("Dal", "xl"), "DAL-XL");
  EXPECT_EQ(variant_sku("", ""), "-");
  for (const char* good : {"#8b5cf6", "#EF4444", "#000000"}) EXPECT_TRUE(is_hex_colour(good));
  // These miss the hash, have five or seven digits, hold a letter past f, are empty, or are a
  // colour word.
  for (const char* bad : {"8b5cf6", "#8b5cf", "#8b5cf6a", "#8b5cfg", "", "red"}) {
    EXPECT_FALSE(is_hex_colour(bad)) << bad;
  }
}

// 2026-12-14 is a Monday; times are IST (+330).
constexpr std::int64_t kMondayMidnightIst = 1'797'186'600'000;  // 2026-12-14T00:00+05:30
// In milliseconds, the unit of the instants given to schedule_open_at, whose last argument is the
// offset from UTC in minutes.
constexpr std::int64_t kMinute = 60'000;

TEST(MenuRules, ASchedulesSlotsDecideWhenADishSells) {
  auto schedule = schedule_from_json(nlohmann::json::parse(R"({"days":[
      {"weekday":"Monday","slots":[{"open":"07:00","close":"11:00"},{"open":"22:00","close":"02:00"}]},
      {"weekday":"Wednesday","slots":[]}]})"));
  ASSERT_TRUE(schedule.ok()) << schedule.error().message;
  const struct {
    std::int64_t minutes;  // after Monday 00:00 IST
    bool open;
  } cases[] = {
      {6 * 60 + 59, false},
      {7 * 60, true},
      {10 * 60 + 59, true},
      {11 * 60, false},
      {22 * 60, true},
      {24 * 60 + 90, true},  // Tuesday 01:30, the Monday slot past midnight
      {24 * 60 + 120, false},
      {2 * 24 * 60 + 8 * 60, false},  // Wednesday: no slots
      {7 * 24 * 60 + 8 * 60, true},   // the next Monday
  };
  // A slot includes its opening minute and excludes its closing one: 07:00 sells, 11:00 does not.
  // Tuesday is not listed, so minute 1530 (01:30) is open only through Monday's late slot, which
  // ends at minute 1560.
  for (const auto& c : cases) {
    EXPECT_EQ(schedule_open_at(*schedule, kMondayMidnightIst + c.minutes * kMinute, 330), c.open)
        << c.minutes;
  }
  // A default schedule, a JSON null and an empty list of days set no limit. That differs from a
  // listed weekday with no slots, like the Wednesday above, which is closed.
  EXPECT_TRUE(schedule_open_at(WeeklySchedule{}, kMondayMidnightIst, 330));
  EXPECT_TRUE(schedule_from_json(nullptr)->always);
  EXPECT_TRUE(schedule_from_json(nlohmann::json::parse(R"({"days":[]})"))->always);

  const struct {
    const char* text;
    const char* refusal;
  } bad[] = {
      {R"([1])", "schedule: must be an object with days"},
      {R"({"days":[{"weekday":"Funday"}]})", "schedule.days[0].weekday: must be Monday to Sunday"},
      {R"({"days":[{"weekday":"Monday"},{"weekday":"Monday"}]})",
       "schedule.days[1].weekday: is listed twice"},
      {R"({"days":[{"weekday":"Monday","slots":[{"open":"7:00","close":"11:00"}]}]})",
       "schedule.days[0].slots[0].open: must be a time HH:MM"},
      {R"({"days":[{"weekday":"Monday","slots":[{"open":"22:00","close":"02:00"},{"open":"07:00","close":"11:00"}]}]})",
       "schedule.days[0].slots[0]: only the last slot may run past midnight"},
      {R"({"days":[{"weekday":"Monday","slots":[{"open":"07:00","close":"11:00"},{"open":"10:00","close":"12:00"}]}]})",
       "schedule.days[0].slots[1]: overlaps the slot before"},
  };
  // Messages are compared whole, including the path with its indexes from 0. An overlap is blamed
  // on the later slot, a midnight crossing on the slot that crosses too early.
  for (const auto& c : bad) {
    auto r = schedule_from_json(nlohmann::json::parse(c.text));
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message, c.refusal);
  }
}

TEST(MenuRules, TheBuiltInTaxGroups) {
  ASSERT_EQ(tax_groups().size(), 3u);
  EXPECT_EQ(find_tax_group(1)->name, "GST 5% (Restaurant Services - CGST 2.5% + SGST 2.5%)");
  EXPECT_TRUE(find_tax_group(2)->is_inclusive);
  // An unknown id gives a null pointer rather than an error.
  EXPECT_EQ(find_tax_group(4), nullptr);
}

}  // namespace
}  // namespace zelmora::domain
