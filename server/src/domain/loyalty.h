#pragma once
// Loyalty points: earned on paid bills, redeemed at a fixed value.
#include <cstdint>

namespace zelmora::domain {

// One point for each full 100 rupees of a paid bill's total (in paise).
std::int64_t points_earned(std::int64_t total_paise);

// What `points` are worth when redeemed, in paise: one rupee a point.
std::int64_t redemption_value_paise(std::int64_t points);

}  // namespace zelmora::domain
