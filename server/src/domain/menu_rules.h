#pragma once
// Rules of the menu catalogue: bulk price modes, prices by outlet and channel, SKUs, badge
// colours, weekly schedules of dishes and the built-in GST tax groups. Pure: no I/O.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/src/domain/business_day.h"
#include "server/src/domain/result.h"

namespace zelmora::domain {

// The three modes of a bulk price change. `value` is rupees for kFixed and kSet and a percentage
// for kPercentage (either may be negative for kFixed and kPercentage). The new price is rounded
// to whole paise, ties away from zero: -5 % on 34900 gives 33155, "set" 299.999 gives 30000.
// The result may be negative; callers refuse to store one.
enum class PriceMode { kPercentage, kFixed, kSet };
std::optional<PriceMode> price_mode(std::string_view name);  // "percentage", "fixed", "set"
std::int64_t apply_price_mode(PriceMode mode, std::int64_t price_paise, double value);

// The channels a dish can be priced for.
const std::vector<std::string_view>& price_channels();  // dine_in, takeaway, delivery

// One stored price of a dish: for one variant (0: the dish without a variant) at one outlet on
// one channel.
struct ChannelPrice {
  std::int64_t variant_id = 0, location_id = 0;
  std::string channel;
  std::int64_t price = 0;  // paise
};

// What the catalogue charges for a dish (its variant `variant_id`, 0 for none) at `location_id`
// on `channel`: the row of that variant, outlet and channel; else the variant's own price; else
// the dish's base price.
std::int64_t catalogue_price(std::int64_t base_price, std::optional<std::int64_t> variant_price,
                             std::int64_t variant_id, const std::vector<ChannelPrice>& rows,
                             std::int64_t location_id, std::string_view channel);

// The SKU proposed for a variant: the first three characters of the dish name in upper case,
// "-", the first three of the variant name ("Paneer Tikka", "Large" → "PAN-LAR").
std::string variant_sku(const std::string& dish, const std::string& variant);

// "#" and six hexadecimal digits.
bool is_hex_colour(std::string_view text);

// A weekly schedule: for each weekday (0 Monday … 6 Sunday) the slots in which a dish is sold,
// each from `open` to `close` in minutes after midnight. A slot whose close is not after its open
// runs past midnight into the next day. A schedule with no days at all means "always".
struct Slot {
  int open = 0, close = 0;
};
struct WeeklySchedule {
  bool always = true;
  std::array<std::vector<Slot>, 7> days;
};

// "HH:MM" of minutes after midnight.
std::string clock_time(int minutes);
// The schedule of {"days":[{"weekday":"Monday","slots":[{"open":"11:00","close":"15:00"}]}]}
// (null, {} or no days: always). Each weekday at most once; slots of a day must not overlap and
// only the last may run past midnight. A refusal names the field ("schedule.days[1].slots[0]
// .close: must be a time HH:MM").
Result<WeeklySchedule> schedule_from_json(const nlohmann::json& j);
// The stored form: "" for always, else the normalised JSON above.
std::string schedule_text(const WeeklySchedule& s);
// The answer form: null for always.
nlohmann::json schedule_json(const WeeklySchedule& s);

// Whether the schedule sells at `unix_ms` seen at `offset_minutes` from UTC.
bool schedule_open_at(const WeeklySchedule& s, std::int64_t unix_ms, int offset_minutes);

// A GST tax group of the catalogue: the built-in groups every business has.
struct TaxRate {
  std::string_view name;
  double rate = 0;  // percent
};
struct TaxGroup {
  std::int64_t id = 0;
  std::string_view name;
  bool is_inclusive = false;
  std::vector<TaxRate> rates;
};
const std::vector<TaxGroup>& tax_groups();
const TaxGroup* find_tax_group(std::int64_t id);

}  // namespace zelmora::domain
