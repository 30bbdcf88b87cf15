#pragma once
// The menu catalogue of a business: categories, items with variants and add-on groups.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct CategoryInput {
  std::string name, slug, description;
  std::optional<std::int64_t> sort_order;  // none: after the business's last category
  bool is_active = true;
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
  std::int64_t price = 0;  // paise
  std::string category_name, name, slug, description, hsn_sac_code, dietary_type, image_url,
      created_at;
  std::vector<VariantRow> variants;
  std::vector<AddonGroupRow> addon_groups;  // the item's groups that exist, in its order
};

struct CategoryRow {
  std::int64_t id = 0, sort_order = 0, is_active = 0;
  std::string name, slug, description;
  std::vector<MenuItemRow> items;  // filled in the menu tree only
};

class MenuStore {
 public:
  MenuStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  // The categories in display order, each with its items.
  Result<std::vector<CategoryRow>> menu_tree(const Tenant& t);
  Result<Created> create_category(const Tenant& t, const CategoryInput& in,
                                  const std::optional<Idempotency>& idem,
                                  const Answer<CategoryRow>& answer);
  Result<CategoryRow> update_category(const Tenant& t, std::int64_t id,
                                      const Edit<CategoryInput>& edit);
  Status delete_category(const Tenant& t, std::int64_t id);
  Result<MenuItemRow> menu_item(const Tenant& t, std::int64_t id);
  Result<Created> create_menu_item(const Tenant& t, const MenuItemInput& in,
                                   const std::optional<Idempotency>& idem,
                                   const Answer<MenuItemRow>& answer);
  Result<MenuItemRow> update_menu_item(const Tenant& t, std::int64_t id,
                                       const Edit<MenuItemInput>& edit);
  Status delete_menu_item(const Tenant& t, std::int64_t id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
