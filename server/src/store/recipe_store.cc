// Recipes of a business and what their ingredients cost.
#include "server/src/store/recipe_store.h"

#include <algorithm>
#include <map>

#include "server/src/domain/money.h"
#include "server/src/domain/stock_units.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::StockUnit;

// What a recipe is for: a dish and its variant, or an add-on option and its group.
struct Dish {
  std::string name, variant_name;
  // Stays 0 for an add-on option whose JSON holds no numeric price.
  std::int64_t price = 0;  // paise
};

// The business's dish and, when named, its variant; refused as unknown otherwise.
Result<Dish> load_dish(Connection& c, const Tenant& t, std::int64_t menu_item_id,
                       std::optional<std::int64_t> variant_id) {
  // A dish marked deleted is not matched, so it reads as not found, the error kind that
  // load_recipes tolerates and write_recipe passes on.
  ZM_TRY(mi, c.query("SELECT name, price_paise, variants_json FROM menu_items WHERE id = $1 AND "
                     "business_id = $2 AND deleted = 0",
                     {menu_item_id, t.business_id}));
  if (mi.empty()) {
    return Error::not_found("Menu item " + std::to_string(menu_item_id) + " not found");
  }
  // The dish's own price is the starting value; a variant replaces it below only if it carries a
  // numeric price of its own.
  Dish d{mi.s(0, "name"), "", mi.i(0, "price_paise")};
  if (!variant_id) return d;
  // Variants live in a JSON column of the dish, so the wanted one is found by scanning the array
  // rather than by a query.
  for (const auto& v : parse_or(mi.s(0, "variants_json"), json::array())) {
    // The order of these tests matters: `contains` must come before the const operator[], which
    // needs an existing key, and the integer test before get<>, which throws on a value such as a
    // string. An entry that fails one of them is passed over, not reported.
    if (!v.is_object() || !v.contains("id") || !v["id"].is_number_integer() ||
        v["id"].get<std::int64_t>() != *variant_id) {
      continue;
    }
    d.variant_name = v.value("name", "");
    // The JSON holds a decimal amount while the store counts in paise, so 249.5 becomes 24950.
    // Rounding to money first keeps binary fractions out of the integer.
    if (v.contains("price") && v["price"].is_number()) {
      d.price = domain::to_paise(domain::round_money(v["price"].get<double>()));
    }
    return d;
  }
  return Error::not_found("Variant " + std::to_string(*variant_id) + " of menu item " +
                          std::to_string(menu_item_id) + " not found");
}

// Option `option_id` of the business's add-on group `group_id` (as name and variant_name: the
// option's and the group's); refused as unknown otherwise.
Result<Dish> load_option(Connection& c, const Tenant& t, std::int64_t group_id,
                         std::int64_t option_id) {
  ZM_TRY(g, c.query("SELECT name, options_json FROM addon_groups WHERE id = $1 AND "
                    "business_id = $2",
                    {group_id, t.business_id}));
  if (g.empty()) return Error::not_found("Add-on group " + std::to_string(group_id) + " not found");
  // As with variants, options are entries of a JSON array, and a malformed one is skipped. If two
  // shared an id, the first would win.
  for (const auto& o : parse_or(g.s(0, "options_json"), json::array())) {
    if (!o.is_object() || !o.contains("id") || !o["id"].is_number_integer() ||
        o["id"].get<std::int64_t>() != option_id) {
      continue;
    }
    // The fields are filled crosswise for an option: `name` takes the option's name and
    // `variant_name` the group's. load_recipes undoes this, and write_recipe relies on it for its
    // conflict message.
    Dish d{o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "",
           g.s(0, "name"), 0};
    if (o.contains("price") && o["price"].is_number()) {
      d.price = domain::to_paise(domain::round_money(o["price"].get<double>()));
    }
    return d;
  }
  return Error::not_found("Option " + std::to_string(option_id) + " of add-on group " +
                          std::to_string(group_id) + " not found");
}

// The recipe's dish, or its add-on option.
Result<Dish> load_target(Connection& c, const Tenant& t, std::int64_t menu_item_id,
                         std::optional<std::int64_t> variant_id,
                         std::optional<std::int64_t> addon_group_id,
                         std::optional<std::int64_t> addon_option_id) {
  // The group alone decides which kind of target this is; the dish and variant are then ignored. A
  // group given without an option looks for option id 0.
  if (addon_group_id) return load_option(c, t, *addon_group_id, addon_option_id.value_or(0));
  return load_dish(c, t, menu_item_id, variant_id);
}

