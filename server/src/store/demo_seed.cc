// The demonstration catalogue, floor and guests, with the ids and prices the client shows
// offline, so a new install looks the same online.
#include "server/src/store/demo_seed.h"

#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"
#include "server/src/store/sql_util.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

namespace {

// Only the id part of a picture is kept with each sample item, so a change of width or quality for
// the whole catalogue is made here.
std::string photo(const char* id) {
  return std::string("https://images.unsplash.com/photo-") + id + "?w=600&q=80";
}

// The price goes into the JSON as written, in rupees, while the price column of the item goes
// through domain::to_paise. The default flag is stored as 1 or 0, not as a JSON boolean.
json variant(int id, const char* name, double price, const char* sku, bool def) {
  return {{"id", id}, {"name", name}, {"price", price}, {"sku", sku}, {"is_default", def ? 1 : 0}};
}

// One row of the sample menu. The category is the one-based place in the cats array of run, not a
// database id, because the ids are known only after the categories are inserted. The field order
// matters: the rows are filled by position.
struct SampleItem {
  int id, category;
  const char* name;
  double price;
  const char* diet;
  int prep;
  const char* description;
  const char* image;
  // Both are JSON arrays that run dumps to text. Items without variants or groups pass
  // json::array(), which dumps as [], where a default json value would dump as null.
  json variants, addon_groups;
};

// Explicit ids are used only when none of them is taken (a fresh database); a second seeded
// workspace gets fresh ids instead.
Result<bool> ids_free(Connection& c, const char* table, int max_id) {
  // The count covers the rows of every business, since ids are shared by the whole table. A single
  // row with id 3 is enough to make a check up to 6 fail, and then the whole batch takes ids from
  // the database.
  ZM_TRY(rows, c.query(std::string("SELECT COUNT(*) AS n FROM ") + table + " WHERE id <= $1",
                       {std::int64_t{max_id}}));
  return rows.i(0, "n") == 0;
}

// PostgreSQL doesn't advance a serial sequence when a row brings its own id. Without this step the
// next ordinary insert would be given an id that the seed already used. After six categories with
// ids 1 to 6 the sequence is set to 6, so the next one gets 7. Call it after the inserts, when
// MAX(id) has a value.
Status sync_sequence(Connection& c, const char* table) {
  if (c.dialect() != Dialect::kPostgres) return ok_status();
  ZM_CHECK(c.query(std::string("SELECT setval(pg_get_serial_sequence('") + table +
                   "', 'id'), (SELECT MAX(id) FROM " + table + "))"));
  return ok_status();
}

// INSERT of constant column names with bound values; with `id` set, the row takes that id.
Result<std::int64_t> insert_row(Connection& c, const char* table, std::vector<std::string> cols,
                                Params values, std::optional<std::int64_t> id) {
  // The id goes to the front of both lists, so that each column still stands at the same place as
  // its value.
  if (id) {
    cols.insert(cols.begin(), "id");
    values.insert(values.begin(), *id);
  }
  std::string names, marks;
  // Builds the column list and the numbered placeholders side by side: the columns id and name
  // give "id, name" and "$1, $2". Table and column names are joined into the SQL text, so callers
  // must pass constants; only the values are bound.
  for (std::size_t i = 0; i < cols.size(); ++i) {
    names += (i ? ", " : "") + cols[i];
    marks += (i ? ", $" : "$") + std::to_string(i + 1);
  }
  return insert_id(
      c, std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")", values);
}

// An empty result makes insert_row leave out the id column, and the database then assigns the id.
std::optional<std::int64_t> pick(bool explicit_ids, std::int64_t id) {
  return explicit_ids ? std::optional<std::int64_t>{id} : std::nullopt;
}

}  // namespace

