#pragma once
// The business day of an outlet: a shift that runs past midnight belongs to the day it began.
// Pure functions; the outlet's time zone and day cut-off hour come from its row.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/src/domain/result.h"

namespace zelmora::domain {

inline constexpr std::string_view kDefaultTimeZone = "Asia/Kolkata";
inline constexpr int kDefaultDayCutoffHour = 4;

// The offset from UTC, in minutes, of a time zone this server knows by its IANA name; nullopt
// for any other name. Only zones without daylight saving are known, so the offset holds at
// every instant.
std::optional<int> zone_offset_minutes(std::string_view zone);

// "YYYY-MM-DD": the calendar date, at `offset_minutes` from UTC, of the instant `unix_ms` less
// `cutoff_hour` hours. With India's +330 and a cut-off of 4, 00:30 IST belongs to the day before
// and 04:00 IST to its own day.
std::string business_date(std::int64_t unix_ms, int offset_minutes, int cutoff_hour);

// "YYYY-MM": the calendar month of `unix_ms` in the time zone `zone` (India's for a zone this
// server does not know).
std::string local_month(std::int64_t unix_ms, std::string_view zone);
// "YYYY-MM-DD": the calendar date of `unix_ms` in `zone`, likewise.
std::string local_date(std::int64_t unix_ms, std::string_view zone);

// The instant of an ISO 8601 time with its offset ("2026-12-16T09:30:00+05:30",
// "2026-12-16T04:00:00.250Z"), in milliseconds since the Unix epoch; an error naming what is
// wrong otherwise. Seconds and fractions are optional; the offset is not.
Result<std::int64_t> parse_iso_instant(std::string_view text);

// Days since 1970-01-01 of a real calendar date written "YYYY-MM-DD"; nullopt for anything else
// ("2026-02-30", "2026-2-3", "2026-02-03T00:00").
std::optional<std::int64_t> parse_date(std::string_view text);
// The calendar date, at `offset_minutes` from UTC, of the instant `unix_ms`.
std::string local_date(std::int64_t unix_ms, int offset_minutes);

// The weekdays in the order a week is shown and stored; index 0 is Monday.
inline constexpr std::array<std::string_view, 7> kWeekdays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Minutes after midnight of a 24-hour "HH:MM" ("00:00" to "23:59"); nullopt otherwise.
std::optional<int> parse_clock_time(std::string_view text);

// Whether a time the till says it took an order at may be stored beside the receipt time
// `now_ms`: at most a minute ahead (clock skew) and at most seven days behind (the longest an
// order can wait offline). The refusal names what is wrong.
Status check_taken_time(std::int64_t taken_ms, std::int64_t now_ms);

}  // namespace zelmora::domain
