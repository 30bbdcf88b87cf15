#pragma once
// Units of stock and the arithmetic of quantities and costs. A quantity is held as a whole number
// of thousandths of its dimension's base unit (milligrams, thousandths of a millilitre,
// thousandths of a piece), so that every unit of one dimension converts exactly and a running
// balance is always the exact sum of its movements.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/domain/result.h"

namespace zelmora::domain {

enum class Dimension { kMass, kVolume, kCount };

struct StockUnit {
  std::int64_t id;
  std::string_view name, abbreviation;
  Dimension dimension;
  std::int64_t milli_per_unit;  // thousandths of the base unit (g, ml, pcs) in one unit
};

// kg 1, g 2, ltr 3, ml 4, pcs 5 (the ids the client sends), dozen 6.
const std::vector<StockUnit>& stock_units();
const StockUnit* unit_by_id(std::int64_t id);
// By abbreviation or name, ignoring case; "l" and "litre" name ltr.
const StockUnit* unit_by_name(std::string_view name);

// The unit of that id; kg for an id outside the table (rows only hold ids from it).
const StockUnit& unit_or_kg(std::int64_t id);

// The largest quantity of one movement or balance, in thousandths of a base unit (10^15: a
// billion kilograms), so that sums and cost products stay inside 64 and 128 bits.
constexpr std::int64_t kMaxMilli = 1'000'000'000'000'000;

// `quantity` of `unit` in thousandths of the base unit, rounded to the nearest; refused when
// it is not a finite number from 0 to kMaxMilli.
Result<std::int64_t> to_milli(double quantity, const StockUnit& unit);
// Thousandths of a base unit as a quantity of `unit`.
double from_milli(std::int64_t milli, const StockUnit& unit);

// A positive `quantity` of `given` for an ingredient named `item` kept in `kept`, in
// thousandths of the base unit. Refused with "unit: Cannot convert ml to kg (Oil is kept in kg)"
// or "quantity: must be more than 0"; the caller prefixes the path of the line.
Result<std::int64_t> ingredient_quantity(double quantity, const StockUnit& given,
                                         const StockUnit& kept, const std::string& item);

// A quantity for messages: "1.25 kg", "100 g", up to six decimals.
std::string quantity_text(std::int64_t milli, const StockUnit& unit);

// `quantity` of `from` expressed in `to`; refused with "Cannot convert g to ml" across
// dimensions.
Result<double> convert(double quantity, const StockUnit& from, const StockUnit& to);

// The cost per unit after `in_milli` arrive at `in_cost` on top of `held_milli` at `held_cost`
// (paise per unit, both of the same unit): the mean weighted by quantity, to the nearest paisa,
// ties away from zero. Stock at or below zero holds no value, so then the new cost is `in_cost`.
std::int64_t weighted_average_cost(std::int64_t held_milli, std::int64_t held_cost,
                                   std::int64_t in_milli, std::int64_t in_cost);

// The value in paise of `milli` thousandths of base units at `cost` paise per `unit`, to the
// nearest paisa.
std::int64_t stock_value(std::int64_t milli, std::int64_t cost, const StockUnit& unit);

}  // namespace zelmora::domain
