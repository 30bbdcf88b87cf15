// The menu catalogue of a business: categories, items with variants and add-on groups.
#include "server/src/store/menu_store.h"

#include <algorithm>
#include <set>

#include "server/src/domain/money.h"
#include "server/src/domain/stable_ids.h"
#include "server/src/domain/validation.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/menu_audit.h"
#include "server/src/store/menu_rows.h"
#include "server/src/store/price_history.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::from_paise;

// Reads back what ids_text wrote: "[3,7]" gives {3, 7}. Entries that are not whole numbers are
// dropped without an error, and order and duplicates are kept.
IdList id_list(const std::string& stored) {
  IdList out;
  for (const auto& v : parse_or(stored, json::array())) {
    if (v.is_number_integer()) out.push_back(v.get<std::int64_t>());
  }
  return out;
}

// Fills the fields by position, so their order here must follow CategoryRow. The dish count and
// dish list start empty: load_category adds the count, menu_tree adds both.
CategoryRow category_row(const Rows& r, std::size_t i) {
  CategoryRow c{r.i(i, "id"),
                r.i(i, "sort_order"),
                r.i(i, "is_active"),
                r.s(i, "name"),
                r.s(i, "slug"),
                r.s(i, "description"),
                id_list(r.s(i, "menu_ids_json")),
                0,
                {}};
  return c;
}

// A dish belongs to its main category and to each one listed in category_ids. It returns on the
// first match, so a dish that names the same category both ways is counted once by the callers.
bool in_category(const MenuItemRow& m, std::int64_t category_id) {
  if (m.category_id == category_id) return true;
  for (auto id : m.category_ids) {
    if (id == category_id) return true;
  }
  return false;
}

// The reading side of variants_text, so prices here are rupees as a double, while the dish's own
// price stays in whole paise.
std::vector<VariantRow> variant_rows(const std::string& stored) {
  std::vector<VariantRow> out;
  for (const auto& v : parse_or(stored, json::array())) {
    // value() supplies a default for a key that is missing, so a stored variant without an id
    // reads as id 0. The entry itself has to be a JSON object.
    out.push_back({v.value("id", std::int64_t{0}), v.value("is_default", std::int64_t{0}),
                   v.value("name", ""), v.value("sku", ""), v.value("price", 0.0)});
  }
  return out;
}

using AddonGroups = std::map<std::int64_t, AddonGroupRow>;
using Tags = std::map<std::int64_t, TagRow>;
using Prices = std::map<std::int64_t, std::vector<PriceRow>>;

// What a dish row refers to, read once for a whole list of dishes.
struct Lookups {
  AddonGroups groups;
  Tags tags;
  // A dish without price rows has no key here at all, and item_row then leaves its price list
  // empty.
  Prices prices;  // by dish id
};

// Builds a dish from row `i` and resolves its stored group, tag and price references through
// `look` without further queries. The category name is passed in because find_item_by selects no
// such column.
MenuItemRow item_row(const Rows& r, std::size_t i, const std::string& category_name,
                     const Lookups& look) {
  const AddonGroups& groups = look.groups;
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
  m.sort_order = r.i(i, "sort_order");
  m.variants = variant_rows(r.s(i, "variants_json"));
  for (const auto& gid : parse_or(r.s(i, "addon_group_ids_json"), json::array())) {
    if (!gid.is_number_integer()) continue;
    // A stored id with no matching group in `look` is skipped, so a stale reference does not make
    // the dish unreadable. The groups come out in the order of the dish's own list, not in map
    // order.
    if (auto it = groups.find(gid.get<std::int64_t>()); it != groups.end()) {
      m.addon_groups.push_back(it->second);
    }
  }
  m.sku = r.s(i, "sku");
  m.tax_group_id = r.i(i, "tax_group_id");
  m.schedule_json = r.s(i, "schedule_json");
  m.category_ids = id_list(r.s(i, "category_ids_json"));
  m.menu_ids = id_list(r.s(i, "menu_ids_json"));
  for (auto tid : id_list(r.s(i, "tag_ids_json"))) {
    if (auto it = look.tags.find(tid); it != look.tags.end()) m.tags.push_back(it->second);
  }
  // The prices are copied, not moved, since `look` is const and shared by every dish of the list.
  if (auto it = look.prices.find(m.id); it != look.prices.end()) m.prices = it->second;
  return m;
}