// Loads one recipe or all of the business in two passes: the recipe rows with their targets' names
// and prices, then all lines in one query, attached through `at`. It needs the caller's
// transaction and answers an empty list, not an error, when `id` matches nothing.
Result<std::vector<Recipe>> load_recipes(Connection& c, const Tenant& t,
                                         std::optional<std::int64_t> id) {
  std::string sql = "SELECT * FROM recipes WHERE business_id = $1";
  Params p{t.business_id};
  if (id) {
    sql += " AND id = $2";
    p.push_back(*id);
  }
  ZM_TRY(rows, c.query(sql + " ORDER BY id", p));
  std::vector<Recipe> out;
  // Recipe id to its position in `out`. A position stays valid while the vector grows, where a
  // pointer to an element would not.
  std::map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Recipe r;
    r.id = rows.i(i, "id");
    r.menu_item_id = rows.i(i, "menu_item_id");
    // A NULL variant is kept as "no value" and not as 0, so that load_dish answers with the dish
    // itself instead of searching for a variant 0.
    if (!rows.is_null(i, "variant_id")) r.variant_id = rows.i(i, "variant_id");
    if (!rows.is_null(i, "addon_group_id")) {
      r.addon_group_id = rows.i(i, "addon_group_id");
      r.addon_option_id = rows.i(i, "addon_option_id");
    }
    r.name = rows.s(i, "name");
    r.yield_quantity = rows.d(i, "yield_quantity");
    r.created_at = rows.s(i, "created_at");
    // A dish deleted since keeps its recipe, named as it was (an option's goes with it).
    auto dish =
        load_target(c, t, r.menu_item_id, r.variant_id, r.addon_group_id, r.addon_option_id);
    // For an option, load_option's `variant_name` is the group's name. The dish names stay empty
    // here, just as the add-on names do in the branch below.
    if (dish && r.addon_group_id) {
      r.addon_name = dish->name;
      r.addon_group_name = dish->variant_name;
      r.selling_price_paise = dish->price;
    } else if (dish) {
      r.menu_item_name = dish->name;
      r.variant_name = dish->variant_name;
      r.selling_price_paise = dish->price;
    } else if (dish.error().kind != ErrorKind::kNotFound) {
      // Only an unknown target is tolerated, leaving its names empty and its price 0. Another
      // error, such as a failed query, ends the whole load.
      return dish.error();
    }
    // Must precede the push_back: the size before it is the index that the new recipe will get.
    at[r.id] = out.size();
    out.push_back(std::move(r));
  }
  if (out.empty()) return out;
  Params lp{t.business_id};
  // The item's name, unit and cost come from the inventory row as it is now, so a recipe's cost
  // follows later changes there. The join does not filter deleted items, so their lines are still
  // listed.
  std::string lsql =
      "SELECT l.*, i.name AS item_name, i.unit_id AS item_unit_id, i.cost_paise FROM "
      "recipe_lines l JOIN inventory_items i ON i.id = l.item_id WHERE l.business_id = $1";
  if (id) {
    lsql += " AND l.recipe_id = $2";
    lp.push_back(*id);
  }
  ZM_TRY(lines, c.query(lsql + " ORDER BY l.id", lp));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto found = at.find(lines.i(i, "recipe_id"));
    if (found == at.end()) continue;
    out[found->second].lines.push_back(
        {lines.i(i, "id"), lines.i(i, "item_id"), lines.i(i, "unit_id"), lines.i(i, "qty_milli"),
         lines.i(i, "item_unit_id"), lines.i(i, "cost_paise"), lines.s(i, "item_name")});
  }
  return out;
}

// Because the query is bound to the tenant's business, the id of another business's recipe is
// answered as not found too.
Result<Recipe> load_recipe(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(found, load_recipes(c, t, id));
  if (found.empty()) return Error::not_found("Recipe " + std::to_string(id) + " not found");
  return std::move(found.front());
}

