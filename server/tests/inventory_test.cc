// Stock end to end on the real server binary, over SQLite and over PostgreSQL, with two
// workspaces: ingredients and stores, the movement ledger and its balances, transfers, suppliers
// and purchase orders, recipes, stock deducted at the KOT or at settlement, the recipe
// completeness guard, theoretical against actual usage, and hostile bodies on every inventory
// route.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "server/tests/two_tenant_test.h"

namespace zelmora::testing {
namespace {

// Drives the running server over HTTP as two businesses, alpha and beta, and judges it by what its
// API answers. A test makes its own ingredients, posts a sale, movement or edit, then reads stock,
// recipe or report back and compares it with figures worked out by hand. Beta mostly proves
// isolation: alpha's ids answer 404 to it and its lists hold none of alpha's rows. Settings,
// recipes and add-on groups belong to the workspace rather than to a test, so tests that change
// them undo the change before they end. The helpers record a failure without stopping the test, so
// a failed setup step can show up again in later checks.
class InventoryTest : public TwoTenantTest {
 protected:
  InventoryTest() : TwoTenantTest("inventory") {}

  // A new ingredient of `s`; its answer.
  json add_item(const Session& s, json fields) {
    // Defaults that the callers' arithmetic rests on: unit 1 is kg, so an ingredient made without
    // its own price costs ₹450 a kg, and it turns low at 5 kg.
    json body = {
        {"name", "Mozzarella"}, {"unit_id", 1}, {"cost_price", 450}, {"min_stock_alert", 5}};
    // Merges over the defaults: a key in `fields` replaces the default of that name and new keys
    // such as opening_stock are added.
    body.update(fields);
    auto r = s.post("/v2/inventory/items", body);
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.body["data"];
  }
  // Reads the ingredient afresh from the server, so a check sees the stored balance and not the
  // answer of an earlier write. The status is not checked here.
  json item(const Session& s, std::int64_t id) {
    return s.get("/v2/inventory/items/" + std::to_string(id)).body["data"];
  }
  // Finds the store by name first and creates it only when there is none, so a repeated call gives
  // the same id instead of a second store.
  std::int64_t store_named(const Session& s, const std::string& name, const std::string& kind) {
    // A named copy, because looping directly over a part of the temporary response would leave the
    // loop reading a destroyed object.
    const json stores = s.get("/v2/inventory/stores").body["data"];
    for (const auto& st : stores) {
      if (st["name"] == name) return st["id"];
    }
    auto r = s.post("/v2/inventory/stores", {{"name", name}, {"kind", kind}});
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.body["data"]["id"];
  }

  // The seeded dish of that name.
  std::int64_t dish_named(const std::string& name) {
    const json menu = alpha().get("/v2/menu").body["data"]["categories"];
    for (const auto& c : menu) {
      for (const auto& i : c["items"]) {
        if (i["name"] == name) return i["id"];
      }
    }
    // Records the failure but lets the test run on with id 0, which then shows up as refused
    // requests further down.
    ADD_FAILURE() << "no dish " << name;
    return 0;
  }
  // Places a takeaway order of a single line and returns the whole order, since callers need its
  // id to cancel it, its total to pay it and its line ids to refund it.
  json place(const Session& s, json line) {
    // The braces around `line` make a JSON array of one element; without them items would be the
    // line object itself.
    auto r = s.post("/v2/orders", {{"order_type", "takeaway"}, {"items", {line}}});
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.body["data"];
  }

  // A new add-on group of alpha's offered with `dish`; its answer.
  json addon_group(const std::string& name, const json& options, std::int64_t dish) {
    // Two calls are needed: the first creates the group with its options, the second ties it to
    // the dish. The ids come back in the first answer, which is what the caller gets.
    auto made = alpha().post("/v2/menu/addon-groups", {{"name", name}, {"options", options}});
    EXPECT_EQ(made.status, 201) << made.body.dump();
    // dump() of a numeric id gives its bare digits, so it can go straight into a path.
    std::string path = "/v2/menu/addon-groups/" + made.body["data"]["id"].dump() + "/attach";
    EXPECT_EQ(alpha().post(path, {{"item_ids", {dish}}}).status, 200);
    return made.body["data"];
  }
  // What the variance report says sales × recipes used of ingredient `id` today.
  double theoretical(const json& id) {
    // No dates are passed, so the report covers its default period. Sales made earlier in that
    // period count too, which is why callers that share a dish or ingredient compare a before and
    // an after value.
    const json items = alpha().get("/v2/inventory/variance").body["data"]["items"];
    for (const auto& r : items) {
      if (r["inventory_item_id"] == id) return r["theoretical_usage"].get<double>();
    }
    // An ingredient without a row has no usage to report, so it reads as 0 and the first sale can
    // still be measured as a difference.
    return 0;
  }
};

// Options keep their ids through edits of their group, so a recipe can name one: selling a dish
// with that add-on takes the option's recipe from stock (matched by the till's id, else by
// name), cancelling puts it back, and taking the option away takes its recipe with it.
TEST_P(InventoryTest, AnAddonOptionKeepsItsIdAndItsRecipeFollowsTheSale) {
  std::int64_t bowl = dish_named("Smoked Butter Chicken Bowl");
  json group = addon_group(
      "Bowl Toppings " + GetParam(),
      {{{"name", "Extra Cheese"}, {"price", 30}}, {{"name", "Olives"}, {"price", 20}}}, bowl);
  const std::string gpath = "/v2/menu/addon-groups/" + group["id"].dump();
  // Kept as JSON values so they can be sent back in bodies and compared with answers without
  // conversion.
  const json cheese_id = group["options"][0]["id"], olives_id = group["options"][1]["id"];
  ASSERT_NE(cheese_id, olives_id);
  // 1 kg at the default ₹450 a kg; the stock figures below all count down from this 1.
  json cheese = add_item(alpha(), {{"name", "Addon Cheese"}, {"opening_stock", 1}});
  // A recipe for an add-on is aimed by the pair of group and option, because the option id is
  // looked up inside its group.
  const json target = {{"addon_group_id", group["id"]}, {"addon_option_id", cheese_id}};
  json body = target;
  body["ingredients"] = {{{"inventory_item_id", cheese["id"]}, {"quantity", 30}, {"unit", "g"}}};
  auto made = alpha().post("/v2/recipes", body);
  ASSERT_EQ(made.status, 201) << made.body.dump();
  const json& r = made.body["data"];
  // The body sent no name, so the server builds one from the option's name.
  EXPECT_EQ(r["name"], "Extra Cheese Recipe");
  EXPECT_EQ(r["addon_name"], "Extra Cheese");
  EXPECT_EQ(r["addon_group_name"], group["name"]);
  EXPECT_TRUE(r["menu_item_id"].is_null());
  // 30 g at ₹450 a kg: ₹13.50 on ₹30.
  EXPECT_EQ(r["selling_price"], 30);
  EXPECT_EQ(r["food_cost_percentage"], 45);
  const std::string rpath = "/v2/recipes/" + r["id"].dump();

  // The same target a second time is a conflict, not an update: one recipe per option. The message
  // names the option and its group, not their ids.
  auto twice = alpha().post("/v2/recipes", body);
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.body["message"], "A recipe for the add-on Extra Cheese (" +
                                       group["name"].get<std::string>() + ") already exists");
  // The group is real but holds no option 999, so the error names the option within that group.
  json unknown = body;
  unknown["addon_option_id"] = 999;
  EXPECT_EQ(alpha().post("/v2/recipes", unknown).body["message"],
            "Option 999 of add-on group " + group["id"].dump() + " not found");
  // The group is looked up within the caller's own workspace, so beta gets the answer it would get
  // for a group that does not exist, and learns nothing about the option.
  auto foreign = beta().post("/v2/recipes", body);
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.body["message"], "Add-on group " + group["id"].dump() + " not found");

  // Olives renamed with its id, Extra Cheese sent by name only, a new option: all keep or get
  // an id of their own, and the recipe stays with Extra Cheese.
  auto edited = alpha().put(gpath, {{"options",
                                     {{{"id", olives_id}, {"name", "Black Olives"}, {"price", 25}},
                                      {{"name", "Extra Cheese"}, {"price", 35}},
                                      {{"name", "Jalapeno"}, {"price", 15}}}}});
  // Stops the test on failure, because the lines below index into the options of this answer.
  ASSERT_EQ(edited.status, 200) << edited.body.dump();
  // The answer keeps the order in which the options were sent, so index 0 is Olives, 1 is Extra
  // Cheese and 2 is Jalapeno.
  const json& options = edited.body["data"]["options"];
  EXPECT_EQ(options[0]["id"], olives_id);
  EXPECT_EQ(options[1]["id"], cheese_id);
  // A new option's id is above both existing ones, so it cannot take over an id that a recipe
  // already points to.
  EXPECT_GT(options[2]["id"].get<std::int64_t>(),
            std::max(cheese_id.get<std::int64_t>(), olives_id.get<std::int64_t>()));
  // The recipe was not touched; its selling price follows the option, which the edit raised from
  // 30 to 35.
  EXPECT_EQ(alpha().get(rpath).body["data"]["selling_price"], 35);
  // Two options claiming one id are refused, since a recipe for that id could no longer tell which
  // one it belongs to.
  EXPECT_EQ(
      alpha()
          .put(gpath, {{"options",
                        {{{"id", olives_id}, {"name", "A"}}, {{"id", olives_id}, {"name", "B"}}}}})
          .status,
      400);