// Reads all groups of the business with their options unpacked from JSON, keyed by id so that
// item_row can resolve each reference with one map lookup.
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

// The business's tags, groups and the prices of one dish (`item_id`) or of all (0).
Result<Lookups> lookups(Connection& c, std::int64_t business_id, std::int64_t item_id) {
  Lookups out;
  ZM_TRY(groups, addon_groups(c, business_id));
  out.groups = std::move(groups);
  ZM_TRY(tags, c.query("SELECT * FROM menu_tags WHERE business_id = $1", {business_id}));
  for (std::size_t i = 0; i < tags.size(); ++i) {
    out.tags[tags.i(i, "id")] = {tags.i(i, "id"), 0, tags.s(i, "name"), tags.s(i, "badge_color")};
  }
  std::string sql = "SELECT * FROM menu_prices WHERE business_id = $1";
  Params params{business_id};
  // 0 stands for all dishes, so the filter is added only for a real id. The parameter must be
  // pushed together with the SQL text, or $2 would have no value. Groups and tags are read for the
  // whole business either way.
  if (item_id != 0) {
    sql += " AND item_id = $2";
    params.push_back(item_id);
  }
  // Ordering by id gives each dish's price list a stable order, as the rows are appended in the
  // order they arrive.
  ZM_TRY(prices, c.query(sql + " ORDER BY id", params));
  for (std::size_t i = 0; i < prices.size(); ++i) {
    out.prices[prices.i(i, "item_id")].push_back(
        {prices.i(i, "id"), prices.i(i, "item_id"),
         domain::ChannelPrice{prices.i(i, "variant_id"), prices.i(i, "location_id"),
                              prices.s(i, "channel"), prices.i(i, "price_paise")}});
  }
  return out;
}

}  // namespace

// +i.business_id: found by its id, never by walking the business's items (see kOrderSelect).
Result<MenuItemRow> load_item(Connection& c, std::int64_t business_id, std::int64_t id) {
  // The left join keeps a dish whose category row is missing; an inner join would turn it into a
  // 404. A deleted dish, or one of another business, gets the same answer as an id that does not
  // exist.
  ZM_TRY(rows, c.query("SELECT i.*, c.name AS category_name FROM menu_items i LEFT JOIN "
                       "menu_categories c ON c.id = i.category_id AND c.business_id = "
                       "i.business_id WHERE i.id = $1 AND +i.business_id = $2 AND i.deleted = 0",
                       {id, business_id}));
  if (rows.empty()) return Error::not_found("Menu item " + std::to_string(id) + " not found");
  ZM_TRY(look, lookups(c, business_id, id));
  return item_row(rows, 0, rows.s(0, "category_name"), look);
}

Result<std::vector<MenuItemRow>> load_items(Connection& c, std::int64_t business_id) {
  ZM_TRY(rows, c.query("SELECT i.*, c.name AS category_name FROM menu_items i LEFT JOIN "
                       "menu_categories c ON c.id = i.category_id AND c.business_id = "
                       "i.business_id WHERE i.business_id = $1 AND i.deleted = 0 ORDER BY "
                       "i.sort_order, i.name, i.id",
                       {business_id}));
  // Read once for the whole list: 200 dishes cost four queries in all (dishes, groups, tags,
  // prices) instead of several per dish.
  ZM_TRY(look, lookups(c, business_id, 0));
  std::vector<MenuItemRow> out;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out.push_back(item_row(rows, i, rows.s(i, "category_name"), look));
  }
  return out;
}

