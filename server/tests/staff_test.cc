// Staff, roles and PIN sign-in end to end against the real server binary, over SQLite and over
// PostgreSQL, with a second workspace so that a leak between tenants fails a test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "server/tests/fixtures.h"
#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

// One signed-in session and member id per role, made by the owner through /v2/staff, per store.
struct Roles {
  // Keyed by role name. Holds "owner" too once SetUp has finished, so as() can serve the role
  // names listed by the server.
  std::map<std::string, Session> by_role;
  // Holds the four members SetUp creates, not the owner. Tests read it with operator[], which
  // would quietly insert 0 for a role that is missing here.
  std::map<std::string, std::int64_t> ids;
};

// GoogleTest builds a new fixture object for each test, so what tests share has to live outside
// it. The key is the store's name: SQLite and PostgreSQL tests belong to one suite and both
// servers are up at the same time, each with its own tokens and ids.
std::map<std::string, Roles>& roles_of_store() {
  static std::map<std::string, Roles> m;
  return m;
}

// Each role's member: name, PIN, e-mail, password.
const char* kRoles[] = {"manager", "cashier", "captain", "kitchen"};
// The four PINs must differ, as the server refuses a PIN already used at the outlet. Tests spell
// these values out, so a change here must be made there as well. A name not listed falls through
// to the kitchen's 3333.
std::string pin_of(const std::string& role) {
  return role == "manager"   ? "4321"
         : role == "cashier" ? "1111"
         : role == "captain" ? "2222"
                             : "3333";
}

// The parameter is the store's name. Tests of one store run against one server and see what
// earlier tests left behind: orders, changed prices, trail entries. That is why they look up the
// newest entry of a kind or compare ids instead of counting rows.
class StaffTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Runs before each test, but the members are made just once per store; later tests find the map
  // filled and reuse the sessions.
  void SetUp() override {
    r_ = &two_tenant_server(GetParam(), "staff");
    roles_ = &roles_of_store()[GetParam()];
    // Without this check the second test would create the same members again, and their PINs would
    // be refused as already in use.
    if (roles_->by_role.empty()) {
      for (std::string role : kRoles) {
        // The name becomes, for example, "Asha cashier", which the order, payment and trail checks
        // compare literally. The e-mail follows the same pattern and is used for a password login.
        Member m = add_member(owner(), {{"name", "Asha " + role},
                                        {"role", role},
                                        {"pin", pin_of(role)},
                                        {"email", role + "@alpha.example.com"}});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // member that has no id.
        ASSERT_NE(m.id, 0);
        roles_->ids[role] = m.id;
        roles_->by_role[role] = m.session;
      }
      // The owner is not created here but comes with the server's first tenant. Storing the
      // session under its role name lets a loop over all five roles treat it like the others.
      roles_->by_role["owner"] = owner();
      // The dish of order_body() costs ₹1000 to take away here, so that any role may charge it.
      ASSERT_EQ(set_price(first_dish(owner()), "takeaway", 1000).status, 200);
    }
  }
  // Runs once, after the last test of both stores. The sessions are dropped together with the
  // servers that issued them, so none is left pointing at a stopped port.
  static void TearDownTestSuite() {
    roles_of_store().clear();
    stop_two_tenant_servers();
  }

  unsigned short port() const { return r_->server->port(); }
  const Session& owner() const { return r_->alpha; }
  // at() throws for a role without a session, where operator[] would hand back an empty one and
  // turn a typing error into a puzzling refusal.
  const Session& as(const std::string& role) const { return roles_->by_role.at(role); }
  // Signs in anew to get a separate session. A PIN sign-in or a lock changes whom a session acts
  // as, so doing that on owner() would turn the shared owner into a cashier for the tests that
  // follow.
  Session fresh_owner_device() const {
    return login(port(), "alpha@example.com", "alpha-secret-1");
  }

  // Looks the dish up by name, because ids are given out by the server. If it is absent the test
  // is marked failed and 0 is returned; ASSERT cannot be used in a function that returns a value.
  std::int64_t first_dish(const Session& s) const {
    // Copied into a local because the result of get() is a temporary: looping straight over a part
    // of it would read freed memory.
    const json menu = s.get("/v2/menu").body;
    for (const auto& c : menu["data"]["categories"]) {
      for (const auto& i : c["items"]) {
        if (i["name"] == "Fresh Passionfruit & Mint Mojito") return i["id"];
      }
    }
    ADD_FAILURE() << "no dish";
    return 0;
  }
  // Sets the dish's price on `channel` at the owner's outlet.
  HttpResult set_price(std::int64_t dish, const std::string& channel, double price) const {
    // The extra pair of braces around the entry makes "prices" an array holding one object. The
    // price applies to this outlet and channel, so a test can change delivery without touching the
    // takeaway price the other tests rely on.
    return owner().put("/v2/menu/prices", {{"prices",
                                            {{{"item_id", dish},
                                              {"location_id", owner().location_id},
                                              {"channel", channel},
                                              {"price", price}}}}});
  }
  // The newest manager trail entry of each action.
  std::map<std::string, json> newest_entries() const {
    // Relies on the trail listing the newest entry first: the first entry met for an action is
    // kept and older ones are passed over. The map is a snapshot, so a test must call this again
    // after a further action.
    std::map<std::string, json> newest;
    const auto trail = owner().get("/v2/audit/manager");
    for (const auto& e : trail.body["data"]) {
      if (!newest.count(e["action"])) newest[e["action"]] = e;
    }
    return newest;
  }
  // A takeaway order of one ₹1000 line with `discount` rupees off.
  json order_body(double discount = 0) const {
    // The unit price equals the takeaway price set in SetUp, so the price check stays out of the
    // way and the discount alone decides. Of ₹1000, a discount of 100 is exactly 10% and passes
    // for a cashier, while 150 is 15% and needs approval.
    return {{"order_type", "takeaway"},
            {"discount_amount", discount},
            {"items", {{{"menu_item_id", first_dish(owner())}, {"unit_price", 1000}}}}};
  }
  // Uses EXPECT since the function returns a value. When the order is refused the failure is
  // recorded with the server's answer, and the caller carries on with whatever "data" holds.
  json place(const Session& s, double discount = 0) const {
    auto r = s.post("/v2/orders", order_body(discount));
    EXPECT_EQ(r.status, 201) << r.text;
    return r.body["data"];
  }

  // Not owned. SetUp points it at the running server for this store, which lives until
  // TearDownTestSuite.
  TwoTenantServer* r_ = nullptr;
  // Points into the static map of roles_of_store(). Adding the other store's entry does not move
  // this one, as std::map keeps its elements in place.
  Roles* roles_ = nullptr;
};

