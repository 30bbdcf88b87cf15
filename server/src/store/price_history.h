#pragma once
// The catalogue prices a dish had, kept when a menu change replaces them (in the change's own
// transaction), so that an order from a till still showing a price of the last day is charged it.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

// What the catalogue charges for a dish by (variant id, 0 for none; outlet id; channel).
using DishPrices = std::map<std::tuple<std::int64_t, std::int64_t, std::string>, std::int64_t>;

// The dish's prices at every outlet of the business on every channel; none for a deleted dish.
Result<DishPrices> dish_prices(Connection& c, std::int64_t business_id, std::int64_t item_id);

// Keeps each price of `before` that the dish no longer charges, as replaced at `now_iso`.
Status keep_replaced_prices(Connection& c, std::int64_t business_id, std::int64_t item_id,
                            const DishPrices& before, const std::string& now_iso);

// Keeps one replaced price of the dish's variant at an outlet on a channel.
Status keep_replaced_price(Connection& c, std::int64_t business_id, std::int64_t item_id,
                           std::int64_t variant_id, std::int64_t location_id,
                           const std::string& channel, std::int64_t price,
                           const std::string& now_iso);

// The prices of the dish's variant (0 for none) on `channel` at the tenant's outlet that were
// replaced at or after `since_iso`.
Result<std::vector<std::int64_t>> replaced_prices_since(Connection& c, const Tenant& t,
                                                        std::int64_t item_id,
                                                        std::int64_t variant_id,
                                                        const std::string& channel,
                                                        const std::string& since_iso);

}  // namespace zelmora::store