Result<std::optional<MenuItemRow>> find_item_by(Connection& c, std::int64_t business_id,
                                                const char* column, const std::string& value) {
  // A column name cannot be bound as a parameter, so `column` becomes part of the statement and
  // has to be a literal column name. If several live dishes share the value, the lowest id wins.
  ZM_TRY(rows, c.query(std::string("SELECT * FROM menu_items WHERE business_id = $1 AND ") +
                           column + " = $2 AND deleted = 0 ORDER BY id LIMIT 1",
                       {business_id, value}));
  // No match is a normal result here, not an error, so the caller has to test the optional.
  if (rows.empty()) return std::optional<MenuItemRow>{};
  // Empty lookups leave groups, tags and prices unresolved, so this row shows none even when the
  // dish has some. Use load_item where they matter.
  return std::optional<MenuItemRow>(item_row(rows, 0, "", Lookups{}));
}

Status require_ids(Connection& c, const char* table, const char* what, std::int64_t business_id,
                   const IdList& ids) {
  // An empty list passes, and an id given twice is simply looked up twice. Because business_id is
  // part of the test, an id of another business is reported as not found.
  for (auto id : ids) {
    ZM_TRY(rows,
           c.query(std::string("SELECT id FROM ") + table + " WHERE id = $1 AND business_id = $2",
                   {id, business_id}));
    if (rows.empty())
      return Error::not_found(std::string(what) + " " + std::to_string(id) + " not found");
  }
  return ok_status();
}

// {3, 7} becomes "[3,7]" and an empty list "[]", which id_list turns back into the same lists.
std::string ids_text(const IdList& ids) { return json(ids).dump(); }

// The audit shows rupees, so 34900 paise is recorded as 349.
json price_state(std::int64_t price, bool available) {
  return {{"price", from_paise(price)}, {"is_available", available}};
}

std::string price_change_text(std::int64_t old_price, bool old_available, std::int64_t new_price,
                              bool new_available) {
  std::string out;
  if (old_price != new_price) {
    out = "price " + domain::rupees_text(old_price) + " \u2192 " + domain::rupees_text(new_price);
  }
  if (old_available != new_available) {
    auto word = [](bool a) { return a ? "In Stock" : "Out of Stock"; };
    // The separator is added only when a price part came first, so a change of availability alone
    // starts directly with "availability".
    if (!out.empty()) out += ", ";
    out += std::string("availability ") + word(old_available) + " \u2192 " + word(new_available);
  }
  return out;
}

namespace {

// Reads one category together with its count of live dishes. The writes below call it first to get
// the 404 and the old state, and create and update call it again for the row they return.
Result<CategoryRow> load_category(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM menu_categories WHERE id = $1 AND business_id = $2",
                       {id, business_id}));
  if (rows.empty()) return Error::not_found("Category " + std::to_string(id) + " not found");
  CategoryRow cat = category_row(rows, 0);
  // Further categories of a dish are kept as JSON text, so membership is decided in code by
  // in_category over every live dish rather than by a SQL condition. The cost grows with the whole
  // menu, not with this category.
  ZM_TRY(items, c.query("SELECT category_id, category_ids_json FROM menu_items WHERE "
                        "business_id = $1 AND deleted = 0",
                        {business_id}));
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Only the two fields that in_category reads are filled; the rest of this row must not be
    // relied on.
    MenuItemRow m;
    m.category_id = items.i(i, "category_id");
    m.category_ids = id_list(items.s(i, "category_ids_json"));
    if (in_category(m, id)) ++cat.item_count;
  }
  return cat;
}

// The old and new values of a category's audit entries. The description is not among them, so an
// edit of the description alone records two equal states.
json category_state(const CategoryRow& c) {
  return {{"name", c.name},
          {"slug", c.slug},
          {"sort_order", c.sort_order},
          {"is_active", c.is_active == 1},
          {"menu_ids", c.menu_ids}};
}

// The references of a dish input that are rows of the business.
Status require_item_refs(Connection& c, std::int64_t business_id, const MenuItemInput& in) {
  // A part that is not given is not checked, since write_item_refs will not write it either. The
  // main category_id is left to require_category, which both writers of dishes call themselves.
  if (in.category_ids) {
    ZM_CHECK(require_ids(c, "menu_categories", "Category", business_id, *in.category_ids));
  }
  if (in.menu_ids) ZM_CHECK(require_ids(c, "menus", "Menu", business_id, *in.menu_ids));
  if (in.tag_ids) ZM_CHECK(require_ids(c, "menu_tags", "Tag", business_id, *in.tag_ids));
  if (in.addon_group_ids) {
    ZM_CHECK(require_ids(c, "addon_groups", "Add-on group", business_id, *in.addon_group_ids));
  }
  return ok_status();
}