// Sends each probe as each role and compares the answer with the permission table the server
// itself gives out. The test therefore holds no matrix of its own; it fails when the table a
// client sees and the check on a route disagree.
TEST_P(StaffTest, EveryRoleIsAllowedOrRefusedEachActionByTheServer) {
  struct Probe {
    // Must be spelled as in the server's permission table: an unknown name would count as not
    // granted, and the test would then expect 403 from every role. One action may be probed on
    // several routes.
    const char* action;
    std::function<HttpResult(const Session&)> call;
  };
  // Makes a new paid order on each call, because a role that may cancel it uses it up. The owner
  // does the placing and paying, so the role being probed is judged on the cancel alone.
  auto paid_order = [this]() {
    json o = place(owner());
    // Pays the total the server worked out, not the bare ₹1000, so the order is settled in full
    // whatever was added to the line price.
    auto p = owner().post(
        "/v2/payments", {{"order_id", o["id"]}, {"amount", o["total_amount"]}, {"method", "cash"}});
    EXPECT_EQ(p.status, 201) << p.text;
    return o["id"].get<std::int64_t>();
  };
  // Most writes carry an empty body or the id 999999, since the probe only asks whether the role
  // gets past the permission check. An allowed role may then be answered with a validation or
  // not-found error without anything having to be set up for it.
  const Probe probes[] = {
      {"order.take", [](const Session& s) { return s.get("/v2/orders"); }},
      {"order.void_kot",
       [this](const Session& s) {
         // A new unpaid order for each role: a cancel that succeeds for one role must not decide
         // the answer for the next. The payment state is what separates this probe from the one
         // after it.
         return s.post("/v2/orders/" + place(owner())["id"].dump() + "/cancel", json::object());
       }},
      {"order.cancel_paid",
       [&](const Session& s) {
         return s.post("/v2/orders/" + std::to_string(paid_order()) + "/cancel", json::object());
       }},
      {"payment.take", [](const Session& s) { return s.post("/v2/payments", json::object()); }},
      {"discount.override",
       [this](const Session& s) { return s.post("/v2/orders", order_body(150)); }},
      {"menu.view", [](const Session& s) { return s.get("/v2/menu"); }},
      {"menu.edit", [](const Session& s) { return s.post("/v2/menu/categories", json::object()); }},
      {"floor.manage", [](const Session& s) { return s.get("/v2/tables"); }},
      {"kitchen.view", [](const Session& s) { return s.get("/v2/kitchen/tickets"); }},
      {"kitchen.update",
       [](const Session& s) { return s.put("/v2/kitchen/tickets/999999/status", json::object()); }},
      {"customer.view", [](const Session& s) { return s.get("/v2/customers"); }},
      {"customer.edit", [](const Session& s) { return s.post("/v2/customers", json::object()); }},
      {"inventory.view", [](const Session& s) { return s.get("/v2/inventory/items"); }},
      {"inventory.edit",
       [](const Session& s) { return s.post("/v2/inventory/items", json::object()); }},
      {"inventory.view", [](const Session& s) { return s.get("/v2/inventory/settings"); }},
      {"inventory.view",
       [](const Session& s) { return s.get("/v2/inventory/adjustments?limit=5"); }},
      {"menu.view", [](const Session& s) { return s.get("/v2/tax/rates"); }},
      {"finance.view", [](const Session& s) { return s.get("/v2/finance/insights"); }},
      {"inventory.view", [](const Session& s) { return s.get("/v2/recipes/unmapped"); }},
      {"inventory.view", [](const Session& s) { return s.get("/v2/inventory/variance"); }},
      {"inventory.edit",
       [](const Session& s) { return s.put("/v2/inventory/settings", json::array()); }},
      {"staff.view", [](const Session& s) { return s.get("/v2/staff"); }},
      {"staff.manage", [](const Session& s) { return s.post("/v2/staff", json::object()); }},
      {"audit.view", [](const Session& s) { return s.get("/v2/audit/manager"); }},
      {"finance.view", [](const Session& s) { return s.get("/v2/finance/expenses"); }},
      {"finance.view", [](const Session& s) { return s.get("/v2/finance/expenses/999999"); }},
      {"finance.view", [](const Session& s) { return s.get("/v2/finance/expense-categories"); }},
      {"finance.view", [](const Session& s) { return s.get("/v2/finance/ledgers"); }},
      {"finance.view", [](const Session& s) { return s.get("/v2/finance/bank-accounts"); }},
      {"finance.view", [](const Session& s) { return s.get("/v2/invoices"); }},
      {"finance.view",
       [](const Session& s) { return s.get("/v2/tax/gstr1-report?period_month=2026-08"); }},
      {"finance.view", [](const Session& s) { return s.get("/v2/credit-notes"); }},
      {"finance.edit",
       [](const Session& s) { return s.post("/v2/finance/expenses", json::object()); }},
      {"finance.edit",
       [](const Session& s) { return s.post("/v2/finance/ledgers", json::object()); }},
      {"finance.edit",
       [](const Session& s) { return s.post("/v2/finance/bank-accounts", json::object()); }},
      {"finance.edit", [](const Session& s) { return s.del("/v2/finance/expenses/999999"); }},
      {"payment.refund",
       [](const Session& s) { return s.post("/v2/orders/999999/refund", json::object()); }},
      {"outlet.manage", [](const Session& s) { return s.post("/v2/outlets", json::object()); }},
      {"outlet.manage", [](const Session& s) { return s.get("/v2/compliance/documents"); }},
      {"printer.manage", [](const Session& s) { return s.post("/v2/printers", json::object()); }},
      {"menu.edit", [](const Session& s) { return s.post("/v2/menu/tags", json::object()); }},
      {"menu.edit",
       [](const Session& s) {
         return s.put("/v2/menu/categories/999999/item-order", json::object());
       }},
      {"menu.edit", [](const Session& s) { return s.del("/v2/menus/999999"); }},
      {"shift.operate", [](const Session& s) { return s.get("/v2/shifts"); }},
      {"shift.operate", [](const Session& s) { return s.get("/v2/shifts/current"); }},
      {"shift.operate", [](const Session& s) { return s.get("/v2/shifts/999999"); }},
      {"shift.operate", [](const Session& s) { return s.post("/v2/shifts", json::object()); }},
      {"shift.operate",
       [](const Session& s) { return s.post("/v2/shifts/999999/movements", json::object()); }},
      {"shift.close",
       [](const Session& s) { return s.post("/v2/shifts/999999/close", json::object()); }},
  };
  // What each role may do, from the answer the client is given.
  json table = owner().get("/v2/auth/permissions").body["data"];
  // Five is the four in kRoles plus the owner. A further role on the server needs a member in
  // SetUp too, as as() throws for a name it does not hold.
  ASSERT_EQ(table["roles"].size(), 5u);
  // The discount probe depends on this value: it asks for 15% off, which would stop testing
  // anything at a threshold of 15 or more.
  EXPECT_EQ(table["discount_threshold_percent"], 10);
  EXPECT_EQ(table["idle_lock_minutes"], 5);
  for (const json& role : table["roles"]) {
    std::string name = role["name"];
    std::set<std::string> granted(role["actions"].begin(), role["actions"].end());
    for (const auto& p : probes) {
      auto r = p.call(as(name));
      bool allowed = granted.count(p.action) == 1;
      if (allowed) {
        // Any status but 403 counts as allowed, since the probes are mostly incomplete requests
        // that end in another error.
        EXPECT_NE(r.status, 403) << name << " × " << p.action << ": " << r.text;
      } else {
        EXPECT_EQ(r.status, 403) << name << " × " << p.action << ": " << r.text;
        // The default keeps an answer without a message from throwing here; the empty string then
        // matches neither wording below and the check fails.
        std::string message = r.body.value("message", "");
        // rfind with position 0 is a starts-with test. Most refusals begin with the general
        // wording; the discount has its own, because a manager's PIN could still let the same
        // request through.
        EXPECT_TRUE(message.rfind("Your role may not", 0) == 0 ||
                    message == "A manager's PIN is needed for a discount above 10%")
            << message;
      }
    }
  }
  // The login answer carries the member and their actions.
  auto cashier =
      http_call(port(), "POST", "/v2/auth/login",
                json{{"email", "cashier@alpha.example.com"}, {"password", "staff-secret-1"}}.dump(),
                {{"Content-Type", "application/json"}});
  EXPECT_EQ(cashier.body["data"]["staff"]["role_label"], "POS Cashier");
  // The same number is expected from a PIN sign-in as cashier, so both ways of signing in must
  // hand out the same rights.
  EXPECT_EQ(cashier.body["data"]["permissions"].size(), 11u);
}