  // Two bowls with the cheese by its id, one with it by name only, one with olives.
  double before = theoretical(cheese["id"]);
  // Two bowls with one portion of cheese each take 2 × 30 g = 0.06 kg. The answer is kept because
  // this order is cancelled further down.
  json order =
      place(alpha(), {{"menu_item_id", bowl},
                      {"variant_id", 22},
                      {"quantity", 2},
                      {"unit_price", 450},
                      {"addons", {{{"id", cheese_id}, {"name", "Extra Cheese"}, {"price", 35}}}}});
  // No quantity is sent and the line counts as one bowl, so it takes 0.03 kg. The name has a
  // leading space and a small e, so matching by name has to ignore both. Olives has no recipe and
  // takes nothing.
  place(alpha(), {{"menu_item_id", bowl},
                  {"variant_id", 22},
                  {"unit_price", 450},
                  {"addons",
                   {{{"name", " extra cheese"}, {"price", 35}},
                    {{"id", olives_id}, {"name", "Black Olives"}, {"price", 25}}}}});
  // 1 − 0.06 − 0.03 = 0.91. The exact comparison also shows that the server sends a clean decimal
  // and not the residue of binary subtraction.
  EXPECT_EQ(item(alpha(), cheese["id"])["current_stock"], 0.91);
  // Here the test itself subtracts two doubles, so it allows a tiny tolerance; 0.06 + 0.03 = 0.09.
  EXPECT_NEAR(theoretical(cheese["id"]) - before, 0.09, 1e-9);
  // An add-on sold with a recipe of its own is not listed among what sold without one.
  const json unmapped = alpha().get("/v2/recipes/unmapped").body["data"];
  for (const auto& u : unmapped) {
    EXPECT_NE(u["addon_name"], "Extra Cheese") << u.dump();
  }
  ASSERT_EQ(
      alpha().post("/v2/orders/" + order["id"].dump() + "/cancel", {{"reason", "Left"}}).status,
      200);
  // Cancelling the two bowls returns their 0.06 kg, so 0.91 becomes 0.97, while the bowl matched
  // by name keeps its 0.03.
  EXPECT_EQ(item(alpha(), cheese["id"])["current_stock"], 0.97);
  // A cancelled order drops out of theoretical usage as well; otherwise the variance report would
  // expect stock to be gone that was put back.
  EXPECT_NEAR(theoretical(cheese["id"]) - before, 0.03, 1e-9);

  // Extra Cheese taken away: its recipe goes; added again, it is a new option without one.
  ASSERT_EQ(
      alpha().put(gpath, {{"options", {{{"id", olives_id}, {"name", "Black Olives"}}}}}).status,
      200);
  // The options sent in a PUT replace the whole list, so leaving Extra Cheese out removes it, and
  // its recipe goes without a delete call of its own.
  EXPECT_EQ(alpha().get(rpath).status, 404);
  auto again = alpha().put(gpath, {{"options",
                                    {{{"id", olives_id}, {"name", "Black Olives"}},
                                     {{"name", "Extra Cheese"}, {"price", 30}}}}});
  ASSERT_EQ(again.status, 200) << again.body.dump();
  // Matching by name looks only at options the group still has. Extra Cheese had been removed, so
  // it gets a fresh id and cannot inherit the old recipe.
  EXPECT_NE(again.body["data"]["options"][1]["id"], cheese_id);
  ASSERT_EQ(alpha().del(gpath).status, 200);
}

// When stock goes at settlement, an order still open has taken nothing, so theoretical usage
// leaves it out until it is settled; its add-ons' recipes go with it at settlement and come back
// with a refund.
TEST_P(InventoryTest, InSettlementModeOnlySettledOrdersCountInTheoreticalUsage) {
  std::int64_t pizza = dish_named("Quattro Formaggi Sourdough Pizza");
  json group =
      addon_group("Pizza Dips " + GetParam(), {{{"name", "Garlic Dip"}, {"price", 40}}}, pizza);
  json flour = add_item(alpha(), {{"name", "Settled Flour"}, {"opening_stock", 5}});
  json garlic = add_item(alpha(), {{"name", "Settled Garlic"}, {"opening_stock", 1}});
  // The recipe names no variant, yet the order below sells variant 31: a recipe for the dish as a
  // whole applies to it. Each pizza takes 250 g of flour.
  auto dish_recipe = alpha().post(
      "/v2/recipes",
      {{"menu_item_id", pizza},
       {"ingredients", {{{"inventory_item_id", flour["id"]}, {"quantity", 250}, {"unit", "g"}}}}});
  ASSERT_EQ(dish_recipe.status, 201) << dish_recipe.body.dump();
  // 10 g of garlic per dip, sold as an add-on of the pizza, so the line's quantity multiplies it
  // too.
  auto dip_recipe = alpha().post(
      "/v2/recipes",
      {{"addon_group_id", group["id"]},
       {"addon_option_id", group["options"][0]["id"]},
       {"ingredients", {{{"inventory_item_id", garlic["id"]}, {"quantity", 10}, {"unit", "g"}}}}});
  ASSERT_EQ(dip_recipe.status, 201) << dip_recipe.body.dump();
  // The setting holds for the whole workspace and not for one order, so the test has to put kot
  // back at its end.
  ASSERT_EQ(alpha().put("/v2/inventory/settings", {{"deduct_stock_at", "settlement"}}).status, 200);
  // Taken after the switch and before the order, so the differences below come from this one
  // order.
  const double flour_before = theoretical(flour["id"]), garlic_before = theoretical(garlic["id"]);

  // Two pizzas with one dip each. The add-on carries no id, so its recipe must be found by name
  // when the order is settled.
  json open = place(alpha(), {{"menu_item_id", pizza},
                              {"variant_id", 31},
                              {"quantity", 2},
                              {"unit_price", 599},
                              {"addons", {{{"name", "Garlic Dip"}, {"price", 40}}}}});
  // The order exists but is unpaid, so the full 5 kg is still on the books.
  EXPECT_EQ(item(alpha(), flour["id"])["current_stock"], 5);
  // Exact equality is right here: nothing may have been added at all, so there is no rounding to
  // allow for.
  EXPECT_EQ(theoretical(flour["id"]), flour_before) << "an open order counted";
  EXPECT_EQ(theoretical(garlic["id"]), garlic_before);

  // Paying the order's full total is what settles it and sets off the deduction.
  auto paid = alpha().post(
      "/v2/payments",
      {{"order_id", open["id"]}, {"amount", open["total_amount"]}, {"method", "cash"}});
  ASSERT_EQ(paid.status, 201) << paid.body.dump();
  // 2 × 250 g = 0.5 kg of flour, so 5 becomes 4.5; likewise 2 × 10 g of garlic turns 1 into 0.98.
  EXPECT_EQ(item(alpha(), flour["id"])["current_stock"], 4.5);
  EXPECT_EQ(item(alpha(), garlic["id"])["current_stock"], 0.98);
  EXPECT_NEAR(theoretical(flour["id"]) - flour_before, 0.5, 1e-9);
  EXPECT_NEAR(theoretical(garlic["id"]) - garlic_before, 0.02, 1e-9);

  // One pizza refunded: its dip comes back with it.
  auto refund =
      alpha().post("/v2/orders/" + open["id"].dump() + "/refund",
                   {{"reason", "Burnt"},
                    {"lines", {{{"order_item_id", open["items"][0]["id"]}, {"quantity", 1}}}}});
  // The refund names one of the two pizzas in the line, so half of what was taken comes back: 0.25
  // kg of flour gives 4.75 and 0.01 kg of garlic gives 0.99.
  ASSERT_EQ(refund.status, 201) << refund.body.dump();
  EXPECT_EQ(item(alpha(), flour["id"])["current_stock"], 4.75);
  EXPECT_EQ(item(alpha(), garlic["id"])["current_stock"], 0.99);
  // Theoretical usage follows the refund down from 0.02 to 0.01, so it stays in step with the
  // stock.
  EXPECT_NEAR(theoretical(garlic["id"]) - garlic_before, 0.01, 1e-9);

  // Back to kot, the mode that the tests selling without touching the setting count on.
  ASSERT_EQ(alpha().put("/v2/inventory/settings", {{"deduct_stock_at", "kot"}}).status, 200);
  EXPECT_EQ(alpha().del("/v2/recipes/" + dish_recipe.body["data"]["id"].dump()).status, 200);
  // The dip's recipe is left to go with its group, which the 404 after this confirms; the dish's
  // recipe needed its own delete.
  ASSERT_EQ(alpha().del("/v2/menu/addon-groups/" + group["id"].dump()).status, 200);
  EXPECT_EQ(alpha().get("/v2/recipes/" + dip_recipe.body["data"]["id"].dump()).status, 404)
      << "the group's recipes go with it";
}

