// Menu management beside the catalogue: menus, add-on groups, tags, prices, bulk changes,
// import, the audit trail and the settings.
#include "server/src/store/menu_admin_store.h"

#include <algorithm>
#include <map>

#include "server/src/domain/image_rules.h"
#include "server/src/domain/money.h"
#include "server/src/domain/stable_ids.h"
#include "server/src/domain/validation.h"
#include "server/src/store/menu_rows.h"
#include "server/src/store/price_history.h"
#include "server/src/store/recipe_store.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::from_paise;
using domain::rupees_text;

// A linear search, fine for the short id lists kept on a dish or category. An empty list gives
// false.
bool holds(const IdList& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Reads an id list kept as JSON text. Text that cannot be parsed falls back to an empty array, so
// a damaged column reads as "no links" rather than as an error. Entries that are not integers are
// dropped: [3, "4", 5.0] gives just 3.
IdList stored_ids(const std::string& text) {
  IdList out;
  for (const auto& v : parse_or(text, json::array())) {
    if (v.is_number_integer()) out.push_back(v.get<std::int64_t>());
  }
  return out;
}

// ---- menus

MenuRow menu_row(const Rows& r, std::size_t i) {
  // The two zeros and the empty list are the counts and category ids, which are not columns of the
  // table. They hold real values after count_menus has run over the row.
  return {r.i(i, "id"),         0, 0, r.s(i, "name"), r.s(i, "type"), r.s(i, "status"),
          r.s(i, "created_at"), {}};
}

// Fills the counts and category ids of `menus` from the categories and dishes on them.
Status count_menus(Connection& c, std::int64_t business_id, std::vector<MenuRow>& menus) {
  // The order of this query becomes the order of category_ids in the result. There is no filter on
  // is_active, so inactive categories are counted too, whereas deleted dishes are left out by the
  // query below.
  ZM_TRY(cats, c.query("SELECT id, menu_ids_json FROM menu_categories WHERE business_id = $1 "
                       "ORDER BY sort_order, id",
                       {business_id}));
  ZM_TRY(items, c.query("SELECT menu_ids_json FROM menu_items WHERE business_id = $1 AND "
                        "deleted = 0",
                        {business_id}));
  // Membership is stored on the category and the dish, not on the menu, so each menu has to scan
  // both lists. A dish on two menus adds one to the count of each. The counts grow from what the
  // rows already hold, so the rows must come fresh from menu_row.
  for (auto& m : menus) {
    for (std::size_t i = 0; i < cats.size(); ++i) {
      if (holds(stored_ids(cats.s(i, "menu_ids_json")), m.id)) {
        m.category_ids.push_back(cats.i(i, "id"));
      }
    }
    m.category_count = static_cast<std::int64_t>(m.category_ids.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (holds(stored_ids(items.s(i, "menu_ids_json")), m.id)) ++m.item_count;
    }
  }
  return ok_status();
}

// Reads one menu with its counts, through the same count_menus as the full list, so that both
// report the same numbers. The business id is part of the lookup: another tenant's menu gives the
// same 404 as one that does not exist.
Result<MenuRow> load_menu(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows,
         c.query("SELECT * FROM menus WHERE id = $1 AND business_id = $2", {id, business_id}));
  if (rows.empty()) return Error::not_found("Menu " + std::to_string(id) + " not found");
  // count_menus works on a vector, so the single row is wrapped in one and taken out again below.
  std::vector<MenuRow> one{menu_row(rows, 0)};
  ZM_CHECK(count_menus(c, business_id, one));
  return one[0];
}

// The part of a menu that goes into the audit trail as its before or after state. Counts and
// category ids are left out because they come from other tables and are not edited through the
// menu.
json menu_state(const MenuRow& m) {
  return {{"name", m.name}, {"type", m.type}, {"status", m.status}};
}

// ---- add-on groups

Result<AddonGroupFull> load_group(Connection& c, std::int64_t business_id, std::int64_t id) {
  // Besides the group itself this gathers the dishes linked to it. The link is stored on the dish,
  // so they are found by scanning the business's dishes that are not deleted.
  ZM_TRY(rows, c.query("SELECT * FROM addon_groups WHERE id = $1 AND business_id = $2",
                       {id, business_id}));
  if (rows.empty()) return Error::not_found("Add-on group " + std::to_string(id) + " not found");
  AddonGroupFull g;
  g.group = {rows.i(0, "id"),
             rows.i(0, "min_selection"),
             rows.i(0, "max_selection"),
             rows.s(0, "name"),
             {}};
  // A missing key takes the default given here: id 0, an empty name or price 0.0. The price is in
  // rupees, as options_text wrote it.
  for (const auto& o : parse_or(rows.s(0, "options_json"), json::array())) {
    g.group.options.push_back(
        {o.value("id", std::int64_t{0}), o.value("name", ""), o.value("price", 0.0)});
  }
  ZM_TRY(items, c.query("SELECT id, addon_group_ids_json FROM menu_items WHERE business_id = $1 "
                        "AND deleted = 0 ORDER BY id",
                        {business_id}));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (holds(stored_ids(items.s(i, "addon_group_ids_json")), id)) {
      g.item_ids.push_back(items.i(i, "id"));
    }
  }
  return g;
}

// The stored form of a group's options, each with its id (see domain::keep_list_ids) and its
// price in rupees.
std::string options_text(std::vector<AddonOptionInput> options,
                         const std::vector<AddonOptionRow>& current) {
  // Builds two parallel lists of id and name, the wanted options and the stored ones, for
  // keep_list_ids to settle the ids in `ids`. The loop below pairs ids[i] with options[i], so the
  // order and length of `ids` must stay those of `options`.
  std::vector<domain::ListEntry> ids, now;
  for (const auto& o : options) ids.push_back({o.id, o.name, {}});
  for (const auto& o : current) now.push_back({o.id, o.name, {}});
  domain::keep_list_ids(ids, now);
  json out = json::array();
  for (std::size_t i = 0; i < options.size(); ++i) {
    // Prices come in as paise and are stored as rupees: 2550 is written as 25.5. load_group hands
    // them back in rupees, so a caller must not convert them a second time.
    out.push_back(
        {{"id", ids[i].id}, {"name", options[i].name}, {"price", from_paise(options[i].price)}});
  }
  return out.dump();
}