TEST_P(StaffTest, StaffAreKeptWithoutSecretsAndBadChangesAreRefused) {
  // The PIN starts with a zero, which would be lost if it were handled as a number. E-mail and
  // outlets are left out to see what the server fills in.
  auto created = owner().post(
      "/v2/staff", {{"name", "Ravi"}, {"role", "captain"}, {"pin", "0470"}, {"phone", "98450"}});
  ASSERT_EQ(created.status, 201) << created.text;
  const json& row = created.body["data"];
  EXPECT_EQ(row["role_label"], "Waiter / Captain");
  // The client learns that a PIN exists, not what it is.
  EXPECT_EQ(row["has_pin"], true);
  EXPECT_EQ(row["email"], "");
  // No outlets were sent, so the member is placed at the outlet the request was made from.
  EXPECT_EQ(row["outlet_ids"], json::array({owner().location_id}));
  std::int64_t ravi = row["id"];
  // The raw text is searched instead of known fields, so a secret or hash turning up under any key
  // fails the test. Because "password" is in the list, not even a field of that name may appear.
  std::string listed = owner().get("/v2/staff").text;
  for (const char* secret : {"0470", "argon2", "pin_hash", "password"}) {
    EXPECT_EQ(listed.find(secret), std::string::npos) << secret;
    EXPECT_EQ(created.text.find(secret), std::string::npos) << secret;
  }
  const std::string ravi_path = "/v2/staff/" + std::to_string(ravi);
  // Takes the first row of the staff list to be the owner, so the cases about the last owner
  // depend on that order.
  const std::string owner_path =
      "/v2/staff/" +
      std::to_string(owner().get("/v2/staff").body["data"][0]["id"].get<std::int64_t>());
  struct Case {
    const char* what;
    // A pointer avoids copying the session. The sessions belong to the fixture's shared state, so
    // the addresses stay valid through the loop.
    const Session* by;
    std::string method, path;
    json body;
    int status;
    // Left empty where only the status matters, as for the other business, which gets 404 as if
    // the member did not exist.
    std::string message;
  } cases[] = {
      {"letters in a PIN",
       &owner(),
       "POST",
       "/v2/staff",
       {{"name", "X"}, {"role", "cashier"}, {"pin", "12a4"}},
       400,
       "PIN must be 4 to 6 digits"},
      {"a short PIN",
       &owner(),
       "PUT",
       ravi_path,
       {{"pin", "123"}},
       400,
       "PIN must be 4 to 6 digits"},
      {"a PIN as a number",
       &owner(),
       "PUT",
       ravi_path,
       {{"pin", 1234}},
       400,
       "PIN must be 4 to 6 digits"},
      {"a colleague's PIN",
       &owner(),
       "POST",
       "/v2/staff",
       {{"name", "X"}, {"role", "kitchen"}, {"pin", "1111"}},
       400,
       "That PIN is already used at this outlet"},
      {"an unknown role",
       &owner(),
       "POST",
       "/v2/staff",
       {{"name", "X"}, {"role", "chef"}},
       400,
       "Unknown role"},
      {"the last owner demoted",
       &owner(),
       "PUT",
       owner_path,
       {{"role", "manager"}},
       400,
       "The last owner cannot be removed or changed"},
      {"the last owner deactivated",
       &owner(),
       "PUT",
       owner_path,
       {{"active", false}},
       400,
       "The last owner cannot be removed or changed"},
      {"a manager makes an owner",
       &as("manager"),
       "POST",
       "/v2/staff",
       {{"name", "X"}, {"role", "owner"}},
       403,
       "Your role may not create or change an owner"},
      {"a manager edits the owner",
       &as("manager"),
       "PUT",
       owner_path,
       {{"name", "X"}},
       403,
       "Your role may not create or change an owner"},
      {"a manager raises a captain to owner",
       &as("manager"),
       "PUT",
       ravi_path,
       {{"role", "owner"}},
       403,
       "Your role may not create or change an owner"},
      {"a cashier raises themselves",
       &as("cashier"),
       "PUT",
       "/v2/staff/" + std::to_string(roles_->ids["cashier"]),
       {{"role", "manager"}},
       403,
       "Your role may not manage staff"},
      {"another outlet's id",
       &owner(),
       "PUT",
       ravi_path,
       {{"outlet_ids", {999999}}},
       400,
       "outlet_ids: 999999 is not an outlet"},
      {"another business's member", &r_->beta, "GET", ravi_path, nullptr, 404, ""},
      {"another business's member changed", &r_->beta, "PUT", ravi_path, {{"name", "X"}}, 404, ""},
  };
  // The cases are all refusals, so none changes Ravi or the owner and their order does not matter.
  // The manager's edit further down counts on Ravi still being a captain.
  for (const auto& c : cases) {
    // A GET drops the body, and any method other than GET or PUT is sent as POST.
    auto r = c.method == "GET"   ? c.by->get(c.path)
             : c.method == "PUT" ? c.by->put(c.path, c.body)
                                 : c.by->post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    if (!c.message.empty()) {
      EXPECT_EQ(r.body.value("message", ""), c.message) << c.what;
    }
  }
  // A manager changes a captain; a deactivated member's token stops working.
  auto edited = as("manager").put(ravi_path, {{"role", "cashier"}, {"name", "Ravi K"}});
  ASSERT_EQ(edited.status, 200) << edited.text;
  EXPECT_EQ(edited.body["data"]["role"], "cashier");
  auto temp = owner().post("/v2/staff", {{"name", "Temp"},
                                         {"role", "kitchen"},
                                         {"email", "temp@alpha.example.com"},
                                         {"password", "temp-secret-1"}});
  ASSERT_EQ(temp.status, 201) << temp.text;
  Session temp_session = login(port(), "temp@alpha.example.com", "temp-secret-1");
  // Shows that the token works first, so that the 401 at the end can only come from the
  // deactivation.
  ASSERT_EQ(temp_session.get("/v2/menu").status, 200);
  // dump() writes the numeric id as plain digits, ready to go into the path.
  auto off = owner().put("/v2/staff/" + temp.body["data"]["id"].dump(), {{"active", false}});
  ASSERT_EQ(off.status, 200) << off.text;
  EXPECT_EQ(off.body["data"]["active"], false);
  // 401 and not 403: the kitchen role could read the menu a moment ago, and it is the session
  // itself that no longer counts.
  EXPECT_EQ(temp_session.get("/v2/menu").status, 401);
}