// Add-on groups refuse malformed option ids and recipes a target that is both or half of one;
// the server lives on.
TEST_P(InventoryTest, HostileAddonIdsAndRecipeTargetsAreRefused) {
  // A group without options is enough: it gives the PUT case a real target, so that case is
  // refused for its body and not for an unknown group.
  const std::string group =
      alpha().post("/v2/menu/addon-groups", {{"name", "Hostile Dips"}}).body["data"]["id"].dump();
  // A well-formed ingredient line, so the recipe cases fail on their target and not on their
  // ingredients.
  const json line = {{"inventory_item_id", 1}, {"quantity", 1}};
  // Here the exact status matters. Ids that are text, negative or too large for a 64-bit integer
  // such as 1e30 are malformed and give 400, as does a target that is both dish and option or only
  // half a pair. 9'000'000'000 is a well-formed id that merely matches no group, so it gives 404.
  const struct {
    const char* method;
    std::string path;
    json body;
    int status;
  } cases[] = {
      {"POST",
       "/v2/menu/addon-groups",
       {{"name", "G"}, {"options", {{{"name", "O"}, {"id", "x"}}}}},
       400},
      {"POST",
       "/v2/menu/addon-groups",
       {{"name", "G"}, {"options", {{{"name", "O"}, {"id", -1}}}}},
       400},
      {"POST",
       "/v2/menu/addon-groups",
       {{"name", "G"}, {"options", {{{"name", "O"}, {"id", 1e30}}}}},
       400},
      {"PUT",
       "/v2/menu/addon-groups/" + group,
       {{"options", {{{"name", "A"}, {"id", 7}}, {{"name", "B"}, {"id", 7}}}}},
       400},
      {"POST",
       "/v2/recipes",
       {{"menu_item_id", 1},
        {"addon_group_id", 1},
        {"addon_option_id", 1},
        {"ingredients", {line}}},
       400},
      {"POST", "/v2/recipes", {{"addon_option_id", 1}, {"ingredients", {line}}}, 400},
      {"POST", "/v2/recipes", {{"addon_group_id", group}, {"ingredients", {line}}}, 400},
      {"POST",
       "/v2/recipes",
       {{"addon_group_id", "1 OR 1=1"}, {"addon_option_id", 1}, {"ingredients", {line}}},
       400},
      {"POST",
       "/v2/recipes",
       {{"addon_group_id", 9'000'000'000}, {"addon_option_id", 1}, {"ingredients", {line}}},
       404},
  };
  for (const auto& c : cases) {
    std::string m = c.method;
    HttpResult r = m == "POST" ? alpha().post(c.path, c.body) : alpha().put(c.path, c.body);
    // Names the failing case in the output; the body is cut to 100 characters to keep the message
    // readable.
    std::string what = m + " " + c.path + " " + c.body.dump().substr(0, 100);
    EXPECT_EQ(r.status, c.status) << what << " " << r.body.dump();
    EXPECT_TRUE(r.body["message"].is_string()) << what;
    // Asked after each case, and fatal, so a server that went down is reported against the request
    // that did it rather than as a string of later failures.
    ASSERT_EQ(http_call(port(), "GET", "/healthz").status, 200) << "after " << what;
  }
  EXPECT_TRUE(alpha().get("/v2/menu/addon-groups").status == 200);
  ASSERT_EQ(alpha().del("/v2/menu/addon-groups/" + group).status, 200);
}

// Follows one ingredient from creation through edits to deletion, checking the derived fields
// (value, status, stock per store) and which unit changes its history permits.
TEST_P(InventoryTest, IngredientsCarryUnitCostMinimumAndStockPerStore) {
  json made = add_item(
      alpha(), {{"name", "Gourmet Mozzarella"}, {"sku", "INV-CHZ-01"}, {"opening_stock", 14.5}});
  EXPECT_EQ(made["unit"], "kg");
  // No category was sent; the server supplies this one itself.
  EXPECT_EQ(made["category_name"], "Dairy & Cheese");
  EXPECT_EQ(made["current_stock"], 14.5);
  EXPECT_EQ(made["cost_price"], 450);
  // 14.5 kg × ₹450 = ₹6525.
  EXPECT_EQ(made["stock_value"], 6525);
  // 14.5 is above the default minimum of 5; the edit below raises the minimum to meet it.
  EXPECT_EQ(made["status"], "in_stock");
  // Opening stock without a store goes to the main store, so there is a single entry.
  ASSERT_EQ(made["stores"].size(), 1u);
  EXPECT_EQ(made["stores"][0]["store_name"], "Main Store");
  std::string path = "/v2/inventory/items/" + made["id"].dump();

  // The minimum is inclusive: stock equal to it is low.
  auto edited = alpha().put(path, {{"min_stock_alert", 14.5}});
  ASSERT_EQ(edited.status, 200) << edited.body.dump();
  EXPECT_EQ(edited.body["data"]["status"], "low_stock");
  // Only the minimum was sent: a PUT changes the fields it carries and keeps the others.
  EXPECT_EQ(edited.body["data"]["sku"], "INV-CHZ-01");
  // Grams keep the same quantity: 14.5 kg is 14500 g.
  auto grams = alpha().put(path, {{"unit", "g"}, {"cost_price", 0.45}});
  // Stock is converted along with the unit. The cost is per unit, so the request also sends ₹0.45
  // a gram, the same price as ₹450 a kg.
  EXPECT_EQ(grams.body["data"]["current_stock"], 14500);
  // Unit 4 is ml, which measures volume; no factor turns grams into it, so movements already
  // recorded would lose their meaning. Hence a conflict, not a conversion.
  auto ml = alpha().put(path, {{"unit_id", 4}});
  EXPECT_EQ(ml.status, 409);
  EXPECT_EQ(ml.body["message"],
            "unit_id: cannot change g to ml while the ingredient has stock "
            "movements");

  // A second outlet's business never sees it; its ids answer 404.
  for (const auto& r :
       {beta().get(path), beta().put(path, {{"name", "Taken"}}), beta().del(path)}) {
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body["message"], "Inventory item " + made["id"].dump() + " not found");
  }
  const json beta_items = beta().get("/v2/inventory/items").body["data"];
  // Without this, a null answer would make the loop below run zero times and pass without checking
  // anything.
  ASSERT_TRUE(beta_items.is_array());
  for (const auto& it : beta_items) {
    EXPECT_NE(it["id"], made["id"]);
  }
  // Alpha can still delete it, which also proves that beta's DELETE above removed nothing.
  EXPECT_EQ(alpha().del(path).status, 200);
  EXPECT_EQ(alpha().get(path).status, 404);

  // Without a SKU, one follows the id.
  json plain = add_item(alpha(), {{"name", "Flour"}});
  // rfind with start position 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(plain["sku"].get<std::string>().rfind("INV-0", 0), 0u) << plain["sku"];
  auto stores = alpha().get("/v2/inventory/stores").body["data"];
  // The main store comes first in the list; other tests rely on that when they take element 0 as
  // the main store.
  EXPECT_EQ(stores[0]["kind"], "main");
}

// Works through single movements, refused ones and concurrent ones on one ingredient, and at the
// end adds the ledger up to see that it equals the stored balance.
TEST_P(InventoryTest, MovementsAreALedgerWhoseSumIsTheBalance) {
  json it = add_item(alpha(), {{"name", "Tomatoes"}, {"opening_stock", 8}});
  const std::int64_t id = it["id"];
  // Fills in the ingredient and hands the response back unchecked, so the same helper serves
  // accepted and refused movements.
  auto move = [&](json fields) {
    json body = {{"inventory_item_id", id}};
    body.update(fields);
    return alpha().post("/v2/inventory/adjustments", body);
  };
  auto in = move({{"movement_type", "in"}, {"quantity", 5}, {"reference_type", "PURCHASE"}});
  ASSERT_EQ(in.status, 201) << in.body.dump();
  EXPECT_EQ(in.body["data"]["created_by_name"], "Admin");
  EXPECT_EQ(in.body["data"]["store_name"], "Main Store");
  // Sent in grams but kept in the ingredient's unit: 250 g is 0.25 kg, worth 0.25 × ₹450 =
  // ₹112.50. The kind is not sent; it follows from the reference type.
  auto waste = move({{"movement_type", "out"},
                     {"quantity", 250},
                     {"unit", "g"},
                     {"reference_type", "WASTAGE"},
                     {"reason", "Spoiled / Overripe"}});
  ASSERT_EQ(waste.status, 201) << waste.body.dump();
  EXPECT_EQ(waste.body["data"]["kind"], "wastage");
  EXPECT_EQ(waste.body["data"]["quantity"], 0.25);
  EXPECT_EQ(waste.body["data"]["value"], 112.5);
  // 8 opening + 5 in − 0.25 wasted = 12.75. The refused movements and the writers below must all
  // leave this figure as it is.
  EXPECT_EQ(item(alpha(), id)["current_stock"], 12.75);

  // The status tells the reasons apart: 409 when the stock held does not allow the movement, 400
  // when the body itself is wrong, 404 when the store is unknown.
  const struct {
    json fields;
    int status;
    std::string message;
  } refused[] = {
      {{{"movement_type", "out"}, {"quantity", 100}},
       409,
       "Not enough Tomatoes in Main Store: 12.75 kg held, 100 kg asked"},
      {{{"movement_type", "in"}, {"quantity", 1}, {"kind", "wastage"}},
       400,
       "movement_type: must be out for wastage"},
      {{{"quantity", 100}, {"unit", "ml"}},
       400,
       "unit: Cannot convert ml to kg (Tomatoes is kept in kg)"},
      {{{"quantity", 0}}, 400, "quantity: must be more than 0"},
      {{{"quantity", 1}, {"unit", "cup"}}, 400, "unit: is not a known unit"},
      {{{"quantity", 1}, {"store_id", 999999}}, 404, "Store 999999 not found"},
  };
  for (const auto& c : refused) {
    auto r = move(c.fields);
    EXPECT_EQ(r.status, c.status) << c.fields.dump();
    EXPECT_EQ(r.body["message"], c.message) << c.fields.dump();
  }
  EXPECT_EQ(item(alpha(), id)["current_stock"], 12.75);
  auto other =
      beta().post("/v2/inventory/adjustments", {{"inventory_item_id", id}, {"quantity", 1}});
  EXPECT_EQ(other.status, 404);

  // Eight writers at once, taking out and putting in: the balance is the sum of the ledger.
  std::vector<std::thread> writers;
  // Several threads count into it, so it must be atomic; the result is judged once, after they
  // have all ended.
  std::atomic<int> failed{0};
  // Each writer makes ten movements, alternating in and out, so there are 40 of each and the net
  // change is nil. Even if all 40 outs came first they would take only 5 of the 12.75 kg, so none
  // can be refused for want of stock.
  for (int w = 0; w < 8; ++w) {
    // `w` is captured by value because the loop changes it while the thread runs; the rest is
    // captured by reference and outlives the threads, which are joined below.
    writers.emplace_back([&, w] {
      for (int i = 0; i < 10; ++i) {
        json body = {{"inventory_item_id", id},
                     {"movement_type", (w + i) % 2 ? "out" : "in"},
                     {"quantity", 0.125}};
        // 0.125 is a power of two, so adding and subtracting it is exact and a lost update would
        // show as a clear difference, not as rounding noise.
        if (alpha().post("/v2/inventory/adjustments", body).status != 201) ++failed;
      }
    });
  }
  // The ledger and the balance may be read only once no writer is left.
  for (auto& t : writers) t.join();
  EXPECT_EQ(failed, 0);
  double sum = 0;
  json ledger = alpha().get("/v2/inventory/adjustments").body["data"];
  // This ingredient alone has 83 entries: the opening, two movements by hand and 80 by the
  // writers. The default page must hold them all for the sum below to be complete.
  ASSERT_GT(ledger.size(), 80u) << ledger.dump().substr(0, 300);
  for (const auto& m : ledger) {
    // The ledger covers the whole workspace, so entries of other ingredients are left out of the
    // sum.
    if (m["inventory_item_id"] != id) continue;
    double q = m["quantity"];
    // Quantities are stored as positive numbers; the direction lies only in movement_type.
    sum += m["movement_type"] == "out" ? -q : q;
  }
  EXPECT_DOUBLE_EQ(sum, 12.75);
  EXPECT_EQ(item(alpha(), id)["current_stock"], 12.75);
}

// Moves two ingredients at once between the stores, then checks that one line short of stock
// undoes the whole transfer and that a store of another business cannot take part.
TEST_P(InventoryTest, TransfersMoveEveryLineBetweenTwoStoresOrNone) {
  json cheese = add_item(alpha(), {{"name", "Cheese"}, {"opening_stock", 10}});
  // Unit 5 is pieces; the transfer below asks for eggs by the dozen to exercise the conversion.
  json eggs = add_item(alpha(), {{"name", "Eggs"}, {"unit_id", 5}, {"opening_stock", 30}});
  std::int64_t main = alpha().get("/v2/inventory/stores").body["data"][0]["id"];
  std::int64_t kitchen = store_named(alpha(), "Kitchen Prep Store", "kitchen");
  auto transfer = [&](std::int64_t from, std::int64_t to, json items) {
    return alpha().post("/v2/inventory/transfers",
                        {{"from_store_id", from}, {"to_store_id", to}, {"items", items}});
  };
  auto ok = transfer(main, kitchen,
                     {{{"inventory_item_id", cheese["id"]}, {"quantity", 4}},
                      {{"inventory_item_id", eggs["id"]}, {"quantity", 2}, {"unit", "dozen"}}});
  ASSERT_EQ(ok.status, 201) << ok.body.dump();
  EXPECT_EQ(ok.body["data"]["from_store_name"], "Main Store");
  EXPECT_EQ(ok.body["data"]["to_store_name"], "Kitchen Prep Store");
  EXPECT_EQ(ok.body["data"]["status"], "completed");
  ASSERT_EQ(ok.body["data"]["items"].size(), 2u);
  // 2 dozen = 24 pieces: the answer gives the quantity in the ingredient's own unit.
  EXPECT_EQ(ok.body["data"]["items"][1]["quantity"], 24);
  json after = item(alpha(), eggs["id"]);
  EXPECT_EQ(after["current_stock"], 30);  // both stores are the outlet's
  // 30 − 24 = 6 are left in the main store, which is listed before the kitchen.
  EXPECT_EQ(after["stores"][0]["quantity"], 6);
  EXPECT_EQ(after["stores"][1]["quantity"], 24);

  // The second line cannot be met: the first is not moved either.
  auto short_line = transfer(main, kitchen,
                             {{{"inventory_item_id", cheese["id"]}, {"quantity", 1}},
                              {{"inventory_item_id", eggs["id"]}, {"quantity", 7}}});
  // One kg of cheese could have moved, since 6 are held, but 7 eggs against 6 cannot. Unlike a
  // sale, a transfer may not take a store below zero.
  EXPECT_EQ(short_line.status, 409);
  EXPECT_EQ(short_line.body["message"], "Not enough Eggs in Main Store: 6 pcs held, 7 pcs asked");
  // Still 10 − 4 = 6, so the cheese line was not kept when the egg line failed.
  EXPECT_EQ(item(alpha(), cheese["id"])["stores"][0]["quantity"], 6);
  // The refused transfer also leaves no record; only the first one is listed.
  EXPECT_EQ(alpha().get("/v2/inventory/transfers").body["data"].size(), 1u);

  auto same = transfer(main, main, {{{"inventory_item_id", cheese["id"]}, {"quantity", 1}}});
  EXPECT_EQ(same.status, 400);
  EXPECT_EQ(same.body["message"], "to_store_id: must be another store than from_store_id");
  std::int64_t beta_store = beta().get("/v2/inventory/stores").body["data"][0]["id"];
  auto foreign =
      transfer(main, beta_store, {{{"inventory_item_id", cheese["id"]}, {"quantity", 1}}});
  // Beta's store does exist, but it is answered like an unknown id, and the transfer appears on
  // neither side.
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.body["message"], "Store " + std::to_string(beta_store) + " not found");
  EXPECT_TRUE(beta().get("/v2/inventory/transfers").body["data"].empty());
}

