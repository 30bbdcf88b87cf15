/*
 * Turns instants into local dates and parses date and time texts. business_date does the
 * formatting for the other date functions, and parse_iso_instant and parse_date also run their day
 * number back through it to reject dates that do not exist. Offsets are plain minutes, so adding
 * them to the instant is enough to reach local time.
 */
#include "server/src/domain/business_day.h"

#include <cstdio>
#include <ctime>

namespace zelmora::domain {

namespace {

struct Zone {
  std::string_view name;
  int offset_minutes;
};

// Zones without daylight saving in which the till is sold or tested.
constexpr Zone kZones[] = {
    {"Asia/Kolkata", 330},
    {"Asia/Calcutta", 330},
    {"Asia/Colombo", 330},
    {"Asia/Kathmandu", 345},
    {"Asia/Dhaka", 360},
    {"Asia/Thimphu", 360},
    {"Asia/Dubai", 240},
    {"Asia/Muscat", 240},
    {"Asia/Qatar", 180},
    {"Asia/Riyadh", 180},
    {"Asia/Singapore", 480},
    {"Asia/Kuala_Lumpur", 480},
    {"UTC", 0},
    {"Etc/UTC", 0},
};

constexpr std::int64_t kMinuteMs = 60'000, kHourMs = 60 * kMinuteMs, kDayMs = 24 * kHourMs;

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so the leap day falls at its end and January and February
  // belong to the year before. For 2000-03-01: era 5, yoe 0, doy 0, so 5 × 146097 − 719468 =
  // 11017.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  // The length is checked before any character is read, so callers may pass short text. On false,
  // out may hold a partial value and must not be used.
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<int> zone_offset_minutes(std::string_view zone) {
  for (const auto& z : kZones) {
    if (z.name == zone) return z.offset_minutes;
  }
  return std::nullopt;
}

std::string business_date(std::int64_t unix_ms, int offset_minutes, int cutoff_hour) {
  std::int64_t local = unix_ms + offset_minutes * kMinuteMs - cutoff_hour * kHourMs;
  // The division rounds down, not toward zero, so that instants before 1970 land on the right day:
  // −1 ms gives day −1, 1969-12-31, where plain division would give day 0.
  std::int64_t days = local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs;
  std::time_t secs = static_cast<std::time_t>(days * 86400);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

Result<std::int64_t> parse_iso_instant(std::string_view s) {
  auto refuse = [] {
    return Error::invalid("created_at: must be an ISO 8601 time with its offset");
  };
  int y, mo, d, h, mi, sec = 0;
  // The size test must come before s[4] and the later fixed positions are indexed; 16 characters
  // reach through the minutes.
  if (!digits(s, 0, 4, y) || s.size() < 16 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != ' ') || !digits(s, 11, 2, h) ||
      s[13] != ':' || !digits(s, 14, 2, mi)) {
    return refuse();
  }
  std::size_t at = 16;
  std::int64_t ms = 0;
  if (at < s.size() && s[at] == ':') {
    if (!digits(s, at + 1, 2, sec)) return refuse();
    at += 3;
    if (at < s.size() && s[at] == '.') {
      std::size_t start = ++at;
      int scale = 100;
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        // The scale falls 100, 10, 1, 0, so digits after the third are accepted but add nothing:
        // ".2509" is 250 ms.
        ms += (s[at] - '0') * scale;
        scale /= 10;
        ++at;
      }
      if (at == start) return refuse();
    }
  }
  // February is allowed 29 days here; the round trip through business_date below settles leap
  // years.
  static const int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > kDaysIn[mo - 1] || h > 23 || mi > 59 || sec > 59) {
    return refuse();
  }
  int offset = 0;
  if (at < s.size() && s[at] == 'Z') {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    int oh, om;
    if (!digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' ||
        !digits(s, at + 4, 2, om) || oh > 23 || om > 59) {
      return refuse();
    }
    offset = (oh * 60 + om) * (s[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return refuse();
  }
  if (at != s.size()) return refuse();
  std::int64_t days = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // 29 February of a year without one rolls over into March: refuse it.
  if (business_date(days * kDayMs, 0, 0) != s.substr(0, 10)) {
    return refuse();
  }
  // The offset is subtracted to reach UTC: 09:30+05:30 has offset 330 and becomes 04:00Z.
  return days * kDayMs + h * kHourMs + mi * kMinuteMs + sec * 1000 + ms - offset * kMinuteMs;
}

std::optional<std::int64_t> parse_date(std::string_view s) {
  int y, m, d;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4, y) || !digits(s, 5, 2, m) ||
      !digits(s, 8, 2, d) || m < 1 || m > 12 || d < 1 || d > 31) {
    return std::nullopt;
  }
  std::int64_t days = days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  // 30 February rolls over into March: refuse it.
  if (business_date(days * kDayMs, 0, 0) != s) return std::nullopt;
  return days;
}

std::string local_date(std::int64_t unix_ms, int offset_minutes) {
  return business_date(unix_ms, offset_minutes, 0);
}

std::optional<int> parse_clock_time(std::string_view s) {
  int h, m;
  if (s.size() != 5 || s[2] != ':' || !digits(s, 0, 2, h) || !digits(s, 3, 2, m) || h > 23 ||
      m > 59) {
    return std::nullopt;
  }
  return h * 60 + m;
}

Status check_taken_time(std::int64_t taken_ms, std::int64_t now_ms) {
  // Both limits are inclusive: exactly 60,000 ms ahead or exactly 7 days behind is accepted.
  if (taken_ms > now_ms + kMinuteMs) {
    return Error::invalid("created_at: is more than a minute ahead of the server's clock");
  }
  if (taken_ms < now_ms - 7 * kDayMs) {
    return Error::invalid("created_at: is more than 7 days old");
  }
  return ok_status();
}

std::string local_date(std::int64_t unix_ms, std::string_view zone) {
  // The argument of value_or is evaluated even when the zone is known, so kDefaultTimeZone must
  // stay in kZones: dereferencing an empty optional is undefined.
  int offset = zone_offset_minutes(zone).value_or(*zone_offset_minutes(kDefaultTimeZone));
  return business_date(unix_ms, offset, 0);
}

std::string local_month(std::int64_t unix_ms, std::string_view zone) {
  return local_date(unix_ms, zone).substr(0, 7);
}

}  // namespace zelmora::domain