// The audit form of a group. Option ids and linked dishes are left out, so an entry shows names,
// prices and limits. Changes to the links are recorded by link_addon_group with its own before and
// after lists.
json group_state(const AddonGroupFull& g) {
  json options = json::array();
  for (const auto& o : g.group.options) options.push_back({{"name", o.name}, {"price", o.price}});
  return {{"name", g.group.name},
          {"min_selection", g.group.min_selection},
          {"max_selection", g.group.max_selection},
          {"options", options}};
}

// Adds `id` to (or removes it from) the list in `column` of each dish of `item_ids`; 404 for a
// dish that is not the business's.
Status relink(Connection& c, std::int64_t business_id, const char* column, std::int64_t id,
              const IdList& item_ids, bool attach) {
  for (auto item_id : item_ids) {
    // The column name is joined into the SQL because a placeholder can stand for a value but not
    // for an identifier. It must therefore be a fixed name from the code, as it is in the callers
    // here, and must not come from a request.
    ZM_TRY(rows, c.query(std::string("SELECT ") + column +
                             " AS ids FROM menu_items WHERE id = $1 AND business_id = $2 AND "
                             "deleted = 0",
                         {item_id, business_id}));
    if (rows.empty())
      return Error::not_found("Menu item " + std::to_string(item_id) + " not found");
    IdList ids = stored_ids(rows.s(0, "ids"));
    bool has = holds(ids, id);
    // Nothing is written when the dish is already in the wanted state. Attaching 7 to [3, 7]
    // leaves the row alone, so the list gains no duplicate. Since the row is read inside the loop,
    // a dish named twice in item_ids is changed once.
    if (attach == has) continue;
    if (attach) {
      ids.push_back(id);
    } else {
      // std::remove moves the other ids to the front and erase cuts off the rest, so every copy of
      // the id goes and the order of the others is kept.
      ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
    ZM_CHECK(c.query(
        std::string("UPDATE menu_items SET ") + column + " = $1 WHERE id = $2 AND business_id = $3",
        {ids_text(ids), item_id, business_id}));
  }
  return ok_status();
}

// Removes `id` from the list in `column` of every row of `table` (dishes unless named) of the
// business.
Status unlink_everywhere(Connection& c, std::int64_t business_id, const char* column,
                         std::int64_t id, const std::string& table = "menu_items") {
  // Deleted dishes are included here, unlike in relink, so that no row of the business still
  // points to something about to be deleted. Table and column are joined into the SQL and must be
  // fixed names from the code.
  ZM_TRY(rows, c.query(std::string("SELECT id, ") + column + " AS ids FROM " + table +
                           " WHERE business_id = $1",
                       {business_id}));
  // The rows to change are collected first and written in a second pass, which leaves rows without
  // the id untouched.
  IdList linked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (holds(stored_ids(rows.s(i, "ids")), id)) linked.push_back(rows.i(i, "id"));
  }
  for (auto row_id : linked) {
    // The list is read again just before it is written, so the new text is built from what the row
    // holds at that moment. The row id came from a query already limited to the business, which is
    // why this one does without that condition.
    ZM_TRY(cur,
           c.query(std::string("SELECT ") + column + " AS ids FROM " + table + " WHERE id = $1",
                   {row_id}));
    IdList ids = stored_ids(cur.s(0, "ids"));
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    ZM_CHECK(c.query(std::string("UPDATE ") + table + " SET " + column + " = $1 WHERE id = $2",
                     {ids_text(ids), row_id}));
  }
  return ok_status();
}

// ---- tags

Result<TagRow> load_tag(Connection& c, std::int64_t business_id, std::int64_t id) {
  ZM_TRY(rows,
         c.query("SELECT * FROM menu_tags WHERE id = $1 AND business_id = $2", {id, business_id}));
  if (rows.empty()) return Error::not_found("Tag " + std::to_string(id) + " not found");
  TagRow tag{id, 0, rows.s(0, "name"), rows.s(0, "badge_color")};
  ZM_TRY(items, c.query("SELECT tag_ids_json FROM menu_items WHERE business_id = $1 AND "
                        "deleted = 0",
                        {business_id}));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (holds(stored_ids(items.s(i, "tag_ids_json")), id)) ++tag.item_count;
  }
  return tag;
}

// The dish count is left out, as it changes with the dishes and not with an edit of the tag.
json tag_state(const TagRow& t) { return {{"name", t.name}, {"badge_color", t.badge_color}}; }

// ---- settings

MenuSettings settings_of(const json& j) {
  // Starts from the defaults of MenuSettings and replaces the values whose keys are present.
  // Settings saved before a key was introduced therefore load with that key's default, and
  // anything but a JSON object gives the defaults alone.
  MenuSettings s;
  if (!j.is_object()) return s;
  s.default_hsn_sac_code = j.value("default_hsn_sac_code", s.default_hsn_sac_code);
  s.default_prep_time_min = j.value("default_prep_time_min", s.default_prep_time_min);
  s.default_tax_group_id = j.value("default_tax_group_id", s.default_tax_group_id);
  s.decimal_precision = j.value("decimal_precision", s.decimal_precision);
  s.auto_generate_slugs = j.value("auto_generate_slugs", s.auto_generate_slugs);
  s.overnight_schedules = j.value("overnight_schedules", s.overnight_schedules);
  s.allow_zero_prices = j.value("allow_zero_prices", s.allow_zero_prices);
  s.default_channel = j.value("default_channel", s.default_channel);
  return s;
}

// The counterpart of settings_of, used for both the stored row and the audit entries. The key
// names must be the same in both functions: a field missing here would fall back to its default on
// the next read.
json settings_state(const MenuSettings& s) {
  return {{"default_hsn_sac_code", s.default_hsn_sac_code},
          {"default_prep_time_min", s.default_prep_time_min},
          {"default_tax_group_id", s.default_tax_group_id},
          {"decimal_precision", s.decimal_precision},
          {"auto_generate_slugs", s.auto_generate_slugs},
          {"overnight_schedules", s.overnight_schedules},
          {"allow_zero_prices", s.allow_zero_prices},
          {"default_channel", s.default_channel}};
}

