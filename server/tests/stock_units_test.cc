// Units of stock: conversion, quantities in thousandths of a base unit, costs; recipe costing.
#include <gtest/gtest.h>

#include "server/src/domain/recipe_costing.h"
#include "server/src/domain/stock_units.h"

namespace zelmora::domain {
namespace {

const StockUnit& unit(std::string_view name) {
  const StockUnit* u = unit_by_name(name);
  EXPECT_NE(u, nullptr) << name;
  return *u;
}

TEST(StockUnitsTest, ConvertsWithinADimensionAndRefusesAcrossThem) {
  const struct {
    double quantity;
    const char* from;
    const char* to;
    double expected;  // < 0: refused
    const char* message;
  } cases[] = {
      {2.5, "kg", "g", 2500, ""},
      {250, "g", "kg", 0.25, ""},
      {1, "ltr", "ml", 1000, ""},
      {750, "ml", "l", 0.75, ""},
      {2, "dozen", "pcs", 24, ""},
      {18, "pcs", "dozen", 1.5, ""},
      {3, "KG", "kg", 3, ""},
      {100, "g", "ml", -1, "Cannot convert g to ml"},
      {1, "ltr", "kg", -1, "Cannot convert ltr to kg"},
      {6, "pcs", "g", -1, "Cannot convert pcs to g"},
  };
  for (const auto& c : cases) {
    auto r = convert(c.quantity, unit(c.from), unit(c.to));
    if (c.expected < 0) {
      ASSERT_FALSE(r) << c.from << "->" << c.to;
      EXPECT_EQ(r.error().message, c.message);
    } else {
      ASSERT_TRUE(r) << c.from << "->" << c.to;
      EXPECT_DOUBLE_EQ(*r, c.expected) << c.from << "->" << c.to;
    }
  }
  EXPECT_EQ(unit_by_name("litre")->id, 3);
  EXPECT_EQ(unit_by_name("cup"), nullptr);
  // The ids the client sends: kg 1, g 2, ltr 3, ml 4, pcs 5.
  EXPECT_EQ(unit_by_id(4)->abbreviation, "ml");
}

// A recipe in grams deducts exactly from stock kept in kilograms: 0.1 kg taken 3 times as
// 100 g leaves the same whole number of thousandths as one 0.3 kg.
TEST(StockUnitsTest, QuantitiesOfOneDimensionShareExactThousandths) {
  EXPECT_EQ(*to_milli(100, unit("g")) * 3, *to_milli(0.3, unit("kg")));
  EXPECT_EQ(*to_milli(1, unit("dozen")), *to_milli(12, unit("pcs")));
  EXPECT_EQ(*to_milli(0.0004, unit("g")), 0);  // below a thousandth: nothing
  EXPECT_DOUBLE_EQ(from_milli(*to_milli(14.5, unit("kg")), unit("kg")), 14.5);
  EXPECT_FALSE(to_milli(2e9, unit("kg")));  // beyond a billion kilograms
  EXPECT_FALSE(to_milli(-1, unit("kg")));
}

TEST(StockUnitsTest, WeightedAverageCostAndStockValue) {
  const struct {
    std::int64_t held, held_cost, in, in_cost, expected;
  } cases[] = {
      {10'000'000, 45000, 10'000'000, 55000, 50000},  // 10 kg at 450 + 10 kg at 550
      {14'500'000, 45000, 20'000'000, 46000, 45580},  // 45579.71… rounds up
      {1, 100, 2, 101, 101},                          // 100.67 → 101
      {0, 45000, 5'000'000, 47000, 47000},            // nothing held: the new cost
      {-2'000'000, 45000, 5'000'000, 47000, 47000},   // owed stock has no value
      {5'000'000, 45000, 0, 99999, 45000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weighted_average_cost(c.held, c.held_cost, c.in, c.in_cost), c.expected)
        << c.held << " at " << c.held_cost << " + " << c.in << " at " << c.in_cost;
  }
  // 14.5 kg at ₹450/kg; 250 g at ₹450/kg is ₹112.50; 1 pcs at ₹100/dozen rounds to ₹8.33.
  EXPECT_EQ(stock_value(14'500'000, 45000, unit("kg")), 652500);
  EXPECT_EQ(stock_value(250'000, 45000, unit("kg")), 11250);
  EXPECT_EQ(stock_value(1000, 10000, unit("dozen")), 833);
}

TEST(RecipeCostingTest, PortionCostAndFoodCostPercent) {
  const struct {
    std::int64_t batch;
    double yield;
    std::int64_t price, portion;
    double percent;
  } cases[] = {
      {14550, 1, 59900, 14550, 24.29},                         // ₹145.50 on ₹599
      {12700, 2, 34900, 6350, 18.19},                          // a batch of two portions
      {10000, 3, 30000, 3333, 11.11},                          // ₹33.333… a portion
      {2500, 0, 10000, 2500, 25},                              // no yield counts as one portion
      {2501, 1, 10000, 2501, 25.01},   {5000, 1, 0, 5000, 0},  // a dish without a price
  };
  for (const auto& c : cases) {
    std::int64_t portion = portion_cost(c.batch, c.yield);
    EXPECT_EQ(portion, c.portion) << c.batch << " / " << c.yield;
    EXPECT_DOUBLE_EQ(food_cost_percent(portion, c.price), c.percent) << c.batch;
  }
}

}  // namespace
}  // namespace zelmora::domain
