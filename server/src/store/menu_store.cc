// The menu catalogue of a business: categories, items with variants and add-on groups.
#include "server/src/store/menu_store.h"

#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::from_paise;

const json kTaxes = json::array({{{"id", 1},
                                  {"tax_group_id", 1},
                                  {"name", "GST 5% (Restaurant Services - CGST 2.5% + SGST 2.5%)"},
                                  {"is_inclusive", 0}}});

json category_json(const Rows& r, std::size_t i) {
  return {{"id", r.i(i, "id")},
          {"name", r.s(i, "name")},
          {"slug", r.s(i, "slug")},
          {"description", r.s(i, "description")},
          {"sort_order", r.i(i, "sort_order")},
          {"display_order", r.i(i, "sort_order")},
          {"is_active", r.i(i, "is_active")},
          {"items", json::array()}};
}

json item_json(const Rows& r, std::size_t i, const std::string& category_name,
               const std::map<std::int64_t, json>& groups) {
  json variants = json::array();
  for (const auto& v : parse_or(r.s(i, "variants_json"), json::array())) {
    variants.push_back({{"id", v.value("id", 0)},
                        {"variant_id", v.value("id", 0)},
                        {"name", v.value("name", "")},
                        {"variant_name", v.value("name", "")},
                        {"price", v.value("price", 0.0)},
                        {"sku", v.value("sku", "")},
                        {"is_default", v.value("is_default", 0)}});
  }
  json addon_groups = json::array();
  for (const auto& gid : parse_or(r.s(i, "addon_group_ids_json"), json::array())) {
    if (!gid.is_number_integer()) continue;
    if (auto it = groups.find(gid.get<std::int64_t>()); it != groups.end()) {
      addon_groups.push_back(it->second);
    }
  }
  return {{"id", r.i(i, "id")},
          {"category_id", r.i(i, "category_id")},
          {"category_name", category_name},
          {"name", r.s(i, "name")},
          {"slug", r.s(i, "slug")},
          {"description", r.s(i, "description")},
          {"price", from_paise(r.i(i, "price_paise"))},
          {"hsn_sac_code", r.s(i, "hsn_sac_code")},
          {"dietary_type", r.s(i, "dietary_type")},
          {"preparation_time_min", r.i(i, "preparation_time_min")},
          {"image_url", r.s(i, "image_url")},
          {"is_available", r.i(i, "is_available")},
          {"variants", variants},
          {"addon_groups", addon_groups},
          {"taxes", kTaxes},
          {"tags", json::array()},
          {"created_at", r.s(i, "created_at")}};
}

Result<std::map<std::int64_t, json>> addon_groups(Connection& c, std::int64_t business_id) {
  ZM_TRY(rows, c.query("SELECT * FROM addon_groups WHERE business_id = $1", {business_id}));
  std::map<std::int64_t, json> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    json options = json::array();
    for (const auto& o : parse_or(rows.s(i, "options_json"), json::array())) {
      options.push_back({{"id", o.value("id", 0)},
                         {"option_id", o.value("id", 0)},
                         {"name", o.value("name", "")},
                         {"option_name", o.value("name", "")},
                         {"price", o.value("price", 0.0)}});
    }
    std::int64_t id = rows.i(i, "id");
    out[id] = {{"id", id},
               {"group_id", id},
               {"name", rows.s(i, "name")},
               {"group_name", rows.s(i, "name")},
               {"min_selection", rows.i(i, "min_selection")},
               {"max_selection", rows.i(i, "max_selection")},
               {"options", options}};
  }
  return out;
}

// +i.business_id: found by its id, never by walking the business's items (see kOrderSelect).
Result<json> load_item(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT i.*, c.name AS category_name FROM menu_items i LEFT JOIN "
                       "menu_categories c ON c.id = i.category_id AND c.business_id = "
                       "i.business_id WHERE i.id = $1 AND +i.business_id = $2 AND i.deleted = 0",
                       {id, business_id}));
  if (rows.empty()) return Error::not_found("Menu item " + std::to_string(id) + " not found");
  ZM_TRY(groups, addon_groups(c, business_id));
  return item_json(rows, 0, rows.s(0, "category_name"), groups);
}

