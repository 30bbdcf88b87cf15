/*
 * Builds the JSON for menu rows and reads lists of ids from request bodies. item_json draws the
 * most together: it nests tags, prices, add-on groups and the dish's tax group through the smaller
 * builders, so a key changed in one of those changes in the dishes too. The builders only read the
 * row they are given and keep no state between calls. Several values go out under two names, such
 * as id and variant_id, and the two must stay equal. In the other direction, read_ids turns a list
 * in a body into distinct positive ids or a field error.
 */
#include "server/src/api/menu_wire.h"

#include <algorithm>

#include "server/src/api/fields.h"
#include "server/src/domain/money.h"

namespace zelmora::api {

// is_inclusive goes out as the number 1 or 0, not as true or false.
json tax_group_json(const domain::TaxGroup& g) {
  json rates = json::array();
  for (const auto& r : g.rates) rates.push_back({{"name", r.name}, {"rate", r.rate}});
  return {{"id", g.id},
          {"tax_group_id", g.id},
          {"name", g.name},
          {"is_inclusive", g.is_inclusive ? 1 : 0},
          {"rates", rates}};
}

json tag_json(const store::TagRow& t) {
  return {
      {"id", t.id}, {"name", t.name}, {"badge_color", t.badge_color}, {"item_count", t.item_count}};
}

// The amount is held in paise and converted on the way out: 12050 paise are 120.50 rupees.
json price_json(const store::PriceRow& p) {
  return {{"id", p.id},
          {"item_id", p.item_id},
          {"variant_id", p.price.variant_id},
          {"location_id", p.price.location_id},
          {"channel", p.price.channel},
          {"price", domain::from_paise(p.price.price)}};
}

json addon_group_json(const store::AddonGroupRow& g) {
  json options = json::array();
  for (const auto& o : g.options) {
    options.push_back({{"id", o.id},
                       {"option_id", o.id},
                       {"name", o.name},
                       {"option_name", o.name},
                       {"price", o.price}});
  }
  return {{"id", g.id},
          {"group_id", g.id},
          {"name", g.name},
          {"group_name", g.name},
          {"min_selection", g.min_selection},
          {"max_selection", g.max_selection},
          {"options", options}};
}

json item_json(const store::MenuItemRow& m) {
  json variants = json::array();
  for (const auto& v : m.variants) {
    variants.push_back({{"id", v.id},
                        {"variant_id", v.id},
                        {"name", v.name},
                        {"variant_name", v.name},
                        {"price", v.price},
                        {"sku", v.sku},
                        {"is_default", v.is_default}});
  }
  json addon_groups = json::array();
  for (const auto& g : m.addon_groups) addon_groups.push_back(addon_group_json(g));
  json taxes = json::array();
  // The list holds the dish's one tax group, or stays empty when tax_group_id matches none.
  if (const auto* g = domain::find_tax_group(m.tax_group_id)) taxes.push_back(tax_group_json(*g));
  json tags = json::array();
  for (const auto& t : m.tags) tags.push_back(tag_json(t));
  json prices = json::array();
  for (const auto& p : m.prices) prices.push_back(price_json(p));
  // The primary category first, then the others the dish is listed in.
  store::IdList ids{m.category_id};
  // The primary category may occur in this list too and is skipped here: with 3 as primary, [5, 3,
  // 7] gives [3, 5, 7].
  for (auto id : m.category_ids) {
    if (id != m.category_id) ids.push_back(id);
  }
  json category_ids = ids;
  // Stays null when the dish has no schedule or schedule_from_json refuses the stored one. The
  // parse has exceptions turned off, so malformed text gives a discarded value instead of a throw.
  json schedule = nullptr;
  if (!m.schedule_json.empty()) {
    auto parsed = domain::schedule_from_json(json::parse(m.schedule_json, nullptr, false));
    if (parsed) schedule = domain::schedule_json(*parsed);
  }
  return {{"id", m.id},
          {"category_id", m.category_id},
          {"category_name", m.category_name},
          {"category_ids", category_ids},
          {"menu_ids", m.menu_ids},
          {"name", m.name},
          {"slug", m.slug},
          {"sku", m.sku},
          {"description", m.description},
          {"price", domain::from_paise(m.price)},
          {"hsn_sac_code", m.hsn_sac_code},
          {"dietary_type", m.dietary_type},
          {"preparation_time_min", m.preparation_time_min},
          {"image_url", m.image_url},
          {"is_available", m.is_available},
          {"variants", variants},
          {"addon_groups", addon_groups},
          {"tax_group_id", m.tax_group_id},
          {"taxes", taxes},
          {"tags", tags},
          {"prices", prices},
          {"schedule", schedule},
          {"sort_order", m.sort_order},
          {"created_at", m.created_at}};
}

// A category; in the menu tree with its items.
json category_json(const store::CategoryRow& c) {
  // is_orphaned is not stored but worked out here: it is true when the category is in no menu.
  return {{"id", c.id},
          {"name", c.name},
          {"slug", c.slug},
          {"description", c.description},
          {"sort_order", c.sort_order},
          {"display_order", c.sort_order},
          {"is_active", c.is_active},
          {"menu_ids", c.menu_ids},
          {"item_count", c.item_count},
          {"is_orphaned", c.menu_ids.empty()}};
}

// An absent list gives an empty optional and an empty list gives an optional holding no ids, so
// callers can tell "not sent" from "sent empty".
Result<std::optional<store::IdList>> read_ids(const json& body, std::string_view name) {
  if (!given(body, name)) return std::optional<store::IdList>{};
  const json& list = body.at(std::string(name));
  // The size is checked before repeats are dropped, so 1001 copies of one id are refused.
  if (!list.is_array() || list.size() > 1000) {
    return field_error({}, name, "must be a list of at most 1000 ids");
  }
  store::IdList out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string at = std::string(name) + "[" + std::to_string(i) + "]";
    // Each entry is wrapped in a small object so that read_field can apply the usual id rule to
    // it. Its own error is replaced by one that names the place, such as menu_ids[2].
    auto value = read_field(json{{"id", list[i]}}, id("id").required());
    if (!value || !*value) return field_error({}, at, "must be a positive integer");
    std::int64_t n = std::get<std::int64_t>(**value);
    // Repeats are dropped and the first place is kept: [4, 9, 4] gives [4, 9].
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  }
  return std::optional<store::IdList>(std::move(out));
}

}  // namespace zelmora::api
