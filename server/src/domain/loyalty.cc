/*
 * Converts bill paise to whole points, 19999 giving 1, and points to paise; negatives give 0.
 */
#include "server/src/domain/loyalty.h"

namespace zelmora::domain {

std::int64_t points_earned(std::int64_t total_paise) {
  return total_paise > 0 ? total_paise / 10000 : 0;
}

std::int64_t redemption_value_paise(std::int64_t points) { return points > 0 ? points * 100 : 0; }

}  // namespace zelmora::domain