// One device session passes through a series of states, so the order of the steps matters: owner,
// cashier, locked, captain, then a member locked out.
TEST_P(StaffTest, ADeviceSwitchesStaffByPinLocksAndLocksOutAfterFiveWrongPins) {
  Session device = fresh_owner_device();
  auto roster = device.get("/v2/auth/pin/staff");
  ASSERT_EQ(roster.status, 200);
  bool listed = false;
  for (const auto& m : roster.body["data"]) listed |= m["id"] == roles_->ids["cashier"];
  EXPECT_TRUE(listed) << roster.text;
  // Sent with the device's present session, which stays the same while the member it acts for
  // changes.
  auto sign_in = [&](const std::string& role, const std::string& pin) {
    return device.post("/v2/auth/pin", {{"staff_id", roles_->ids[role]}, {"pin", pin}});
  };
  auto wrong = sign_in("cashier", "9999");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body["message"], "Wrong PIN");
  auto right = sign_in("cashier", "1111");
  ASSERT_EQ(right.status, 200) << right.text;
  EXPECT_EQ(right.body["data"]["staff"]["role"], "cashier");
  // The PIN sign-in returns the new member's rights, so the screen can be redrawn without a
  // further request.
  EXPECT_EQ(right.body["data"]["permissions"].size(), 11u);
  // The device now acts as the cashier: what the cashier may not do is refused.
  EXPECT_EQ(device.post("/v2/staff", json::object()).status, 403);
  json order = place(device);
  // The order is booked to the member who entered the PIN, not to the owner whose password opened
  // the device.
  EXPECT_EQ(order["staff_id"], roles_->ids["cashier"]);
  EXPECT_EQ(order["staff_name"], "Asha cashier");
  auto paid = device.post(
      "/v2/payments",
      {{"order_id", order["id"]}, {"amount", order["total_amount"]}, {"method", "cash"}});
  ASSERT_EQ(paid.status, 201) << paid.text;
  EXPECT_EQ(paid.body["data"]["payment"]["staff_name"], "Asha cashier");
  // Locked: only the PIN screen's requests are answered.
  auto locked = device.post("/v2/auth/lock", json::object());
  ASSERT_EQ(locked.status, 200);
  EXPECT_EQ(locked.body["data"]["locked"], true);
  auto refused = device.get("/v2/orders");
  // 403 rather than 401, because the session remains valid and a PIN is enough to resume.
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["message"], "Terminal locked \u2014 sign in with your PIN");
  // The roster and the permissions must still be served while locked, as the PIN screen needs them
  // to get out of that state.
  EXPECT_EQ(device.get("/v2/auth/pin/staff").status, 200);
  EXPECT_EQ(device.get("/v2/auth/permissions").status, 200);
  // Another member than the one who locked the device may unlock it.
  ASSERT_EQ(sign_in("captain", "2222").status, 200);
  EXPECT_EQ(device.get("/v2/orders").status, 200);
  // The cashier's payment went through on this same device; the captain's is refused, so the
  // rights follow the latest sign-in.
  EXPECT_EQ(device.post("/v2/payments", json::object()).status, 403);
  // Five wrong PINs in a row lock the member out, even with the right PIN after.
  for (int i = 1; i <= 5; ++i) {
    auto r = sign_in("kitchen", "0000");
    EXPECT_EQ(r.status, i < 5 ? 401 : 429) << i;
  }
  // The correct PIN is refused as well, so the lockout is checked before the PIN can count.
  auto after = sign_in("kitchen", "3333");
  EXPECT_EQ(after.status, 429);
  EXPECT_EQ(after.body["message"], "Too many wrong PINs \u2014 try again in 5 minutes");
}