Result<json> load_category(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM menu_categories WHERE id = $1 AND business_id = $2",
                       {id, business_id}));
  if (rows.empty()) return Error::not_found("Category " + std::to_string(id) + " not found");
  json cat = category_json(rows, 0);
  cat.erase("items");
  return cat;
}

Status require_category(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT id FROM menu_categories WHERE id = $1 AND business_id = $2",
                       {id, business_id}));
  if (rows.empty()) return Error::invalid("Category " + std::to_string(id) + " does not exist");
  return ok_status();
}

// The stored form of an item's variants: prices in rupees, as the menu answers show them.
std::string variants_text(const std::vector<VariantInput>& variants) {
  json out = json::array();
  for (const auto& v : variants) {
    out.push_back({{"id", v.id},
                   {"name", v.name},
                   {"price", from_paise(v.price)},
                   {"sku", v.sku},
                   {"is_default", v.is_default ? 1 : 0}});
  }
  return out.dump();
}

}  // namespace

Result<json> MenuStore::menu_tree(const Tenant& t) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(cats, c.query("SELECT * FROM menu_categories WHERE business_id = $1 ORDER BY "
                         "sort_order, id",
                         {t.business_id}));
    ZM_TRY(items, c.query("SELECT * FROM menu_items WHERE business_id = $1 AND deleted = 0 "
                          "ORDER BY id",
                          {t.business_id}));
    ZM_TRY(groups, addon_groups(c, t.business_id));
    json categories = json::array();
    std::map<std::int64_t, std::size_t> index;
    for (std::size_t i = 0; i < cats.size(); ++i) {
      index[cats.i(i, "id")] = categories.size();
      categories.push_back(category_json(cats, i));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto it = index.find(items.i(i, "category_id"));
      if (it == index.end()) continue;
      json& cat = categories[it->second];
      cat["items"].push_back(item_json(items, i, cat["name"], groups));
    }
    return json{{"categories", categories}};
  });
}

Result<Created> MenuStore::create_category(const Tenant& t, const CategoryInput& in,
                                           const std::optional<Idempotency>& idem) {
  return idempotent(db_, clock_, t, "POST /v2/menu/categories", idem,
                    [&](Connection& c) -> Result<Created> {
                      std::int64_t order = 0;
                      if (in.sort_order) {
                        order = *in.sort_order;
                      } else {
                        ZM_TRY(count, c.query("SELECT COUNT(*) AS n FROM menu_categories WHERE "
                                              "business_id = $1",
                                              {t.business_id}));
                        order = count.i(0, "n") + 1;
                      }
                      ZM_TRY(id, insert_id(c,
                                           "INSERT INTO menu_categories (business_id, name, slug, "
                                           "description, sort_order, is_active, created_at) "
                                           "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                                           {t.business_id, in.name, in.slug, in.description, order,
                                            std::int64_t{in.is_active ? 1 : 0}, clock_.now_iso()}));
                      return created(load_category(c, t.business_id, id));
                    });
}

Result<json> MenuStore::update_category(const Tenant& t, std::int64_t id,
                                        const Edit<CategoryInput>& edit) {
  return in_tx<json>(db_, true, [&](Connection& c) -> Result<json> {
    ZM_TRY(cur, load_category(c, t.business_id, id));
    CategoryInput in{cur["name"], cur["slug"], cur["description"],
                     cur["sort_order"].get<std::int64_t>(), cur["is_active"] == 1};
    ZM_CHECK(edit(in));
    ZM_CHECK(
        c.query("UPDATE menu_categories SET name = $1, description = $2, slug = $3, "
                "sort_order = $4, is_active = $5 WHERE id = $6 AND business_id = $7",
                {in.name, in.description, in.slug, *in.sort_order,
                 std::int64_t{in.is_active ? 1 : 0}, id, t.business_id}));
    return load_category(c, t.business_id, id);
  });
}

Status MenuStore::delete_category(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    ZM_CHECK(load_category(c, t.business_id, id));
    ZM_TRY(n, c.query("SELECT COUNT(*) AS n FROM menu_items WHERE category_id = $1 AND "
                      "business_id = $2 AND deleted = 0",
                      {id, t.business_id}));
    if (n.i(0, "n") > 0) {
      return Error::conflict("Category " + std::to_string(id) + " still holds " +
                             std::to_string(n.i(0, "n")) + " items; move or delete them first");
    }
    ZM_CHECK(c.query("DELETE FROM menu_categories WHERE id = $1 AND business_id = $2",
                     {id, t.business_id}));
    return ok_status();
  });
}