// Writes the optional parts of a dish input that are given.
Status write_item_refs(Connection& c, std::int64_t business_id, std::int64_t id,
                       const MenuItemInput& in) {
  // Writes one column of the dish per call. The column name is joined into the statement, so it
  // may only come from the literals below.
  auto set = [&](const char* column, const std::string& value) -> Status {
    ZM_CHECK(c.query(
        std::string("UPDATE menu_items SET ") + column + " = $1 WHERE id = $2 AND business_id = $3",
        {value, id, business_id}));
    return ok_status();
  };
  // Absent and empty differ: a missing list leaves the column as it is, while a given empty list
  // writes "[]" and so clears the references.
  if (in.category_ids) ZM_CHECK(set("category_ids_json", ids_text(*in.category_ids)));
  if (in.menu_ids) ZM_CHECK(set("menu_ids_json", ids_text(*in.menu_ids)));
  if (in.tag_ids) ZM_CHECK(set("tag_ids_json", ids_text(*in.tag_ids)));
  if (in.addon_group_ids) ZM_CHECK(set("addon_group_ids_json", ids_text(*in.addon_group_ids)));
  if (in.schedule_json) ZM_CHECK(set("schedule_json", *in.schedule_json));
  return ok_status();
}

// Checks the main category of a dish. Unlike require_ids it answers with an invalid-input error
// rather than a 404, because the bad id is a field of the dish and not the thing asked for.
Status require_category(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT id FROM menu_categories WHERE id = $1 AND business_id = $2",
                       {id, business_id}));
  if (rows.empty()) return Error::invalid("Category " + std::to_string(id) + " does not exist");
  return ok_status();
}

}  // namespace

// Reduces both lists to id, name and SKU, lets keep_list_ids settle the ids, and copies them back.
// An empty `current`, as for a new dish, means there are no earlier ids to keep.
std::vector<VariantInput> with_ids(std::vector<VariantInput> variants,
                                   const std::vector<VariantRow>& current) {
  std::vector<domain::ListEntry> ids, now;
  for (const auto& v : variants) ids.push_back({v.id, v.name, v.sku});
  for (const auto& v : current) now.push_back({v.id, v.name, v.sku});
  domain::keep_list_ids(ids, now);
  // Ids are matched back by position, so `ids` must still have the length and order of `variants`
  // at this point.
  for (std::size_t i = 0; i < variants.size(); ++i) variants[i].id = ids[i].id;
  return variants;
}

// The stored form of an item's variants: prices in rupees, as the menu answers show them.
std::string variants_text(const std::vector<VariantInput>& variants) {
  json out = json::array();
  for (const auto& v : variants) {
    // The key names and the 1 or 0 for is_default are what variant_rows reads back; change both
    // together, or stored variants fall back to default values.
    out.push_back({{"id", v.id},
                   {"name", v.name},
                   {"price", from_paise(v.price)},
                   {"sku", v.sku},
                   {"is_default", v.is_default ? 1 : 0}});
  }
  return out.dump();
}

Result<std::int64_t> insert_item(Connection& c, std::int64_t business_id, const MenuItemInput& in,
                                 const std::string& now) {
  // All references are checked before the first write, so a bad id is reported without a row
  // having been inserted.
  ZM_CHECK(require_category(c, business_id, in.category_id));
  ZM_CHECK(require_item_refs(c, business_id, in));
  // Category, menu, tag and schedule columns are not named here, and the groups start as '[]'.
  // write_item_refs fills in whichever of them the input gives, and it needs the new id to do so.
  ZM_TRY(id,
         insert_id(c,
                   "INSERT INTO menu_items (business_id, category_id, name, slug, "
                   "description, price_paise, hsn_sac_code, dietary_type, "
                   "preparation_time_min, image_url, is_available, variants_json, "
                   "addon_group_ids_json, deleted, created_at, sku, tax_group_id) VALUES ($1, "
                   "$2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, '[]', 0, $13, $14, $15)",
                   {business_id, in.category_id, in.name, in.slug, in.description, in.price,
                    in.hsn_sac_code, in.dietary_type, in.preparation_time_min, in.image_url,
                    std::int64_t{in.is_available ? 1 : 0},
                    variants_text(with_ids(in.variants.value_or(std::vector<VariantInput>{}), {})),
                    now, in.sku, in.tax_group_id}));
  // Last in its category until the dishes there are put in order.
  ZM_CHECK(c.query("UPDATE menu_items SET sort_order = $1 WHERE id = $1", {id}));
  ZM_CHECK(write_item_refs(c, business_id, id, in));
  return id;
}

