#pragma once
// Recipes of a business: the ingredients (from its inventory) that one batch of a dish or one
// of its variants takes, and the portions the batch yields.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/inventory_store.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct RecipeLineInput {
  std::int64_t item_id = 0;
  double quantity = 0;                  // > 0, in `unit_id`
  std::optional<std::int64_t> unit_id;  // none: the ingredient's unit
};

// A recipe is for a dish (or one of its variants) or for one option of an add-on group; an
// add-on's recipe has dish 0.
struct RecipeInput {
  std::int64_t menu_item_id = 0;
  std::optional<std::int64_t> variant_id;
  std::optional<std::int64_t> addon_group_id, addon_option_id;  // both or neither
  std::string name;  // empty: the dish's (or option's) name and " Recipe"
  double yield_quantity = 1;
  std::vector<RecipeLineInput> lines;
};

struct RecipeLine {
  std::int64_t id = 0, item_id = 0, unit_id = 1, qty_milli = 0;
  std::int64_t item_unit_id = 1, item_cost_paise = 0;  // the ingredient's unit and cost now
  std::string item_name;
};

struct Recipe {
  std::int64_t id = 0, menu_item_id = 0;
  std::optional<std::int64_t> variant_id;
  std::optional<std::int64_t> addon_group_id, addon_option_id;
  std::string name, menu_item_name, variant_name, addon_group_name, addon_name, created_at;
  double yield_quantity = 1;
  std::int64_t selling_price_paise = 0;  // the variant's price, else the dish's; the option's
  std::vector<RecipeLine> lines;
};

// In the caller's transaction: deletes the recipes of the options of add-on group `group_id`
// whose ids are not in `kept` (all of them for an empty list), with their lines.
Status delete_addon_recipes(Connection& c, const Tenant& t, std::int64_t group_id,
                            const std::vector<std::int64_t>& kept);

class RecipeStore {
 public:
  RecipeStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<std::vector<Recipe>> recipes(const Tenant& t);
  Result<Recipe> recipe(const Tenant& t, std::int64_t id);
  // Refused: an unknown dish, variant, add-on group or option, or ingredient, a unit of another
  // dimension than the ingredient's, a second recipe for the same dish and variant or the same
  // option (409).
  Result<Created> create_recipe(const Tenant& t, const RecipeInput& in,
                                const std::optional<Idempotency>& idem,
                                const Render<Recipe>& render);
  Result<Recipe> update_recipe(const Tenant& t, std::int64_t id, const Edit<RecipeInput>& edit);
  Status delete_recipe(const Tenant& t, std::int64_t id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