TEST_P(StaffTest, ACashiersLargeDiscountNeedsAManagersPinAndTheTrailRecordsIt) {
  Session device = fresh_owner_device();
  ASSERT_EQ(
      device.post("/v2/auth/pin", {{"staff_id", roles_->ids["cashier"]}, {"pin", "1111"}}).status,
      200);
  // ₹150 off ₹1000 is 15%, above the limit of 10%.
  auto refused = device.post("/v2/orders", order_body(150));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["message"], "A manager's PIN is needed for a discount above 10%");
  EXPECT_EQ(device.post("/v2/orders", order_body(100)).status, 201) << "10% is not above 10%";
  // A PIN that belongs to a cashier gets the same 401 as one that belongs to nobody, so the answer
  // does not tell them apart. An unknown action or a PIN with a letter is a malformed request and
  // gets 400.
  struct Try {
    json body;
    int status;
  } tries[] = {{{{"pin", "1111"}, {"action", "discount.override"}}, 401},  // a cashier's PIN
               {{{"pin", "9876"}, {"action", "discount.override"}}, 401},
               {{{"pin", "4321"}, {"action", "teleport"}}, 400},
               {{{"pin", "43x1"}, {"action", "discount.override"}}, 400}};
  for (const auto& t : tries) {
    EXPECT_EQ(device.post("/v2/auth/approve", t.body).status, t.status) << t.body.dump();
  }
  auto approval =
      device.post("/v2/auth/approve", {{"pin", "4321"}, {"action", "discount.override"}});
  ASSERT_EQ(approval.status, 200) << approval.text;
  EXPECT_EQ(approval.body["data"]["approved_by"]["role"], "manager");
  json body = order_body(150);
  // The approval is a token carried on the order itself, so the device stays signed in as the
  // cashier while the manager consents to this one step.
  body["approval_token"] = approval.body["data"]["approval_token"];
  auto approved = device.post("/v2/orders", body);
  ASSERT_EQ(approved.status, 201) << approved.text;
  // The manager's approval does not move the sale: the order remains in the cashier's name.
  EXPECT_EQ(approved.body["data"]["staff_name"], "Asha cashier");
  EXPECT_EQ(device.post("/v2/orders", body).status, 403) << "an approval is spent once";
  // A manager voids it; the owner changes a role.
  auto cancel = as("manager").post("/v2/orders/" + approved.body["data"]["id"].dump() + "/cancel",
                                   {{"reason", "guest left"}});
  ASSERT_EQ(cancel.status, 200) << cancel.text;
  // Creating the member yields the "Staff Change" entry and the role change after it the
  // "Permission Change" entry, both looked for below.
  auto ravi = owner().post("/v2/staff", {{"name", "Meena"}, {"role", "kitchen"}});
  ASSERT_EQ(ravi.status, 201);
  ASSERT_EQ(
      owner().put("/v2/staff/" + ravi.body["data"]["id"].dump(), {{"role", "captain"}}).status,
      200);
  auto trail = owner().get("/v2/audit/manager");
  ASSERT_EQ(trail.status, 200) << trail.text;
  std::map<std::string, json> newest;
  // Keeps the first entry of each action, which is the newest. Earlier tests on this server may
  // have left older entries of the same kind.
  for (const auto& e : trail.body["data"]) {
    if (!newest.count(e["action"])) newest[e["action"]] = e;
  }
  for (const char* action :
       {"Discount Override", "PIN Override", "Order Void", "Staff Change", "Permission Change"}) {
    EXPECT_TRUE(newest.count(action)) << action << " missing from " << trail.text;
  }
  // Two entries come from one approved discount: the PIN entry names the manager who gave it, the
  // discount entry the cashier who used it.
  EXPECT_EQ(newest["PIN Override"]["user"], "Asha manager (Manager)");
  EXPECT_EQ(newest["Discount Override"]["user"], "Asha cashier (Cashier)");
  EXPECT_EQ(newest["Discount Override"]["entity_id"], approved.body["data"]["id"]);
  EXPECT_EQ(newest["Order Void"]["user"], "Asha manager (Manager)");
  EXPECT_EQ(newest["Permission Change"]["details"], "Meena: Kitchen Staff \u2192 Waiter / Captain");
  // Nineteen is the length of a date and a time to the second: 10 characters, 1 separator and 8
  // more.
  EXPECT_EQ(newest["Staff Change"]["timestamp"].get<std::string>().size(), 19u);
  auto only = owner().get("/v2/audit/manager?type=PIN%20Override&from=2020-01-01&to=2099-12-31");
  ASSERT_EQ(only.status, 200);
  for (const auto& e : only.body["data"]) {
    EXPECT_EQ(e["action"], "PIN Override");
  }
  // Without this an empty answer would pass the loop above, and a filter that drops everything
  // would go unnoticed.
  EXPECT_FALSE(only.body["data"].empty());
  EXPECT_TRUE(owner().get("/v2/audit/manager?to=2000-01-01").body["data"].empty());
  // A date that cannot be read is an error instead of being ignored, which would silently return
  // the whole trail.
  EXPECT_EQ(owner().get("/v2/audit/manager?from=yesterday").status, 400);
  EXPECT_TRUE(r_->beta.get("/v2/audit/manager").body["data"].empty()) << "another business";
}

