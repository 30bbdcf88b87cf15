#pragma once
// Time as the server's rules see it. The one clock is passed in: the running server gets the
// system's (store/system_clock.h), tests a fake one, so that time-dependent rules (session expiry,
// financial years, ages of rows) can be tested through the server.
#include <cstdint>
#include <optional>
#include <string>

namespace zelmora::domain {

// ISO 8601 UTC with milliseconds, "2026-08-01T09:30:00.123Z"; such texts sort in time order.
std::string iso_time(std::int64_t unix_ms);
// The time of an ISO text written by iso_time (milliseconds optional) in Unix milliseconds;
// nullopt when it does not parse.
std::optional<std::int64_t> parse_iso_time(const std::string& iso);
// Whole minutes from an ISO time written by iso_time to `now_ms`; 0 when it does not parse or
// lies after `now_ms`.
std::int64_t minutes_between(const std::string& iso, std::int64_t now_ms);

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch. Callable from any thread.
  virtual std::int64_t now_ms() const = 0;
  std::string now_iso() const { return iso_time(now_ms()); }
};

}  // namespace zelmora::domain