// Checks the dish, the ingredients and their units, then writes the recipe's row (a new one
// when `id` is 0) and replaces its lines. Answers the recipe's id.
Result<std::int64_t> write_recipe(Connection& c, const Tenant& t, std::int64_t id,
                                  const RecipeInput& in, const std::string& now) {
  const bool addon = in.addon_group_id.has_value();
  // All checks come before the first write. The target is looked up even on an update, so a recipe
  // whose dish has since been deleted can be read but not saved again for that dish.
  ZM_TRY(dish,
         load_target(c, t, in.menu_item_id, in.variant_id, in.addon_group_id, in.addon_option_id));
  std::vector<std::pair<std::int64_t, std::int64_t>> lines;  // unit, thousandths
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    // Prefixes a refusal with the ingredient it concerns, counted from 0: the second one reports
    // as "ingredients[1].".
    std::string path = "ingredients[" + std::to_string(i) + "].";
    const auto& l = in.lines[i];
    // Also applies to lines that an update carries over unchanged: if an ingredient was deleted
    // from the inventory, the edit has to drop or replace it before the recipe can be saved.
    ZM_TRY(item, c.query("SELECT name, unit_id FROM inventory_items WHERE id = $1 AND "
                         "business_id = $2 AND deleted = 0",
                         {l.item_id, t.business_id}));
    if (item.empty()) {
      return Error::not_found(path + "inventory_item_id: Inventory item " +
                              std::to_string(l.item_id) + " not found");
    }
    const StockUnit& kept = domain::unit_or_kg(item.i(0, "unit_id"));
    // A line may be given in another unit than the one the ingredient is kept in.
    // ingredient_quantity gets both and can refuse the pair; the unit as given is what is stored.
    const StockUnit& given = l.unit_id ? domain::unit_or_kg(*l.unit_id) : kept;
    auto milli = domain::ingredient_quantity(l.quantity, given, kept, item.s(0, "name"));
    if (!milli) return Error::invalid(path + milli.error().message);
    lines.emplace_back(given.id, *milli);
  }
  // `id <> $4` keeps an updated recipe from conflicting with itself. COALESCE is needed because
  // NULL equals nothing in SQL: without it, a second recipe for a dish without a variant would go
  // unnoticed.
  ZM_TRY(same,
         addon ? c.query("SELECT id FROM recipes WHERE business_id = $1 AND "
                         "addon_group_id = $2 AND addon_option_id = $3 AND id <> $4",
                         {t.business_id, *in.addon_group_id, in.addon_option_id.value_or(0), id})
               : c.query("SELECT id FROM recipes WHERE business_id = $1 AND menu_item_id = "
                         "$2 AND COALESCE(variant_id, 0) = $3 AND id <> $4",
                         {t.business_id, in.menu_item_id, in.variant_id.value_or(0), id}));
  if (!same.empty()) {
    std::string what = (addon ? "the add-on " : "") + dish.name +
                       (dish.variant_name.empty() ? "" : " (" + dish.variant_name + ")");
    return Error::conflict("A recipe for " + what + " already exists");
  }
  std::string name = in.name.empty() ? dish.name + " Recipe" : in.name;
  // Normalises the four target columns so that a row names one kind of target: an add-on gets dish
  // 0 and a NULL variant, a dish gets NULL for both add-on columns, even if an option id was
  // passed without a group.
  const Params target{addon ? 0 : in.menu_item_id, addon ? Value{nullptr} : opt(in.variant_id),
                      opt(in.addon_group_id), opt(addon ? in.addon_option_id : std::nullopt)};
  if (id == 0) {
    ZM_TRY(made, insert_id(c,
                           "INSERT INTO recipes (business_id, menu_item_id, variant_id, "
                           "addon_group_id, addon_option_id, name, yield_quantity, created_at, "
                           "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8)",
                           {t.business_id, target[0], target[1], target[2], target[3], name,
                            in.yield_quantity, now}));
    id = made;
  } else {
    ZM_CHECK(c.query(
        "UPDATE recipes SET menu_item_id = $1, variant_id = $2, addon_group_id = $3, "
        "addon_option_id = $4, name = $5, yield_quantity = $6, updated_at = $7 WHERE id = $8 AND "
        "business_id = $9",
        {target[0], target[1], target[2], target[3], name, in.yield_quantity, now, id,
         t.business_id}));
    // Lines are replaced as a whole rather than compared, so a line's id may change with each
    // update and should not be kept as a reference.
    ZM_CHECK(c.query("DELETE FROM recipe_lines WHERE recipe_id = $1 AND business_id = $2",
                     {id, t.business_id}));
  }
  // `lines` runs parallel to `in.lines`, one entry per ingredient in the same order. Inserting in
  // that order matters, since load_recipes reads lines back by id.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ZM_CHECK(
        c.query("INSERT INTO recipe_lines (business_id, recipe_id, item_id, qty_milli, "
                "unit_id) VALUES ($1, $2, $3, $4, $5)",
                {t.business_id, id, in.lines[i].item_id, lines[i].second, lines[i].first}));
  }
  return id;
}

}  // namespace

