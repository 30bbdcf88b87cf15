/*
 * Works out what a dish costs for each variant, outlet and channel, and keeps the prices that a
 * change replaces. The order of calls matters: dish_prices is taken before the change, and that
 * map goes to keep_replaced_prices after it, on a connection that sees the new values. There the
 * prices are worked out again and each old price that differs or has gone is stored, for
 * replaced_prices_since to find by time.
 */
#include "server/src/store/price_history.h"

#include "server/src/domain/menu_rules.h"
#include "server/src/domain/money.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

// A missing or deleted dish gives an empty map, not an error, so after a deletion every earlier
// price counts as replaced.
Result<DishPrices> dish_prices(Connection& c, std::int64_t business_id, std::int64_t item_id) {
  DishPrices out;
  ZM_TRY(mi, c.query("SELECT price_paise, variants_json FROM menu_items WHERE id = $1 AND "
                     "business_id = $2 AND deleted = 0",
                     {item_id, business_id}));
  if (mi.empty()) return out;
  ZM_TRY(locs, c.query("SELECT id FROM locations WHERE business_id = $1", {business_id}));
  ZM_TRY(pr, c.query("SELECT variant_id, location_id, channel, price_paise FROM menu_prices "
                     "WHERE business_id = $1 AND item_id = $2",
                     {business_id, item_id}));
  std::vector<domain::ChannelPrice> rows;
  for (std::size_t k = 0; k < pr.size(); ++k) {
    rows.push_back({pr.i(k, "variant_id"), pr.i(k, "location_id"), pr.s(k, "channel"),
                    pr.i(k, "price_paise")});
  }
  // The dish itself (variant 0) and each of its variants with its own price.
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> variants = {{0, std::nullopt}};
  // Id 0 already stands for the dish itself, so entries with that id or none are skipped; an entry
  // without a price counts as 0.
  for (const auto& v : parse_or(mi.s(0, "variants_json"), json::array())) {
    std::int64_t id = v.value("id", std::int64_t{0});
    if (id != 0) variants.push_back({id, domain::to_paise(v.value("price", 0.0))});
  }
  const std::int64_t base = mi.i(0, "price_paise");
  for (std::size_t l = 0; l < locs.size(); ++l) {
    std::int64_t location = locs.i(l, "id");
    for (std::string_view channel : domain::price_channels()) {
      for (const auto& [variant, own] : variants) {
        // Every combination gets a key, with or without a `menu_prices` row: 2 outlets, 3 channels
        // and one variant beside the dish make 12.
        out[{variant, location, std::string(channel)}] =
            domain::catalogue_price(base, own, variant, rows, location, channel);
      }
    }
  }
  return out;
}

// `price` is the old price, and `now_iso` the moment it stopped applying.
Status keep_replaced_price(Connection& c, std::int64_t business_id, std::int64_t item_id,
                           std::int64_t variant_id, std::int64_t location_id,
                           const std::string& channel, std::int64_t price,
                           const std::string& now_iso) {
  ZM_CHECK(c.query(
      "INSERT INTO menu_price_history (business_id, item_id, variant_id, location_id, channel, "
      "price_paise, replaced_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
      {business_id, item_id, variant_id, location_id, channel, price, now_iso}));
  return ok_status();
}

Status keep_replaced_prices(Connection& c, std::int64_t business_id, std::int64_t item_id,
                            const DishPrices& before, const std::string& now_iso) {
  ZM_TRY(after, dish_prices(c, business_id, item_id));
  // Walks the old keys only, so a new variant or outlet, which replaced nothing, adds no history.
  for (const auto& [key, price] : before) {
    auto it = after.find(key);
    // A change from 25000 to 27000 stores 25000; an unchanged price stores nothing.
    if (it != after.end() && it->second == price) continue;
    const auto& [variant, location, channel] = key;
    ZM_CHECK(
        keep_replaced_price(c, business_id, item_id, variant, location, channel, price, now_iso));
  }
  return ok_status();
}

Result<std::vector<std::int64_t>> replaced_prices_since(Connection& c, const Tenant& t,
                                                        std::int64_t item_id,
                                                        std::int64_t variant_id,
                                                        const std::string& channel,
                                                        const std::string& since_iso) {
  // The bound is inclusive, and DISTINCT returns a price replaced several times just once.
  // `since_iso` should have the same format as the stored `replaced_at`.
  ZM_TRY(r, c.query("SELECT DISTINCT price_paise FROM menu_price_history WHERE business_id = $1 "
                    "AND item_id = $2 AND location_id = $3 AND channel = $4 AND variant_id = $5 "
                    "AND replaced_at >= $6",
                    {t.business_id, item_id, t.location_id, channel, variant_id, since_iso}));
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < r.size(); ++i) out.push_back(r.i(i, "price_paise"));
  return out;
}

}  // namespace zelmora::store