// Variants, further categories, menus, tags, groups and the schedule stay unset on purpose:
// write_item leaves unset parts alone, so an edit that does not touch them keeps what is stored.
MenuItemInput item_input(const MenuItemRow& cur) {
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
  in.sku = cur.sku;
  in.tax_group_id = cur.tax_group_id;
  return in;
}

Status write_item(Connection& c, std::int64_t business_id, const MenuItemRow& cur,
                  const MenuItemInput& in, const std::string& now) {
  // Has to be read before the first UPDATE, since afterwards the old prices are gone from the
  // tables and keep_replaced_prices would have nothing to compare with.
  ZM_TRY(before, dish_prices(c, business_id, cur.id));
  // An unchanged main category is not looked up again, which saves a query on most edits that only
  // touch other fields.
  if (in.category_id != cur.category_id) {
    ZM_CHECK(require_category(c, business_id, in.category_id));
  }
  ZM_CHECK(require_item_refs(c, business_id, in));
  ZM_CHECK(c.query(
      "UPDATE menu_items SET category_id = $1, name = $2, slug = $3, "
      "description = $4, price_paise = $5, hsn_sac_code = $6, dietary_type = $7, "
      "preparation_time_min = $8, image_url = $9, is_available = $10, sku = $11, "
      "tax_group_id = $12 WHERE id = $13 AND business_id = $14",
      {in.category_id, in.name, in.slug, in.description, in.price, in.hsn_sac_code, in.dietary_type,
       in.preparation_time_min, in.image_url, std::int64_t{in.is_available ? 1 : 0}, in.sku,
       in.tax_group_id, cur.id, business_id}));
  // Unset variants leave both the stored list and its outlet prices alone. A given empty list
  // removes all variants, and the loop below then drops every price row with a variant id other
  // than 0.
  if (in.variants) {
    // `cur` must be the dish as it was before this write, because its variants supply the ids that
    // unchanged variants keep, and with them their outlet prices.
    const std::vector<VariantInput> variants = with_ids(*in.variants, cur.variants);
    ZM_CHECK(c.query("UPDATE menu_items SET variants_json = $1 WHERE id = $2 AND business_id = $3",
                     {variants_text(variants), cur.id, business_id}));
    // Outlet prices of a variant taken away go with it, so that a later variant given its id
    // never inherits them (a dish without variants is priced under variant 0).
    ZM_TRY(priced, c.query("SELECT DISTINCT variant_id FROM menu_prices WHERE business_id = $1 "
                           "AND item_id = $2 AND variant_id <> 0",
                           {business_id, cur.id}));
    for (std::size_t i = 0; i < priced.size(); ++i) {
      std::int64_t variant = priced.i(i, "variant_id");
      // With prices stored for variants 1, 2 and 3 and a new list holding ids 1 and 3, only the
      // rows of variant 2 are deleted.
      bool kept = std::any_of(variants.begin(), variants.end(),
                              [variant](const VariantInput& v) { return v.id == variant; });
      if (kept) continue;
      ZM_CHECK(
          c.query("DELETE FROM menu_prices WHERE business_id = $1 AND item_id = $2 AND "
                  "variant_id = $3",
                  {business_id, cur.id, variant}));
    }
  }
  // Comes after the base price, the variants and the removed outlet prices are written, so that
  // the comparison with `before` covers all of them.
  ZM_CHECK(keep_replaced_prices(c, business_id, cur.id, before, now));
  return write_item_refs(c, business_id, cur.id, in);
}