// Follows one dish through the ways a price off the menu may be charged: refused outright,
// approved by PIN, accepted as a recent menu price, or set by someone with the right to do so.
TEST_P(StaffTest, APriceOtherThanTheMenusNeedsTheRightAnApprovalOrTheLastDaysMenu) {
  // The delivery price of the dish was ₹500 until a moment ago; it is ₹550 now.
  const std::int64_t dish = first_dish(owner());
  // Two changes in a row leave ₹500 as the former delivery price and ₹550 as the current one; the
  // stale-till steps need both.
  ASSERT_EQ(set_price(dish, "delivery", 500).status, 200);
  ASSERT_EQ(set_price(dish, "delivery", 550).status, 200);
  auto delivery = [dish](double price) {
    return json{{"order_type", "delivery"},
                {"items", {{{"menu_item_id", dish}, {"unit_price", price}}}}};
  };
  Session device = fresh_owner_device();
  ASSERT_EQ(
      device.post("/v2/auth/pin", {{"staff_id", roles_->ids["cashier"]}, {"pin", "1111"}}).status,
      200);
  EXPECT_EQ(device.post("/v2/orders", delivery(550)).status, 201) << "the menu price";
  // The cashier works through a PIN on the device and the captain through a login of their own, so
  // both kinds of session are covered.
  for (const auto& [role, session] : std::vector<std::pair<std::string, Session>>{
           {"cashier", device}, {"captain", as("captain")}}) {
    auto refused = session.post("/v2/orders", delivery(1));
    EXPECT_EQ(refused.status, 403) << role;
    EXPECT_EQ(refused.body["message"],
              "items[0].unit_price: \u20b91.00 is not the menu price of \u20b9550.00; a manager "
              "must approve a price change");
  }
  // An approval of something else, or none that exists, allows no price.
  auto discount_ok =
      device.post("/v2/auth/approve", {{"pin", "4321"}, {"action", "discount.override"}});
  ASSERT_EQ(discount_ok.status, 200) << discount_ok.text;
  // The first token is genuine but was given for a discount, the second does not exist. Both must
  // fail, so an approval is bound to its action.
  for (const json& token : {discount_ok.body["data"]["approval_token"], json("no-such-token")}) {
    json body = delivery(1);
    // A price approval has its own key, apart from the "approval_token" that carries a discount
    // approval.
    body["price_approval_token"] = token;
    EXPECT_EQ(device.post("/v2/orders", body).status, 403) << token;
  }
  // A manager's approval by PIN carried on the order.
  auto approval = device.post("/v2/auth/approve", {{"pin", "4321"}, {"action", "price.override"}});
  ASSERT_EQ(approval.status, 200) << approval.text;
  json body = delivery(1);
  body["price_approval_token"] = approval.body["data"]["approval_token"];
  auto approved = device.post("/v2/orders", body);
  ASSERT_EQ(approved.status, 201) << approved.text;
  // The approved ₹1 is what gets charged; the server does not put the menu's ₹550 back.
  EXPECT_EQ(approved.body["data"]["subtotal"], 1);
  EXPECT_EQ(device.post("/v2/orders", body).status, 403) << "an approval is spent once";
  auto newest = newest_entries();
  ASSERT_TRUE(newest.count("Manual Price Override")) << "no override in the trail";
  // The entry is filed under the manager who approved, while its details name the cashier who
  // asked, so both can be traced.
  EXPECT_EQ(newest["Manual Price Override"]["user"], "Asha manager (Manager)");
  EXPECT_EQ(newest["Manual Price Override"]["entity_id"], approved.body["data"]["id"]);
  EXPECT_NE(newest["Manual Price Override"]["details"].get<std::string>().find(
                "approved for Asha cashier"),
            std::string::npos);
  EXPECT_EQ(newest["PIN Override"]["user"], "Asha manager (Manager)");

  // The price of a few minutes ago, from a till whose menu is stale, is charged as shown.
  auto stale = device.post("/v2/orders", delivery(500));
  // No token was sent: a price that was on the menu shortly before is honoured, yet still written
  // to the trail under the cashier, as nobody approved it.
  ASSERT_EQ(stale.status, 201) << stale.text;
  EXPECT_EQ(stale.body["data"]["subtotal"], 500);
  newest = newest_entries();
  ASSERT_TRUE(newest.count("Stale Menu Price"));
  EXPECT_EQ(newest["Stale Menu Price"]["user"], "Asha cashier (Cashier)");
  EXPECT_EQ(newest["Stale Menu Price"]["entity_id"], stale.body["data"]["id"]);
  // Unlike an approval, a recent price is not used up by the first order.
  EXPECT_EQ(device.post("/v2/orders", delivery(500)).status, 201) << "every till may be stale";
  // ₹499 is neither the current nor the former price, so a near miss earns no leniency.
  EXPECT_EQ(device.post("/v2/orders", delivery(499)).status, 403);
  // The same amount on another channel. Takeaway costs ₹1000 here and ₹500 was a delivery price,
  // so the history is kept per channel.
  json takeaway = delivery(500);
  takeaway["order_type"] = "takeaway";
  EXPECT_EQ(device.post("/v2/orders", takeaway).status, 403) << "another channel's old price";

  // A price changed on the dish itself is kept alike.
  ASSERT_EQ(owner().put("/v2/menu/items/" + std::to_string(dish), {{"price", 230}}).status, 200);
  // ₹210 is taken to be the dish's own price before the change to ₹230. It is sent as a dine-in
  // order because delivery and takeaway have prices of their own at this outlet, which would hide
  // the dish's price.
  json dine = delivery(210);
  dine["order_type"] = "dine_in";
  dine["table_id"] = owner().get("/v2/tables").body["data"][0]["id"];
  auto old_base = device.post("/v2/orders", dine);
  EXPECT_EQ(old_base.status, 201) << old_base.text;

  // A manager charges what they choose, under their own name; so may the owner.
  auto manager = as("manager").post("/v2/orders", delivery(1));
  // No token is needed, since the manager's own role carries the right. The trail still gets its
  // entry, this time naming the person who placed the order.
  ASSERT_EQ(manager.status, 201) << manager.text;
  EXPECT_EQ(newest_entries()["Manual Price Override"]["user"], "Asha manager (Manager)");
  const json o = manager.body["data"];
  // The order is paid in full first, so that there is money to give back in the refund that
  // follows.
  ASSERT_EQ(owner()
                .post("/v2/payments",
                      {{"order_id", o["id"]}, {"amount", o["total_amount"]}, {"method", "cash"}})
                .status,
            201);
  auto refund =
      as("manager").post("/v2/orders/" + o["id"].dump() + "/refund", {{"reason", "cold drink"}});
  ASSERT_EQ(refund.status, 201) << refund.text;
  // The credit note bears the plain name; the role in brackets appears in the trail only.
  EXPECT_EQ(refund.body["data"]["credit_note"]["issued_by"], "Asha manager");
  // Fetched again, because the earlier map was taken before the refund.
  newest = newest_entries();
  EXPECT_EQ(newest["Refund"]["user"], "Asha manager (Manager)");
  EXPECT_NE(newest["Refund"]["details"].get<std::string>().find("cold drink"), std::string::npos);
  EXPECT_TRUE(r_->beta.get("/v2/audit/manager").body["data"].empty()) << "another business";
}

