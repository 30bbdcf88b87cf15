#pragma once
// The menu catalogue of a business: categories, items with variants and add-on groups.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/domain/menu_rules.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

using IdList = std::vector<std::int64_t>;

struct CategoryInput {
  std::string name, slug, description;
  std::optional<std::int64_t> sort_order;  // none: after the business's last category
  bool is_active = true;
  std::optional<IdList> menu_ids;  // none: as they are
};

struct VariantInput {
  std::int64_t id = 0;
  std::string name, sku;
  std::int64_t price = 0;  // paise
  bool is_default = false;
};

struct MenuItemInput {
  std::int64_t category_id = 0;
  std::string name, slug, description, hsn_sac_code = "996331", dietary_type = "veg", image_url;
  std::int64_t price = 0;  // paise
  std::int64_t preparation_time_min = 15;
  bool is_available = true;
  // None: the variants stay as they are (an update that does not name them).
  std::optional<std::vector<VariantInput>> variants;
  std::string sku;
  std::int64_t tax_group_id = 1;
  // None: as they are. Every id must be a row of the business (404 otherwise).
  std::optional<IdList> category_ids, menu_ids, tag_ids, addon_group_ids;
  std::optional<std::string> schedule_json;  // normalised by the caller; "" for always
};

struct TagRow {
  std::int64_t id = 0, item_count = 0;
  std::string name, badge_color;
};

struct PriceRow {
  std::int64_t id = 0, item_id = 0;
  domain::ChannelPrice price;
};

struct VariantRow {
  std::int64_t id = 0, is_default = 0;
  std::string name, sku;
  double price = 0;  // rupees, as stored with the item
};

struct AddonOptionRow {
  std::int64_t id = 0;
  std::string name;
  double price = 0;  // rupees
};

struct AddonGroupRow {
  std::int64_t id = 0, min_selection = 0, max_selection = 0;
  std::string name;
  std::vector<AddonOptionRow> options;
};

struct MenuItemRow {
  std::int64_t id = 0, category_id = 0, preparation_time_min = 0, is_available = 0;
  std::int64_t sort_order = 0;  // place in its category's list; ties go by name
  std::int64_t price = 0;       // paise
  std::string category_name, name, slug, description, hsn_sac_code, dietary_type, image_url,
      created_at;
  std::vector<VariantRow> variants;
  std::vector<AddonGroupRow> addon_groups;  // the item's groups that exist, in its order
  std::string sku, schedule_json;
  std::int64_t tax_group_id = 1;
  IdList category_ids, menu_ids;
  std::vector<TagRow> tags;  // the item's tags that exist, in its order
  std::vector<PriceRow> prices;
};

struct CategoryRow {
  std::int64_t id = 0, sort_order = 0, is_active = 0;
  std::string name, slug, description;
  IdList menu_ids;
  std::int64_t item_count = 0;     // dishes in it by category_id or category_ids
  std::vector<MenuItemRow> items;  // filled in the menu tree only
};

class MenuStore {
 public:
  MenuStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  // The categories in display order, each with its items.
  Result<std::vector<CategoryRow>> menu_tree(const Tenant& t);
  // Every write names the user it acts for and writes its audit entry in its transaction.
  Result<Created> create_category(const Tenant& t, std::int64_t user_id, const CategoryInput& in,
                                  const std::optional<Idempotency>& idem,
                                  const Answer<CategoryRow>& answer);
  Result<CategoryRow> update_category(const Tenant& t, std::int64_t user_id, std::int64_t id,
                                      const Edit<CategoryInput>& edit);
  Status delete_category(const Tenant& t, std::int64_t user_id, std::int64_t id);
  // Puts the dishes of category `id` in the order of `item_ids`, those not named after them as
  // they were (one transaction); the category's dish ids in their new order. 404 for a
  // category that is not the business's; 400 naming the first id that is no live dish of it.
  Result<IdList> order_items(const Tenant& t, std::int64_t user_id, std::int64_t id,
                             const IdList& item_ids);
  Result<MenuItemRow> menu_item(const Tenant& t, std::int64_t id);
  Result<Created> create_menu_item(const Tenant& t, std::int64_t user_id, const MenuItemInput& in,
                                   const std::optional<Idempotency>& idem,
                                   const Answer<MenuItemRow>& answer);
  Result<MenuItemRow> update_menu_item(const Tenant& t, std::int64_t user_id, std::int64_t id,
                                       const Edit<MenuItemInput>& edit);
  Status delete_menu_item(const Tenant& t, std::int64_t user_id, std::int64_t id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
