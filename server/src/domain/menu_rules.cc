/*
 * Reprices dishes, picks the price for an outlet and channel, and reads, evaluates and writes
 * weekly schedules. A schedule enters through schedule_from_json, which enforces the order of each
 * day's slots; schedule_open_at relies on the resulting weekday lists, and schedule_json and
 * schedule_text turn them back into clock times. The channels and tax groups are constant tables
 * built on first use, so references and pointers to them stay valid while the program runs.
 */
#include "server/src/domain/menu_rules.h"

#include <cmath>
#include <cstdio>

#include "server/src/domain/money.h"

namespace zelmora::domain {

std::optional<PriceMode> price_mode(std::string_view name) {
  if (name == "percentage") return PriceMode::kPercentage;
  if (name == "fixed") return PriceMode::kFixed;
  if (name == "set") return PriceMode::kSet;
  return std::nullopt;
}

std::int64_t apply_price_mode(PriceMode mode, std::int64_t price_paise, double value) {
  switch (mode) {
    case PriceMode::kPercentage: {
      // price × (100 + value) / 100 in long double: exact for paise below 10^13 and percentages
      // of at most two decimals, so the tie rule sees the true value.
      long double p = static_cast<long double>(price_paise) *
                      (100.0L + static_cast<long double>(round_money(value))) / 100.0L;
      // Ties go away from zero: 10 % on 12345 paise is 13579.5 and becomes 13580.
      return static_cast<std::int64_t>(std::llroundl(p));
    }
    case PriceMode::kFixed:
      return price_paise + to_paise(round_money(value));
    case PriceMode::kSet:
      return to_paise(round_money(value));
  }
  // Reached only by a mode outside the three enumerators; the price then stays as it was.
  return price_paise;
}

const std::vector<std::string_view>& price_channels() {
  static const std::vector<std::string_view> channels = {"dine_in", "takeaway", "delivery"};
  return channels;
}

std::int64_t catalogue_price(std::int64_t base_price, std::optional<std::int64_t> variant_price,
                             std::int64_t variant_id, const std::vector<ChannelPrice>& rows,
                             std::int64_t location_id, std::string_view channel) {
  // All three keys must match and the first matching row wins. A row for variant 0 is not a
  // fallback for another variant, which goes on to its own price.
  for (const auto& r : rows) {
    if (r.variant_id == variant_id && r.location_id == location_id && r.channel == channel) {
      return r.price;
    }
  }
  return variant_price.value_or(base_price);
}

std::string variant_sku(const std::string& dish, const std::string& variant) {
  // Names shorter than three characters are taken whole, and only a to z are raised: "Om" and "xl"
  // give "OM-XL".
  auto head = [](const std::string& s) {
    std::string out = s.substr(0, 3);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  };
  return head(dish) + "-" + head(variant);
}

bool is_hex_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

// The hour wraps at 24, so 1440 prints as "00:00".
std::string clock_time(int minutes) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", (minutes / 60) % 24, minutes % 60);
  return buf;
}

bool schedule_open_at(const WeeklySchedule& s, std::int64_t unix_ms, int offset_minutes) {
  if (s.always) return true;
  std::int64_t local_min = unix_ms / 60'000 + offset_minutes;
  // Rounds down before 1970 too, where plain division would round towards zero: local minute -1
  // gives day -1, and so minute 1439 of that day.
  std::int64_t day = local_min >= 0 ? local_min / 1440 : (local_min - 1439) / 1440;
  int minute = static_cast<int>(local_min - day * 1440);
  // 1970-01-01 was a Thursday (3 with Monday as 0).
  int weekday = static_cast<int>(((day + 3) % 7 + 7) % 7);
  for (const auto& slot : s.days[static_cast<std::size_t>(weekday)]) {
    // The close itself is outside the slot. One that runs past midnight needs only its open here:
    // 22:00 to 02:00 (1320 to 120) matches Monday 23:00 as 1380 >= 1320, and Tuesday 01:00 is left
    // to the loop below.
    if (slot.close > slot.open ? minute >= slot.open && minute < slot.close : minute >= slot.open) {
      return true;
    }
  }
  // A slot of the day before that runs past midnight.
  for (const auto& slot : s.days[static_cast<std::size_t>((weekday + 6) % 7)]) {
    // Only the part after midnight counts here. With close equal to open, the two loops together
    // cover a full 24 hours.
    if (slot.close <= slot.open && minute < slot.close) return true;
  }
  return false;
}