Result<json> MenuStore::menu_item(const Tenant& t, std::int64_t id) {
  return in_tx<json>(db_, false, [&](Connection& c) { return load_item(c, t.business_id, id); });
}

Result<Created> MenuStore::create_menu_item(const Tenant& t, const MenuItemInput& in,
                                            const std::optional<Idempotency>& idem) {
  return idempotent(
      db_, clock_, t, "POST /v2/menu/items", idem, [&](Connection& c) -> Result<Created> {
        ZM_CHECK(require_category(c, t.business_id, in.category_id));
        ZM_TRY(id,
               insert_id(c,
                         "INSERT INTO menu_items (business_id, category_id, name, slug, "
                         "description, price_paise, hsn_sac_code, dietary_type, "
                         "preparation_time_min, image_url, is_available, variants_json, "
                         "addon_group_ids_json, deleted, created_at) VALUES ($1, $2, $3, $4, $5, "
                         "$6, $7, $8, $9, $10, $11, $12, '[]', 0, $13)",
                         {t.business_id, in.category_id, in.name, in.slug, in.description, in.price,
                          in.hsn_sac_code, in.dietary_type, in.preparation_time_min, in.image_url,
                          std::int64_t{in.is_available ? 1 : 0},
                          variants_text(in.variants.value_or(std::vector<VariantInput>{})),
                          clock_.now_iso()}));
        return created(load_item(c, t.business_id, id));
      });
}

Result<json> MenuStore::update_menu_item(const Tenant& t, std::int64_t id,
                                         const Edit<MenuItemInput>& edit) {
  return in_tx<json>(db_, true, [&](Connection& c) -> Result<json> {
    ZM_TRY(cur, load_item(c, t.business_id, id));
    MenuItemInput in;
    in.category_id = cur["category_id"];
    in.name = cur["name"];
    in.slug = cur["slug"];
    in.description = cur["description"];
    in.hsn_sac_code = cur["hsn_sac_code"];
    in.dietary_type = cur["dietary_type"];
    in.image_url = cur["image_url"];
    in.price = domain::to_paise(cur["price"].get<double>());
    in.preparation_time_min = cur["preparation_time_min"];
    in.is_available = cur["is_available"] == 1;
    ZM_CHECK(edit(in));
    if (in.category_id != cur["category_id"].get<std::int64_t>()) {
      ZM_CHECK(require_category(c, t.business_id, in.category_id));
    }
    ZM_CHECK(
        c.query("UPDATE menu_items SET category_id = $1, name = $2, slug = $3, "
                "description = $4, price_paise = $5, hsn_sac_code = $6, dietary_type = $7, "
                "preparation_time_min = $8, image_url = $9, is_available = $10 "
                "WHERE id = $11 AND business_id = $12",
                {in.category_id, in.name, in.slug, in.description, in.price, in.hsn_sac_code,
                 in.dietary_type, in.preparation_time_min, in.image_url,
                 std::int64_t{in.is_available ? 1 : 0}, id, t.business_id}));
    if (in.variants) {
      ZM_CHECK(
          c.query("UPDATE menu_items SET variants_json = $1 WHERE id = $2 AND business_id = $3",
                  {variants_text(*in.variants), id, t.business_id}));
    }
    return load_item(c, t.business_id, id);
  });
}

Status MenuStore::delete_menu_item(const Tenant& t, std::int64_t id) {
  // Kept as deleted rather than removed: past orders still name the dish.
  return db_.transact(true, [&](Connection& c) -> Status {
    ZM_TRY(rows, c.query("UPDATE menu_items SET deleted = 1 WHERE id = $1 AND +business_id = $2 "
                         "AND deleted = 0 RETURNING id",
                         {id, t.business_id}));
    if (rows.empty()) return Error::not_found("Menu item " + std::to_string(id) + " not found");
    return ok_status();
  });
}

}  // namespace zelmora::store