// Takes one order through draft, sent, partially received and received, and checks after each
// delivery what it does to stock and to the average cost.
TEST_P(InventoryTest, PurchaseOrdersGoFromDraftToReceivedAndAverageTheCost) {
  auto sup = alpha().post(
      "/v2/suppliers",
      {{"name", "Fresh Farms"}, {"contact_person", "Ravi"}, {"gstin", "29abcde1234f1z5"}});
  ASSERT_EQ(sup.status, 201) << sup.body.dump();
  // Sent in small letters and stored in capitals.
  EXPECT_EQ(sup.body["data"]["gstin"], "29ABCDE1234F1Z5");
  std::int64_t supplier = sup.body["data"]["id"];
  EXPECT_EQ(alpha().post("/v2/suppliers", {{"name", "X"}, {"gstin", "123"}}).body["message"],
            "gstin: is not a GSTIN");
  json flour =
      add_item(alpha(), {{"name", "Pizza Flour"}, {"cost_price", 80}, {"opening_stock", 10}});
  auto made = alpha().post(
      "/v2/inventory/purchase-orders",
      {{"supplier_id", supplier},
       {"items", {{{"inventory_item_id", flour["id"]}, {"quantity", 20}, {"unit_price", 90}}}}});
  ASSERT_EQ(made.status, 201) << made.body.dump();
  // A reference into `made`, which stays alive to the end of the test.
  const json& po = made.body["data"];
  EXPECT_EQ(po["status"], "draft");
  // 20 kg × ₹90 = ₹1800.
  EXPECT_EQ(po["total_amount"], 1800);
  EXPECT_EQ(po["supplier_name"], "Fresh Farms");
  EXPECT_EQ(po["po_number"].get<std::string>().substr(0, 3), "PO-");
  std::string base = "/v2/inventory/purchase-orders/" + po["id"].dump();
  std::string number = po["po_number"];

  // A draft cannot be received: goods may come in only against an order that was sent. The refused
  // call leaves it a draft, which the next step then sends.
  auto early = alpha().post(base + "/receive", json::object());
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(early.body["message"],
            "Purchase order " + number + " is a draft; send it before receiving");
  EXPECT_EQ(alpha().post(base + "/send", json::object()).body["data"]["status"], "sent");

  // 10 kg held at ₹80, 5 kg arrive at ₹95: (800 + 475) / 15 = ₹85.
  json part = {
      {"items", {{{"inventory_item_id", flour["id"]}, {"quantity", 5}, {"unit_cost", 95}}}}};
  // This delivery brings its own unit_cost of ₹95, which goes into the average in place of the
  // ordered ₹90.
  auto first = alpha().post(base + "/receive", part);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(first.body["data"]["status"], "partially_received");
  EXPECT_EQ(first.body["data"]["items"][0]["received_quantity"], 5);
  json after = item(alpha(), flour["id"]);
  EXPECT_EQ(after["cost_price"], 85);
  EXPECT_EQ(after["current_stock"], 15);

  // 20 ordered − 5 received leaves 15 due, so 16 is one too many. No unit_cost is given, so the
  // ordered ₹90 will apply.
  json over = {{"items", {{{"inventory_item_id", flour["id"]}, {"quantity", 16}}}}};
  auto refused = alpha().post(base + "/receive", over);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["message"],
            "items[0].quantity: 16 kg is more than the 15 kg still due on " + number +
                "; send allow_over_receipt to accept it");
  // The same body again with the flag set, so the flag alone makes the difference between refusal
  // and acceptance.
  over["allow_over_receipt"] = true;
  auto rest = alpha().post(base + "/receive", over);
  ASSERT_EQ(rest.status, 200) << rest.body.dump();
  EXPECT_EQ(rest.body["data"]["status"], "received");
  // 15 kg at ₹85 and 16 kg at ₹90 (the ordered price): 2715 / 31 = ₹87.58.
  after = item(alpha(), flour["id"]);
  // 15 × 85 + 16 × 90 = 2715, divided by 31 kg is 87.5806…, rounded to two decimals.
  EXPECT_EQ(after["cost_price"], 87.58);
  EXPECT_EQ(after["current_stock"], 31);
  // Newest first, so element 0 is the entry written by the last delivery.
  json latest = alpha().get("/v2/inventory/adjustments").body["data"][0];
  EXPECT_EQ(latest["reference_type"], "PURCHASE");
  EXPECT_EQ(latest["reason"], "PO #" + number + " Received");
  EXPECT_EQ(latest["unit_cost"], 90);
  // A received order is closed, so a second receipt cannot add the same goods again.
  EXPECT_EQ(alpha().post(base + "/receive", json::object()).body["message"],
            "Purchase order " + number + " is already received");

  // Another business sees neither the order nor the supplier.
  EXPECT_EQ(beta().get(base).status, 404);
  EXPECT_EQ(beta().post(base + "/receive", json::object()).status, 404);
  auto foreign =
      beta().post("/v2/inventory/purchase-orders",
                  {{"supplier_id", supplier},
                   {"items", {{{"inventory_item_id", 1}, {"quantity", 1}, {"unit_price", 1}}}}});
  // The supplier is resolved within beta's workspace, so an order cannot be tied to alpha's
  // supplier even when its id is known.
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.body["message"], "Supplier " + std::to_string(supplier) + " not found");
  const json beta_suppliers = beta().get("/v2/suppliers").body["data"];
  ASSERT_TRUE(beta_suppliers.is_array());
  for (const auto& s : beta_suppliers) EXPECT_NE(s["id"], supplier);
  EXPECT_EQ(alpha().get("/v2/inventory/purchase-orders").body["data"][0]["po_number"], number);
}

