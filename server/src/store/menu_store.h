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

class MenuStore {
 public:
  MenuStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<json> menu_tree(const Tenant& t);
  Result<Created> create_category(const Tenant& t, const CategoryInput& in,
                                  const std::optional<Idempotency>& idem);
  Result<json> update_category(const Tenant& t, std::int64_t id, const Edit<CategoryInput>& edit);
  Status delete_category(const Tenant& t, std::int64_t id);
  Result<json> menu_item(const Tenant& t, std::int64_t id);
  Result<Created> create_menu_item(const Tenant& t, const MenuItemInput& in,
                                   const std::optional<Idempotency>& idem);
  Result<json> update_menu_item(const Tenant& t, std::int64_t id, const Edit<MenuItemInput>& edit);
  Status delete_menu_item(const Tenant& t, std::int64_t id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
