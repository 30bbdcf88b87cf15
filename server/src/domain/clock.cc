/*
 * Converts between Unix milliseconds and the UTC text form, with no local time zone involved:
 * gmtime_r and timegm both work in UTC.
 */
#include "server/src/domain/clock.h"

#include <cstdio>
#include <ctime>

namespace zelmora::domain {

std::string iso_time(std::int64_t unix_ms) {
  std::time_t secs = static_cast<std::time_t>(unix_ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(unix_ms % 1000));
  return buf;
}

std::optional<std::int64_t> parse_iso_time(const std::string& iso) {
  std::tm tm{};
  int ms = 0;
  int n = std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d", &tm.tm_year, &tm.tm_mon,
                      &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms);
  // Six fields reach through the seconds; a seventh, the milliseconds, may be absent and then
  // counts as 0.
  if (n < 6) return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + (n == 7 ? ms : 0);
}

std::int64_t minutes_between(const std::string& iso, std::int64_t now_ms) {
  std::optional<std::int64_t> then = parse_iso_time(iso);
  if (!then) return 0;
  // For 09:30:00.900 and a now of 09:31:00.100 this gives 60,100 ms, hence 1 minute; keeping the
  // milliseconds would give 0.
  std::int64_t diff = now_ms - (*then - *then % 1000);  // from the start of its second
  return diff > 0 ? diff / 60000 : 0;
}

}  // namespace zelmora::domain
