#pragma once
// The wall clock of the machine the server runs on.
#include "server/src/domain/clock.h"

namespace zelmora::store {

class SystemClock final : public domain::Clock {
 public:
  std::int64_t now_ms() const override;
};

}  // namespace zelmora::store
