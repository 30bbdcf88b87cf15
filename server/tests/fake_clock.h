#pragma once
// A clock that stands still until a test moves it.
#include <atomic>
#include <cstdint>

#include "server/src/domain/clock.h"

namespace zelmora::testing {

class FakeClock final : public domain::Clock {
 public:
  explicit FakeClock(std::int64_t start_ms) : now_(start_ms) {}
  std::int64_t now_ms() const override { return now_.load(); }
  void set(std::int64_t unix_ms) { now_.store(unix_ms); }
  void advance(std::int64_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace zelmora::testing