// Covers two rules that meet in one member: which outlets a session may act at, and whose approval
// a PIN stands for when two managers at an outlet share it.
TEST_P(StaffTest, AMemberReachesOnlyTheirOutletsAndASharedApprovalPinNamesNobody) {
  auto outlet = owner().post("/v2/outlets", {{"name", "Indiranagar"},
                                             {"address_line1", "100 Feet Road"},
                                             {"city", "Bengaluru"},
                                             {"state", "Karnataka"},
                                             {"postal_code", "560038"}});
  ASSERT_EQ(outlet.status, 201) << outlet.text;
  const std::int64_t home = owner().location_id, other = outlet.body["data"]["id"];
  auto meena = owner().post("/v2/staff", {{"name", "Meena"},
                                          {"role", "manager"},
                                          {"pin", "5151"},
                                          {"email", "meena@alpha.example.com"},
                                          {"password", "staff-secret-1"},
                                          {"outlet_ids", {other}}});
  ASSERT_EQ(meena.status, 201) << meena.text;
  // The login names no outlet, so the server has to choose one from the member's own list.
  Session at_other = login(port(), "meena@alpha.example.com", "staff-secret-1");
  EXPECT_EQ(at_other.location_id, other) << "her only outlet is the one she signs in to";
  // A copy with the same token and another outlet id, so the refusal can only be about the outlet.
  Session at_home = at_other;
  at_home.location_id = home;
  auto refused = at_home.get("/v2/orders");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["message"], "X-Location-ID is not an outlet you work at");
  EXPECT_EQ(at_other.get("/v2/orders").status, 200);
  // The new outlet was not assigned to the owner, yet the same kind of switch is accepted.
  Session owner_at_other = owner();
  owner_at_other.location_id = other;
  EXPECT_EQ(owner_at_other.get("/v2/orders").status, 200) << "an owner works everywhere";

  // A manager at home with the same PIN is allowed while they work apart; once Meena joins home
  // too, an approval by that PIN cannot tell who gave it.
  ASSERT_EQ(
      owner().post("/v2/staff", {{"name", "Vikram"}, {"role", "manager"}, {"pin", "5151"}}).status,
      201);
  // Both outlets are listed because the list sent is the member's full set. The move succeeds even
  // though Vikram already uses 5151 at home; the clash shows up when the PIN is used for an
  // approval.
  auto moved =
      owner().put("/v2/staff/" + meena.body["data"]["id"].dump(), {{"outlet_ids", {home, other}}});
  ASSERT_EQ(moved.status, 200) << moved.text;
  // This session was refused before the move and has not signed in again, so the outlets are
  // looked up on each request and not fixed at login.
  EXPECT_EQ(at_home.get("/v2/orders").status, 200) << "the same token, now at both outlets";
  // The device signs in at the home outlet, where both managers now work. With two matches the
  // server answers 409 instead of picking one, as the trail would otherwise credit the wrong
  // person.
  auto shared = fresh_owner_device().post("/v2/auth/approve",
                                          {{"pin", "5151"}, {"action", "discount.override"}});
  EXPECT_EQ(shared.status, 409) << shared.text;
  EXPECT_EQ(shared.body["message"],
            "That PIN belongs to more than one manager here; one of them must change it");
}

