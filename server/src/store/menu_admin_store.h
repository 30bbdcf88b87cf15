#pragma once
// Menu management beside the catalogue: menus, add-on groups, tags, prices by outlet and
// channel, bulk changes of dishes, catalogue import, the audit trail and the settings. Every
// write names the user it acts for and writes its audit entries in its own transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/domain/menu_rules.h"
#include "server/src/store/database.h"
#include "server/src/store/menu_audit.h"
#include "server/src/store/menu_store.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct MenuInput {
  std::string name, type = "all", status = "active";
};

struct MenuRow {
  std::int64_t id = 0, category_count = 0, item_count = 0;
  std::string name, type, status, created_at;
  IdList category_ids;
};

struct AddonOptionInput {
  std::int64_t id = 0;  // 0: the store gives one (see domain::keep_list_ids)
  std::string name;
  std::int64_t price = 0;  // paise
};

struct AddonGroupInput {
  std::string name;
  std::int64_t min_selection = 0, max_selection = 1;
  std::optional<std::vector<AddonOptionInput>> options;  // none: as they are
};

struct AddonGroupFull {
  AddonGroupRow group;
  IdList item_ids;
};

struct TagInput {
  std::string name, badge_color = "#3b82f6";
};

struct PriceInput {
  std::int64_t item_id = 0;
  domain::ChannelPrice price;
};

struct MenuSettings {
  std::string default_hsn_sac_code = "996331";
  std::int64_t default_prep_time_min = 15, default_tax_group_id = 1, decimal_precision = 2;
  bool auto_generate_slugs = true, overnight_schedules = false, allow_zero_prices = false;
  std::string default_channel = "dine_in";
};

// A bulk action on dishes: availability, or a new base price by one of the price modes.
struct BulkInput {
  IdList item_ids;
  std::string action;  // set_available, set_unavailable, update_price, assign_category
  domain::PriceMode mode = domain::PriceMode::kPercentage;
  double value = 0;
  std::int64_t category_id = 0;
  std::optional<IdList> menu_ids;
};

// One dish of an imported catalogue; matched to a dish of the business by SKU, else by slug.
struct ImportRow {
  std::string category;  // a category name; made when the business has none of that name
  MenuItemInput item;
};

// A dish's picture: its bytes and their media type.
struct DishImage {
  std::string media_type, bytes;
};

class MenuAdminStore {
 public:
  MenuAdminStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<std::vector<MenuRow>> menus(const Tenant& t);
  Result<MenuRow> create_menu(const Tenant& t, std::int64_t user_id, const MenuInput& in);
  Result<MenuRow> update_menu(const Tenant& t, std::int64_t user_id, std::int64_t id,
                              const Edit<MenuInput>& edit);
  // Deletes menu `id`: its dishes and categories stay, only their membership of it goes. 404 for
  // a menu that is not the business's.
  Status delete_menu(const Tenant& t, std::int64_t user_id, std::int64_t id);

  Result<std::vector<AddonGroupFull>> addon_groups(const Tenant& t);
  Result<AddonGroupFull> create_addon_group(const Tenant& t, std::int64_t user_id,
                                            const AddonGroupInput& in);
  Result<AddonGroupFull> update_addon_group(const Tenant& t, std::int64_t user_id, std::int64_t id,
                                            const Edit<AddonGroupInput>& edit);
  Status delete_addon_group(const Tenant& t, std::int64_t user_id, std::int64_t id);
  // Links (attach) or unlinks the group and the dishes `item_ids`.
  Result<AddonGroupFull> link_addon_group(const Tenant& t, std::int64_t user_id, std::int64_t id,
                                          const IdList& item_ids, bool attach);

  Result<std::vector<TagRow>> tags(const Tenant& t);
  Result<TagRow> create_tag(const Tenant& t, std::int64_t user_id, const TagInput& in);
  Result<TagRow> update_tag(const Tenant& t, std::int64_t user_id, std::int64_t id,
                            const Edit<TagInput>& edit);
  Status delete_tag(const Tenant& t, std::int64_t user_id, std::int64_t id);
  Result<TagRow> link_tag(const Tenant& t, std::int64_t user_id, std::int64_t id,
                          const IdList& item_ids, bool attach);

  // Every price row of the business (of one outlet when `location_id` is set).
  Result<std::vector<PriceRow>> prices(const Tenant& t, std::optional<std::int64_t> location_id);
  // Sets each row (a price of null removes it); all or none.
  Result<std::vector<PriceRow>> set_prices(const Tenant& t, std::int64_t user_id,
                                           const std::vector<PriceInput>& rows,
                                           const std::vector<bool>& removes);

  // The number of dishes changed. A price mode that would leave any dish below zero (or at zero
  // when the settings refuse zero prices) changes nothing and names those dishes.
  Result<std::int64_t> bulk(const Tenant& t, std::int64_t user_id, const BulkInput& in);
  // {created, updated, unchanged}; all rows or none.
  Result<json> import_catalogue(const Tenant& t, std::int64_t user_id,
                                const std::vector<ImportRow>& rows);

  // Newest first; of one entity when given.
  Result<std::vector<AuditRow>> audit(const Tenant& t, const std::string& entity_type,
                                      std::optional<std::int64_t> entity_id, std::int64_t limit);

  // Stores `bytes` (of `media_type`, already judged from them) as the picture of dish
  // `item_id` of the business, in place of any before, and points the dish's image_url at it;
  // the dish as it is now. 404 for a dish that is not the business's.
  Result<MenuItemRow> set_image(const Tenant& t, std::int64_t user_id, std::int64_t item_id,
                                const std::string& media_type, const std::string& bytes);
  // The picture of dish `item_id` of the business; 404 when it has none or is not the
  // business's.
  Result<DishImage> image(const Tenant& t, std::int64_t item_id);

  Result<MenuSettings> settings(const Tenant& t);
  Result<MenuSettings> update_settings(const Tenant& t, std::int64_t user_id,
                                       const Edit<MenuSettings>& edit);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