// A business that has never saved its settings has no row and gets the defaults, so callers need
// no case for it. It takes the open connection, so set_prices, bulk and import_catalogue can read
// the settings inside their own transaction.
Result<MenuSettings> load_menu_settings(Connection& c, std::int64_t business_id) {
  ZM_TRY(rows,
         c.query("SELECT settings_json FROM menu_settings WHERE business_id = $1", {business_id}));
  if (rows.empty()) return MenuSettings{};
  return settings_of(parse_or(rows.s(0, "settings_json"), json::object()));
}

// "A, B and 3 more" of a list of dish names.
std::string named(const std::vector<std::string>& names) {
  std::string out;
  // Keeps an error message short when many dishes are affected. With 13 names the first 10 are
  // listed, followed by " and 3 more". With exactly 10 nothing is added, and an empty list gives
  // an empty string.
  std::size_t shown = std::min<std::size_t>(names.size(), 10);
  for (std::size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > shown) out += " and " + std::to_string(names.size() - shown) + " more";
  return out;
}

// ---- prices

PriceRow price_row(const Rows& r, std::size_t i) {
  // Variant, outlet, channel and amount form the ChannelPrice, the form domain::catalogue_price
  // works on. The amount stays in paise.
  return {r.i(i, "id"), r.i(i, "item_id"),
          domain::ChannelPrice{r.i(i, "variant_id"), r.i(i, "location_id"), r.s(i, "channel"),
                               r.i(i, "price_paise")}};
}

// Gives the variant's own price in paise, converted because the row holds it in rupees. No value
// means that the dish has no such variant, which set_prices turns into an error.
std::optional<std::int64_t> variant_price(const MenuItemRow& m, std::int64_t variant_id) {
  for (const auto& v : m.variants) {
    if (v.id == variant_id) return domain::to_paise(v.price);
  }
  return std::nullopt;
}

}  // namespace

// ---- menus

Result<std::vector<MenuRow>> MenuAdminStore::menus(const Tenant& t) {
  using R = std::vector<MenuRow>;
  // The flag is false in the methods here that just read and true in those that write.
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows,
           c.query("SELECT * FROM menus WHERE business_id = $1 ORDER BY id", {t.business_id}));
    R out;
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(menu_row(rows, i));
    // One call fills the counts of the whole list, so categories and dishes are queried once and
    // not once for each menu.
    ZM_CHECK(count_menus(c, t.business_id, out));
    return out;
  });
}

Result<MenuRow> MenuAdminStore::create_menu(const Tenant& t, std::int64_t user_id,
                                            const MenuInput& in) {
  return in_tx<MenuRow>(db_, true, [&](Connection& c) -> Result<MenuRow> {
    ZM_TRY(id, insert_id(c,
                         "INSERT INTO menus (business_id, name, type, status, created_at) VALUES "
                         "($1, $2, $3, $4, $5)",
                         {t.business_id, in.name, in.type, in.status, clock_.now_iso()}));
    // The row is read back after the insert, so the returned value and the audit entry show what
    // was stored. The audit entry is written in the same transaction as the change it describes.
    ZM_TRY(row, load_menu(c, t.business_id, id));
    ZM_CHECK(write_audit(c, clock_, t, user_id,
                         {"menu", id, row.name, "create", "Created new " + row.type + " menu",
                          json::object(), menu_state(row)}));
    return row;
  });
}

Result<MenuRow> MenuAdminStore::update_menu(const Tenant& t, std::int64_t user_id, std::int64_t id,
                                            const Edit<MenuInput>& edit) {
  return in_tx<MenuRow>(db_, true, [&](Connection& c) -> Result<MenuRow> {
    ZM_TRY(cur, load_menu(c, t.business_id, id));
    // The edit callback receives the current values and changes the ones it wants, so fields it
    // leaves alone are written back as they were. If it returns an error, the method ends before
    // anything is written. The other update methods follow the same pattern.
    MenuInput in{cur.name, cur.type, cur.status};
    ZM_CHECK(edit(in));
    ZM_CHECK(
        c.query("UPDATE menus SET name = $1, type = $2, status = $3 WHERE id = $4 AND "
                "business_id = $5",
                {in.name, in.type, in.status, id, t.business_id}));
    ZM_TRY(row, load_menu(c, t.business_id, id));
    std::string summary = "Updated menu parameters";
    // A change of status decides the summary, even if the name or type changed in the same edit.
    // The before and after states in the entry still show those changes.
    if (cur.status != row.status) {
      summary = row.status == "active" ? "Published menu" : "Unpublished menu";
    }
    ZM_CHECK(
        write_audit(c, clock_, t, user_id,
                    {"menu", id, row.name, "update", summary, menu_state(cur), menu_state(row)}));
    return row;
  });
}

Status MenuAdminStore::delete_menu(const Tenant& t, std::int64_t user_id, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // Loaded before the links are removed, because the audit entry needs the number of dishes that
    // were on the menu. After unlinking that count would be zero.
    ZM_TRY(cur, load_menu(c, t.business_id, id));
    // Dishes and categories both keep lists of menu ids, so both tables are cleaned before the
    // menu row goes. The dishes and categories themselves stay.
    ZM_CHECK(unlink_everywhere(c, t.business_id, "menu_ids_json", id));
    ZM_CHECK(unlink_everywhere(c, t.business_id, "menu_ids_json", id, "menu_categories"));
    ZM_CHECK(c.query("DELETE FROM menus WHERE id = $1 AND business_id = $2", {id, t.business_id}));
    return write_audit(c, clock_, t, user_id,
                       {"menu", id, cur.name, "delete",
                        "Deleted menu (" + std::to_string(cur.item_count) + " dishes kept)",
                        menu_state(cur), json::object()});
  });
}

// ---- add-on groups