// Carries the new name but both price states. For a change from 34900 to 38390 paise the summary
// ends in the text of price_change_text; when neither price nor availability moved, the summary is
// the bare "Updated dish properties", even if other fields changed.
AuditEntry item_update_audit(const MenuItemRow& cur, const MenuItemInput& in) {
  std::string change =
      price_change_text(cur.price, cur.is_available == 1, in.price, in.is_available);
  return {"item",
          cur.id,
          in.name,
          "update",
          "Updated dish properties" + (change.empty() ? "" : ": " + change),
          price_state(cur.price, cur.is_available == 1),
          price_state(in.price, in.is_available)};
}

Result<std::vector<CategoryRow>> MenuStore::menu_tree(const Tenant& t) {
  using R = std::vector<CategoryRow>;
  // The flag is false for the reads in this class and true for the writes. One transaction around
  // both queries keeps categories and dishes consistent with each other.
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(cats, c.query("SELECT * FROM menu_categories WHERE business_id = $1 ORDER BY "
                         "sort_order, id",
                         {t.business_id}));
    ZM_TRY(items, load_items(c, t.business_id));
    R categories;
    std::map<std::int64_t, std::size_t> index;
    for (std::size_t i = 0; i < cats.size(); ++i) {
      // Holds positions rather than pointers, because `categories` is still growing and may move
      // its elements.
      index[cats.i(i, "id")] = categories.size();
      categories.push_back(category_row(cats, i));
    }
    for (auto& m : items) {
      // A dish counts in every category it belongs to but is listed only under its main one, so
      // item_count can exceed the length of items. A dish with main category 1 and further
      // category 2 adds one to both counts and appears under 1 only.
      for (auto& cat : categories) {
        if (in_category(m, cat.id)) ++cat.item_count;
      }
      auto it = index.find(m.category_id);
      // A dish whose main category is not in the list is left out of the tree, though its further
      // categories have already counted it.
      if (it == index.end()) continue;
      CategoryRow& cat = categories[it->second];
      m.category_name = cat.name;
      // The move empties `m`, so it must stay last: the counting above still needs the dish's
      // category ids.
      cat.items.push_back(std::move(m));
    }
    return categories;
  });
}

Result<Created> MenuStore::create_category(const Tenant& t, std::int64_t user_id,
                                           const CategoryInput& in,
                                           const std::optional<Idempotency>& idem,
                                           const Answer<CategoryRow>& answer) {
  // The insert, the audit entry and the answer are all made in the callback, on the connection
  // that idempotent hands it.
  return idempotent(
      db_, clock_, t, "POST /v2/menu/categories", idem, [&](Connection& c) -> Result<Created> {
        std::int64_t order = 0;
        if (in.sort_order) {
          order = *in.sort_order;
        } else {
          ZM_TRY(count, c.query("SELECT COUNT(*) AS n FROM menu_categories WHERE "
                                "business_id = $1",
                                {t.business_id}));
          // With four categories the new one gets 5. After deletions this number may equal one in
          // use; menu_tree then orders the two by id, which puts the newer one after.
          order = count.i(0, "n") + 1;
        }
        IdList menus = in.menu_ids.value_or(IdList{});
        ZM_CHECK(require_ids(c, "menus", "Menu", t.business_id, menus));
        ZM_TRY(id,
               insert_id(c,
                         "INSERT INTO menu_categories (business_id, name, slug, "
                         "description, sort_order, is_active, created_at, menu_ids_json) "
                         "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                         {t.business_id, in.name, in.slug, in.description, order,
                          std::int64_t{in.is_active ? 1 : 0}, clock_.now_iso(), ids_text(menus)}));
        // Read back from the table so that the audit entry and the answer show the row as stored,
        // including its count.
        ZM_TRY(row, load_category(c, t.business_id, id));
        ZM_CHECK(
            write_audit(c, clock_, t, user_id,
                        {"category", id, row.name, "create", "Created category '" + row.name + "'",
                         json::object(), category_state(row)}));
        return created(Result<CategoryRow>(row), answer);
      });
}

