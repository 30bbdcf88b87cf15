#pragma once
// Reads and checks of menu rows shared by the menu stores, inside a caller's transaction.
#include <cstdint>
#include <string>

#include "server/src/store/database.h"
#include "server/src/store/menu_audit.h"
#include "server/src/store/menu_store.h"

namespace zelmora::store {

// The live dish `id` of the business with its variants, groups, tags and prices; 404 otherwise.
Result<MenuItemRow> load_item(Connection& c, std::int64_t business_id, std::int64_t id);
// Every live dish of the business, by sort order, then name.
Result<std::vector<MenuItemRow>> load_items(Connection& c, std::int64_t business_id);
// The first live dish of the business whose `column` (sku or slug) is `value`, without its
// groups, tags and prices.
Result<std::optional<MenuItemRow>> find_item_by(Connection& c, std::int64_t business_id,
                                                const char* column, const std::string& value);
// 404 naming the first id of `ids` that is no row of `table` of the business ("Tag 7 not found").
Status require_ids(Connection& c, const char* table, const char* what, std::int64_t business_id,
                   const IdList& ids);
// The ids as stored in a *_json column.
std::string ids_text(const IdList& ids);
// The price and availability of a dish as the audit shows them.
json price_state(std::int64_t price, bool available);
// "price ₹349.00 → ₹383.90, availability In Stock → Out of Stock"; "" when neither changed.
std::string price_change_text(std::int64_t old_price, bool old_available, std::int64_t new_price,
                              bool new_available);

// The variants with an id for each sent without one: the id of the dish's variant of the same
// SKU (else name) when there is one, else one above every id the dish has or is given, so that a
// new variant never takes the id (and the outlet prices) of another.
std::vector<VariantInput> with_ids(std::vector<VariantInput> variants,
                                   const std::vector<VariantRow>& current);
// The stored form of a dish's variants.
std::string variants_text(const std::vector<VariantInput>& variants);
// A new dish of the business (its category and references checked); its id.
Result<std::int64_t> insert_item(Connection& c, std::int64_t business_id, const MenuItemInput& in,
                                 const std::string& now);
// The input that rewrites `cur` as it is.
MenuItemInput item_input(const MenuItemRow& cur);
// Rewrites dish `cur` from `in` (its category and references checked), keeping the prices it
// replaces as of `now`.
Status write_item(Connection& c, std::int64_t business_id, const MenuItemRow& cur,
                  const MenuItemInput& in, const std::string& now);
// The audit entry of an update of `cur` to `in`, naming old → new price and availability.
AuditEntry item_update_audit(const MenuItemRow& cur, const MenuItemInput& in);

}  // namespace zelmora::store