Result<std::vector<AddonGroupFull>> MenuAdminStore::addon_groups(const Tenant& t) {
  using R = std::vector<AddonGroupFull>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows, c.query("SELECT id FROM addon_groups WHERE business_id = $1 ORDER BY id",
                         {t.business_id}));
    R out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Each group is loaded through load_group, which scans the dishes again for its links. The
      // cost grows with the number of groups times the number of dishes.
      ZM_TRY(g, load_group(c, t.business_id, rows.i(i, "id")));
      out.push_back(std::move(g));
    }
    return out;
  });
}

Result<AddonGroupFull> MenuAdminStore::create_addon_group(const Tenant& t, std::int64_t user_id,
                                                          const AddonGroupInput& in) {
  return in_tx<AddonGroupFull>(db_, true, [&](Connection& c) -> Result<AddonGroupFull> {
    // Options that were not given are stored as an empty list. There are no earlier options to
    // match, so the current list passed to options_text is empty.
    ZM_TRY(id, insert_id(c,
                         "INSERT INTO addon_groups (business_id, name, min_selection, "
                         "max_selection, options_json) VALUES ($1, $2, $3, $4, $5)",
                         {t.business_id, in.name, in.min_selection, in.max_selection,
                          options_text(in.options.value_or(std::vector<AddonOptionInput>{}), {})}));
    ZM_TRY(g, load_group(c, t.business_id, id));
    ZM_CHECK(write_audit(c, clock_, t, user_id,
                         {"addon", id, g.group.name, "create", "Created add-on group",
                          json::object(), group_state(g)}));
    return g;
  });
}

Result<AddonGroupFull> MenuAdminStore::update_addon_group(const Tenant& t, std::int64_t user_id,
                                                          std::int64_t id,
                                                          const Edit<AddonGroupInput>& edit) {
  return in_tx<AddonGroupFull>(db_, true, [&](Connection& c) -> Result<AddonGroupFull> {
    ZM_TRY(cur, load_group(c, t.business_id, id));
    // The options start out unset and not as a copy of the current ones. This lets the code below
    // tell "leave the options alone" from "replace them", where an empty list given by the edit
    // takes all of them away.
    AddonGroupInput in{cur.group.name, cur.group.min_selection, cur.group.max_selection, {}};
    ZM_CHECK(edit(in));
    ZM_CHECK(
        c.query("UPDATE addon_groups SET name = $1, min_selection = $2, max_selection = $3 "
                "WHERE id = $4 AND business_id = $5",
                {in.name, in.min_selection, in.max_selection, id, t.business_id}));
    // The stored options are passed along so that options_text can match the new list against them
    // and keep ids. Recipes are tied to option ids, so an option that got a new id would lose its
    // recipe below.
    if (in.options) {
      ZM_CHECK(
          c.query("UPDATE addon_groups SET options_json = $1 WHERE id = $2 AND "
                  "business_id = $3",
                  {options_text(*in.options, cur.group.options), id, t.business_id}));
    }
    // Must come after the options are written: the ids of this fresh copy decide which recipes are
    // kept.
    ZM_TRY(g, load_group(c, t.business_id, id));
    // The recipes of options taken away go with them, so that a later option given the id of
    // one never inherits its recipe.
    IdList kept;
    for (const auto& o : g.group.options) kept.push_back(o.id);
    ZM_CHECK(delete_addon_recipes(c, t, id, kept));
    ZM_CHECK(write_audit(c, clock_, t, user_id,
                         {"addon", id, g.group.name, "update", "Updated add-on group",
                          group_state(cur), group_state(g)}));
    return g;
  });
}

Status MenuAdminStore::delete_addon_group(const Tenant& t, std::int64_t user_id, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    ZM_TRY(cur, load_group(c, t.business_id, id));
    ZM_CHECK(unlink_everywhere(c, t.business_id, "addon_group_ids_json", id));
    // The empty list means that no option is kept, so the recipes of the whole group go.
    ZM_CHECK(delete_addon_recipes(c, t, id, {}));
    ZM_CHECK(c.query("DELETE FROM addon_groups WHERE id = $1 AND business_id = $2",
                     {id, t.business_id}));
    return write_audit(c, clock_, t, user_id,
                       {"addon", id, cur.group.name, "delete", "Deleted add-on group",
                        group_state(cur), json::object()});
  });
}

Result<AddonGroupFull> MenuAdminStore::link_addon_group(const Tenant& t, std::int64_t user_id,
                                                        std::int64_t id, const IdList& item_ids,
                                                        bool attach) {
  return in_tx<AddonGroupFull>(db_, true, [&](Connection& c) -> Result<AddonGroupFull> {
    // Loaded first for two reasons: an unknown group ends the call before any dish is touched, and
    // the dishes linked so far are needed for the audit entry.
    ZM_TRY(cur, load_group(c, t.business_id, id));
    ZM_CHECK(relink(c, t.business_id, "addon_group_ids_json", id, item_ids, attach));
    ZM_TRY(g, load_group(c, t.business_id, id));
    // The summary counts the dishes that were asked for, including those already in the wanted
    // state. The two id lists show which links really changed.
    ZM_CHECK(write_audit(c, clock_, t, user_id,
                         {"addon",
                          id,
                          g.group.name,
                          "update",
                          std::string(attach ? "Attached to " : "Detached from ") +
                              std::to_string(item_ids.size()) + " dishes",
                          {{"item_ids", cur.item_ids}},
                          {{"item_ids", g.item_ids}}}));
    return g;
  });
}

// ---- tags

Result<std::vector<TagRow>> MenuAdminStore::tags(const Tenant& t) {
  using R = std::vector<TagRow>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows,
           c.query("SELECT * FROM menu_tags WHERE business_id = $1 ORDER BY id", {t.business_id}));
    ZM_TRY(items, c.query("SELECT tag_ids_json FROM menu_items WHERE business_id = $1 AND "
                          "deleted = 0",
                          {t.business_id}));
    // Counts the dishes of all tags in one pass over the dishes, where calling load_tag for each
    // tag would scan them again every time.
    std::map<std::int64_t, std::int64_t> counts;
    for (std::size_t i = 0; i < items.size(); ++i) {
      for (auto id : stored_ids(items.s(i, "tag_ids_json"))) ++counts[id];
    }
    R out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::int64_t id = rows.i(i, "id");
      // Indexing the map gives 0 for a tag that is on no dish, so unused tags are listed with a
      // count of zero.
      out.push_back({id, counts[id], rows.s(i, "name"), rows.s(i, "badge_color")});
    }
    return out;
  });
}