Result<CategoryRow> MenuStore::update_category(const Tenant& t, std::int64_t user_id,
                                               std::int64_t id, const Edit<CategoryInput>& edit) {
  return in_tx<CategoryRow>(db_, true, [&](Connection& c) -> Result<CategoryRow> {
    ZM_TRY(cur, load_category(c, t.business_id, id));
    // The edit starts from the current values, and menus are left unset so that "not touched" can
    // be told from "set to none".
    CategoryInput in{cur.name,       cur.slug,           cur.description,
                     cur.sort_order, cur.is_active == 1, std::nullopt};
    // A refusal by the edit returns here, before anything is written.
    ZM_CHECK(edit(in));
    // Untouched menus fall back to the stored list, which is then checked and rewritten like a new
    // one. sort_order has no such fallback: it was filled from `cur`, and the edit must leave it
    // set for the dereference below.
    IdList menus = in.menu_ids.value_or(cur.menu_ids);
    ZM_CHECK(require_ids(c, "menus", "Menu", t.business_id, menus));
    ZM_CHECK(
        c.query("UPDATE menu_categories SET name = $1, description = $2, slug = $3, "
                "sort_order = $4, is_active = $5, menu_ids_json = $6 WHERE id = $7 AND "
                "business_id = $8",
                {in.name, in.description, in.slug, *in.sort_order,
                 std::int64_t{in.is_active ? 1 : 0}, ids_text(menus), id, t.business_id}));
    ZM_TRY(row, load_category(c, t.business_id, id));
    ZM_CHECK(write_audit(c, clock_, t, user_id,
                         {"category", id, row.name, "update", "Updated category parameters",
                          category_state(cur), category_state(row)}));
    return row;
  });
}

Status MenuStore::delete_category(const Tenant& t, std::int64_t user_id, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    ZM_TRY(cur, load_category(c, t.business_id, id));
    // Dishes marked deleted do not count, so a category whose remaining dishes are all deleted can
    // be removed.
    ZM_TRY(n, c.query("SELECT COUNT(*) AS n FROM menu_items WHERE category_id = $1 AND "
                      "business_id = $2 AND deleted = 0",
                      {id, t.business_id}));
    if (n.i(0, "n") > 0) {
      return Error::conflict("Category " + std::to_string(id) + " still holds " +
                             std::to_string(n.i(0, "n")) + " items; move or delete them first");
    }
    ZM_CHECK(c.query("DELETE FROM menu_categories WHERE id = $1 AND business_id = $2",
                     {id, t.business_id}));
    // The name and old state come from `cur`, read before the DELETE; the row itself can no longer
    // supply them.
    return write_audit(c, clock_, t, user_id,
                       {"category", id, cur.name, "delete", "Deleted category", category_state(cur),
                        json::object()});
  });
}

Result<IdList> MenuStore::order_items(const Tenant& t, std::int64_t user_id, std::int64_t id,
                                      const IdList& item_ids) {
  return in_tx<IdList>(db_, true, [&](Connection& c) -> Result<IdList> {
    // Gives the 404 for an unknown category and the name for the audit entry.
    ZM_TRY(cat, load_category(c, t.business_id, id));
    ZM_TRY(items, load_items(c, t.business_id));
    // The present order of the category, further-category dishes included, as load_items sorts it.
    // It serves as the list of allowed ids, the source of the dishes not named, and the old value
    // in the audit.
    IdList was;
    for (const auto& m : items) {
      if (in_category(m, id)) was.push_back(m.id);
    }
    std::set<std::int64_t> seen;
    for (std::size_t i = 0; i < item_ids.size(); ++i) {
      std::int64_t item = item_ids[i];
      std::string at = "item_ids[" + std::to_string(i) + "]: ";
      if (std::find(was.begin(), was.end(), item) == was.end()) {
        return Error::invalid(at + std::to_string(item) + " is not a dish of category " +
                              std::to_string(id));
      }
      // A repeated id would take two positions and be numbered twice. `seen` is also needed below
      // to find the dishes that were not named.
      if (!seen.insert(item).second) return Error::invalid(at + "is given twice");
    }
    // The dishes named come first in the order given; the rest follow as they were.
    IdList now = item_ids;
    // With `was` = {4, 9, 12} and item_ids = {12}, the result is {12, 4, 9}: 12 moves to the front
    // and the others keep their relative order.
    for (auto item : was) {
      if (!seen.count(item)) now.push_back(item);
    }
    // An order that changes nothing, including an empty item_ids, writes neither positions nor an
    // audit entry.
    if (now == was) return now;
    // Positions run from 1 without gaps. A dish has a single sort_order, so placing it here also
    // affects where it sorts in other categories it belongs to.
    for (std::size_t i = 0; i < now.size(); ++i) {
      ZM_CHECK(c.query("UPDATE menu_items SET sort_order = $1 WHERE id = $2 AND business_id = $3",
                       {static_cast<std::int64_t>(i + 1), now[i], t.business_id}));
    }
    ZM_CHECK(write_audit(c, clock_, t, user_id,
                         {"category",
                          id,
                          cat.name,
                          "update",
                          "Reordered dishes",
                          {{"item_ids", was}},
                          {{"item_ids", now}}}));
    return now;
  });
}

