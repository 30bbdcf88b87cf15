#pragma once
// Whether a till may charge a line otherwise than the catalogue: a price override needs the
// price.override permission or a manager's approval, except that a price the dish had at the
// outlet within the last day is taken as the till's stale menu rather than an override, so that a
// guest shown that price is not refused. Pure: the order store supplies the prices.
#include <cstdint>
#include <string>
#include <vector>

namespace zelmora::domain {

// How long a replaced catalogue price is still taken from a till that has not yet seen the new
// one.
inline constexpr std::int64_t kStalePriceWindowMs = 24LL * 60 * 60 * 1000;

// One charged price (a line's unit price or an add-on's price, in paise) against the catalogue.
struct ChargedPrice {
  std::int64_t claimed = 0, catalogue = 0;
  // Prices this dish, variant and channel had at the outlet within kStalePriceWindowMs; empty for
  // an add-on, whose past prices are not kept.
  std::vector<std::int64_t> recent;
};

enum class PriceVerdict {
  kMenuPrice,         // the catalogue's price
  kOverride,          // differs; the member may override prices
  kApprovedOverride,  // differs; a manager approved it
  kStaleMenuPrice,    // differs, but the catalogue charged it within the last day
  kRefused,           // differs, and nothing above allows it
};

// The verdict on one charged price, in the order: the catalogue's price; the member's own
// permission (`may_override`); a manager's approval carried on the order (`approved`); a price of
// the last day; else refused.
PriceVerdict judge_price(const ChargedPrice& p, bool may_override, bool approved);

// The refusal of a price the till may not charge, naming its field `field`
// ("items[2].unit_price: ₹199.00 is not the menu price of ₹210.00; a manager must approve a price
// change").
std::string price_refusal_text(const std::string& field, std::int64_t claimed,
                               std::int64_t catalogue);

}  // namespace zelmora::domain