Result<TagRow> MenuAdminStore::create_tag(const Tenant& t, std::int64_t user_id,
                                          const TagInput& in) {
  return in_tx<TagRow>(db_, true, [&](Connection& c) -> Result<TagRow> {
    ZM_TRY(id, insert_id(c,
                         "INSERT INTO menu_tags (business_id, name, badge_color, created_at) "
                         "VALUES ($1, $2, $3, $4)",
                         {t.business_id, in.name, in.badge_color, clock_.now_iso()}));
    ZM_TRY(tag, load_tag(c, t.business_id, id));
    ZM_CHECK(write_audit(
        c, clock_, t, user_id,
        {"tag", id, tag.name, "create", "Created tag", json::object(), tag_state(tag)}));
    return tag;
  });
}

Result<TagRow> MenuAdminStore::update_tag(const Tenant& t, std::int64_t user_id, std::int64_t id,
                                          const Edit<TagInput>& edit) {
  return in_tx<TagRow>(db_, true, [&](Connection& c) -> Result<TagRow> {
    ZM_TRY(cur, load_tag(c, t.business_id, id));
    // Carries the current name and colour into the edit, so that a change of one keeps the other.
    TagInput in{cur.name, cur.badge_color};
    ZM_CHECK(edit(in));
    ZM_CHECK(
        c.query("UPDATE menu_tags SET name = $1, badge_color = $2 WHERE id = $3 AND "
                "business_id = $4",
                {in.name, in.badge_color, id, t.business_id}));
    ZM_TRY(tag, load_tag(c, t.business_id, id));
    ZM_CHECK(write_audit(
        c, clock_, t, user_id,
        {"tag", id, tag.name, "update", "Updated tag", tag_state(cur), tag_state(tag)}));
    return tag;
  });
}

Status MenuAdminStore::delete_tag(const Tenant& t, std::int64_t user_id, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // The name and colour are taken here, while the row still exists, for the audit entry written
    // after the delete.
    ZM_TRY(cur, load_tag(c, t.business_id, id));
    ZM_CHECK(unlink_everywhere(c, t.business_id, "tag_ids_json", id));
    ZM_CHECK(
        c.query("DELETE FROM menu_tags WHERE id = $1 AND business_id = $2", {id, t.business_id}));
    return write_audit(
        c, clock_, t, user_id,
        {"tag", id, cur.name, "delete", "Deleted tag", tag_state(cur), json::object()});
  });
}

Result<TagRow> MenuAdminStore::link_tag(const Tenant& t, std::int64_t user_id, std::int64_t id,
                                        const IdList& item_ids, bool attach) {
  return in_tx<TagRow>(db_, true, [&](Connection& c) -> Result<TagRow> {
    ZM_TRY(cur, load_tag(c, t.business_id, id));
    ZM_CHECK(relink(c, t.business_id, "tag_ids_json", id, item_ids, attach));
    ZM_TRY(tag, load_tag(c, t.business_id, id));
    // A TagRow holds a count and not the dishes, so the entry records the number before and after.
    // Attaching a tag to three dishes, one of which already has it, might read 5 before and 7
    // after.
    ZM_CHECK(write_audit(c, clock_, t, user_id,
                         {"tag",
                          id,
                          tag.name,
                          "update",
                          std::string(attach ? "Attached to " : "Detached from ") +
                              std::to_string(item_ids.size()) + " dishes",
                          {{"item_count", cur.item_count}},
                          {{"item_count", tag.item_count}}}));
    return tag;
  });
}

// ---- prices

Result<std::vector<PriceRow>> MenuAdminStore::prices(const Tenant& t,
                                                     std::optional<std::int64_t> location_id) {
  // Without an outlet the prices of all outlets are returned. The optional condition uses $2
  // because its value is the second one pushed; a further condition would have to keep the text
  // and the parameters in the same order.
  std::string sql = "SELECT * FROM menu_prices WHERE business_id = $1";
  Params params{t.business_id};
  if (location_id) {
    sql += " AND location_id = $2";
    params.push_back(*location_id);
  }
  return all_rows<PriceRow>(db_, sql + " ORDER BY item_id, variant_id, location_id, channel",
                            params, price_row);
}

