#pragma once
// What a recipe costs: per portion from the batch cost and the yield, and as a share of the
// dish's selling price.
#include <cstdint>

namespace zelmora::domain {

// The cost of one portion in paise: `batch_paise` ÷ `yield` to the nearest paisa (ties away
// from zero); a yield at or below 0 counts as 1.
std::int64_t portion_cost(std::int64_t batch_paise, double yield);

// Food cost %: `cost_paise` ÷ `price_paise` × 100 to two decimals, ties away from zero; 0 when
// the dish has no price.
double food_cost_percent(std::int64_t cost_paise, std::int64_t price_paise);

}  // namespace zelmora::domain
