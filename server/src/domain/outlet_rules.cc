/*
 * Checks and tidies what is entered when an outlet is set up: licence dates, weekly hours, printer
 * connections and state names. check_week alone changes its argument, emptying closed days and
 * sorting slots as it goes, and its second pass over midnight relies on the first having finished
 * the whole week. The printer checks read the text only and open no device or connection. No
 * function keeps state between calls.
 */
#include "server/src/domain/outlet_rules.h"

#include <algorithm>
#include <cstdio>

namespace zelmora::domain {

namespace {

// Writes minutes after midnight as a clock time, so 1065 gives 17:45 and 1440 gives 24:00. The
// hour is cut to two digits, which keeps the text within buf even for minutes far out of range.
std::string clock_text(int minutes) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
  return buf;
}

std::string slot_text(const OpenSlot& s) { return clock_text(s.open) + "-" + clock_text(s.close); }

// "days[Tuesday]": the day a refusal is about, by name, whatever order the days came in.
std::string day_path(std::size_t d) {
  // An index beyond kWeekdays is shown as its number, so a week with too many days does not read
  // past the table.
  return "days[" + (d < std::size(kWeekdays) ? std::string(kWeekdays[d]) : std::to_string(d)) + "]";
}

// Plain ASCII ranges rather than the <cctype> functions: the answer does not depend on the locale,
// and a negative char from UTF-8 text is simply no match.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

DocumentStatus document_status(std::int64_t expiry_day, std::int64_t today) {
  DocumentStatus out;
  // Both are day numbers, so the difference is in whole days: expiry 20100 on day 20070 leaves 30
  // and is still expiring_soon, while 31 left is valid.
  out.days_left = expiry_day - today;
  if (out.days_left < 0) {
    out.status = "expired";
    out.text = "Expired";
  } else if (out.days_left <= kExpiringSoonDays) {
    out.status = "expiring_soon";
    out.text = out.days_left == 0   ? "Expires today"
               : out.days_left == 1 ? "Expires in 1 day"
                                    : "Expires in " + std::to_string(out.days_left) + " days";
  } else {
    out.status = "valid";
    out.text = "Valid";
  }
  return out;
}

Status check_week(std::vector<DayHours>& week) {
  constexpr std::size_t kMaxSlots = 6;
  for (std::size_t d = 0; d < week.size(); ++d) {
    DayHours& day = week[d];
    std::string where = day_path(d) + ".slots";
    if (day.closed) {
      // Slots sent along with a closed day are dropped unchecked, and the pass over midnight then
      // skips the day because it is empty.
      day.slots.clear();
      continue;
    }
    if (day.slots.empty()) return Error::invalid(where + ": an open day needs at least one slot");
    if (day.slots.size() > kMaxSlots) {
      return Error::invalid(where + ": holds more than " + std::to_string(kMaxSlots) + " slots");
    }
    // Once sorted by opening time, an overlap shows between neighbours, so comparing each slot
    // with the next one is enough. Two slots with the same opening are caught that way too.
    std::sort(day.slots.begin(), day.slots.end(),
              [](const OpenSlot& a, const OpenSlot& b) { return a.open < b.open; });
    for (std::size_t i = 0; i < day.slots.size(); ++i) {
      const OpenSlot& s = day.slots[i];
      // 540 to 540 is refused rather than read as open round the clock; neither test below would
      // catch it on a day's last slot.
      if (s.open == s.close) {
        return Error::invalid(where + ": " + slot_text(s) + " opens and closes at the same time");
      }
      bool last = i + 1 == day.slots.size();
      // A slot such as 22:00-02:00 covers the rest of its day, so another slot opening later that
      // day would always clash with it.
      if (s.close < s.open && !last) {
        return Error::invalid(where + ": only the day's last slot may run past midnight, not " +
                              slot_text(s));
      }
      // Strictly greater, so 11:00-15:00 may be followed by 15:00-18:00.
      if (!last && s.close > day.slots[i + 1].open) {
        return Error::invalid(where + ": " + slot_text(s) + " overlaps " +
                              slot_text(day.slots[i + 1]));
      }
    }
  }
  // A slot past midnight runs into the next day's first slot.
  for (std::size_t d = 0; d < week.size(); ++d) {
    if (week[d].slots.empty()) continue;
    const OpenSlot& late = week[d].slots.back();
    // The modulo wraps the last day round to the first: a Sunday slot closing at 02:00 is refused
    // if Monday opens at 01:00, but allowed if Monday opens at 02:00. This needs its own loop,
    // since the next day's front slot is its earliest only after that day has been sorted.
    const DayHours& next = week[(d + 1) % week.size()];
    if (late.close < late.open && !next.slots.empty() && late.close > next.slots.front().open) {
      return Error::invalid(day_path(d) + ".slots: " + slot_text(late) +
                            " overlaps the next day's " + slot_text(next.slots.front()));
    }
  }
  return ok_status();
}

bool is_valid_printer_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  // All digits and dots: it must be a dotted quad.
  bool numeric =
      std::all_of(host.begin(), host.end(), [](char c) { return is_digit(c) || c == '.'; });
  if (numeric) {
    int parts = 0;
    std::size_t at = 0;
    // The test includes equality so that a trailing dot, as in "10.0.0.1.", yields one more, empty
    // part, which is refused.
    while (at <= host.size()) {
      std::size_t dot = host.find('.', at);
      std::string_view part = host.substr(at, dot == std::string_view::npos ? host.npos : dot - at);
      int v = 0;
      for (char c : part) v = v * 10 + (c - '0');  // only digits and dots reach here
      if (part.empty() || part.size() > 3 || v > 255 || (part.size() > 1 && part[0] == '0')) {
        return false;
      }
      ++parts;
      if (dot == std::string_view::npos) break;
      at = dot + 1;
    }
    return parts == 4;
  }
  // Takes the name label by label, each 1 to 63 characters with no hyphen at either end. A
  // trailing dot leaves an empty last label and is refused; `at` never passes host.size(), beyond
  // which substr would throw.
  std::size_t at = 0;
  while (true) {
    std::size_t dot = host.find('.', at);
    std::string_view label = host.substr(at, dot == std::string_view::npos ? host.npos : dot - at);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (char c : label) {
      if (!is_alnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    at = dot + 1;
  }
}

bool is_valid_usb_device(std::string_view path) {
  for (std::string_view prefix : {std::string_view("/dev/usb/lp"), std::string_view("/dev/lp")}) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    // Only one to three digits may follow the prefix, so "/dev/lp" and "/dev/lp0/x" both fail.
    std::string_view n = path.substr(prefix.size());
    return !n.empty() && n.size() <= 3 && std::all_of(n.begin(), n.end(), is_digit);
  }
  return false;
}

bool is_valid_queue_name(std::string_view name) {
  return !name.empty() && name.size() <= 127 && std::all_of(name.begin(), name.end(), [](char c) {
    return is_alnum(c) || c == '_' || c == '-';
  });
}

std::optional<std::string> state_code_of(std::string_view state) {
  struct State {
    std::string_view key, code;  // key: the name in lower case without spaces, "&" as "and"
  };
  // Several keys may share a code, as Orissa and Odisha both give 21. A new key must be in
  // lower-case letters or digits alone, or the folded input can never equal it.
  static constexpr State kStates[] = {
      {"jammuandkashmir", "01"},
      {"himachalpradesh", "02"},
      {"punjab", "03"},
      {"chandigarh", "04"},
      {"uttarakhand", "05"},
      {"haryana", "06"},
      {"delhi", "07"},
      {"nctofdelhi", "07"},
      {"rajasthan", "08"},
      {"uttarpradesh", "09"},
      {"bihar", "10"},
      {"sikkim", "11"},
      {"arunachalpradesh", "12"},
      {"nagaland", "13"},
      {"manipur", "14"},
      {"mizoram", "15"},
      {"tripura", "16"},
      {"meghalaya", "17"},
      {"assam", "18"},
      {"westbengal", "19"},
      {"jharkhand", "20"},
      {"odisha", "21"},
      {"orissa", "21"},
      {"chhattisgarh", "22"},
      {"madhyapradesh", "23"},
      {"gujarat", "24"},
      {"dadraandnagarhavelianddamananddiu", "26"},
      {"maharashtra", "27"},
      {"karnataka", "29"},
      {"goa", "30"},
      {"lakshadweep", "31"},
      {"kerala", "32"},
      {"tamilnadu", "33"},
      {"puducherry", "34"},
      {"pondicherry", "34"},
      {"andamanandnicobarislands", "35"},
      {"telangana", "36"},
      {"andhrapradesh", "37"},
      {"ladakh", "38"},
  };
  // Folds the input into the form of the keys: "Jammu & Kashmir" becomes "jammuandkashmir" and
  // gives "01". Characters other than ASCII letters, digits and "&" are dropped, so punctuation
  // does not matter, but the match is then exact and a short form such as "KA" finds nothing.
  std::string key;
  for (char c : state) {
    if (c == '&') {
      key += "and";
    } else if (is_alnum(c)) {
      key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  for (const auto& s : kStates) {
    if (s.key == key) return std::string(s.code);
  }
  return std::nullopt;
}

}  // namespace zelmora::domain