// Stops at the first refusal, so a schedule is returned only when all of it passed. Weekdays that
// are not listed keep an empty slot list and count as closed.
Result<WeeklySchedule> schedule_from_json(const nlohmann::json& j) {
  WeeklySchedule out;
  if (j.is_null()) return out;
  auto refuse = [](const std::string& where, const std::string& why) {
    return Error::invalid("schedule" + where + ": " + why);
  };
  if (!j.is_object()) return refuse("", "must be an object with days");
  if (!j.contains("days") || j["days"].is_null()) return out;
  const auto& days = j["days"];
  if (!days.is_array() || days.size() > 7) return refuse(".days", "must list at most 7 days");
  if (days.empty()) return out;
  std::array<bool, 7> seen{};
  for (std::size_t d = 0; d < days.size(); ++d) {
    std::string at = ".days[" + std::to_string(d) + "]";
    const auto& day = days[d];
    if (!day.is_object()) return refuse(at, "must be an object");
    // 7 means no weekday matched; a missing, non-text or misspelt name all end in the same
    // refusal.
    std::size_t w = 7;
    if (day.contains("weekday") && day["weekday"].is_string()) {
      for (std::size_t k = 0; k < 7; ++k) {
        if (kWeekdays[k] == day["weekday"].get<std::string>()) w = k;
      }
    }
    if (w == 7) return refuse(at + ".weekday", "must be Monday to Sunday");
    if (seen[w]) return refuse(at + ".weekday", "is listed twice");
    seen[w] = true;
    // The day keeps its empty list, so nothing is sold on it; slots sent along with a true
    // "closed" are not read.
    if (day.value("closed", false) == true || !day.contains("slots")) continue;
    const auto& slots = day["slots"];
    if (!slots.is_array() || slots.size() > 12) return refuse(at + ".slots", "must be a list");
    std::vector<Slot> list;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      std::string sat = at + ".slots[" + std::to_string(i) + "]";
      if (!slots[i].is_object()) return refuse(sat, "must be an object");
      std::optional<int> times[2];
      const char* names[2] = {"open", "close"};
      for (int k = 0; k < 2; ++k) {
        // A missing key reads as null, fails the string test and is refused like a malformed time.
        const auto& v = slots[i].contains(names[k]) ? slots[i][names[k]] : nlohmann::json();
        if (v.is_string()) times[k] = parse_clock_time(v.get<std::string>());
        if (!times[k]) return refuse(sat + "." + names[k], "must be a time HH:MM");
      }
      list.push_back({*times[0], *times[1]});
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      bool overnight = list[i].close <= list[i].open;
      // This needs the finished list, since only then is it known which slot is the last.
      if (overnight && i + 1 != list.size()) {
        return refuse(at + ".slots[" + std::to_string(i) + "]",
                      "only the last slot may run past midnight");
      }
      // Comparing neighbours is enough because every slot before the last closes after it opens.
      // It also forces slots into time order: 11:00 to 15:00 then 15:00 to 18:00 passes, the
      // reverse order is refused.
      if (i > 0 && list[i].open < list[i - 1].close) {
        return refuse(at + ".slots[" + std::to_string(i) + "]", "overlaps the slot before");
      }
    }
    out.days[w] = std::move(list);
  }
  // Cleared only after a non-empty list of days, so a schedule with every day closed stays
  // distinct from "always" and never sells.
  out.always = false;
  return out;
}

nlohmann::json schedule_json(const WeeklySchedule& s) {
  if (s.always) return nullptr;
  nlohmann::json days = nlohmann::json::array();
  // All seven days are written, closed ones with an empty list, whichever days the input named.
  for (std::size_t w = 0; w < 7; ++w) {
    nlohmann::json slots = nlohmann::json::array();
    for (const auto& slot : s.days[w]) {
      slots.push_back({{"open", clock_time(slot.open)}, {"close", clock_time(slot.close)}});
    }
    days.push_back({{"weekday", kWeekdays[w]}, {"slots", slots}});
  }
  return {{"days", days}};
}

std::string schedule_text(const WeeklySchedule& s) {
  // The always case is taken first, since dumping its null would store the text "null".
  return s.always ? std::string() : schedule_json(s).dump();
}

const std::vector<TaxGroup>& tax_groups() {
  static const std::vector<TaxGroup> groups = {
      {1,
       "GST 5% (Restaurant Services - CGST 2.5% + SGST 2.5%)",
       false,
       {{"CGST", 2.5}, {"SGST", 2.5}}},
      {2, "GST 18% (Alcohol & Bar - CGST 9% + SGST 9%)", true, {{"CGST", 9}, {"SGST", 9}}},
      {3, "Exempted / Zero Tax", false, {{"Zero", 0}}},
  };
  return groups;
}

// The pointer is into the static table, so the caller must not free it; an unknown id gives null.
const TaxGroup* find_tax_group(std::int64_t id) {
  for (const auto& g : tax_groups()) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

}  // namespace zelmora::domain