Result<std::vector<Recipe>> RecipeStore::recipes(const Tenant& t) {
  return in_tx<std::vector<Recipe>>(db_, false,
                                    [&](Connection& c) { return load_recipes(c, t, {}); });
}

Result<Recipe> RecipeStore::recipe(const Tenant& t, std::int64_t id) {
  return in_tx<Recipe>(db_, false, [&](Connection& c) { return load_recipe(c, t, id); });
}

Result<Created> RecipeStore::create_recipe(const Tenant& t, const RecipeInput& in,
                                           const std::optional<Idempotency>& idem,
                                           const Render<Recipe>& render) {
  return idempotent(db_, clock_, t, "POST /v2/recipes", idem,
                    [&](Connection& c) -> Result<Created> {
                      ZM_TRY(id, write_recipe(c, t, 0, in, clock_.now_iso()));
                      // Read back inside the same transaction so that the answer carries the
                      // joined names, price and ingredient costs, which the input lacks.
                      ZM_TRY(made, load_recipe(c, t, id));
                      return Created{201, render(made)};
                    });
}

// Turns the stored recipe into an input, lets `edit` change it, and writes the result through the
// same checks as a new recipe. What `edit` leaves alone is thereby written again as it was.
Result<Recipe> RecipeStore::update_recipe(const Tenant& t, std::int64_t id,
                                          const Edit<RecipeInput>& edit) {
  return in_tx<Recipe>(db_, true, [&](Connection& c) -> Result<Recipe> {
    ZM_TRY(cur, load_recipe(c, t, id));
    // The name is copied as stored, even if it was once derived from the dish. It follows a change
    // of dish only if `edit` empties it.
    RecipeInput next{cur.menu_item_id,
                     cur.variant_id,
                     cur.addon_group_id,
                     cur.addon_option_id,
                     cur.name,
                     cur.yield_quantity,
                     {}};
    for (const auto& l : cur.lines) {
      // The quantity is converted back in the line's own unit, and that unit is passed along;
      // leaving it out would make write_recipe read the number in the ingredient's unit.
      next.lines.push_back(
          {l.item_id, domain::from_milli(l.qty_milli, domain::unit_or_kg(l.unit_id)), l.unit_id});
    }
    // A refusal here ends the update before anything is written.
    ZM_CHECK(edit(next));
    ZM_CHECK(write_recipe(c, t, id, next, clock_.now_iso()));
    return load_recipe(c, t, id);
  });
}

Status delete_addon_recipes(Connection& c, const Tenant& t, std::int64_t group_id,
                            const std::vector<std::int64_t>& kept) {
  // Covers just the recipes tied to this group; dish recipes have a NULL group and never match.
  ZM_TRY(rows, c.query("SELECT id, addon_option_id FROM recipes WHERE business_id = $1 AND "
                       "addon_group_id = $2",
                       {t.business_id, group_id}));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // With options 1, 2 and 3 on record and `kept` holding 1 and 3, only the recipe of option 2
    // goes on to be deleted.
    if (std::find(kept.begin(), kept.end(), rows.i(i, "addon_option_id")) != kept.end()) continue;
    ZM_CHECK(c.query("DELETE FROM recipe_lines WHERE recipe_id = $1 AND business_id = $2",
                     {rows.i(i, "id"), t.business_id}));
    ZM_CHECK(c.query("DELETE FROM recipes WHERE id = $1 AND business_id = $2",
                     {rows.i(i, "id"), t.business_id}));
  }
  return ok_status();
}

Status RecipeStore::delete_recipe(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // Loaded only for its error: a DELETE that matches no row succeeds, so an unknown id would
    // otherwise look deleted.
    ZM_CHECK(load_recipe(c, t, id));
    ZM_CHECK(c.query("DELETE FROM recipe_lines WHERE recipe_id = $1 AND business_id = $2",
                     {id, t.business_id}));
    ZM_CHECK(
        c.query("DELETE FROM recipes WHERE id = $1 AND business_id = $2", {id, t.business_id}));
    return ok_status();
  });
}

}  // namespace zelmora::store