// Sets or removes outlet prices, one row at a time. `removes` runs parallel to `rows` and must be
// at least as long, as removes[i] is read for each row. The result holds the prices that were set;
// a removed one does not appear in it.
Result<std::vector<PriceRow>> MenuAdminStore::set_prices(const Tenant& t, std::int64_t user_id,
                                                         const std::vector<PriceInput>& rows,
                                                         const std::vector<bool>& removes) {
  using R = std::vector<PriceRow>;
  return in_tx<R>(db_, true, [&](Connection& c) -> Result<R> {
    ZM_TRY(settings, load_menu_settings(c, t.business_id));
    R out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const PriceInput& p = rows[i];
      std::string at = "prices[" + std::to_string(i) + "]";
      // The dish is loaded anew for each row, so a second row for the same dish starts from what
      // the first one wrote.
      ZM_TRY(item, load_item(c, t.business_id, p.item_id));
      std::optional<std::int64_t> vp;
      std::string name = item.name;
      // Variant id 0 stands for the dish itself. Any other id must be one of the dish's variants,
      // and its name is added to the dish name for the audit entry, as in "Dish (Large)".
      if (p.price.variant_id != 0) {
        vp = variant_price(item, p.price.variant_id);
        if (!vp) {
          return Error::invalid(at + ".variant_id: " + item.name + " has no variant " +
                                std::to_string(p.price.variant_id));
        }
        for (const auto& v : item.variants) {
          if (v.id == p.price.variant_id) name += " (" + v.name + ")";
        }
      }
      ZM_TRY(loc, c.query("SELECT name FROM locations WHERE id = $1 AND business_id = $2",
                          {p.price.location_id, t.business_id}));
      if (loc.empty()) {
        return Error::not_found("Outlet " + std::to_string(p.price.location_id) + " not found");
      }
      // A removal is let through whatever amount it carries, because its price is never stored.
      if (!removes[i] && p.price.price == 0 && !settings.allow_zero_prices) {
        return Error::invalid(at + ".price: must be above 0 (zero prices are not allowed)");
      }
      // The price in force before this row, worked out from the dish as loaded above. It is
      // compared with the new price to decide on the history entry and is the old price in the
      // audit trail.
      std::int64_t old = domain::catalogue_price(
          item.price, vp, p.price.variant_id,
          [&] {
            // catalogue_price takes bare channel prices, so they are picked out of the dish's
            // price rows, which also carry ids.
            std::vector<domain::ChannelPrice> v;
            for (const auto& r : item.prices) {
              v.push_back(r.price);
            }
            return v;
          }(),
          p.price.location_id, p.price.channel);
      // Serves both cases: a removal ends here, and a new price is inserted below in place of the
      // old row. The result is one row for a given dish, variant, outlet and channel, with a new
      // id after each change.
      ZM_CHECK(c.query(
          "DELETE FROM menu_prices WHERE business_id = $1 AND item_id = $2 AND "
          "variant_id = $3 AND location_id = $4 AND channel = $5",
          {t.business_id, p.item_id, p.price.variant_id, p.price.location_id, p.price.channel}));
      // This is the price that holds once the outlet price is gone: the variant's own, or else the
      // dish's. If a dish at 250.00 had an outlet price of 280.00, removing it gives an old price
      // of 280.00 and a new one of 250.00. When a price is set, the value is replaced below.
      std::int64_t now_price = vp.value_or(item.price);
      if (!removes[i]) {
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO menu_prices (business_id, item_id, variant_id, "
                             "location_id, channel, price_paise) VALUES ($1, $2, $3, $4, $5, $6)",
                             {t.business_id, p.item_id, p.price.variant_id, p.price.location_id,
                              p.price.channel, p.price.price}));
        out.push_back({id, p.item_id, p.price});
        now_price = p.price.price;
      }
      // Setting the same amount again adds nothing to the price history, though the audit entry
      // below is still written.
      if (now_price != old) {
        ZM_CHECK(keep_replaced_price(c, t.business_id, p.item_id, p.price.variant_id,
                                     p.price.location_id, p.price.channel, old, clock_.now_iso()));
      }
      ZM_CHECK(write_audit(
          c, clock_, t, user_id,
          {"price",
           p.item_id,
           name,
           "update",
           p.price.channel + " price at " + loc.s(0, "name") + " " + rupees_text(old) + " \u2192 " +
               rupees_text(now_price) + (removes[i] ? " (outlet price removed)" : ""),
           {{"price", from_paise(old)}},
           {{"price", from_paise(now_price)},
            {"location_id", p.price.location_id},
            {"channel", p.price.channel},
            {"variant_id", p.price.variant_id}}}));
    }
    return out;
  });
}

// ---- bulk

Result<std::int64_t> MenuAdminStore::bulk(const Tenant& t, std::int64_t user_id,
                                          const BulkInput& in) {
  return in_tx<std::int64_t>(db_, true, [&](Connection& c) -> Result<std::int64_t> {
    ZM_TRY(settings, load_menu_settings(c, t.business_id));
    // The work runs in three steps: load the dishes, work out and check the new values, then
    // write. A price that is not allowed is thus found before the first dish is changed.
    std::vector<MenuItemRow> items;
    for (auto id : in.item_ids) {
      ZM_TRY(item, load_item(c, t.business_id, id));
      items.push_back(std::move(item));
    }
    std::vector<MenuItemInput> next;
    std::vector<std::string> negative, zero;
    for (const auto& m : items) {
      // Starts from a full copy of the dish's current values, so the action changes its own fields
      // and write_item puts the rest back as they were.
      MenuItemInput n = item_input(m);
      if (in.action == "set_available") n.is_available = true;
      if (in.action == "set_unavailable") n.is_available = false;
      // The menus are replaced together with the category, so the caller must supply the menu list
      // that goes with it.
      if (in.action == "assign_category") {
        n.category_id = in.category_id;
        n.menu_ids = in.menu_ids;
      }
      if (in.action == "update_price") {
        // The new price is worked out from the loaded price. Offending dishes are collected
        // instead of stopping at the first, so that one error can name them. A price below zero is
        // refused whatever the settings say, while exactly zero depends on allow_zero_prices.
        n.price = domain::apply_price_mode(in.mode, m.price, in.value);
        if (n.price < 0) negative.push_back(m.name);
        if (n.price == 0 && !settings.allow_zero_prices) zero.push_back(m.name);
      }
      next.push_back(std::move(n));
    }
    if (!negative.empty()) {
      return Error::invalid("value: the new price would fall below \u20b90.00 for " +
                            named(negative));
    }
    if (!zero.empty()) {
      return Error::invalid(
          "value: the new price would be \u20b90.00 (zero prices are not "
          "allowed) for " +
          named(zero));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      ZM_CHECK(write_item(c, t.business_id, items[i], next[i], clock_.now_iso()));
      ZM_CHECK(write_audit(c, clock_, t, user_id, item_update_audit(items[i], next[i])));
    }
    // One entry for the action as a whole, on top of the entry each dish received above. It
    // belongs to no single dish, so its entity id is empty. The value is recorded for price
    // changes alone.
    json payload = {{"action", in.action}, {"item_ids", in.item_ids}};
    if (in.action == "update_price") payload["value"] = in.value;
    ZM_CHECK(write_audit(
        c, clock_, t, user_id,
        {"item", std::nullopt, "Bulk (" + std::to_string(items.size()) + " items)", "bulk_update",
         "Executed bulk action: " + in.action, json::object(), payload}));
    return static_cast<std::int64_t>(items.size());
  });
}