// Checks the whole cost chain: price per stock unit, cost per ingredient line, batch, portion, and
// share of the selling price.
TEST_P(InventoryTest, RecipesCostAPortionFromTheBatchAndTheVariantsPrice) {
  std::int64_t dish = 0;
  std::string variant;
  const json menu = alpha().get("/v2/menu").body["data"]["categories"];
  for (const auto& c : menu) {
    for (const auto& i : c["items"]) {
      if (i["name"] != "Truffle Mushroom Arancini") continue;
      dish = i["id"];
      for (const auto& v : i["variants"]) {
        // Searched by hand rather than with dish_named, because the variant's name is needed as
        // well for the messages below.
        if (v["id"] == 11) variant = v["name"];
      }
    }
  }
  ASSERT_GT(dish, 0);
  ASSERT_FALSE(variant.empty());
  json cheese = add_item(alpha(), {{"name", "Recipe Mozzarella"}});
  // Unit 3 holds 1000 of unit 4 (ml), so ₹1850 a unit is ₹1.85 a ml.
  json oil = add_item(alpha(), {{"name", "Truffle Oil"}, {"unit_id", 3}, {"cost_price", 1850}});
  // The quantities are for a batch that yields 2 portions. Lines may use any unit that converts to
  // the ingredient's: 200 g of something kept in kg, 20 ml of the oil.
  json body = {{"menu_item_id", dish},
               {"variant_id", 11},
               {"yield_quantity", 2},
               {"ingredients",
                {{{"inventory_item_id", cheese["id"]}, {"quantity", 200}, {"unit_id", 2}},
                 {{"inventory_item_id", oil["id"]}, {"quantity", 20}, {"unit_id", 4}}}}};
  auto made = alpha().post("/v2/recipes", body);
  ASSERT_EQ(made.status, 201) << made.body.dump();
  const json& r = made.body["data"];
  EXPECT_EQ(r["name"], "Truffle Mushroom Arancini Recipe");
  EXPECT_EQ(r["variant_name"], variant);
  EXPECT_EQ(r["ingredients"][0]["unit"], "g");
  // The cost is given per unit of the recipe line, not of the stock: ₹450 a kg is ₹0.45 a gram,
  // and 200 g of it make ₹90.
  EXPECT_EQ(r["ingredients"][0]["cost_per_unit"], 0.45);
  EXPECT_EQ(r["ingredients"][0]["cost_contribution"], 90);
  // 20 ml × ₹1.85 = ₹37.
  EXPECT_EQ(r["ingredients"][1]["cost_contribution"], 37);
  // ₹127 a batch of two: ₹63.50 a portion on ₹349.
  EXPECT_EQ(r["batch_cost"], 127);
  EXPECT_EQ(r["total_bom_cost"], 63.5);
  // The price of variant 11, which the recipe names.
  EXPECT_EQ(r["selling_price"], 349);
  // 63.5 / 349 = 18.1948…%, rounded to two decimals.
  EXPECT_EQ(r["food_cost_percentage"], 18.19);
  std::string path = "/v2/recipes/" + r["id"].dump();

  auto twice = alpha().post("/v2/recipes", body);
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.body["message"],
            "A recipe for Truffle Mushroom Arancini (" + variant + ") already exists");
  // Volume for an ingredient kept by weight. A recipe for this dish and variant already exists,
  // yet the answer is 400 and not 409: the faulty line is reported ahead of the duplicate.
  json wrong_unit = body;
  wrong_unit["ingredients"][0]["unit_id"] = 4;
  auto refused = alpha().post("/v2/recipes", wrong_unit);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body["message"],
            "ingredients[0].unit: Cannot convert ml to kg (Recipe Mozzarella is kept in kg)");

  auto edited = alpha().put(path, {{"yield_quantity", 1}});
  ASSERT_EQ(edited.status, 200) << edited.body.dump();
  // The same ₹127 batch now yields one portion, so the portion costs all of it; the ingredient
  // lines were not sent and stay.
  EXPECT_EQ(edited.body["data"]["total_bom_cost"], 127);
  EXPECT_EQ(edited.body["data"]["ingredients"].size(), 2u);

  EXPECT_EQ(beta().get(path).status, 404);
  EXPECT_EQ(beta().get(path).body["message"], "Recipe " + r["id"].dump() + " not found");
  EXPECT_EQ(beta().del(path).status, 404);
  auto foreign = beta().post("/v2/recipes", body);
  EXPECT_EQ(foreign.status, 404);
  // The dish is checked in the caller's workspace, so beta hears only that the menu item is
  // unknown.
  EXPECT_EQ(foreign.body["message"], "Menu item " + std::to_string(dish) + " not found");

  EXPECT_EQ(alpha().del(path).status, 200);
  EXPECT_EQ(alpha().get(path).status, 404);
}