// The exact error is left open here; any 4xx will do. What counts is that bad input is neither
// accepted nor turned into a server error.
TEST_P(StaffTest, HostileBodiesOnEveryNewWriteAreRefusedAndTheServerLivesOn) {
  // The owner's session is used so that the role check lets the requests through and the bodies
  // themselves are put to the test.
  Session device = fresh_owner_device();
  const std::string member = "/v2/staff/" + std::to_string(roles_->ids["kitchen"]);
  const std::vector<std::pair<std::string, std::string>> routes = {{"POST", "/v2/staff"},
                                                                   {"PUT", member},
                                                                   {"POST", "/v2/auth/pin"},
                                                                   {"POST", "/v2/auth/approve"}};
  // Kept as raw text, since some are not valid JSON and could not be built as json values. Each
  // body must be unacceptable to all four routes. One with the PIN 4321, for example, fails as a
  // staff edit because the manager holds that PIN, and 1234567 has seven digits where six are the
  // limit.
  const std::vector<std::string> bodies = {
      "[]",
      "\"x\"",
      "null",
      "{",
      std::string(200, '[') + std::string(200, ']'),
      R"({"name":{"a":1},"role":["owner"]})",
      R"({"pin":12345678901234567890})",
      R"({"pin":["1234"],"staff_id":-1})",
      R"({"staff_id":1e300,"pin":"1234567"})",
      R"({"staff_id":"1; DROP TABLE users","pin":"1234567"})",
      R"({"outlet_ids":"all","name":"x","role":"cashier"})",
      R"({"outlet_ids":[[1]],"name":"x","role":"cashier"})",
      R"({"active":"maybe"})",
      R"({"action":7,"pin":"4321"})",
      "{\"name\":\"" + std::string(5000, 'a') + "\"}",
      "{\"action\":\"" + std::string(5000, 'a') + "\",\"pin\":\"4321\"}",
      R"({"name":"x\u0000y","role":"cashier","email":"not-an-email"})"};
  for (const auto& [method, path] : routes) {
    for (const auto& body : bodies) {
      auto r = http_call(port(), method, path, body, device.headers());
      // The body is cut to 60 characters, as some run to thousands and would swamp the test log.
      EXPECT_GE(r.status, 400) << method << " " << path << " " << body.substr(0, 60);
      EXPECT_LT(r.status, 500) << method << " " << path << " " << body.substr(0, 60) << r.text;
      // Asked after each request, so a crash is pinned to the body that caused it.
      EXPECT_EQ(http_call(port(), "GET", "/healthz").status, 200);
    }
  }
  // Orders a cashier sends with prices and approvals that are not what they claim.
  Session cashier = fresh_owner_device();
  ASSERT_EQ(
      cashier.post("/v2/auth/pin", {{"staff_id", roles_->ids["cashier"]}, {"pin", "1111"}}).status,
      200);
  const std::string dish = std::to_string(first_dish(owner()));
  // An unfinished piece of JSON that stops right after the dish's id. Each order below starts with
  // a comma and closes the item, the list and the object itself.
  const std::string line = R"({"order_type":"takeaway","items":[{"menu_item_id":)" + dish;
  // The orders at ₹999 differ from the menu's ₹1000, which makes the server look at the approval
  // token they carry. Those at exactly ₹1000 have a correct price, so the variant or the add-on
  // must be what gets them refused.
  const std::vector<std::string> orders = {
      line + R"(,"unit_price":999}],"price_approval_token":{"t":1}})",
      line + R"(,"unit_price":999}],"price_approval_token":")" + std::string(5000, 'a') + "\"}",
      line + R"(,"unit_price":999}],"price_approval_token":"' OR 1=1 --"})",
      line + R"(,"unit_price":-1000}]})",
      line + R"(,"unit_price":1e300}]})",
      line + R"(,"unit_price":"a thousand"}]})",
      line + R"(,"unit_price":1000,"variant_id":-7}]})",
      line + R"(,"unit_price":1000,"selected_addons":[{"name":"x","price":-5}]}]})",
      line + R"(,"unit_price":1000,"selected_addons":[{"name":{"a":1},"price":5}]}]})",
      line + R"(,"unit_price":999.999}]})"};
  for (const auto& body : orders) {
    auto r = http_call(port(), "POST", "/v2/orders", body, cashier.headers());
    EXPECT_GE(r.status, 400) << body.substr(0, 120) << r.text;
    EXPECT_LT(r.status, 500) << body.substr(0, 120) << r.text;
    // As above, the server must still answer after each order, not merely at the end.
    EXPECT_EQ(http_call(port(), "GET", "/healthz").status, 200);
  }
}

// Each string is both the store handed to two_tenant_server() and the suffix of the test's name,
// as in Stores/StaffTest.<test>/sqlite. GoogleTest accepts only letters, digits and underscores
// there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Stores, StaffTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::testing
