#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace zelmora::domain {

// ISO 8601 UTC with milliseconds, "2026-08-01T09:30:00.123Z"; such texts sort in time order.
std::string iso_time(std::int64_t unix_ms);
std::int64_t now_ms();
inline std::string now_iso() { return iso_time(now_ms()); }
// Minutes between an ISO time written by iso_time and now; 0 when it does not parse.
std::int64_t minutes_since(const std::string& iso);

}  // namespace zelmora::domain