// Covers the default mode, in which placing the order takes the stock at once, with one ingredient
// that is plentiful and one that runs out.
TEST_P(InventoryTest, SellingADishTakesItsRecipeFromStockAndCancellingPutsItBack) {
  std::int64_t mojito = 0;
  const json menu = alpha().get("/v2/menu").body["data"]["categories"];
  for (const auto& c : menu) {
    for (const auto& i : c["items"]) {
      if (i["name"] == "Fresh Passionfruit & Mint Mojito") mojito = i["id"];
    }
  }
  ASSERT_GT(mojito, 0);
  json mint = add_item(alpha(), {{"name", "Mint"}, {"opening_stock", 1}});
  // Unit 6 is the dozen, while the recipe counts pieces: 6 pieces are half a dozen, so each drink
  // takes 0.5.
  json lime = add_item(alpha(), {{"name", "Lime"}, {"unit_id", 6}, {"opening_stock", 1}});
  auto recipe = alpha().post(
      "/v2/recipes", {{"menu_item_id", mojito},
                      {"ingredients",
                       {{{"inventory_item_id", mint["id"]}, {"quantity", 20}, {"unit", "g"}},
                        {{"inventory_item_id", lime["id"]}, {"quantity", 6}, {"unit", "pcs"}}}}});
  ASSERT_EQ(recipe.status, 201) << recipe.body.dump();
  auto order =
      alpha().post("/v2/orders",
                   {{"order_type", "takeaway"},
                    {"items", {{{"menu_item_id", mojito}, {"quantity", 3}, {"unit_price", 210}}}}});
  ASSERT_EQ(order.status, 201) << order.body.dump();
  // 3 × 20 g of mint from 1 kg; 3 × 6 limes from a dozen: a sale may go below zero.
  EXPECT_EQ(item(alpha(), mint["id"])["current_stock"], 0.94);
  // 3 × 0.5 = 1.5 dozen out of 1 leaves −0.5. Adjustments and transfers are refused when stock is
  // short; a sale is recorded all the same.
  EXPECT_EQ(item(alpha(), lime["id"])["current_stock"], -0.5);
  // The sale writes ordinary ledger entries that point back to the order, so the balance remains
  // the sum of its movements.
  json latest = alpha().get("/v2/inventory/adjustments").body["data"][0];
  EXPECT_EQ(latest["kind"], "sale");
  EXPECT_EQ(latest["reference_type"], "ORDER");
  EXPECT_EQ(latest["reference_id"], order.body["data"]["id"]);
  EXPECT_EQ(latest["created_by_name"], "POS Auto Deduction");

  auto cancelled = alpha().post("/v2/orders/" + order.body["data"]["id"].dump() + "/cancel",
                                {{"reason", "Guest left"}});
  ASSERT_EQ(cancelled.status, 200) << cancelled.body.dump();
  // Cancelling gives back exactly what was taken: 0.94 + 0.06 for the mint, and −0.5 + 1.5 for the
  // lime, from below zero up to 1.
  EXPECT_EQ(item(alpha(), mint["id"])["current_stock"], 1);
  EXPECT_EQ(item(alpha(), lime["id"])["current_stock"], 1);
  EXPECT_EQ(alpha().del("/v2/recipes/" + recipe.body["data"]["id"].dump()).status, 200);
}

