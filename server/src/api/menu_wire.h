#pragma once
// The wire form of the menu families' rows and the inputs they share (the catalogue paths, menu
// management and the import).
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/src/domain/result.h"
#include "server/src/store/menu_admin_store.h"
#include "server/src/store/menu_store.h"

namespace zelmora::api {

using nlohmann::json;

json item_json(const store::MenuItemRow& m);
json category_json(const store::CategoryRow& c);
json addon_group_json(const store::AddonGroupRow& g);
json tax_group_json(const domain::TaxGroup& g);
json tag_json(const store::TagRow& t);
json price_json(const store::PriceRow& p);

// A list of positive ids under `name` of `body`: none when absent or null, a 400 naming the field
// when it is not such a list (at most 1,000 ids).
Result<std::optional<store::IdList>> read_ids(const json& body, std::string_view name);

// The dish fields of `body` over `in` (the settings' defaults for a create, the current values
// for an update): slug per the settings, tax group, lists of categories, menus, tags and add-on
// groups, weekly schedule and variants (a variant without an SKU gets one from the names).
Status read_item(const json& body, const store::MenuSettings& settings, store::MenuItemInput& in);

}  // namespace zelmora::api