Result<MenuItemRow> MenuStore::menu_item(const Tenant& t, std::int64_t id) {
  // Even a single dish takes several queries in load_item, and the transaction lets them see one
  // state.
  return in_tx<MenuItemRow>(db_, false,
                            [&](Connection& c) { return load_item(c, t.business_id, id); });
}

Result<Created> MenuStore::create_menu_item(const Tenant& t, std::int64_t user_id,
                                            const MenuItemInput& in,
                                            const std::optional<Idempotency>& idem,
                                            const Answer<MenuItemRow>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/menu/items", idem, [&](Connection& c) -> Result<Created> {
        // insert_item makes every check itself, so a failure there returns before any audit entry
        // is made.
        ZM_TRY(id, insert_item(c, t.business_id, in, clock_.now_iso()));
        ZM_CHECK(write_audit(c, clock_, t, user_id,
                             {"item", id, in.name, "create", "Created item '" + in.name + "'",
                              json::object(), price_state(in.price, in.is_available)}));
        return created(load_item(c, t.business_id, id), answer);
      });
}

Result<MenuItemRow> MenuStore::update_menu_item(const Tenant& t, std::int64_t user_id,
                                                std::int64_t id, const Edit<MenuItemInput>& edit) {
  return in_tx<MenuItemRow>(db_, true, [&](Connection& c) -> Result<MenuItemRow> {
    ZM_TRY(cur, load_item(c, t.business_id, id));
    // Full path of an edit: load the dish, turn it into an input, let the edit change that, write
    // it against `cur`, audit the difference. `cur` stays untouched throughout, as both write_item
    // and the audit compare with it.
    MenuItemInput in = item_input(cur);
    ZM_CHECK(edit(in));
    ZM_CHECK(write_item(c, t.business_id, cur, in, clock_.now_iso()));
    ZM_CHECK(write_audit(c, clock_, t, user_id, item_update_audit(cur, in)));
    // Reloaded because `in` lacks the ids given to new variants and the resolved groups, tags and
    // prices.
    return load_item(c, t.business_id, id);
  });
}

Status MenuStore::delete_menu_item(const Tenant& t, std::int64_t user_id, std::int64_t id) {
  // Kept as deleted rather than removed: past orders still name the dish.
  return db_.transact(true, [&](Connection& c) -> Status {
    // One statement both tests and marks the dish, and RETURNING supplies the name for the audit.
    // Deleting the same dish again matches no row, so the second call gets a 404 and leaves no
    // second entry.
    ZM_TRY(rows, c.query("UPDATE menu_items SET deleted = 1 WHERE id = $1 AND +business_id = $2 "
                         "AND deleted = 0 RETURNING name",
                         {id, t.business_id}));
    if (rows.empty()) return Error::not_found("Menu item " + std::to_string(id) + " not found");
    return write_audit(
        c, clock_, t, user_id,
        {"item", id, rows.s(0, "name"), "delete", "Deleted dish", json::object(), json::object()});
  });
}

}  // namespace zelmora::store