// Every inventory route refuses malformed bodies with a 4xx and a message, and the server lives on.
TEST_P(InventoryTest, HostileBodiesAreRefusedAndTheServerLivesOn) {
  json it = add_item(alpha(), {{"name", "Oil"}, {"unit_id", 3}, {"opening_stock", 2}});
  std::string item_path = "/v2/inventory/items/" + it["id"].dump();
  std::int64_t main = alpha().get("/v2/inventory/stores").body["data"][0]["id"];
  json deep = json::array();
  // Wraps the array in itself 200 times, giving 201 levels, to try the parser's handling of depth.
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  const std::string huge(300'000, 'x');
  const json line = {{"inventory_item_id", it["id"]}, {"quantity", 1}};
  // No status per case here: the loop accepts any 4xx, since some cases are malformed and others
  // name an order or recipe that does not exist. The values cover wrong types, overlong text, deep
  // nesting, numbers out of range at both ends, fields that may not be edited and lines left
  // incomplete.
  const struct {
    const char* method;
    std::string path;
    json body;
  } cases[] = {
      {"POST", "/v2/inventory/items", json::array({1})},
      {"POST", "/v2/inventory/items", {{"name", json::object()}}},
      {"POST", "/v2/inventory/items", {{"name", huge}}},
      {"POST", "/v2/inventory/items", {{"name", "X"}, {"unit_id", 9}}},
      {"POST", "/v2/inventory/items", {{"name", "X"}, {"cost_price", -1}}},
      {"POST", "/v2/inventory/items", {{"name", "X"}, {"opening_stock", 1e300}}},
      {"POST", "/v2/inventory/items", {{"name", "X"}, {"min_stock_alert", "NaN"}}},
      {"PUT", item_path, {{"opening_stock", 5}}},
      {"PUT", item_path, {{"category_id", "1; DROP TABLE inventory_items"}}},
      {"POST", "/v2/inventory/stores", {{"name", "Back"}, {"kind", "main"}}},
      {"POST", "/v2/inventory/adjustments", {{"inventory_item_id", "abc"}, {"quantity", 1}}},
      {"POST", "/v2/inventory/adjustments", {{"inventory_item_id", it["id"]}, {"quantity", -1}}},
      {"POST", "/v2/inventory/adjustments", {{"inventory_item_id", it["id"]}, {"quantity", 1e-9}}},
      {"POST",
       "/v2/inventory/adjustments",
       {{"inventory_item_id", it["id"]}, {"quantity", 1}, {"movement_type", "sideways"}}},
      {"POST", "/v2/inventory/adjustments", {{"inventory_item_id", it["id"]}, {"x", deep}}},
      {"POST", "/v2/inventory/transfers", {{"from_store_id", main}, {"to_store_id", main + 1}}},
      {"POST",
       "/v2/inventory/transfers",
       {{"from_store_id", main}, {"to_store_id", 1e20}, {"items", {line}}}},
      {"POST",
       "/v2/inventory/transfers",
       {{"from_store_id", main}, {"to_store_id", main + 1}, {"items", json::array({1})}}},
      {"POST", "/v2/suppliers", {{"contact_person", "Nobody"}}},
      {"POST", "/v2/suppliers", {{"name", "X"}, {"email", "not-mail"}}},
      {"POST", "/v2/inventory/purchase-orders", {{"supplier_id", 1}, {"items", json::array()}}},
      {"POST",
       "/v2/inventory/purchase-orders",
       {{"supplier_id", 1}, {"items", {{{"inventory_item_id", it["id"]}, {"quantity", 1}}}}}},
      {"POST",
       "/v2/inventory/purchase-orders",
       {{"supplier_id", 1}, {"status", "received"}, {"items", {line}}}},
      {"POST", "/v2/inventory/purchase-orders/999999/receive", {{"items", "all"}}},
      {"POST", "/v2/inventory/purchase-orders/999999/send", json::object()},
      {"POST", "/v2/recipes", {{"menu_item_id", 1}}},
      {"POST",
       "/v2/recipes",
       {{"menu_item_id", 1}, {"yield_quantity", 0}, {"ingredients", {line}}}},
      {"POST", "/v2/recipes", {{"menu_item_id", "x"}, {"ingredients", {line}}}},
      {"POST", "/v2/recipes", {{"menu_item_id", 1}, {"ingredients", {{{"quantity", 1}}}}}},
      {"PUT", "/v2/recipes/999999", {{"name", "Nothing"}}},
  };
  for (const auto& c : cases) {
    std::string m = c.method;
    HttpResult r = m == "POST" ? alpha().post(c.path, c.body) : alpha().put(c.path, c.body);
    std::string what = m + " " + c.path + " " + c.body.dump().substr(0, 80);
    // A 5xx fails as well: bad input has to be recognised as such and not surface as an internal
    // error.
    EXPECT_TRUE(r.status >= 400 && r.status < 500) << r.status << " " << what;
    EXPECT_TRUE(r.body["message"].is_string()) << what;
    ASSERT_EQ(http_call(port(), "GET", "/healthz").status, 200) << "after " << what;
  }
  // Several cases aimed at this very ingredient; the unchanged balance shows that none of them was
  // half applied.
  EXPECT_EQ(item(alpha(), it["id"])["current_stock"], 2);
}

// Deleting is blocked while a recipe depends on the ingredient, and once allowed it must not erase
// history.
TEST_P(InventoryTest, AnIngredientARecipeUsesCannotBeDeletedAndADeletedOneStaysInTheLedger) {
  json it = add_item(alpha(), {{"name", "Cocoa"}, {"opening_stock", 2}});
  std::string path = "/v2/inventory/items/" + it["id"].dump();
  auto recipe = alpha().post(
      "/v2/recipes",
      {{"menu_item_id", dish_named("Belgian Molten Chocolate Lava Cake")},
       {"name", "Lava Cake"},
       {"ingredients", {{{"inventory_item_id", it["id"]}, {"quantity", 30}, {"unit", "g"}}}}});
  ASSERT_EQ(recipe.status, 201) << recipe.body.dump();
  auto refused = alpha().del(path);
  EXPECT_EQ(refused.status, 409);
  // The message names the recipe, so the user knows where to remove the ingredient first.
  EXPECT_EQ(refused.body["message"],
            "Cocoa is used by the recipe Lava Cake; take it out of that recipe before deleting it");
  EXPECT_EQ(item(alpha(), it["id"])["current_stock"], 2);

  // The order matters: the recipe must go before the ingredient, or the second delete would be
  // refused like the first.
  ASSERT_EQ(alpha().del("/v2/recipes/" + recipe.body["data"]["id"].dump()).status, 200);
  ASSERT_EQ(alpha().del(path).status, 200);
  EXPECT_EQ(alpha().get(path).status, 404);
  // Its opening movement still names it.
  bool named = false;
  const json ledger = alpha().get("/v2/inventory/adjustments").body["data"];
  for (const auto& m : ledger) {
    // Both the id and the name must still be on the entry, though the ingredient itself now
    // answers 404.
    named = named || (m["inventory_item_id"] == it["id"] && m["inventory_item_name"] == "Cocoa");
  }
  EXPECT_TRUE(named);
}

// Switches the mode back and forth around orders in different states, to show that stock leaves
// once per sale whichever mode is in force when the order is placed or paid.
TEST_P(InventoryTest, StockFollowsTheSaleAtTheKotOrAtSettlementAsTheBusinessChose) {
  auto settings = alpha().get("/v2/inventory/settings");
  ASSERT_EQ(settings.status, 200) << settings.body.dump();
  // Compares the whole object, so a setting added later must be added here too. The outer
  // parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(settings.body["data"],
            (json{{"deduct_stock_at", "kot"}, {"negative_stock_red", true}}));
  std::int64_t dish = dish_named("Classic Italian Tiramisu");
  json cream = add_item(alpha(), {{"name", "Mascarpone"}, {"opening_stock", 1}});
  auto recipe = alpha().post(
      "/v2/recipes",
      {{"menu_item_id", dish},
       {"ingredients", {{{"inventory_item_id", cream["id"]}, {"quantity", 100}, {"unit", "g"}}}}});
  ASSERT_EQ(recipe.status, 201) << recipe.body.dump();
  // Two portions of 100 g, so each deduction below is 0.2 kg.
  const json line = {{"menu_item_id", dish}, {"quantity", 2}, {"unit_price", 310}};

  auto changed = alpha().put("/v2/inventory/settings",
                             {{"deduct_stock_at", "settlement"}, {"negative_stock_red", false}});
  ASSERT_EQ(changed.status, 200) << changed.body.dump();
  EXPECT_EQ(changed.body["data"]["deduct_stock_at"], "settlement");
  // Another business keeps its own setting.
  EXPECT_EQ(beta().get("/v2/inventory/settings").body["data"]["deduct_stock_at"], "kot");

  json placed = place(alpha(), line);
  EXPECT_EQ(item(alpha(), cream["id"])["current_stock"], 1);
  // An order cancelled before settlement has taken nothing, so nothing may be put back: the stock
  // must stay at 1 and not rise to 1.2.
  json cancelled = place(alpha(), line);
  ASSERT_EQ(
      alpha().post("/v2/orders/" + cancelled["id"].dump() + "/cancel", {{"reason", "Left"}}).status,
      200);
  EXPECT_EQ(item(alpha(), cream["id"])["current_stock"], 1);
  auto paid = alpha().post(
      "/v2/payments",
      {{"order_id", placed["id"]}, {"amount", placed["total_amount"]}, {"method", "cash"}});
  ASSERT_EQ(paid.status, 201) << paid.body.dump();
  // Only the paid order counts: 1 − 0.2 = 0.8.
  EXPECT_EQ(item(alpha(), cream["id"])["current_stock"], 0.8);

  // Placed at the KOT, settled after the switch: taken once.
  ASSERT_EQ(alpha().put("/v2/inventory/settings", {{"deduct_stock_at", "kot"}}).status, 200);
  json at_kot = place(alpha(), line);
  // In kot mode the 0.2 kg goes as soon as the order is placed, before any payment.
  EXPECT_EQ(item(alpha(), cream["id"])["current_stock"], 0.6);
  ASSERT_EQ(alpha().put("/v2/inventory/settings", {{"deduct_stock_at", "settlement"}}).status, 200);
  ASSERT_EQ(alpha()
                .post("/v2/payments", {{"order_id", at_kot["id"]},
                                       {"amount", at_kot["total_amount"]},
                                       {"method", "cash"}})
                .status,
            201);
  // Not 0.4: the payment fell in settlement mode, but this order's stock had already gone, so what
  // was taken is decided per order and not by the current setting alone.
  EXPECT_EQ(item(alpha(), cream["id"])["current_stock"], 0.6);

  // Restores both settings to the values checked at the start.
  auto back = alpha().put("/v2/inventory/settings",
                          {{"deduct_stock_at", "kot"}, {"negative_stock_red", true}});
  EXPECT_EQ(back.body["data"]["negative_stock_red"], true);
  EXPECT_EQ(alpha().del("/v2/recipes/" + recipe.body["data"]["id"].dump()).status, 200);
}

// Sells a variant and an add-on that have no recipe, expects both in the list, then adds a recipe
// and expects the variant to leave it.
TEST_P(InventoryTest, TheCompletenessGuardListsWhatSoldWithoutARecipe) {
  std::int64_t brew = dish_named("Cold Brew Nitro Espresso");
  // Three drinks with one dip each: the add-on is counted by the line's quantity, so the list
  // should show 3 dips for 3 × ₹40 = ₹120.
  place(alpha(), {{"menu_item_id", brew},
                  {"variant_id", 42},
                  {"quantity", 3},
                  {"unit_price", 240},
                  {"addons", {{{"id", 102}, {"name", "Guard Test Dip"}, {"price", 40}}}}});
  // Returns a copy of the matching entry, or JSON null when there is none, so callers test
  // is_object or is_null. The list is const, so the fields compared here have to be present in its
  // entries.
  auto find = [](const json& list, const std::string& kind, const std::string& name) {
    for (const auto& u : list) {
      if (u["kind"] == kind && (u["item_name"] == name || u["addon_name"] == name)) return u;
    }
    return json();
  };
  auto listed = alpha().get("/v2/recipes/unmapped");
  ASSERT_EQ(listed.status, 200) << listed.body.dump();
  json variant = find(listed.body["data"], "variant", "Cold Brew Nitro Espresso");
  ASSERT_TRUE(variant.is_object()) << listed.body.dump();
  EXPECT_EQ(variant["variant_id"], 42);
  EXPECT_EQ(variant["variant_name"], "Large 500ml");
  // At least 3, not exactly 3, because other sales of this variant would count as well; the dip's
  // name belongs to this test, so its figures can be exact.
  EXPECT_GE(variant["quantity_sold"].get<std::int64_t>(), 3);
  json dip = find(listed.body["data"], "addon", "Guard Test Dip");
  ASSERT_TRUE(dip.is_object()) << listed.body.dump();
  EXPECT_EQ(dip["quantity_sold"], 3);
  EXPECT_EQ(dip["sales_amount"], 120);
  // The other business sold nothing of it.
  EXPECT_TRUE(
      find(beta().get("/v2/recipes/unmapped").body["data"], "addon", "Guard Test Dip").is_null());

  // A recipe for the dish as a whole covers every variant.
  json beans = add_item(alpha(), {{"name", "Coffee Beans"}});
  auto recipe = alpha().post(
      "/v2/recipes",
      {{"menu_item_id", brew},
       {"ingredients", {{{"inventory_item_id", beans["id"]}, {"quantity", 18}, {"unit", "g"}}}}});
  ASSERT_EQ(recipe.status, 201) << recipe.body.dump();
  EXPECT_TRUE(
      find(alpha().get("/v2/recipes/unmapped").body["data"], "variant", "Cold Brew Nitro Espresso")
          .is_null());
  EXPECT_EQ(alpha().del("/v2/recipes/" + recipe.body["data"]["id"].dump()).status, 200);
}

