/*
 * Holds the fixed table of units and does the quantity and cost arithmetic on it. Quantities typed
 * as decimals become whole thousandths through to_milli, and ingredient_quantity first makes sure
 * the two units share a dimension. Costs are multiplied in 128 bits and brought back to whole
 * paise by one shared rounding helper. The table is the only state, and it is constant.
 */
#include "server/src/domain/stock_units.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace zelmora::domain {

namespace {

// The cast to unsigned char is required because tolower is undefined for negative char values.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// a / b to the nearest whole number, ties away from zero; b > 0.
std::int64_t divide_rounded(__int128 a, __int128 b) {
  // Division truncates towards zero, so half of b is first added in the direction of the sign: 5 /
  // 2 becomes (5 + 1) / 2 = 3 and -5 / 2 becomes (-5 - 1) / 2 = -3.
  __int128 q = (a < 0 ? a - b / 2 : a + b / 2) / b;
  return static_cast<std::int64_t>(q);
}

}  // namespace

// Built once on first use and never changed, so pointers into it from the lookups stay valid while
// the program runs. Kilogram must stay first, as unit_or_kg falls back to the front entry, and
// litre must keep id 3, which unit_by_name looks up.
const std::vector<StockUnit>& stock_units() {
  static const std::vector<StockUnit> kUnits = {
      {1, "Kilogram", "kg", Dimension::kMass, 1'000'000},
      {2, "Gram", "g", Dimension::kMass, 1'000},
      {3, "Litre", "ltr", Dimension::kVolume, 1'000'000},
      {4, "Millilitre", "ml", Dimension::kVolume, 1'000},
      {5, "Pieces", "pcs", Dimension::kCount, 1'000},
      {6, "Dozen", "dozen", Dimension::kCount, 12'000},
  };
  return kUnits;
}

const StockUnit* unit_by_id(std::int64_t id) {
  for (const auto& u : stock_units()) {
    if (u.id == id) return &u;
  }
  return nullptr;
}

const StockUnit* unit_by_name(std::string_view name) {
  if (same_text(name, "l") || same_text(name, "litre") || same_text(name, "liter")) {
    return unit_by_id(3);
  }
  for (const auto& u : stock_units()) {
    if (same_text(name, u.abbreviation) || same_text(name, u.name)) return &u;
  }
  return nullptr;
}

const StockUnit& unit_or_kg(std::int64_t id) {
  const StockUnit* u = unit_by_id(id);
  return u ? *u : stock_units().front();
}

Result<std::int64_t> ingredient_quantity(double quantity, const StockUnit& given,
                                         const StockUnit& kept, const std::string& item) {
  // The converted number is not used; the call is made for its refusal when the dimensions differ.
  auto same = convert(quantity, given, kept);
  if (!same) {
    return Error::invalid("unit: " + same.error().message + " (" + item + " is kept in " +
                          std::string(kept.abbreviation) + ")");
  }
  auto milli = to_milli(quantity, given);
  if (!milli) return Error::invalid("quantity: " + milli.error().message);
  // Negative input has already failed in to_milli, so this catches zero and amounts that round to
  // it, such as 0.0004 g, which is 0.4 thousandths.
  if (*milli <= 0) return Error::invalid("quantity: must be more than 0");
  return *milli;
}

Result<std::int64_t> to_milli(double quantity, const StockUnit& unit) {
  double milli = std::round(quantity * static_cast<double>(unit.milli_per_unit));
  // NaN compares false with both bounds, so it has to be caught by isfinite before the cast to an
  // integer.
  if (!std::isfinite(milli) || milli < 0 || milli > static_cast<double>(kMaxMilli)) {
    return Error::invalid("Quantity is out of range");
  }
  return static_cast<std::int64_t>(milli);
}

double from_milli(std::int64_t milli, const StockUnit& unit) {
  return static_cast<double>(milli) / static_cast<double>(unit.milli_per_unit);
}

std::string quantity_text(std::int64_t milli, const StockUnit& unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", from_milli(milli, unit));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  // The point ends the stripping of zeros, so 100 goes from "100.000000" to "100." to "100" and
  // keeps its own zeros.
  if (s.back() == '.') s.pop_back();
  return s + " " + std::string(unit.abbreviation);
}

Result<double> convert(double quantity, const StockUnit& from, const StockUnit& to) {
  if (from.dimension != to.dimension) {
    return Error::invalid("Cannot convert " + std::string(from.abbreviation) + " to " +
                          std::string(to.abbreviation));
  }
  return quantity * static_cast<double>(from.milli_per_unit) /
         static_cast<double>(to.milli_per_unit);
}

std::int64_t weighted_average_cost(std::int64_t held_milli, std::int64_t held_cost,
                                   std::int64_t in_milli, std::int64_t in_cost) {
  if (held_milli <= 0) return in_cost;
  if (in_milli <= 0) return held_cost;
  // Holding 2000000 at 10000 and receiving 1000000 at 13000 gives 33000000000 / 3000000 = 11000.
  // The products are widened first because they can exceed 64 bits.
  __int128 value =
      static_cast<__int128>(held_milli) * held_cost + static_cast<__int128>(in_milli) * in_cost;
  return divide_rounded(value, static_cast<__int128>(held_milli) + in_milli);
}

std::int64_t stock_value(std::int64_t milli, std::int64_t cost, const StockUnit& unit) {
  // For 250 g at 50000 paise per kg: 250000 * 50000 / 1000000 = 12500 paise.
  return divide_rounded(static_cast<__int128>(milli) * cost, unit.milli_per_unit);
}

}  // namespace zelmora::domain
