// Menu management end to end on the real server binary, over SQLite and over PostgreSQL, with
// two workspaces: menus, add-on groups, tags, prices by outlet and channel and the orders they
// price, bulk changes, catalogue import, settings, schedules, the audit trail, and hostile
// bodies on every write.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "server/tests/fixtures.h"
#include "server/tests/two_tenant_test.h"

namespace zelmora::testing {
namespace {

// The test parameter names the store, so a test body runs once for SQLite and once for PostgreSQL.
// alpha() and beta() are the sessions of two separate businesses: most checks act as alpha, and
// beta shows what must stay out of reach across the border between them.
class MenuTest : public TwoTenantTest {
 protected:
  MenuTest() : TwoTenantTest("menu") {}

  // The status is checked with EXPECT because gtest's ASSERT macros need a function returning
  // void. A wrong status therefore marks the test as failed, prints the body and carries on to the
  // data member, so expect follow-on failures after the first one.
  static json data(const HttpResult& r, int status) {
    EXPECT_EQ(r.status, status) << r.body.dump();
    return r.body["data"];
  }
  // A new category of `s`; its id.
  std::int64_t category(const Session& s, const std::string& name) {
    return data(s.post("/v2/menu/categories", {{"name", name}}), 201)["id"].get<std::int64_t>();
  }
  // A new dish of `s`; its answer.
  json dish(const Session& s, std::int64_t cat, const std::string& name, double price,
            json extra = json::object()) {
    // The price is in rupees. Keys in extra are merged last and win over the three set here, so a
    // test can add variants, menus or a schedule, or replace a basic field.
    json body = {{"name", name}, {"category_id", cat}, {"price", price}};
    body.update(extra);
    return data(s.post("/v2/menu/items", body), 201);
  }
  // Reads the dish back from the server, so a check sees what was stored and not the answer of the
  // write. The id is a JSON number, and dump() turns it into the digits for the path.
  json item(const Session& s, const json& id) {
    return data(s.get("/v2/menu/items/" + id.dump()), 200);
  }
  // Reads alpha's trail, newest entry first; tests rely on index 0 being the latest change. The
  // query string has to bring its own question mark.
  json audit(const std::string& query = "") {
    return data(alpha().get("/v2/menu/audit" + query), 200);
  }
};

TEST_P(MenuTest, MenusCountTheirCategoriesAndDishesAndPublishBackAndForth) {
  // The menu is created without a status and starts out active, so the unpublish step further down
  // is a real change of state.
  json menu =
      data(alpha().post("/v2/menus", {{"name", "Weekend Brunch"}, {"type", "breakfast"}}), 201);
  EXPECT_EQ(menu["status"], "active");
  std::string id = menu["id"].dump();
  std::int64_t cat = data(
      alpha().post("/v2/menu/categories", {{"name", "Brunch Plates"}, {"menu_ids", {menu["id"]}}}),
      201)["id"];
  // The category and the dish are each put on the menu by their own menu_ids.
  json d = dish(alpha(), cat, "Shakshuka", 320, {{"menu_ids", {menu["id"]}}});
  EXPECT_EQ(d["menu_ids"], json::array({menu["id"]}));

  // Stays null when the menu is missing from the list, and the three checks after the loop then
  // fail.
  json listed;
  for (const auto& m : data(alpha().get("/v2/menus"), 200)) {
    if (m["id"] == menu["id"]) listed = m;
  }
  EXPECT_EQ(listed["category_ids"], json::array({cat}));
  EXPECT_EQ(listed["category_count"], 1);
  EXPECT_EQ(listed["item_count"], 1);

  EXPECT_EQ(data(alpha().post("/v2/menus/" + id + "/unpublish", json::object()), 200)["status"],
            "inactive");
  EXPECT_EQ(data(alpha().post("/v2/menus/" + id + "/publish", json::object()), 200)["status"],
            "active");
  // Sends the name alone, which is enough for an edit.
  EXPECT_EQ(data(alpha().put("/v2/menus/" + id, {{"name", "Brunch"}}), 200)["name"], "Brunch");
  json trail = audit("?entity_type=menu&entity_id=" + id);
  // Guards the indexes 0 to 3 read below. Creating, unpublishing, publishing and renaming leave
  // one entry each, so newest first the creation is at index 3.
  ASSERT_GE(trail.size(), 4u);
  EXPECT_EQ(trail[0]["change_summary"], "Updated menu parameters");
  EXPECT_EQ(trail[1]["change_summary"], "Published menu");
  EXPECT_EQ(trail[2]["change_summary"], "Unpublished menu");
  EXPECT_EQ(trail[3]["change_summary"], "Created new breakfast menu");
  EXPECT_EQ(trail[3]["user_name"].get<std::string>().empty(), false);

  // Another business sees none of it and cannot use its ids.
  for (const auto& m : data(beta().get("/v2/menus"), 200)) EXPECT_NE(m["id"], menu["id"]);
  // An id of another business answers 404, just as an unknown id would, whether it stands in the
  // path or, as in the last check, inside the body.
  EXPECT_EQ(beta().put("/v2/menus/" + id, {{"name", "Taken"}}).status, 404);
  EXPECT_EQ(beta().post("/v2/menus/" + id + "/publish", json::object()).status, 404);
  EXPECT_EQ(beta().post("/v2/menu/categories", {{"name", "X"}, {"menu_ids", {menu["id"]}}}).status,
            404);
}

TEST_P(MenuTest, AddonGroupsAndTagsAttachToDishesOfTheirBusinessOnly) {
  std::int64_t cat = category(alpha(), "Pizzas " + GetParam());
  json pizza = dish(alpha(), cat, "Margherita", 399);
  // The option price goes in as 90 rupees and is read back as 90 through the dish below, so no
  // paise show in the answers.
  json group = data(alpha().post("/v2/menu/addon-groups",
                                 {{"name", "Crust Upgrade"},
                                  {"min_selection", 0},
                                  {"max_selection", 0},
                                  {"options", {{{"name", "Cheese Burst"}, {"price", 90}}}}}),
                    201);
  EXPECT_EQ(group["max_selection"], 1);  // a maximum of 0 is kept as 1
  std::string gid = group["id"].dump();
  // Attaching answers with the group and the dishes it is now on, so the caller needs no second
  // read to show them.
  json attached = data(
      alpha().post("/v2/menu/addon-groups/" + gid + "/attach", {{"item_ids", {pizza["id"]}}}), 200);
  EXPECT_EQ(attached["item_ids"], json::array({pizza["id"]}));
  json shown = item(alpha(), pizza["id"]);
  // Stops here if the group is absent, since the next line reads element 0 of the list.
  ASSERT_EQ(shown["addon_groups"].size(), 1u);
  EXPECT_EQ(shown["addon_groups"][0]["options"][0]["price"], 90);

  json tag = data(
      alpha().post("/v2/menu/tags", {{"name", "Chef Special"}, {"badge_color", "#8b5cf6"}}), 201);
  std::string tid = tag["id"].dump();
  EXPECT_EQ(data(alpha().post("/v2/menu/tags/" + tid + "/attach", {{"item_ids", {pizza["id"]}}}),
                 200)["item_count"],
            1);
  EXPECT_EQ(item(alpha(), pizza["id"])["tags"][0]["badge_color"], "#8b5cf6");
  // Only the colour is sent. The name in the answer shows that fields left out of an edit keep
  // their values.
  EXPECT_EQ(data(alpha().put("/v2/menu/tags/" + tid, {{"badge_color", "#10B981"}}), 200)["name"],
            "Chef Special");

  // Another business's dish, group or tag answers 404 and nothing changes.
  json beta_cat = category(beta(), "Beta " + GetParam());
  json beta_dish = dish(beta(), beta_cat, "Beta Pie", 100);
  // The border is tried from three sides: alpha's tag on beta's dish, beta using alpha's tag on
  // its own dish, and beta naming the tag through a dish edit. The last one matters because
  // tag_ids in an item body is a second way to attach, apart from the attach route.
  EXPECT_EQ(
      alpha().post("/v2/menu/tags/" + tid + "/attach", {{"item_ids", {beta_dish["id"]}}}).status,
      404);
  EXPECT_EQ(
      beta().post("/v2/menu/tags/" + tid + "/attach", {{"item_ids", {beta_dish["id"]}}}).status,
      404);
  EXPECT_EQ(
      beta().put("/v2/menu/items/" + beta_dish["id"].dump(), {{"tag_ids", {tag["id"]}}}).status,
      404);
  EXPECT_EQ(beta().del("/v2/menu/addon-groups/" + gid).status, 404);
  // The dish was the target of all three refused attempts, so an empty list proves that none of
  // them wrote a link before answering.
  EXPECT_TRUE(item(beta(), beta_dish["id"])["tags"].empty());

  // Detaching and deleting take them off the dish.
  data(alpha().post("/v2/menu/addon-groups/" + gid + "/detach", {{"item_ids", {pizza["id"]}}}),
       200);
  // Detaching removes the link and leaves the group itself in place, while the tag below is
  // deleted outright and has to vanish from the dish without a detach first.
  EXPECT_TRUE(item(alpha(), pizza["id"])["addon_groups"].empty());
  EXPECT_EQ(alpha().del("/v2/menu/tags/" + tid).status, 200);
  EXPECT_TRUE(item(alpha(), pizza["id"])["tags"].empty());
  // The entries of a tag outlive it: they are still found by its id after the delete, with the
  // delete as the newest.
  json trail = audit("?entity_type=tag&entity_id=" + tid);
  EXPECT_EQ(trail[0]["action"], "delete");
}

TEST_P(MenuTest, DishesKeepTaxGroupCategoriesAndVariantsWithGeneratedSkus) {
  std::int64_t a = category(alpha(), "Tikkas " + GetParam());
  std::int64_t b = category(alpha(), "Grill " + GetParam());
  // The main category comes from category_id and further ones from category_ids. The answer joins
  // them with the main one first, so a and b come back as [a, b] although only b was in the list.
  json d = dish(alpha(), a, "Paneer Tikka", 280,
                {{"tax_group_id", 2},
                 {"category_ids", {b}},
                 {"variants", {{{"name", "Large"}, {"price", 380}}}}});
  EXPECT_EQ(d["category_ids"], json::array({a, b}));
  EXPECT_EQ(d["taxes"][0]["id"], 2);
  // No SKU was sent for the variant, so the server built one from the first three letters of the
  // dish and of the variant.
  EXPECT_EQ(d["variants"][0]["sku"], "PAN-LAR");
  EXPECT_EQ(data(alpha().get("/v2/menu/tax-groups"), 200).size(), 3u);
  // The built-in tax groups are three, and 9 is not among them. The edit is refused as a bad value
  // (400), not as a missing dish (404).
  EXPECT_EQ(alpha().put("/v2/menu/items/" + d["id"].dump(), {{"tax_group_id", 9}}).status, 400);
  // Membership counts a dish in every category it is listed in.
  const json menu = data(alpha().get("/v2/menu"), 200);
  // The dish's main category is a, so the count of 1 on b can come only from the extra
  // category_ids.
  for (const auto& c : menu["categories"]) {
    if (c["id"] == b) {
      EXPECT_EQ(c["item_count"], 1);
    }
  }
}

// Outlet prices are kept by variant id: a variant keeps its id (and its prices) through edits,
// and a new variant never takes the id, or the prices, of one taken away.
TEST_P(MenuTest, VariantsKeepTheirIdsAndPricesThroughEdits) {
  std::int64_t cat = category(alpha(), "Dosa " + GetParam());
  json d = dish(
      alpha(), cat, "Dosa", 120,
      {{"variants", {{{"name", "Plain"}, {"price", 120}}, {{"name", "Masala"}, {"price", 150}}}}});
  const std::int64_t plain = d["variants"][0]["id"], masala = d["variants"][1]["id"];
  ASSERT_NE(plain, masala);
  // Sets one delivery price for alpha's outlet. Dish, variant, outlet and channel together say
  // which price is meant, so the two calls below make two separate rows.
  auto price_for = [&](std::int64_t variant, double price) {
    return alpha().put("/v2/menu/prices", {{"prices",
                                            {{{"item_id", d["id"]},
                                              {"variant_id", variant},
                                              {"location_id", alpha().location_id},
                                              {"channel", "delivery"},
                                              {"price", price}}}}});
  };
  ASSERT_EQ(price_for(plain, 140).status, 200);
  ASSERT_EQ(price_for(masala, 175).status, 200);
  const std::string path = "/v2/menu/items/" + d["id"].dump();
  // Masala goes, Plain is renamed and keeps its id, a new Ghee Roast comes without one.
  auto edited = alpha().put(path, {{"variants",
                                    {{{"id", plain}, {"name", "Plain Dosa"}, {"price", 125}},
                                     {{"name", "Ghee Roast"}, {"price", 180}}}}});
  ASSERT_EQ(edited.status, 200) << edited.text;
  // The variants list in an edit replaces the old list, matched by id. Plain is sent with its id
  // and stays, Masala is left out and goes, and Ghee Roast has no id and is given one.
  json now = item(alpha(), d["id"]);
  ASSERT_EQ(now["variants"].size(), 2u);
  EXPECT_EQ(now["variants"][0]["id"], plain);
  // Were Masala's id handed out again, a delivery price of 175 kept under that id would silently
  // become the price of Ghee Roast.
  EXPECT_NE(now["variants"][1]["id"], masala) << "the new variant took a removed one's id";
  // Two rows were stored, 140 and 175. Masala's went with its variant, while Plain's delivery
  // price stays at 140 even though the variant's own price moved from 120 to 125.
  ASSERT_EQ(now["prices"].size(), 1u) << now["prices"].dump();
  EXPECT_EQ(now["prices"][0]["variant_id"], plain);
  EXPECT_EQ(now["prices"][0]["price"], 140);
  // The same id on two variants would leave it open which of them owns the stored prices, so the
  // whole edit is refused, and the name read back is the one from the edit before.
  auto twice = alpha().put(path, {{"variants",
                                   {{{"id", plain}, {"name", "A"}, {"price", 1}},
                                    {{"id", plain}, {"name", "B"}, {"price", 2}}}}});
  EXPECT_EQ(twice.status, 400);
  EXPECT_EQ(item(alpha(), d["id"])["variants"][0]["name"], "Plain Dosa") << "nothing changed";
}

TEST_P(MenuTest, AnOrderIsPricedByOutletAndChannelAndAnOverrideIsAudited) {
  std::int64_t cat = category(alpha(), "Biryani " + GetParam());
  // Three different prices make it plain which one was used: 300 for the dish, 349 for the
  // variant, and 389 for the variant's delivery row set next.
  json d =
      dish(alpha(), cat, "Dum Biryani", 300, {{"variants", {{{"name", "Full"}, {"price", 349}}}}});
  std::int64_t variant = d["variants"][0]["id"];
  json rows = data(alpha().put("/v2/menu/prices", {{"prices",
                                                    {{{"item_id", d["id"]},
                                                      {"variant_id", variant},
                                                      {"location_id", alpha().location_id},
                                                      {"channel", "delivery"},
                                                      {"price", 389}}}}}),
                   200);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(item(alpha(), d["id"])["prices"][0]["price"], 389);
  // Orders one Full at the price the client claims. The server compares that claim with its own
  // price for the outlet and channel, so the price argument decides whether an override is logged.
  auto order = [&](const std::string& type, double price) {
    json body = {{"order_type", type},
                 {"items",
                  {{{"menu_item_id", d["id"]},
                    {"variant_id", variant},
                    {"quantity", 1},
                    {"unit_price", price}}}}};
    if (type == "delivery") body["delivery_address"] = "12 MG Road";
    return alpha().post("/v2/orders", body);
  };
  // Price entries are filed under the dish's id, so the list is narrowed to the override action.
  // It is read anew at each call and can be compared before and after an order.
  auto overrides = [&] {
    json out = json::array();
    for (const auto& e : audit("?entity_type=price&entity_id=" + d["id"].dump())) {
      if (e["action"] == "override") out.push_back(e);
    }
    return out;
  };
  ASSERT_EQ(order("delivery", 389).status, 201);  // the delivery price
  ASSERT_EQ(order("takeaway", 349).status, 201);  // no takeaway row: the variant's price
  // Both orders charged exactly the catalogue price of their channel, 389 and 349, so nothing was
  // logged.
  EXPECT_TRUE(overrides().empty());
  // A price that differs from the catalogue does not stop the order. It is accepted with 201 and
  // leaves an entry holding 389 as the old and 349 as the new price.
  ASSERT_EQ(order("delivery", 349).status, 201);  // charged below the catalogue
  json o = overrides();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["old_values"]["price"], 389);
  EXPECT_EQ(o[0]["new_values"]["price"], 349);
  // The channel in the summary tells the reader which catalogue price the charge was held against.
  EXPECT_NE(o[0]["change_summary"].get<std::string>().find("(delivery)"), std::string::npos);