// Separates what recipes explain from what a count finds missing, and prices the difference at the
// ingredient's cost.
TEST_P(InventoryTest, StockTakesShowUsageBeyondWhatSalesAndRecipesImply) {
  std::int64_t cake = dish_named("Belgian Molten Chocolate Lava Cake");
  json choc =
      add_item(alpha(), {{"name", "Dark Chocolate"}, {"cost_price", 800}, {"opening_stock", 2}});
  auto recipe = alpha().post(
      "/v2/recipes",
      {{"menu_item_id", cake},
       {"ingredients", {{{"inventory_item_id", choc["id"]}, {"quantity", 50}, {"unit", "g"}}}}});
  ASSERT_EQ(recipe.status, 201) << recipe.body.dump();
  // 4 cakes × 50 g = 0.2 kg, so the book stock falls from 2 to 1.8 kg.
  place(alpha(), {{"menu_item_id", cake}, {"quantity", 4}, {"unit_price", 280}});
  // Counted 1.75 kg against a book of 1.8 kg: 50 g more went than four cakes take.
  auto count = alpha().post("/v2/inventory/adjustments", {{"inventory_item_id", choc["id"]},
                                                          {"movement_type", "out"},
                                                          {"quantity", 50},
                                                          {"unit", "g"},
                                                          {"reason", "Stock take 16 Dec"}});
  ASSERT_EQ(count.status, 201) << count.body.dump();
  // The request gave neither a kind nor a reference type; the reason text "Stock take 16 Dec" is
  // what marks it as a count.
  EXPECT_EQ(count.body["data"]["kind"], "stock_take");
  EXPECT_EQ(count.body["data"]["reference_type"], "STOCK_TAKE");

  auto report = alpha().get("/v2/inventory/variance");
  ASSERT_EQ(report.status, 200) << report.body.dump();
  // Stays null when the report has no row for the chocolate, which the check after the loop turns
  // into a clear failure.
  json row;
  for (const auto& r : report.body["data"]["items"]) {
    if (r["inventory_item_id"] == choc["id"]) row = r;
  }
  ASSERT_TRUE(row.is_object()) << report.body.dump();
  EXPECT_EQ(row["unit"], "kg");
  // The sale alone: 0.2 kg, worth 0.2 × ₹800 = ₹160.
  EXPECT_EQ(row["theoretical_usage"], 0.2);
  EXPECT_EQ(row["theoretical_value"], 160);
  EXPECT_EQ(row["stock_takes"], 1);
  // The 0.2 kg sold plus the 0.05 kg found missing by the count.
  EXPECT_EQ(row["actual_usage"], 0.25);
  EXPECT_EQ(row["variance_quantity"], 0.05);
  // 0.05 kg × ₹800 = ₹40, the loss that the recipes do not account for.
  EXPECT_EQ(row["variance_value"], 40);

  // Named days: a period before today holds neither the sale nor the count.
  auto old = alpha().get("/v2/inventory/variance?from=2020-01-01&to=2020-01-31");
  ASSERT_EQ(old.status, 200) << old.body.dump();
  EXPECT_EQ(old.body["data"]["from"], "2020-01-01");
  for (const auto& r : old.body["data"]["items"]) EXPECT_NE(r["inventory_item_id"], choc["id"]);
  const json theirs = beta().get("/v2/inventory/variance").body["data"]["items"];
  for (const auto& r : theirs) {
    EXPECT_NE(r["inventory_item_id"], choc["id"]);
  }
  EXPECT_EQ(alpha().del("/v2/recipes/" + recipe.body["data"]["id"].dump()).status, 200);
}

// Pages by the id of the last entry seen instead of by an offset, so entries added meanwhile would
// not shift the next page.
TEST_P(InventoryTest, TheLedgerIsReadPageByPageNewestFirst) {
  json it = add_item(alpha(), {{"name", "Paged Salt"}, {"opening_stock", 1}});
  // Quantities 1 to 4 in this order, so each entry can be recognised by its quantity and 4 is the
  // newest.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(alpha()
                  .post("/v2/inventory/adjustments",
                        {{"inventory_item_id", it["id"]}, {"quantity", 1 + i}})
                  .status,
              201);
  }
  const json first = alpha().get("/v2/inventory/adjustments?limit=2").body["data"];
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]["quantity"], 4);
  EXPECT_EQ(first[1]["quantity"], 3);
  // before_id excludes the entry it names: the first page ended with 3, so the next one starts
  // with 2 and nothing is shown twice.
  const json next = alpha()
                        .get("/v2/inventory/adjustments?limit=2&before_id=" + first[1]["id"].dump())
                        .body["data"];
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0]["quantity"], 2);
  EXPECT_EQ(next[1]["quantity"], 1);
  // Ids fall from one page to the next, which is what makes an id usable as the page mark.
  EXPECT_LT(next[0]["id"].get<std::int64_t>(), first[1]["id"].get<std::int64_t>());
  // Another business's page holds none of these.
  const json theirs =
      beta().get("/v2/inventory/adjustments?before_id=" + first[0]["id"].dump()).body["data"];
  for (const auto& m : theirs) {
    EXPECT_NE(m["inventory_item_id"], it["id"]);
  }
}

// The reports and settings refuse malformed queries and bodies, and the server lives on.
TEST_P(InventoryTest, HostileQueriesOnReportsAndSettingsAreRefused) {
  // Values just past a limit (0 and 91 days, 501 entries), a number too large for a double, a day
  // that does not exist, a period that ends before it starts and one of six years. The GET cases
  // have a null body, which is never sent.
  const struct {
    const char* method;
    std::string path;
    json body;
  } cases[] = {
      {"GET", "/v2/recipes/unmapped?days=0", nullptr},
      {"GET", "/v2/recipes/unmapped?days=91", nullptr},
      {"GET", "/v2/recipes/unmapped?days=1e400", nullptr},
      {"GET", "/v2/recipes/unmapped?days=%27%3B%20DROP", nullptr},
      {"GET", "/v2/inventory/variance?from=2026-02-30", nullptr},
      {"GET", "/v2/inventory/variance?from=2026-08-02&to=2026-08-01", nullptr},
      {"GET", "/v2/inventory/variance?from=2020-01-01&to=2026-01-01", nullptr},
      {"GET", "/v2/inventory/variance?to=tomorrow", nullptr},
      {"GET", "/v2/inventory/adjustments?limit=501", nullptr},
      {"GET", "/v2/inventory/adjustments?before_id=-1", nullptr},
      {"PUT", "/v2/inventory/settings", {{"deduct_stock_at", "never"}}},
      {"PUT", "/v2/inventory/settings", {{"negative_stock_red", "maybe"}}},
      {"PUT", "/v2/inventory/settings", json::array({1})},
      {"POST",
       "/v2/inventory/adjustments",
       {{"inventory_item_id", 1}, {"quantity", 1}, {"kind", "theft"}}},
  };
  for (const auto& c : cases) {
    std::string m = c.method;
    // A GET sends only the path; the two writing methods also send the body.
    HttpResult r = m == "GET"   ? alpha().get(c.path)
                   : m == "PUT" ? alpha().put(c.path, c.body)
                                : alpha().post(c.path, c.body);
    std::string what = m + " " + c.path + " " + c.body.dump().substr(0, 80);
    // Exactly 400, since each case is wrong in the query or body itself and not for want of a
    // record.
    EXPECT_EQ(r.status, 400) << what << " " << r.body.dump();
    EXPECT_TRUE(r.body["message"].is_string()) << what;
    ASSERT_EQ(http_call(port(), "GET", "/healthz").status, 200) << "after " << what;
  }
  // None of the refused settings bodies changed the mode. This also relies on tests that switched
  // it having put it back.
  EXPECT_EQ(alpha().get("/v2/inventory/settings").body["data"]["deduct_stock_at"], "kot");
}

// Runs each test above once per value; GetParam() returns that value, and the lambda uses it as
// the test's suffix, so a failure shows which database it happened on.
INSTANTIATE_TEST_SUITE_P(Stores, InventoryTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::testing