// ---- import

Result<json> MenuAdminStore::import_catalogue(const Tenant& t, std::int64_t user_id,
                                              const std::vector<ImportRow>& rows) {
  return in_tx<json>(db_, true, [&](Connection& c) -> Result<json> {
    ZM_TRY(settings, load_menu_settings(c, t.business_id));
    ZM_TRY(cats, c.query("SELECT id, name FROM menu_categories WHERE business_id = $1 ORDER BY id",
                         {t.business_id}));
    // emplace does not replace an existing key, so if two categories differ just in letter case,
    // the one with the lower id is used. With "Starters" as 3 and "starters" as 7, imported rows
    // go to 3.
    std::map<std::string, std::int64_t> category;  // by lower-case name
    for (std::size_t i = 0; i < cats.size(); ++i) {
      category.emplace(domain::lower(cats.s(i, "name")), cats.i(i, "id"));
    }
    std::int64_t made = 0, changed = 0, same = 0, new_categories = 0;
    std::string now = clock_.now_iso();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const ImportRow& row = rows[r];
      // Rows are counted from 1 in messages, unlike the zero-based "prices[0]" form of set_prices.
      std::string row_no = "Row " + std::to_string(r + 1) + ": ";
      if (row.item.price == 0 && !settings.allow_zero_prices) {
        return Error::invalid(row_no + "price must be above 0 (zero prices are not allowed)");
      }
      std::string key = domain::lower(row.category);
      auto cat = category.find(key);
      // An unknown category is created on the spot and placed after the known names: with four in
      // the map it gets sort order 5. It is then added to the map, so later rows with the same
      // name in any letter case use it and no second one is made.
      if (cat == category.end()) {
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO menu_categories (business_id, name, slug, description, "
                             "sort_order, is_active, created_at) VALUES ($1, $2, $3, '', $4, 1, "
                             "$5)",
                             {t.business_id, row.category, domain::slugify(row.category),
                              static_cast<std::int64_t>(category.size() + 1), now}));
        cat = category.emplace(key, id).first;
        ++new_categories;
      }
      MenuItemInput in = row.item;
      in.category_id = cat->second;
      std::optional<MenuItemRow> match;
      // The SKU is tried first, and the slug when the SKU is empty or finds nothing. A row whose
      // SKU belongs to one dish and whose slug belongs to another therefore updates the dish with
      // the SKU.
      if (!in.sku.empty()) {
        ZM_TRY(found, find_item_by(c, t.business_id, "sku", in.sku));
        match = std::move(found);
      }
      if (!match && !in.slug.empty()) {
        ZM_TRY(found, find_item_by(c, t.business_id, "slug", in.slug));
        match = std::move(found);
      }
      if (!match) {
        // The error is handled by hand so that the row number can be put before its message. It is
        // reported as invalid input, whatever kind it was.
        auto id = insert_item(c, t.business_id, in, now);
        if (!id) return Error::invalid(row_no + id.error().message);
        // Each imported dish has its own entry, so its trail starts with the import.
        ZM_CHECK(write_audit(c, clock_, t, user_id,
                             {"item", *id, in.name, "create",
                              "Imported dish '" + in.name + "' at " + rupees_text(in.price),
                              json::object(), price_state(in.price, in.is_available)}));
        ++made;
        continue;
      }
      MenuItemInput cur = item_input(*match);
      // A row without variants has nothing to compare and counts as the same. Otherwise the stored
      // ids are first matched to the incoming variants, so a missing id does not look like a
      // change, and both lists are compared in their text form.
      bool variants_same =
          !in.variants ||
          variants_text(with_ids(*in.variants, match->variants)) == variants_text([&] {
            std::vector<VariantInput> v;
            for (const auto& x : match->variants) {
              // Stored variants are turned into the input form, with rupees back to paise and the
              // default flag to a bool, so that both sides are written out the same way.
              v.push_back({x.id, x.name, x.sku, domain::to_paise(x.price), x.is_default == 1});
            }
            return v;
          }());
      bool same_row = variants_same && cur.category_id == in.category_id && cur.name == in.name &&
                      cur.price == in.price && cur.hsn_sac_code == in.hsn_sac_code &&
                      cur.dietary_type == in.dietary_type && cur.is_available == in.is_available &&
                      cur.tax_group_id == in.tax_group_id && cur.sku == in.sku &&
                      cur.slug == in.slug;
      if (same_row) {
        // The dish is left alone, with no write and no audit entry, so importing the same file
        // again does not fill the trail.
        ++same;
        continue;
      }
      // What the file does not carry stays as it is.
      in.description = in.description.empty() ? cur.description : in.description;
      in.image_url = cur.image_url;
      auto st = write_item(c, t.business_id, *match, in, now);
      if (!st) return Error::invalid(row_no + st.error().message);
      ZM_CHECK(write_audit(c, clock_, t, user_id, item_update_audit(*match, in)));
      ++changed;
    }
    // Every row ends as created, updated or unchanged, so these three add up to the number of
    // rows. New categories are counted apart.
    json result = {{"created", made},
                   {"updated", changed},
                   {"unchanged", same},
                   {"categories_created", new_categories}};
    // An import that changed nothing leaves no summary entry. Creating a category is enough for
    // one, even if no dish changed.
    if (made + changed + new_categories > 0) {
      ZM_CHECK(write_audit(
          c, clock_, t, user_id,
          {"item", std::nullopt, "Import (" + std::to_string(rows.size()) + " rows)", "bulk_update",
           "Imported catalogue: " + std::to_string(made) + " created, " + std::to_string(changed) +
               " updated, " + std::to_string(same) + " unchanged",
           json::object(), result}));
    }
    return result;
  });
}

// ---- audit