// The steps run in one transaction and in a fixed order: groups and categories come before the
// items, because the items store the ids those inserts returned. The sample tables go to one
// outlet, the guests to the business as a whole.
Status DemoSeed::run(std::int64_t business_id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // With several outlets, the one with the lowest id gets the address and the tables.
    ZM_TRY(loc, c.query("SELECT id FROM locations WHERE business_id = $1 ORDER BY id LIMIT 1",
                        {business_id}));
    if (loc.empty()) return Error::not_found("Workspace has no outlet");
    std::int64_t location_id = loc.i(0, "id");
    // Categories alone decide whether a menu exists. The check comes before the first write, so a
    // refused workspace keeps its names, addresses and tables as they were.
    ZM_TRY(existing, c.query("SELECT COUNT(*) AS n FROM menu_categories WHERE business_id = $1",
                             {business_id}));
    if (existing.i(0, "n") > 0) return Error::conflict("The workspace already has a menu");
    // Read once, so that the categories, items and guests share one creation time.
    std::string now = clock_.now_iso();

    // A demonstration identity for the printouts, where init was given none.
    ZM_CHECK(
        c.query("UPDATE businesses SET legal_name = CASE WHEN legal_name = name THEN $1 "
                "ELSE legal_name END, phone = CASE WHEN phone = '' THEN $2 ELSE phone END "
                "WHERE id = $3",
                {"ZelMora Demo Kitchens Pvt. Ltd.", "+91 80 4000 1234", business_id}));
    // The state code and the first two digits of the GSTIN agree (29), as a GSTIN begins with the
    // code of its state. Keep them in step when changing the address.
    const std::pair<const char*, const char*> kOutlet[] = {
        {"address_line1", "12, 80 Feet Road, Koramangala"},
        {"city", "Bengaluru"},
        {"state", "Karnataka"},
        {"state_code", "29"},
        {"postal_code", "560034"},
        {"gstin", "29ABCDE1234F1Z5"},
        {"fssai_number", "11223344556677"},
        {"phone", "+91 80 4000 1234"}};
    // Each column has its own UPDATE with its own test for empty text. An outlet that already has
    // a city but no phone keeps the city and gets the sample phone.
    for (const auto& [column, value] : kOutlet) {
      // Column names are constants of this file; only the values are bound.
      ZM_CHECK(c.query(std::string("UPDATE locations SET ") + column + " = $1 WHERE id = $2 AND " +
                           column + " = ''",
                       {value, location_id}));
    }

    // Add-on groups; items refer to them by id.
    ZM_TRY(free_groups, ids_free(c, "addon_groups", 2));
    // The order of this array gives the ids, 1 and 2, and the items below refer to the groups by
    // the same places. Option ids and prices stay inside the JSON text, so they are the same in
    // every seeded workspace, even when the group ids are not.
    json groups = json::array(
        {{{"name", "Extra Cheese & Dips"},
          {"min", 0},
          {"max", 3},
          {"options",
           json::array({{{"id", 101}, {"name", "Extra Mozzarella"}, {"price", 60}},
                        {{"id", 102}, {"name", "Truffle Mayo Dip"}, {"price", 40}},
                        {{"id", 103}, {"name", "Spicy Peri-Peri Dip"}, {"price", 35}}})}},
         {{"name", "Crust & Portion Upgrade"},
          {"min", 1},
          {"max", 1},
          {"options",
           json::array({{{"id", 201}, {"name", "Regular Crust"}, {"price", 0}},
                        {{"id", 202}, {"name", "Cheese Burst Crust"}, {"price", 90}},
                        {{"id", 203}, {"name", "Whole Wheat Thin Crust"}, {"price", 45}}})}}});
    std::vector<std::int64_t> group_ids;
    // The id asked for is the place plus one, so the limit given to ids_free has to equal the
    // number of groups. The id that comes back is kept, whichever way it was chosen.
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const json& gr = groups[g];
      ZM_TRY(gid,
             insert_row(c, "addon_groups",
                        {"business_id", "name", "min_selection", "max_selection", "options_json"},
                        {business_id, gr["name"].get<std::string>(), gr["min"].get<std::int64_t>(),
                         gr["max"].get<std::int64_t>(), gr["options"].dump()},
                        pick(free_groups, static_cast<std::int64_t>(g + 1))));
      group_ids.push_back(gid);
    }
    ZM_CHECK(sync_sequence(c, "addon_groups"));

    // Local to run, as nothing else needs the shape; the slug is written out by hand here, while
    // the items derive theirs from the name.
    struct Cat {
      const char *name, *slug, *description;
      bool active;
    };
    // The place in this array gives the wished id, the sort order and the number that SampleItem
    // uses, so a new category belongs at the end. The last one is inactive and no sample item
    // points to it.
    const Cat cats[] = {
        {"Starters & Appetizers", "starters-appetizers", "Small plates to open the meal.", true},
        {"Gourmet Mains", "gourmet-mains", "Hearty bowls and signature mains.", true},
        {"Artisanal Pizzas & Pasta", "artisanal-pizzas-pasta", "Wood-fired pizzas and pasta.",
         true},
        {"Beverages & Cocktails", "beverages-cocktails", "Coffee, coolers and mocktails.", true},
        {"Decadent Desserts", "decadent-desserts", "Sweet endings.", true},
        {"Seasonal Specials (Unassigned)", "seasonal-specials", "Dishes waiting for a menu.",
         false},
    };
    ZM_TRY(free_cats, ids_free(c, "menu_categories", 6));
    std::vector<std::int64_t> cat_ids;
    // If ids 1 to 6 are free, the third category gets id 3; otherwise it gets what the database
    // gives. Its sort order is 3 in both cases.
    for (std::size_t i = 0; i < std::size(cats); ++i) {
      ZM_TRY(cid, insert_row(
                      c, "menu_categories",
                      {"business_id", "name", "slug", "description", "sort_order", "is_active",
                       "created_at"},
                      {business_id, cats[i].name, cats[i].slug, cats[i].description,
                       static_cast<std::int64_t>(i + 1), std::int64_t{cats[i].active ? 1 : 0}, now},
                      pick(free_cats, static_cast<std::int64_t>(i + 1))));
      cat_ids.push_back(cid);
    }
    ZM_CHECK(sync_sequence(c, "menu_categories"));

    // Built from the returned ids, not from 1 and 2: if the groups were given 8 and 9, g1 is [8]
    // and g12 is [8,9]. This has to stay below the loop that inserts the groups.
    json g1 = json::array({group_ids[0]}), g12 = json::array({group_ids[0], group_ids[1]});
    // Where an item has variants, its own price equals that of the default variant: the chicken
    // bowl costs 450, as does its full meal bowl, although the half bowl is listed first at 320.
    // Change both together.
    const SampleItem items[] = {
        {1, 1, "Truffle Mushroom Arancini", 349, "veg", 15,
         "Crisp risotto balls with wild mushrooms and truffle oil.", "1541529086526-db283c563270",
         json::array({variant(11, "4 Pieces", 349, "ARAN-4P", true),
                      variant(12, "6 Pieces", 489, "ARAN-6P", false)}),
         g1},
        {2, 2, "Smoked Butter Chicken Bowl", 450, "non_veg", 20,
         "Charcoal-smoked chicken in makhani gravy over saffron rice.",
         "1603894584373-5ac82b2ae398",
         json::array({variant(21, "Half Bowl", 320, "BC-HALF", false),
                      variant(22, "Full Meal Bowl", 450, "BC-FULL", true)}),
         g1},
        {3, 3, "Quattro Formaggi Sourdough Pizza", 599, "veg", 18,
         "Four cheeses on a slow-fermented sourdough base.", "1513104890138-7c749659a591",
         json::array({variant(31, "10 Inch Medium", 599, "PZ-10", true),
                      variant(32, "12 Inch Large", 749, "PZ-12", false)}),
         g12},
        {4, 4, "Cold Brew Nitro Espresso", 180, "vegan", 5,
         "Eighteen-hour cold brew charged with nitrogen.", "1461023058943-07fcbe16d735",
         json::array({variant(41, "Regular 300ml", 180, "CB-300", true),
                      variant(42, "Large 500ml", 240, "CB-500", false)}),
         json::array()},
        {5, 4, "Fresh Passionfruit & Mint Mojito", 210, "vegan", 7,
         "Passionfruit, lime and garden mint over crushed ice.", "1551538827-9c037cb4f32a",
         json::array(), json::array()},
        {6, 5, "Belgian Molten Chocolate Lava Cake", 280, "veg", 12,
         "Dark Belgian chocolate cake with a molten centre.", "1624353365286-3f8d62daad51",
         json::array(), json::array()},
        {7, 5, "Classic Italian Tiramisu", 310, "egg", 10,
         "Espresso-soaked savoiardi layered with mascarpone.", "1571877227200-a0d98ea607e9",
         json::array(), json::array()},
    };
    ZM_TRY(free_items, ids_free(c, "menu_items", 7));
    for (const auto& it : items) {
      // The category number is turned into a real id through cat_ids: category 4 reads cat_ids[3].
      // The slug is derived from the name, and variants and group ids are stored as JSON text in
      // the item's own row.
      ZM_CHECK(insert_row(
          c, "menu_items",
          {"business_id", "category_id", "name", "slug", "description", "price_paise",
           "hsn_sac_code", "dietary_type", "preparation_time_min", "image_url", "is_available",
           "variants_json", "addon_group_ids_json", "deleted", "created_at"},
          {business_id, cat_ids[it.category - 1], it.name, domain::slugify(it.name), it.description,
           domain::to_paise(it.price), "996331", it.diet, std::int64_t{it.prep}, photo(it.image),
           std::int64_t{1}, it.variants.dump(), it.addon_groups.dump(), std::int64_t{0}, now},
          pick(free_items, it.id)));
    }
    ZM_CHECK(sync_sequence(c, "menu_items"));

    struct Table {
      const char *number, *area;
      int capacity, area_id;
      double x, y, w, h;
      const char* shape;
    };
    // Positions count within an area, so T-05 and T-06 both stand at 50, 50 without overlapping:
    // their areas differ. Each area id goes with one area name and has to be repeated the same
    // way.
    const Table tables[] = {
        {"T-01", "Main Dining Hall", 4, 1, 50, 50, 100, 100, "rect"},
        {"T-02", "Main Dining Hall", 2, 1, 180, 50, 80, 80, "circle"},
        {"T-03", "Main Dining Hall", 6, 1, 300, 50, 140, 100, "rect"},
        {"T-04", "Main Dining Hall", 4, 1, 50, 180, 100, 100, "rect"},
        {"T-05", "VIP Lounge", 8, 2, 50, 50, 180, 120, "rect"},
        {"T-06", "Outdoor Patio", 4, 3, 50, 50, 100, 100, "circle"},
    };
    ZM_TRY(free_tables, ids_free(c, "dining_tables", 6));
    // The third table, T-03, is stored as reserved to show that state on the floor; the others
    // start vacant. The test goes by place, so reordering the array moves the reservation to
    // another table.
    for (std::size_t i = 0; i < std::size(tables); ++i) {
      const Table& t = tables[i];
      ZM_CHECK(insert_row(
          c, "dining_tables",
          {"business_id", "location_id", "table_number", "capacity", "area_id", "area_name",
           "status", "pos_x", "pos_y", "width", "height", "shape"},
          {business_id, location_id, t.number, std::int64_t{t.capacity}, std::int64_t{t.area_id},
           t.area, i == 2 ? "reserved" : "vacant", t.x, t.y, t.w, t.h, t.shape},
          pick(free_tables, static_cast<std::int64_t>(i + 1))));
    }
    ZM_CHECK(sync_sequence(c, "dining_tables"));

    // The discount is a percentage and is stored as it is, while the spend is written in rupees
    // and converted to paise on insert.
    struct Guest {
      const char *name, *phone, *email, *tier;
      double discount;
      int points;
      double spend;
      int orders;
      json tags, allergens;
    };
    const Guest guests[] = {
        {"Aarav Mehta", "9876543210", "aarav.mehta@example.com", "VIP", 15, 350, 18450, 24,
         json::array({"VIP", "High Spender", "Founder"}), json::array({"Lactose / Dairy"})},
        {"Priya Sharma", "9123456780", "priya.sharma@example.com", "Gold", 10, 210, 8600, 11,
         json::array({"Regular", "Weekend Diner"}), json::array({"Nut Allergy"})},
        {"Rohan Iyer", "9988776655", "rohan.iyer@example.com", "Silver", 5, 80, 3400, 5,
         json::array({"Silver Member"}), json::array()},
        {"Ananya Kapoor", "9811122233", "ananya.kapoor@example.com", "Platinum", 12, 420, 14200, 18,
         json::array({"Platinum VIP", "Wine Lover"}), json::array({"Gluten Intolerant"})},
    };
    ZM_TRY(free_guests, ids_free(c, "customers", 4));
    for (std::size_t i = 0; i < std::size(guests); ++i) {
      const Guest& g = guests[i];
      // The phone is bound twice, as shown and as digits only. That works because the sample
      // numbers contain nothing but digits; a number with spaces or a plus sign would need its
      // digits taken out first.
      ZM_CHECK(insert_row(
          c, "customers",
          {"business_id", "name", "phone", "phone_digits", "email", "date_of_birth",
           "anniversary_date", "tier_name", "tier_discount_percent", "loyalty_points",
           "lifetime_spend_paise", "total_orders", "tags_json", "allergens_json", "created_at"},
          {business_id, g.name, g.phone, g.phone, g.email, "", "", g.tier, g.discount,
           std::int64_t{g.points}, domain::to_paise(g.spend), std::int64_t{g.orders}, g.tags.dump(),
           g.allergens.dump(), now},
          pick(free_guests, static_cast<std::int64_t>(i + 1))));
    }
    ZM_CHECK(sync_sequence(c, "customers"));
    return ok_status();
  });
}

}  // namespace zelmora::store