  // Another business's dish or outlet is not found; removing a row falls back again.
  EXPECT_EQ(beta()
                .put("/v2/menu/prices", {{"prices",
                                          {{{"item_id", d["id"]},
                                            {"location_id", beta().location_id},
                                            {"channel", "delivery"},
                                            {"price", 1}}}}})
                .status,
            404);
  // Owning the dish is not enough: the outlet in the row is checked as well, so alpha cannot set a
  // price at beta's outlet.
  EXPECT_EQ(alpha()
                .put("/v2/menu/prices", {{"prices",
                                          {{{"item_id", d["id"]},
                                            {"location_id", beta().location_id},
                                            {"channel", "delivery"},
                                            {"price", 1}}}}})
                .status,
            404);
  // A null price removes the row, whereas leaving the price out is refused, as the hostile bodies
  // further down show.
  data(alpha().put("/v2/menu/prices", {{"prices",
                                        {{{"item_id", d["id"]},
                                          {"variant_id", variant},
                                          {"location_id", alpha().location_id},
                                          {"channel", "delivery"},
                                          {"price", nullptr}}}}}),
       200);
  // The same order that counted as an override above now matches the catalogue, because delivery
  // falls back to the variant's 349. The number of overrides therefore stays at 1.
  ASSERT_EQ(order("delivery", 349).status, 201);
  EXPECT_EQ(overrides().size(), 1u);
}

TEST_P(MenuTest, BulkPriceModesApplyToAllOrNoneAndAreAudited) {
  std::int64_t cat = category(alpha(), "Bulk " + GetParam());
  json arancini = dish(alpha(), cat, "Arancini", 349);
  json papad = dish(alpha(), cat, "Papad", 10);
  json ids = {arancini["id"], papad["id"]};
  // Captures ids by reference, so the foreign dish pushed onto the list at the end of this test is
  // part of the last call. The body is copied first, and item_ids is then set on the copy.
  auto bulk = [&](const json& body) {
    json b = body;
    b["item_ids"] = ids;
    return alpha().post("/v2/menu/items/bulk", b);
  };
  // Reads the stored price from the server at each call, which lets the same lambda prove both a
  // change and the lack of one.
  auto price = [&](const json& d) { return item(alpha(), d["id"])["price"].get<double>(); };

  EXPECT_EQ(
      data(bulk({{"action", "update_price"}, {"payload", {{"type", "percentage"}, {"value", -5}}}}),
           200)["updated"],
      2);
  // 349.00 less 5 % is 331.55, and 10.00 less 5 % is 9.50.
  EXPECT_EQ(price(arancini), 331.55);
  EXPECT_EQ(price(papad), 9.5);
  // −₹20 would take the papad below zero: refused by name, nothing changes.
  auto refused =
      bulk({{"action", "update_price"}, {"payload", {{"type", "fixed"}, {"value", -20}}}});
  EXPECT_EQ(refused.status, 400);
  // Papad at 9.50 less 20 would be negative, while Arancini at 331.55 would still be 311.55. Only
  // the dish that blocks the change is named, yet the one that could have changed is left alone
  // too.
  EXPECT_NE(refused.body["message"].get<std::string>().find("Papad"), std::string::npos);
  EXPECT_EQ(refused.body["message"].get<std::string>().find("Arancini"), std::string::npos);
  EXPECT_EQ(price(arancini), 331.55);
  // Here type and value stand beside the action and not inside a payload; the server takes both
  // shapes. 299.999 rounds to 300.00 for both dishes.
  data(bulk({{"action", "update_price"}, {"type", "set"}, {"value", 299.999}}), 200);
  EXPECT_EQ(price(arancini), 300);
  data(bulk({{"action", "update_price"}, {"type", "fixed"}, {"value", 20}}), 200);
  // Papad also stood at 300 after the set, so adding 20 rupees gives 320.
  EXPECT_EQ(price(papad), 320);
  data(bulk({{"action", "set_unavailable"}}), 200);
  EXPECT_EQ(item(alpha(), arancini["id"])["is_available"], 0);

  // The newest entry of the dish is the switch to unavailable and the one before it is the rise
  // from 300 to 320. The refused change left nothing between the earlier ones.
  json trail = audit("?entity_type=item&entity_id=" + arancini["id"].dump());
  EXPECT_NE(trail[0]["change_summary"].get<std::string>().find("In Stock \u2192 Out of Stock"),
            std::string::npos);
  // The trail holds availability as a boolean, while the dish answer above gives it as 0. The JSON
  // library does not count a number and a boolean as equal, so the two checks cannot swap their
  // forms.
  EXPECT_EQ(trail[0]["old_values"]["is_available"], true);
  EXPECT_NE(trail[1]["change_summary"].get<std::string>().find("\u20b9300.00 \u2192 \u20b9320.00"),
            std::string::npos);
  // Without an entity filter the newest entry is the summary of the whole bulk change, written
  // after the entries of the single dishes.
  EXPECT_EQ(audit("?limit=1")[0]["action"], "bulk_update");

  // One dish of another business in the list: 404 and nothing changes.
  json beta_dish = dish(beta(), category(beta(), "B " + GetParam()), "Beta Bread", 50);
  ids.push_back(beta_dish["id"]);
  EXPECT_EQ(bulk({{"action", "set_available"}}).status, 404);
  // The dish was already unavailable, so a value still at 0 shows that set_available did not reach
  // alpha's own dishes before the foreign one was found.
  EXPECT_EQ(item(alpha(), arancini["id"])["is_available"], 0);
}

TEST_P(MenuTest, AnImportAppliesEveryRowOrNoneAndTwiceChangesNothing) {
  std::string tag = GetParam();
  json rows = json::array();
  for (int i = 1; i <= 30; ++i) {
    // Rows get prices from 101 to 130 and a SKU holding the store's name and the row number, so no
    // two rows of the list describe the same dish.
    rows.push_back({{"category", "Imported " + tag},
                    {"name", "Imported Dish " + std::to_string(i)},
                    {"sku", "IMP-" + tag + "-" + std::to_string(i)},
                    {"price", 100 + i},
                    {"dietary_type", i % 2 ? "veg" : "non_veg"},
                    {"is_available", true}});
  }
  json bad = rows;
  // Indexes count from 0 and the messages from 1, so the faults at 13 and 20 are reported as rows
  // 14 and 21. Both appear in one answer, joined by a semicolon, so checking does not stop at the
  // first bad row.
  bad[13]["price"] = "twelve";
  bad[20]["name"] = "";
  auto refused = alpha().post("/v2/menu/import", {{"rows", bad}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body["message"],
            "Row 14: price is not a number; Row 21: name must not be empty");
  auto menu_has = [&](const std::string& name) {
    const json menu = data(alpha().get("/v2/menu"), 200);
    for (const auto& c : menu["categories"]) {
      if (c["name"] == name) return true;
    }
    return false;
  };
  // The 28 good rows must not leave even their category behind when the import is refused.
  EXPECT_FALSE(menu_has("Imported " + tag));

  json first = data(alpha().post("/v2/menu/import", {{"rows", rows}}), 200);
  EXPECT_EQ(first["created"], 30);
  EXPECT_EQ(first["categories_created"], 1);
  // Index 0 is the summary of the import, so index 1 is the last dish written, number 30 at 100 +
  // 30 rupees. The limit of 40 leaves room for more than the two entries needed here.
  json first_dish = audit("?limit=40")[1];  // the summary comes last, after the dishes
  EXPECT_EQ(first_dish["action"], "create");
  EXPECT_EQ(first_dish["change_summary"], "Imported dish 'Imported Dish 30' at \u20b9130.00");
  EXPECT_TRUE(menu_has("Imported " + tag));
  // The limit has to stay above the real length of the trail. If it cut the list, the two sizes
  // would match no matter what the second import wrote.
  std::size_t entries = audit("?limit=5000").size();
  json again = data(alpha().post("/v2/menu/import", {{"rows", rows}}), 200);
  EXPECT_EQ(again["created"], 0);
  EXPECT_EQ(again["updated"], 0);
  EXPECT_EQ(again["unchanged"], 30);
  // An import that changes nothing writes no entries at all, not even its summary.
  EXPECT_EQ(audit("?limit=5000").size(), entries);

  // A row without a SKU matches by slug; a changed price is an update.
  json changed = json::array({{{"category", "Imported " + tag},
                               {"name", "Imported Dish 1"},
                               {"sku", "IMP-" + tag + "-1"},
                               {"price", 150}}});
  // The SKU is that of the first row, whose price moves from 101 to 150, so the dish is updated
  // and not made a second time.
  EXPECT_EQ(data(alpha().post("/v2/menu/import", {{"rows", changed}}), 200)["updated"], 1);
}

TEST_P(MenuTest, SettingsGiveDefaultsAndRefuseZeroPrices) {
  json defaults = data(alpha().get("/v2/menu/settings"), 200);
  EXPECT_EQ(defaults["default_hsn_sac_code"], "996331");
  EXPECT_EQ(defaults["allow_zero_prices"], false);
  data(alpha().put("/v2/menu/settings", {{"default_hsn_sac_code", "996332"},
                                         {"default_prep_time_min", 25},
                                         {"auto_generate_slugs", false}}),
       200);
  std::int64_t cat = category(alpha(), "Settings " + GetParam());
  // None of the three fields is sent, so the dish takes the code and the preparation time from the
  // settings, and its slug stays empty because slugs are no longer generated.
  json d = dish(alpha(), cat, "Plain Dosa", 90);
  EXPECT_EQ(d["hsn_sac_code"], "996332");
  EXPECT_EQ(d["preparation_time_min"], 25);
  EXPECT_EQ(d["slug"], "");
  // Zero prices: refused by the bulk "set" until the settings allow them.
  json body = {{"item_ids", {d["id"]}}, {"action", "update_price"}, {"type", "set"}, {"value", 0}};
  // The same body is sent twice. It is refused with 400 while zero prices are off and taken once
  // they are on, so the setting alone makes the difference.
  EXPECT_EQ(alpha().post("/v2/menu/items/bulk", body).status, 400);
  data(alpha().put("/v2/menu/settings", {{"allow_zero_prices", true}}), 200);
  EXPECT_EQ(alpha().post("/v2/menu/items/bulk", body).status, 200);
  // Settings belong to the business and outlast the dish. Left as they were, they would give
  // dishes created later for alpha the code 996332, 25 minutes and no slug, so the first values
  // are put back.
  data(alpha().put("/v2/menu/settings", {{"default_hsn_sac_code", "996331"},
                                         {"default_prep_time_min", 15},
                                         {"auto_generate_slugs", true},
                                         {"allow_zero_prices", false}}),
       200);
  EXPECT_EQ(beta().get("/v2/menu/settings").body["data"]["default_hsn_sac_code"], "996331");
}

TEST_P(MenuTest, ADishOutsideItsWeeklyScheduleIsRefusedByTheOrder) {
  std::int64_t cat = category(alpha(), "Breakfast " + GetParam());
  // Two schedules that do not depend on the clock: one lists the seven days without slots and is
  // closed at any moment, the other is open at any moment. The test gives the same result whenever
  // it runs.
  json days_closed = json::array();
  json days_open = json::array();
  for (const char* d :
       {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}) {
    days_closed.push_back({{"weekday", d}, {"slots", json::array()}});
    // 00:00 to 00:00 runs through the whole day.
    days_open.push_back({{"weekday", d}, {"slots", {{{"open", "00:00"}, {"close", "00:00"}}}}});
  }
  json d = dish(alpha(), cat, "Poha", 60, {{"schedule", {{"days", days_closed}}}});
  EXPECT_EQ(d["schedule"]["days"].size(), 7u);
  json line = {{"items", {{{"menu_item_id", d["id"]}, {"quantity", 1}, {"unit_price", 60}}}}};
  // The order is well formed but clashes with the state of the dish, so the answer is 409 and not
  // 400. The message names the dish, which tells the reader which line of a longer order is at
  // fault.
  auto r = alpha().post("/v2/orders", line);
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body["message"],
            "Poha is not available at this time of day (see its weekly schedule)");
  data(alpha().put("/v2/menu/items/" + d["id"].dump(), {{"schedule", {{"days", days_open}}}}), 200);
  // The very same order passes once the schedule allows it, which rules out any other reason for
  // the refusal above.
  EXPECT_EQ(alpha().post("/v2/orders", line).status, 201);
  // Null takes the schedule away, and the dish then shows null again and not an empty list of
  // days.
  data(alpha().put("/v2/menu/items/" + d["id"].dump(), {{"schedule", nullptr}}), 200);
  EXPECT_TRUE(item(alpha(), d["id"])["schedule"].is_null());
}

int health(unsigned short port) { return http_call(port, "GET", "/healthz").status; }

// The base is taken by value, so a shared row such as price_row can be varied from case to case
// without one case changing the next. Keys in more win over those in the base.
json with(json base, const json& more) {
  base.update(more);
  return base;
}

// Every new write refuses malformed bodies with a 4xx naming the field, and the server lives on.
TEST_P(MenuTest, HostileBodiesOnEveryNewWriteAreRefusedAndTheServerLivesOn) {
  std::int64_t cat = category(alpha(), "Hostile " + GetParam());
  // The dish, menu, group and tag are real, so a refusal below comes from the field under test and
  // not from an unknown id in the path.
  json d = dish(alpha(), cat, "Hostile Dish", 100);
  std::string menu = data(alpha().post("/v2/menus", {{"name", "H"}}), 201)["id"].dump();
  std::string group =
      data(alpha().post("/v2/menu/addon-groups", {{"name", "G"}}), 201)["id"].dump();
  std::string tag = data(alpha().post("/v2/menu/tags", {{"name", "T"}}), 201)["id"].dump();
  json deep = json::array();
  // Starts with an empty array and wraps it 200 times, giving 201 levels of nesting.
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  const std::string huge(300'000, 'x');
  // Has no price on purpose. Used as it stands it tests the missing price, and with() adds a price
  // or a wrong channel for the other cases.
  json price_row = {
      {"item_id", d["id"]}, {"location_id", alpha().location_id}, {"channel", "delivery"}};
  const struct {
    const char* method;
    std::string path;
    json body;
    std::string field;  // a text the refusal names; "" for any 4xx
  } cases[] = {
      {"POST", "/v2/menus", {{"name", ""}}, "name"},
      {"POST", "/v2/menus", {{"name", "M"}, {"status", "live"}}, "status"},
      {"POST", "/v2/menus", json::array({1}), ""},
      {"PUT", "/v2/menus/" + menu, {{"name", json::object()}}, "name"},
      {"POST", "/v2/menu/addon-groups", {{"name", "  "}}, "name"},
      {"POST",
       "/v2/menu/addon-groups",
       {{"name", "G"}, {"min_selection", 3}, {"max_selection", 2}},
       "min_selection"},
      {"POST",
       "/v2/menu/addon-groups",
       {{"name", "G"}, {"options", {{{"name", "O"}, {"price", -1}}}}},
       "options[0].price"},
      {"POST", "/v2/menu/addon-groups", {{"name", "G"}, {"options", deep}}, ""},
      {"PUT", "/v2/menu/addon-groups/" + group, {{"max_selection", 1e300}}, "max_selection"},
      {"POST", "/v2/menu/addon-groups/" + group + "/attach", {{"item_ids", "1"}}, "item_ids"},
      {"POST", "/v2/menu/addon-groups/" + group + "/detach", {{"item_ids", {-4}}}, "item_ids[0]"},
      {"POST", "/v2/menu/tags", {{"name", "T"}, {"badge_color", "red"}}, "badge_color"},
      {"POST", "/v2/menu/tags", {{"name", huge}}, ""},
      {"PUT", "/v2/menu/tags/" + tag, {{"badge_color", "#12345G"}}, "badge_color"},
      {"POST", "/v2/menu/tags/" + tag + "/attach", json::object(), "item_ids"},
      {"PUT", "/v2/menu/prices", {{"prices", json::array()}}, "prices"},
      {"PUT", "/v2/menu/prices", {{"prices", {price_row}}}, "prices[0].price"},
      {"PUT", "/v2/menu/prices", {{"prices", {with(price_row, {{"price", -5}})}}}, "price"},
      {"PUT",
       "/v2/menu/prices",
       {{"prices", {with(price_row, {{"price", 5}, {"channel", "web"}})}}},
       "channel"},
      {"POST", "/v2/menu/items/bulk", {{"item_ids", {d["id"]}}, {"action", "explode"}}, "action"},
      {"POST",
       "/v2/menu/items/bulk",
       {{"item_ids", json::array()}, {"action", "set_available"}},
       "item_ids"},
      {"POST",
       "/v2/menu/items/bulk",
       {{"item_ids", {d["id"]}}, {"action", "update_price"}, {"value", "abc"}},
       "value"},
      {"POST",
       "/v2/menu/items/bulk",
       {{"item_ids", {d["id"]}}, {"action", "update_price"}, {"type", "set"}, {"value", -1}},
       "value"},
      {"POST", "/v2/menu/import", {{"rows", "x"}}, "rows"},
      {"POST", "/v2/menu/import", {{"rows", {{{"name", "N"}, {"price", 1}}}}}, "Row 1: category"},
      {"POST",
       "/v2/menu/import",
       {{"rows", {{{"category", "C"}, {"name", "N"}, {"price", -1}}}}},
       "Row 1: price"},
      {"PUT", "/v2/menu/settings", {{"default_channel", "website"}}, "default_channel"},
      {"PUT", "/v2/menu/settings", {{"default_tax_group_id", 77}}, "default_tax_group_id"},
      {"PUT",
       "/v2/menu/items/" + d["id"].dump(),
       {{"schedule", {{"days", {{{"weekday", "Funday"}}}}}}},
       "schedule.days[0].weekday"},
      {"PUT",
       "/v2/menu/items/" + d["id"].dump(),
       {{"schedule",
         {{"days",
           {{{"weekday", "Monday"}, {"slots", {{{"open", "25:00"}, {"close", "10:00"}}}}}}}}}},
       "schedule.days[0].slots[0].open"},
      {"PUT", "/v2/menu/items/" + d["id"].dump(), {{"menu_ids", {999999}}}, "Menu 999999"},
  };
  for (const auto& c : cases) {
    std::string m = c.method;
    // The table holds only POST and PUT; a case with any other method would be sent as a PUT.
    HttpResult r = m == "POST" ? alpha().post(c.path, c.body) : alpha().put(c.path, c.body);
    // The body is cut to 80 characters because one case carries a name 300,000 characters long,
    // which would otherwise fill the log on a failure.
    std::string what = m + " " + c.path + " " + c.body.dump().substr(0, 80);
    EXPECT_TRUE(r.status >= 400 && r.status < 500) << r.status << " " << what;
    // Stops before get<std::string>(), which throws when the message is not a string.
    ASSERT_TRUE(r.body["message"].is_string()) << what;
    // An empty field is found at position 0 of any text, so those cases check the status and that
    // there is a message.
    EXPECT_NE(r.body["message"].get<std::string>().find(c.field), std::string::npos)
        << r.body["message"] << " " << what;
    // ASSERT ends the loop at the first body that brings the server down, so the blame falls on
    // that case and not on those after it.
    ASSERT_EQ(health(port()), 200) << "after " << what;
  }
  // Several cases tried to reprice this dish, among them a set to -1, so the first price of 100
  // shows that none of them took hold.
  EXPECT_EQ(item(alpha(), d["id"])["price"], 100);
}

// The names of the dishes of category `cat` in the menu answer of `s`, in its order.
std::vector<std::string> dishes_in(const Session& s, std::int64_t cat) {
  std::vector<std::string> out;
  const json menu = s.get("/v2/menu").body;
  for (const auto& c : menu["data"]["categories"]) {
    // A category that is not in the menu gives an empty list, the same as one without dishes.
    if (c["id"] != cat) continue;
    for (const auto& i : c["items"]) out.push_back(i["name"]);
  }
  return out;
}

TEST_P(MenuTest, DishesKeepTheOrderGivenToTheirCategoryAndNewOnesComeLast) {
  std::int64_t cat = category(alpha(), "Ordered " + GetParam());
  std::int64_t other = category(alpha(), "Elsewhere " + GetParam());
  // Zeta, Alpha and Mango are created out of alphabetical order, so a menu sorted by name could
  // not pass the check below.
  json zeta = dish(alpha(), cat, "Zeta Roll", 100);
  json alpha_dish = dish(alpha(), cat, "Alpha Wrap", 110);
  json mango = dish(alpha(), cat, "Mango Lassi", 90);
  // Deleted before the ordering starts and used later as an id that once belonged to this
  // category.
  json gone = dish(alpha(), cat, "Gone Dish", 50);
  json away = dish(alpha(), other, "Away Dish", 70);
  ASSERT_EQ(alpha().del("/v2/menu/items/" + gone["id"].dump()).status, 200);
  // Until ordered, dishes keep the order they were made in.
  EXPECT_EQ(dishes_in(alpha(), cat),
            (std::vector<std::string>{"Zeta Roll", "Alpha Wrap", "Mango Lassi"}));

  std::string path = "/v2/menu/categories/" + std::to_string(cat) + "/item-order";
  json moved = data(alpha().put(path, {{"item_ids", {mango["id"], zeta["id"]}}}), 200);
  // Only two of the three dishes are named. They come first in the order given, and Alpha Wrap,
  // which was left out, follows them and is not dropped.
  EXPECT_EQ(moved["item_ids"], json::array({mango["id"], zeta["id"], alpha_dish["id"]}));
  EXPECT_EQ(dishes_in(alpha(), cat),
            (std::vector<std::string>{"Mango Lassi", "Zeta Roll", "Alpha Wrap"}));
  // Added after the order was set, it goes to the end and leaves the places already given as they
  // are.
  dish(alpha(), cat, "Beta Bowl", 120);
  EXPECT_EQ(dishes_in(alpha(), cat),
            (std::vector<std::string>{"Mango Lassi", "Zeta Roll", "Alpha Wrap", "Beta Bowl"}));
  json trail = audit("?entity_type=category&entity_id=" + std::to_string(cat));
  ASSERT_FALSE(trail.empty());
  EXPECT_EQ(trail[0]["change_summary"], "Reordered dishes");

  // Nothing of a refused order is kept, and the server lives on.
  std::int64_t beta_cat = category(beta(), "Beta " + GetParam());
  json beta_dish = dish(beta(), beta_cat, "Beta Dish", 10);
  // An id that may not be listed is a fault of the body (400, with its index), whether the dish is
  // in another category, deleted or beta's. A category that is unknown or belongs to another
  // business is a fault of the path and answers 404.
  const struct {
    const Session* who;
    std::string path;
    json body;
    int status;
    std::string text;  // what the refusal names
  } refused[] = {
      {&alpha(), path, {{"item_ids", {alpha_dish["id"], away["id"]}}}, 400, "item_ids[1]"},
      {&alpha(), path, {{"item_ids", {gone["id"]}}}, 400, "item_ids[0]"},
      {&alpha(), path, {{"item_ids", {beta_dish["id"]}}}, 400, "item_ids[0]"},
      {&alpha(), path, {{"item_ids", "1,2"}}, 400, "item_ids"},
      {&alpha(), path, {{"item_ids", {-3}}}, 400, "item_ids[0]"},
      {&alpha(), path, {{"item_ids", {1e300}}}, 400, "item_ids[0]"},
      {&alpha(), path, json::object(), 400, "item_ids"},
      {&alpha(), path, json::array({1, 2}), 400, "item_ids"},
      {&alpha(),
       "/v2/menu/categories/999999999/item-order",
       {{"item_ids", {zeta["id"]}}},
       404,
       "Category"},
      {&beta(), path, {{"item_ids", {zeta["id"]}}}, 404, "Category"},
  };
  for (const auto& c : refused) {
    HttpResult r = c.who->put(c.path, c.body);
    std::string what = c.path + " " + c.body.dump();
    EXPECT_EQ(r.status, c.status) << what << " " << r.text;
    // value() returns an empty text when the message is missing, so the check fails with the
    // answer printed and does not throw.
    EXPECT_NE(r.body.value("message", "").find(c.text), std::string::npos) << r.text;
    ASSERT_EQ(health(port()), 200) << "after " << what;
  }
  // The first refused list began with a valid dish, Alpha Wrap. Had it been written up to the bad
  // entry, that dish would now be in front.
  EXPECT_EQ(dishes_in(alpha(), cat),
            (std::vector<std::string>{"Mango Lassi", "Zeta Roll", "Alpha Wrap", "Beta Bowl"}));
}

TEST_P(MenuTest, ADeletedMenuTakesOnlyItsMembershipAway) {
  json menu = data(alpha().post("/v2/menus", {{"name", "Closing Down"}}), 201);
  json kept = data(alpha().post("/v2/menus", {{"name", "Staying"}}), 201);
  std::string id = menu["id"].dump();
  std::int64_t cat = data(
      alpha().post("/v2/menu/categories", {{"name", "Menu Bound"}, {"menu_ids", {menu["id"]}}}),
      201)["id"];
  // The dish is on both menus and its category on the doomed one alone, so the delete has to take
  // one entry from a list of two and empty a list of one.
  json d = dish(alpha(), cat, "Kept Dish", 150, {{"menu_ids", {menu["id"], kept["id"]}}});

  // Another business's id, an unknown one, a negative one, letters and a number too large for 64
  // bits get the same answer, 404, and must not disturb the server.
  const struct {
    const Session* who;
    std::string path;
    int status;
  } refused[] = {
      {&beta(), "/v2/menus/" + id, 404},
      {&alpha(), "/v2/menus/999999999", 404},
      {&alpha(), "/v2/menus/-1", 404},
      {&alpha(), "/v2/menus/abc", 404},
      {&alpha(), "/v2/menus/99999999999999999999999", 404},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(c.who->del(c.path).status, c.status) << c.path;
    ASSERT_EQ(health(port()), 200) << "after " << c.path;
  }
  EXPECT_EQ(data(alpha().del("/v2/menus/" + id), 200)["deleted"], true);
  // The second delete finds nothing, so repeating the request does not report success again.
  EXPECT_EQ(alpha().del("/v2/menus/" + id).status, 404);

  for (const auto& m : data(alpha().get("/v2/menus"), 200)) EXPECT_NE(m["id"], menu["id"]);
  // The link to the other menu is untouched, and the dish itself is still there to be read.
  EXPECT_EQ(item(alpha(), d["id"])["menu_ids"], json::array({kept["id"]}));
  const json tree = data(alpha().get("/v2/menu"), 200);
  for (const auto& c : tree["categories"]) {
    if (c["id"] == cat) {
      // The category is left on no menu, shown as an empty list and not as null or a missing key.
      EXPECT_EQ(c["menu_ids"], json::array());
    }
  }
  json trail = audit("?entity_type=menu&entity_id=" + id);
  ASSERT_FALSE(trail.empty());
  EXPECT_EQ(trail[0]["action"], "delete");
  // The entry carries the menu's name itself, so it can still be read after the menu is gone.
  EXPECT_EQ(trail[0]["entity_name"], "Closing Down");
}

// The first bytes of each kind of picture the server takes, padded to `size` bytes.
std::string picture(const std::string& kind, std::size_t size = 64) {
  std::string head;
  // The length is passed along because the bytes include zeros. Built from the literal alone, the
  // string would end at the first of them.
  if (kind == "png") head = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  if (kind == "jpeg") head = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
  if (kind == "webp") head = std::string("RIFF\x24\0\0\0WEBPVP8 ", 16);
  if (kind == "gif") head = "GIF89a";
  // The head is never cut, even when the size asked for is smaller. The padding is no picture
  // data, so a file built here can be accepted only on its leading bytes, not by decoding it.
  head.resize(std::max(size, head.size()), '\x07');
  return head;
}

TEST_P(MenuTest, ADishPictureIsJudgedByItsBytesAndStaysWithItsBusiness) {
  std::int64_t cat = category(alpha(), "Pictures " + GetParam());
  json d = dish(alpha(), cat, "Masala Dosa", 120);
  std::string path = "/v2/menu/items/" + d["id"].dump() + "/image";
  // Sends raw bytes, setting Content-Type in a copy of the session's headers so that the declared
  // type can differ from the real one. The path is the same dish for whichever session is passed.
  auto put = [&](const Session& s, const std::string& bytes, const std::string& type) {
    auto h = s.headers();
    h["Content-Type"] = type;
    return http_call(port(), "PUT", path, bytes, h);
  };
  auto get = [&](const Session& s) { return http_call(port(), "GET", path, "", s.headers()); };

  // Each kind is taken whatever the sender calls it, and comes back byte for byte.
  for (const char* kind : {"png", "jpeg", "webp"}) {
    std::string bytes = picture(kind, 3000);
    json shown = data(put(alpha(), bytes, "application/octet-stream"), 200);
    // rfind with position 0 matches only at the start, so this checks a prefix. The URL is the
    // picture's own route followed by a version value.
    EXPECT_EQ(shown["image_url"].get<std::string>().rfind(path + "?v=", 0), 0u) << kind;
    HttpResult back = get(alpha());
    EXPECT_EQ(back.status, 200);
    // The upload was declared as application/octet-stream, so the type given back must come from
    // the bytes.
    EXPECT_EQ(back.headers["content-type"], std::string("image/") + kind);
    EXPECT_EQ(back.text, bytes) << kind;
  }
  json trail = audit("?entity_type=item&entity_id=" + d["id"].dump());
  // The loop ends with WebP, which makes it the newest entry. Its 3000 bytes are shown rounded, as
  // 3 KB.
  EXPECT_EQ(trail[0]["change_summary"], "Changed the picture (image/webp, 3 KB)");
  // Another business neither sees nor replaces it.
  EXPECT_EQ(get(beta()).status, 404);
  EXPECT_EQ(put(beta(), picture("png"), "image/png").status, 404);
  // Beta tried to send a PNG, so a type still at WebP shows that the stored picture was not
  // replaced.
  EXPECT_EQ(get(alpha()).headers["content-type"], "image/webp");
  // A dish without a picture, or of no business, answers 404.
  json plain = dish(alpha(), cat, "Idli", 40);
  EXPECT_EQ(http_call(port(), "GET", "/v2/menu/items/" + plain["id"].dump() + "/image", "",
                      alpha().headers())
                .status,
            404);

  // A kitchen member may see pictures but not change them.
  auto email = "kitchen." + GetParam() + "@alpha.example.com";
  // The e-mail and the PIN differ between the two stores, so the two runs never ask for the same
  // member.
  Member member = add_member(alpha(), {{"name", "Kitchen " + GetParam()},
                                       {"role", "kitchen"},
                                       {"pin", GetParam() == "sqlite" ? "5551" : "5552"},
                                       {"email", email}});
  ASSERT_NE(member.id, 0);
  const Session& kitchen = member.session;
  EXPECT_EQ(get(kitchen).status, 200);
  // The answer is 403 and not the 404 beta got: the dish belongs to the member's own business, and
  // it is the role that lacks the right.
  EXPECT_EQ(put(kitchen, picture("png"), "image/png").status, 403);
}

// Every refused picture names what is wrong, nothing is stored, and the server lives on.
TEST_P(MenuTest, HostilePicturesAreRefusedAndTheServerLivesOn) {
  std::int64_t cat = category(alpha(), "Hostile pictures " + GetParam());
  json d = dish(alpha(), cat, "Vada", 50);
  std::string path = "/v2/menu/items/" + d["id"].dump() + "/image";
  // Exactly 5 × 1024 × 1024 = 5,242,880 bytes, signature included. With one byte more it must be
  // refused, and as it stands it must be taken at the end.
  const std::string five_mb = picture("png", 5 * 1024 * 1024);
  // Several cases come close to a real picture: a true GIF, a PNG signature cut after 6 bytes, and
  // a RIFF file that holds sound, which shares its first four bytes with WebP. The last case sends
  // over 2 MB of JSON to the dish route, where the larger picture limit must not apply.
  const struct {
    std::string what, path, bytes, type;
    int status;
    std::string message;
  } cases[] = {
      {"text named a PNG", path, "hello, not a picture", "image/png", 400,
       "must be a PNG, JPEG or WebP image"},
      {"a GIF", path, picture("gif"), "image/gif", 400, "must be a PNG, JPEG or WebP image"},
      {"a cut PNG signature", path, std::string("\x89PNG\r\n", 6), "image/png", 400,
       "must be a PNG, JPEG or WebP image"},
      {"RIFF that is not WebP", path, std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "image/webp", 400,
       "must be a PNG, JPEG or WebP image"},
      {"JSON in place of bytes", path, R"({"image":"x.png"})", "application/json", 400,
       "must be a PNG, JPEG or WebP image"},
      {"an empty body", path, "", "image/png", 400, "The picture is empty"},
      {"one byte over 5 MB", path, five_mb + "x", "image/png", 413,
       "The picture is larger than 5 MB"},
      {"no such dish", "/v2/menu/items/987654321/image", picture("png"), "image/png", 404,
       "not found"},
      {"a JSON route still holds its own limit", "/v2/menu/items/" + d["id"].dump(),
       "{\"name\":\"" + std::string(2 * 1024 * 1024, 'x') + "\"}", "application/json", 413,
       "Request body is larger than"},
  };
  for (const auto& c : cases) {
    auto h = alpha().headers();
    h["Content-Type"] = c.type;
    HttpResult r = http_call(port(), "PUT", c.path, c.bytes, h);
    EXPECT_EQ(r.status, c.status) << c.what;
    // Stops before the text is read as a string, and prints at most 200 characters of the answer.
    ASSERT_TRUE(r.body["message"].is_string()) << c.what << " " << r.text.substr(0, 200);
    EXPECT_NE(r.body["message"].get<std::string>().find(c.message), std::string::npos)
        << c.what << ": " << r.body["message"];
    ASSERT_EQ(health(port()), 200) << "after " << c.what;
  }
  // The dish never had a picture, so a 404 here proves that none of the refused bodies was stored
  // on it.
  EXPECT_EQ(http_call(port(), "GET", path, "", alpha().headers()).status, 404);
  // Exactly 5 MB is taken.
  auto h = alpha().headers();
  h["Content-Type"] = "image/png";
  EXPECT_EQ(http_call(port(), "PUT", path, five_mb, h).status, 200);
  // Compares only the length, which is enough to show that nothing was cut off at the limit.
  EXPECT_EQ(http_call(port(), "GET", path, "", alpha().headers()).text.size(), five_mb.size());
}

// A whole catalogue is one request, so the import alone takes bodies above the JSON limit.
TEST_P(MenuTest, TheImportTakesACatalogueLargerThanOtherRequestsButNotWithoutEnd) {
  // The padding makes the body large while rows stays empty. A body that is read in full is
  // therefore refused for its rows, and one that is too large for its size, which keeps the two
  // reasons apart.
  auto body_of = [](std::size_t bytes) {
    return "{\"padding\":\"" + std::string(bytes, 'x') + "\",\"rows\":[]}";
  };
  // 2 << 20 is 2,097,152 characters of padding, the same amount that the dish route refuses with
  // 413 in the test above.
  HttpResult two_mb =
      http_call(port(), "POST", "/v2/menu/import", body_of(2 << 20), alpha().headers());
  EXPECT_EQ(two_mb.status, 400) << "read and judged, not refused for its size";
  EXPECT_EQ(two_mb.body["message"], "rows: must list 1 to 20000 rows");
  // At 9 << 20, or 9,437,184 characters, the import's own limit applies and the answer changes
  // from 400 to 413.
  HttpResult nine_mb =
      http_call(port(), "POST", "/v2/menu/import", body_of(9 << 20), alpha().headers());
  EXPECT_EQ(nine_mb.status, 413);
  EXPECT_EQ(health(port()), 200);
}

// These two names are what GetParam() returns. Tests build category names and SKUs from them, and
// the picture test picks its PIN by comparing with "sqlite", so a further store would need a PIN
// of its own there.
INSTANTIATE_TEST_SUITE_P(Stores, MenuTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace zelmora::testing