Result<std::vector<AuditRow>> MenuAdminStore::audit(const Tenant& t, const std::string& entity_type,
                                                    std::optional<std::int64_t> entity_id,
                                                    std::int64_t limit) {
  // Each filter pushes its value first and then takes its number from the size of the list. With
  // an entity id but no type, the id is $2 and the limit $3. An empty type or an absent id means
  // no filter.
  std::string sql = "SELECT * FROM menu_audit WHERE business_id = $1";
  Params params{t.business_id};
  if (!entity_type.empty()) {
    params.push_back(entity_type);
    sql += " AND entity_type = $" + std::to_string(params.size());
  }
  if (entity_id) {
    params.push_back(*entity_id);
    sql += " AND entity_id = $" + std::to_string(params.size());
  }
  params.push_back(limit);
  // Ordering by descending id puts the newest entries first, so the limit cuts off the oldest.
  sql += " ORDER BY id DESC LIMIT $" + std::to_string(params.size());
  return all_rows<AuditRow>(db_, sql, params, [](const Rows& r, std::size_t i) {
    return AuditRow{r.i(i, "id"),
                    opt_i(r, i, "entity_id"),
                    r.s(i, "created_at"),
                    r.s(i, "user_name"),
                    r.s(i, "entity_type"),
                    r.s(i, "entity_name"),
                    r.s(i, "action"),
                    r.s(i, "change_summary"),
                    parse_or(r.s(i, "old_json"), json::object()),
                    parse_or(r.s(i, "new_json"), json::object())};
  });
}

// ---- pictures

Result<MenuItemRow> MenuAdminStore::set_image(const Tenant& t, std::int64_t user_id,
                                              std::int64_t item_id, const std::string& media_type,
                                              const std::string& bytes) {
  return in_tx<MenuItemRow>(db_, true, [&](Connection& c) -> Result<MenuItemRow> {
    ZM_TRY(cur, load_item(c, t.business_id, item_id));
    // Read once, so the stored time and the version in the address come from the same moment.
    std::int64_t now = clock_.now_ms();
    // Removing the old row first leaves one picture for a dish, whether or not it had one before.
    ZM_CHECK(c.query("DELETE FROM menu_item_images WHERE business_id = $1 AND item_id = $2",
                     {t.business_id, item_id}));
    // size_bytes is the size of the picture itself. The base64 text stored beside it is about a
    // third longer.
    ZM_CHECK(
        c.query("INSERT INTO menu_item_images (business_id, item_id, media_type, size_bytes, "
                "data_base64, updated_at) VALUES ($1, $2, $3, $4, $5, $6)",
                {t.business_id, item_id, media_type, static_cast<std::int64_t>(bytes.size()),
                 domain::base64_encode(bytes), domain::iso_time(now)}));
    // A new address for each picture: a copy of the old one kept by a client is never shown
    // for the new one.
    std::string url =
        "/v2/menu/items/" + std::to_string(item_id) + "/image?v=" + std::to_string(now);
    ZM_CHECK(c.query("UPDATE menu_items SET image_url = $1 WHERE id = $2 AND business_id = $3",
                     {url, item_id, t.business_id}));
    // The size is rounded up to whole kilobytes: 1024 bytes give 1 KB and 1025 give 2 KB. The
    // entry holds the two addresses and not the picture data.
    ZM_CHECK(write_audit(c, clock_, t, user_id,
                         {"item",
                          item_id,
                          cur.name,
                          "update",
                          "Changed the picture (" + media_type + ", " +
                              std::to_string((bytes.size() + 1023) / 1024) + " KB)",
                          {{"image_url", cur.image_url}},
                          {{"image_url", url}}}));
    // Loaded again because the copy read at the start still has the old address.
    return load_item(c, t.business_id, item_id);
  });
}

Result<DishImage> MenuAdminStore::image(const Tenant& t, std::int64_t item_id) {
  return in_tx<DishImage>(db_, false, [&](Connection& c) -> Result<DishImage> {
    // The join hides the picture of a deleted dish even while its image row exists. A dish that
    // does not exist, is deleted or has no picture gives the same 404.
    ZM_TRY(rows, c.query("SELECT i.media_type, i.data_base64 FROM menu_item_images i JOIN "
                         "menu_items m ON m.id = i.item_id AND m.business_id = i.business_id "
                         "WHERE i.business_id = $1 AND i.item_id = $2 AND m.deleted = 0",
                         {t.business_id, item_id}));
    if (rows.empty()) {
      return Error::not_found("Menu item " + std::to_string(item_id) + " has no picture");
    }
    auto bytes = domain::base64_decode(rows.s(0, "data_base64"));
    // The caller did nothing wrong if the stored text cannot be decoded, so this is an internal
    // error and not a 404.
    if (!bytes) return Error::internal("stored picture is not base64");
    return DishImage{rows.s(0, "media_type"), std::move(*bytes)};
  });
}

// ---- settings

Result<MenuSettings> MenuAdminStore::settings(const Tenant& t) {
  return in_tx<MenuSettings>(db_, false,
                             [&](Connection& c) { return load_menu_settings(c, t.business_id); });
}

Result<MenuSettings> MenuAdminStore::update_settings(const Tenant& t, std::int64_t user_id,
                                                     const Edit<MenuSettings>& edit) {
  return in_tx<MenuSettings>(db_, true, [&](Connection& c) -> Result<MenuSettings> {
    ZM_TRY(cur, load_menu_settings(c, t.business_id));
    // The edit works on a copy, because the values before it are needed for the audit entry.
    MenuSettings next = cur;
    ZM_CHECK(edit(next));
    // Delete and insert together cover both the first save and later ones, with no need to know
    // whether a row exists. The settings are written as a whole, so defaults in force at the time
    // are stored too and no longer follow a later change of the defaults.
    ZM_CHECK(c.query("DELETE FROM menu_settings WHERE business_id = $1", {t.business_id}));
    ZM_CHECK(c.query("INSERT INTO menu_settings (business_id, settings_json) VALUES ($1, $2)",
                     {t.business_id, settings_state(next).dump()}));
    ZM_CHECK(write_audit(
        c, clock_, t, user_id,
        {"menu", std::nullopt, "System Settings", "update", "Updated menu module configuration",
         settings_state(cur), settings_state(next)}));
    return next;
  });
}

}  // namespace zelmora::store
