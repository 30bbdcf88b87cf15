#pragma once
// Rules of an outlet's set-up: calendar dates, licence document status, weekly hours with split
// shifts, printer connections and India's GST state codes. Pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/domain/business_day.h"
#include "server/src/domain/result.h"

namespace zelmora::domain {

// A licence's standing on `today` (days since the epoch): "expired" once its expiry date has
// passed, "expiring_soon" from 30 days before it through the expiry date itself, else "valid".
struct DocumentStatus {
  std::string status;  // "valid", "expiring_soon" or "expired"
  std::string text;    // "Valid", "Expires in 12 days", "Expires in 1 day", "Expires today",
                       // "Expired"
  std::int64_t days_left = 0;  // negative once expired
};
inline constexpr std::int64_t kExpiringSoonDays = 30;
DocumentStatus document_status(std::int64_t expiry_day, std::int64_t today);

struct OpenSlot {
  int open = 0, close = 0;  // minutes after midnight; close < open runs past midnight
};
struct DayHours {
  bool closed = false;
  std::vector<OpenSlot> slots;  // sorted by opening time once checked
};
// Checks one week (Monday first) and sorts each day's slots: an open day has 1 to 6 slots, none
// of zero length, none overlapping; a slot closing before it opens runs past midnight, at most
// one a day and the day's last, and it must close by the next day's first opening. A refusal
// names the day ("days[Tuesday].slots: ...").
Status check_week(std::vector<DayHours>& week);

// A printer's network address: an IPv4 address ("192.168.1.100") or a host name of letters,
// digits, '-' and '.' labels (at most 253 characters).
bool is_valid_printer_host(std::string_view host);
// A USB printer device path in the form "/dev/usb/lp0" or "/dev/lp0". Only the form is checked.
bool is_valid_usb_device(std::string_view path);
// A system print queue name: 1 to 127 letters, digits, '_' or '-'.
bool is_valid_queue_name(std::string_view name);

// The two-digit GST state code of an Indian state or union territory named in full ("Karnataka"
// → "29", case and spaces ignored); nullopt for a name this server does not know.
std::optional<std::string> state_code_of(std::string_view state);

}  // namespace zelmora::domain
