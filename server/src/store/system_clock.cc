/*
 * Supplies the current wall-clock time to the domain as whole milliseconds since the epoch.
 */
#include "server/src/store/system_clock.h"

#include <chrono>

namespace zelmora::store {

std::int64_t SystemClock::now_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zelmora::store
