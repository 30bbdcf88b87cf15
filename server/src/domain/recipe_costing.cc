#include "server/src/domain/recipe_costing.h"

#include <cmath>

namespace zelmora::domain {

std::int64_t portion_cost(std::int64_t batch_paise, double yield) {
  if (!(yield > 0)) yield = 1;
  return static_cast<std::int64_t>(std::llround(static_cast<double>(batch_paise) / yield));
}

double food_cost_percent(std::int64_t cost_paise, std::int64_t price_paise) {
  if (price_paise <= 0) return 0;
  // Whole hundredths of a percent from integers, so 1455 / 5990 gives 24.29 exactly.
  long double hundredths = static_cast<long double>(cost_paise) * 10000 / price_paise;
  return static_cast<double>(std::llround(hundredths)) / 100;
}

}  // namespace zelmora::domain
