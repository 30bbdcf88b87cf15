// The menu catalogue of a business: categories, items with variants and add-on groups.
#include "server/src/store/menu_store.h"

#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::from_paise;

CategoryRow category_row(const Rows& r, std::size_t i) {
  return {r.i(i, "id"),
          r.i(i, "sort_order"),
          r.i(i, "is_active"),
          r.s(i, "name"),
          r.s(i, "slug"),
          r.s(i, "description"),
          {}};
}

std::vector<VariantRow> variant_rows(const std::string& stored) {
  std::vector<VariantRow> out;
  for (const auto& v : parse_or(stored, json::array())) {
    out.push_back({v.value("id", std::int64_t{0}), v.value("is_default", std::int64_t{0}),
                   v.value("name", ""), v.value("sku", ""), v.value("price", 0.0)});
  }
  return out;
}

using AddonGroups = std::map<std::int64_t, AddonGroupRow>;

MenuItemRow item_row(const Rows& r, std::size_t i, const std::string& category_name,
                     const AddonGroups& groups) {
  MenuItemRow m;
  m.id = r.i(i, "id");
  m.category_id = r.i(i, "category_id");
  m.category_name = category_name;
  m.name = r.s(i, "name");
  m.slug = r.s(i, "slug");
  m.description = r.s(i, "description");
  m.price = r.i(i, "price_paise");
  m.hsn_sac_code = r.s(i, "hsn_sac_code");
  m.dietary_type = r.s(i, "dietary_type");
  m.preparation_time_min = r.i(i, "preparation_time_min");
  m.image_url = r.s(i, "image_url");
  m.is_available = r.i(i, "is_available");
  m.created_at = r.s(i, "created_at");
  m.variants = variant_rows(r.s(i, "variants_json"));
  for (const auto& gid : parse_or(r.s(i, "addon_group_ids_json"), json::array())) {
    if (!gid.is_number_integer()) continue;
    if (auto it = groups.find(gid.get<std::int64_t>()); it != groups.end()) {
      m.addon_groups.push_back(it->second);
    }
  }
  return m;
}

Result<AddonGroups> addon_groups(Connection& c, std::int64_t business_id) {
  ZM_TRY(rows, c.query("SELECT * FROM addon_groups WHERE business_id = $1", {business_id}));
  AddonGroups out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    AddonGroupRow g{rows.i(i, "id"),
                    rows.i(i, "min_selection"),
                    rows.i(i, "max_selection"),
                    rows.s(i, "name"),
                    {}};
    for (const auto& o : parse_or(rows.s(i, "options_json"), json::array())) {
      g.options.push_back(
          {o.value("id", std::int64_t{0}), o.value("name", ""), o.value("price", 0.0)});
    }
    out[g.id] = std::move(g);
  }
  return out;
}

// +i.business_id: found by its id, never by walking the business's items (see kOrderSelect).
Result<MenuItemRow> load_item(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT i.*, c.name AS category_name FROM menu_items i LEFT JOIN "
                       "menu_categories c ON c.id = i.category_id AND c.business_id = "
                       "i.business_id WHERE i.id = $1 AND +i.business_id = $2 AND i.deleted = 0",
                       {id, business_id}));
  if (rows.empty()) return Error::not_found("Menu item " + std::to_string(id) + " not found");
  ZM_TRY(groups, addon_groups(c, business_id));
  return item_row(rows, 0, rows.s(0, "category_name"), groups);
}

Result<CategoryRow> load_category(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM menu_categories WHERE id = $1 AND business_id = $2",
                       {id, business_id}));
  if (rows.empty()) return Error::not_found("Category " + std::to_string(id) + " not found");
  return category_row(rows, 0);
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

Result<std::vector<CategoryRow>> MenuStore::menu_tree(const Tenant& t) {
  using R = std::vector<CategoryRow>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(cats, c.query("SELECT * FROM menu_categories WHERE business_id = $1 ORDER BY "
                         "sort_order, id",
                         {t.business_id}));
    ZM_TRY(items, c.query("SELECT * FROM menu_items WHERE business_id = $1 AND deleted = 0 "
                          "ORDER BY id",
                          {t.business_id}));
    ZM_TRY(groups, addon_groups(c, t.business_id));
    R categories;
    std::map<std::int64_t, std::size_t> index;
    for (std::size_t i = 0; i < cats.size(); ++i) {
      index[cats.i(i, "id")] = categories.size();
      categories.push_back(category_row(cats, i));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto it = index.find(items.i(i, "category_id"));
      if (it == index.end()) continue;
      CategoryRow& cat = categories[it->second];
      cat.items.push_back(item_row(items, i, cat.name, groups));
    }
    return categories;
  });
}

Result<Created> MenuStore::create_category(const Tenant& t, const CategoryInput& in,
                                           const std::optional<Idempotency>& idem,
                                           const Answer<CategoryRow>& answer) {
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
                      return created(load_category(c, t.business_id, id), answer);
                    });
}

Result<CategoryRow> MenuStore::update_category(const Tenant& t, std::int64_t id,
                                               const Edit<CategoryInput>& edit) {
  return in_tx<CategoryRow>(db_, true, [&](Connection& c) -> Result<CategoryRow> {
    ZM_TRY(cur, load_category(c, t.business_id, id));
    CategoryInput in{cur.name, cur.slug, cur.description, cur.sort_order, cur.is_active == 1};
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

Result<MenuItemRow> MenuStore::menu_item(const Tenant& t, std::int64_t id) {
  return in_tx<MenuItemRow>(db_, false,
                            [&](Connection& c) { return load_item(c, t.business_id, id); });
}

Result<Created> MenuStore::create_menu_item(const Tenant& t, const MenuItemInput& in,
                                            const std::optional<Idempotency>& idem,
                                            const Answer<MenuItemRow>& answer) {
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
        return created(load_item(c, t.business_id, id), answer);
      });
}

Result<MenuItemRow> MenuStore::update_menu_item(const Tenant& t, std::int64_t id,
                                                const Edit<MenuItemInput>& edit) {
  return in_tx<MenuItemRow>(db_, true, [&](Connection& c) -> Result<MenuItemRow> {
    ZM_TRY(cur, load_item(c, t.business_id, id));
    MenuItemInput in;
    in.category_id = cur.category_id;
    in.name = cur.name;
    in.slug = cur.slug;
    in.description = cur.description;
    in.hsn_sac_code = cur.hsn_sac_code;
    in.dietary_type = cur.dietary_type;
    in.image_url = cur.image_url;
    in.price = cur.price;
    in.preparation_time_min = cur.preparation_time_min;
    in.is_available = cur.is_available == 1;
    ZM_CHECK(edit(in));
    if (in.category_id != cur.category_id) {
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
