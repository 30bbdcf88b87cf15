/*
 * Compares a charged price with the catalogue, returns the first reason that allows it or a
 * refusal, and words that refusal in rupees.
 */
#include "server/src/domain/price_override.h"

#include <algorithm>

#include "server/src/domain/money.h"

namespace zelmora::domain {

PriceVerdict judge_price(const ChargedPrice& p, bool may_override, bool approved) {
  if (p.claimed == p.catalogue) return PriceVerdict::kMenuPrice;
  if (may_override) return PriceVerdict::kOverride;
  if (approved) return PriceVerdict::kApprovedOverride;
  // Tried last, so a recent price charged with permission or approval counts as an override, not
  // as a stale menu. An empty list leads to the refusal.
  if (std::find(p.recent.begin(), p.recent.end(), p.claimed) != p.recent.end()) {
    return PriceVerdict::kStaleMenuPrice;
  }
  return PriceVerdict::kRefused;
}

std::string price_refusal_text(const std::string& field, std::int64_t claimed,
                               std::int64_t catalogue) {
  return field + ": " + rupees_text(claimed) + " is not the menu price of " +
         rupees_text(catalogue) + "; a manager must approve a price change";
}

}  // namespace zelmora::domain
