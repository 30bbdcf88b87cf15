// The /v2/ interface end to end against the real server binary, once over SQLite and once over
// PostgreSQL, with two workspaces so that any leak between tenants fails a test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

// An ISO 8601 UTC time `offset` from now on this machine's clock (the server's).
std::string iso_from_now(std::chrono::seconds offset) {
  // Works in whole seconds, so the result is 20 characters, such as 2026-08-01T19:30:00Z, and fits
  // the 32-byte buffer. A negative offset gives a past time; the order tests use both directions
  // to step over the limits on created_at.
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + offset);
  std::tm tm{};
  // gmtime_r fills the caller's tm instead of a shared static one, and converts to UTC, which the
  // literal Z in the format promises.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// One database with the server running on it and a logged-in session for each of the two
// workspaces. It is built once and then reused by the tests of that backend, so what one test
// writes is still there for the next. `pg` stays null for SQLite, whose database is a file inside
// `tmp`.
struct Backend {
  std::string tmp;
  std::unique_ptr<PostgresCluster> pg;
  std::string url;
  std::unique_ptr<ServerProcess> server;
  Session alpha, beta;
  std::int64_t gamma_second_outlet = 0;  // set once workspace gamma is made
};

// GoogleTest makes a new fixture object for each test, so the running servers are kept here,
// outside the fixture, keyed by the test parameter. A slot is null until its setup has succeeded.
std::map<std::string, std::unique_ptr<Backend>>& backends() {
  static std::map<std::string, std::unique_ptr<Backend>> m;
  return m;
}

// Runs each test against a real server chosen by the parameter, "sqlite" or "postgres". Orders,
// customers and payments pile up from test to test, so a test should compare counts before and
// after, look rows up by id, and remove what would disturb the seeded menu. The helpers send
// requests as workspace alpha or beta, and make_gamma() adds a third workspace for tests that need
// several users or outlets.
class ApiTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // A reference into a std::map stays valid when other keys are added, so `slot` can be filled
    // at the end of the setup.
    auto& slot = backends()[GetParam()];
    if (!slot) {
      // The backend is assembled in a local and moved into the slot only when complete. If
      // PostgreSQL does not start or a login throws, the slot stays null and the next test tries
      // the setup again instead of using half a backend.
      auto b = std::make_unique<Backend>();
      b->tmp = make_temp_dir();
      if (GetParam() == "postgres") {
        b->pg = std::make_unique<PostgresCluster>();
        ASSERT_TRUE(b->pg->ok()) << "could not start PostgreSQL";
        b->url = b->pg->create_database("zelmora_test");
      } else {
        // sql() cuts this seven-character prefix off again to get the plain file path for the
        // command-line client.
        b->url = "sqlite:" + b->tmp + "/test.db";
      }
      // The workspaces must exist before the logins below, and the logins need the port of a
      // started server, so the order is database, workspaces, server, sessions.
      init_two_workspaces(b->url, b->tmp);
      b->server = std::make_unique<ServerProcess>(
          b->url, std::vector<std::string>{"--allow-origin", "http://127.0.0.1:5555"});
      b->alpha = login(b->server->port(), "alpha@example.com", "alpha-secret-1");
      b->beta = login(b->server->port(), "beta@example.com", "beta-secret-1");
      slot = std::move(b);
    }
    // Borrowed: the map keeps ownership until TearDownTestSuite(), so the pointer holds for the
    // whole test.
    b_ = slot.get();
  }
  // Stops things in the reverse order of their use: the server first, as it works on the database,
  // then the PostgreSQL cluster, and the directory last, as the SQLite file lies in it. Slots
  // whose setup failed are null and are skipped.
  static void TearDownTestSuite() {
    for (auto& [name, b] : backends()) {
      if (!b) continue;
      b->server.reset();
      b->pg.reset();
      run_command({"rm", "-rf", b->tmp});
    }
    backends().clear();
  }

  // Runs one statement with the database's own command-line client, as an owner would today:
  // no interface adds or deactivates users or outlets yet.
  int sql(const std::string& statement) const {
    // Returns the client's exit status, which callers compare with 0. The SQLite client opens the
    // same file as the running server, so it waits up to 5000 ms for a lock before giving up. The
    // statement is passed as one argument, and values are pasted into it by the callers.
    if (GetParam() == "postgres") return run_command({"psql", "-q", b_->url, "-c", statement});
    return run_command({"sqlite3", "-cmd", ".timeout 5000", b_->url.substr(7), statement});
  }

  // Workspace "gamma" with a second outlet and users gamma, gamma2 and gamma3 (all with password
  // "gamma-secret-1"); made once per backend.
  void make_gamma() {
    // The outlet id doubles as the "already made" mark, since it is assigned in the last step. A
    // second call on the same backend returns here and does not try to create the workspace again.
    if (b_->gamma_second_outlet != 0) return;
    std::string pw = b_->tmp + "/gamma.pw";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the init command reads the password from the file.
    std::ofstream(pw) << "gamma-secret-1\n";
    ASSERT_EQ(run_command({server_binary(), "init", "--db", b_->url, "--workspace", "gamma",
                           "--business-name", "gamma bistro", "--admin-email", "gamma@example.com",
                           "--admin-password-file", pw}),
              0);
    // The outlet is inserted by selecting from businesses, so the new business's id need not be
    // known here.
    ASSERT_EQ(sql("INSERT INTO locations (business_id, name, code, address_line1, city, state, "
                  "country, postal_code, currency, tax_jurisdiction) SELECT id, 'Second', "
                  "'SECOND', '', '', '', 'India', '', 'INR', 'IN_GST' FROM businesses WHERE "
                  "slug = 'gamma'"),
              0);
    for (std::string user : {"gamma2", "gamma3"}) {
      // Copies the password hash, business and role of the first gamma user, which is why all
      // three sign in with the same password and belong to the same workspace.
      ASSERT_EQ(sql("INSERT INTO users (business_id, email, password_hash, first_name, "
                    "last_name, role, role_code, created_at) SELECT business_id, '" +
                    user +
                    "@example.com', password_hash, 'Staff', '', role, role_code, created_at FROM "
                    "users WHERE email = 'gamma@example.com'"),
                0);
    }
    // Calls the login route directly rather than through login(), because the list of outlets in
    // the answer is needed. Exactly two are expected, and the second is taken as the one inserted
    // above.
    auto r = http_call(port(), "POST", "/v2/auth/login",
                       json{{"email", "gamma@example.com"}, {"password", "gamma-secret-1"}}.dump(),
                       {{"Content-Type", "application/json"}});
    ASSERT_EQ(r.body["data"]["locations"].size(), 2u) << r.text;
    b_->gamma_second_outlet = r.body["data"]["locations"][1]["id"];
  }

  unsigned short port() const { return b_->server->port(); }
  const Session& alpha() const { return b_->alpha; }
  const Session& beta() const { return b_->beta; }

  // The session's id of a seeded dish (a second seeded workspace gets fresh ids).
  std::int64_t dish(const Session& s, const std::string& name) {
    // The menu is fetched on the first lookup for a business and remembered by name. The map is
    // static, so the ids outlast the fixture object of one test. Dishes added to the menu later
    // are not in it; use this for seeded dishes.
    auto& cache = dish_ids_[s.business_id];
    if (cache.empty()) {
      const json menu = s.get("/v2/menu").body;
      for (const auto& c : menu["data"]["categories"]) {
        for (const auto& i : c["items"]) {
          cache[i["name"].get<std::string>()] = i["id"].get<std::int64_t>();
        }
      }
    }
    // An unknown name marks the test as failed but does not stop it; the lookup below then yields
    // 0.
    EXPECT_TRUE(cache.count(name)) << name;
    return cache[name];
  }

  // A takeaway order of the session's outlet: 2 x arancini (4 pieces), 1 x mojito.
  json place_order(const Session& s, json extra = json::object(),
                   std::map<std::string, std::string> headers = {}) {
    // The amounts belong together: 2 x 349 + 1 x 210 = 908, tax at 5 percent is 45.40, and the
    // total is 953.40. Many tests below pay or compare with exactly 953.40, so changing a price or
    // a quantity here means changing them as well.
    json body = {{"customer_name", "Asha"},
                 {"customer_phone", "+91 98765 43210"},
                 {"order_type", "takeaway"},
                 {"subtotal", 908},
                 {"tax_amount", 45.4},
                 {"total_amount", 953.4},
                 {"items",
                  {{{"menu_item_id", dish(s, "Truffle Mushroom Arancini")},
                    {"variant_id", 11},
                    {"quantity", 2},
                    {"unit_price", 349}},
                   {{"menu_item_id", dish(s, "Fresh Passionfruit & Mint Mojito")},
                    {"variant_id", nullptr},
                    {"quantity", 1},
                    {"unit_price", 210}}}}};
    // Members of `extra` replace those above whole, they are not merged: a test that gives its own
    // `items` replaces both lines. It must then send the matching `subtotal` too, because the
    // server refuses one that differs from what the items come to.
    body.update(extra);
    auto r = s.post("/v2/orders", body, headers);
    EXPECT_EQ(r.status, 201) << r.body.dump() << " for " << body.dump();
    return r.body["data"];
  }

  // Set by SetUp(); not owned.
  Backend* b_ = nullptr;
  static inline std::map<std::int64_t, std::map<std::string, std::int64_t>> dish_ids_;
};

// Signs in with the address in capitals to show that its case does not matter, then reads the
// user, business and outlet from the answer. Alpha shows the demo identity and beta its own, so an
// answer that mixed up the two workspaces would fail here. The refusals follow.
TEST_P(ApiTest, LoginAnswersTokenUserBusinessAndOutletsAndRefusesBadCredentials) {
  auto r = http_call(port(), "POST", "/v2/auth/login",
                     json{{"email", "ALPHA@example.com"}, {"password", "alpha-secret-1"}}.dump(),
                     {{"Content-Type", "application/json"}});
  ASSERT_EQ(r.status, 200) << r.body.dump();
  const json& d = r.body["data"];
  EXPECT_EQ(d["access_token"].get<std::string>().size(), 64u);
  EXPECT_EQ(d["user"]["roles"][0]["name"], "Administrator / Owner");
  EXPECT_EQ(d["business"]["slug"], "alpha");
  EXPECT_EQ(d["locations"].size(), 1u);
  // The outlet's identity: the demo's where init was given none, never an invented phone.
  EXPECT_EQ(d["business"]["legal_name"], "ZelMora Demo Kitchens Pvt. Ltd.");
  const json& outlet = d["locations"][0];
  EXPECT_EQ(outlet["gstin"], "29ABCDE1234F1Z5");
  EXPECT_EQ(outlet["state_code"], "29");
  EXPECT_EQ(outlet["timezone"], "Asia/Kolkata");
  EXPECT_EQ(outlet["day_cutoff_hour"], 4);
  EXPECT_EQ(d["user"]["name"], "Admin");
  json beta_login =
      http_call(port(), "POST", "/v2/auth/login",
                json{{"email", "beta@example.com"}, {"password", "beta-secret-1"}}.dump(),
                {{"Content-Type", "application/json"}})
          .body["data"];
  EXPECT_EQ(beta_login["business"]["legal_name"], "Beta Foods LLP");
  EXPECT_EQ(beta_login["business"]["phone"], "+91 22 2640 0000");
  const json& beta_outlet = beta_login["locations"][0];
  EXPECT_EQ(beta_outlet["name"], "Beta Bandra");
  EXPECT_EQ(beta_outlet["gstin"], "27AAPFB1234C1Z9");
  EXPECT_EQ(beta_outlet["state_code"], "27");  // from the GSTIN
  EXPECT_EQ(beta_outlet["fssai_number"], "11522998000123");
  EXPECT_EQ(beta_outlet["address_line1"], "4 Hill Road");

  // A wrong password and an unknown address both give 401, so the status does not tell which
  // addresses have an account. A missing password and JSON cut off in the middle are 400, and a
  // body that is not JSON by its content type is 415.
  struct Case {
    std::string body, content_type;
    int status;
  } cases[] = {
      {R"({"email":"alpha@example.com","password":"wrong"})", "application/json", 401},
      {R"({"email":"nobody@example.com","password":"x"})", "application/json", 401},
      {R"({"email":"alpha@example.com"})", "application/json", 400},
      {R"({"email":"alpha@exa)", "application/json", 400},
      {"email=alpha", "application/x-www-form-urlencoded", 415},
  };
  for (const auto& c : cases) {
    auto res =
        http_call(port(), "POST", "/v2/auth/login", c.body, {{"Content-Type", c.content_type}});
    EXPECT_EQ(res.status, c.status) << c.body;
    // Whatever the status, a refusal must still carry a JSON text message.
    EXPECT_TRUE(res.body["message"].is_string()) << c.body;
  }
}

// Covers a missing token, an unknown one, and a good one sent with headers that name somebody
// else's workspace. The first two are 401 and the last is 403, since there the caller is known but
// may not act for that business or outlet.
TEST_P(ApiTest, RequestsWithoutAValidTokenOrWithAnotherTenantsHeadersAreRefused) {
  EXPECT_EQ(http_call(port(), "GET", "/v2/orders").status, 401);
  EXPECT_EQ(http_call(port(), "GET", "/v2/orders", "", {{"Authorization", "Bearer nope"}}).status,
            401);
  // A copy of alpha's session keeps alpha's token while one id is switched to beta's. Business and
  // outlet are swapped one at a time, so each check has to refuse by itself. The shared session is
  // left as it was.
  Session swapped = alpha();
  swapped.business_id = beta().business_id;
  EXPECT_EQ(swapped.get("/v2/orders").status, 403);
  swapped = alpha();
  swapped.location_id = beta().location_id;
  EXPECT_EQ(swapped.get("/v2/tables").status, 403);
  // The health check answers without any token.
  EXPECT_EQ(http_call(port(), "GET", "/healthz").status, 200);
}

// Signs in anew instead of using alpha(), because logging out the shared session would make the
// later tests fail with 401. The menu request before the logout proves that the token worked until
// then.
TEST_P(ApiTest, LogoutRevokesTheToken) {
  Session s = login(port(), "alpha@example.com", "alpha-secret-1");
  EXPECT_EQ(s.get("/v2/menu").status, 200);
  EXPECT_EQ(s.post("/v2/auth/logout", json::object()).status, 200);
  EXPECT_EQ(s.get("/v2/menu").status, 401);
}

// The items given here replace the default ones: 2 x 349 = 698 plus 1 x (700 + 60 for the add-on)
// = 760 gives the subtotal of 1458. The body still carries the tax of 45.4 and total of 953.4 from
// place_order(), so the figures checked below also show that the server works out the bill itself.
TEST_P(ApiTest, PlacingAnOrderComputesTheBillAndCreatesAKitchenTicket) {
  json order = place_order(
      alpha(), {{"order_type", "dine_in"},
                {"table_id", 1},
                {"discount_amount", 145.8},
                {"charge_amount", 0},
                {"subtotal", 1458},
                {"items",
                 {{{"menu_item_id", 1}, {"variant_id", 11}, {"quantity", 2}, {"unit_price", 349}},
                  {{"menu_item_id", 3},
                   {"variant_id", 32},
                   {"quantity", 1},
                   {"unit_price", 700},
                   {"selected_addons", {{{"id", 101}, {"price", 60}}}}}}}});
  // 1458 - 145.80 = 1312.20 taxable: CGST 32.80 + SGST 32.80 (the product lies below the tie).
  EXPECT_EQ(order["status"], "placed");
  // Half of the 5 percent tax goes to each of CGST and SGST: 32.80 + 32.80 = 65.60, and 1312.20 +
  // 65.60 = 1377.80.
  EXPECT_DOUBLE_EQ(order["subtotal"].get<double>(), 1458);
  EXPECT_DOUBLE_EQ(order["cgst_amount"].get<double>(), 32.8);
  EXPECT_DOUBLE_EQ(order["tax_total"].get<double>(), 65.6);
  EXPECT_DOUBLE_EQ(order["grand_total"].get<double>(), 1377.8);
  EXPECT_EQ(order["table_number"], "T-01");
  EXPECT_EQ(order["items"][1]["item_name"], "Quattro Formaggi Sourdough Pizza (12 Inch Large)");
  EXPECT_EQ(order["order_number"].get<std::string>().rfind("ORD-", 0), 0u);

  auto tickets = alpha().get("/v2/kitchen/tickets");
  ASSERT_EQ(tickets.status, 200);
  bool found = false;
  // The wall also holds tickets from other tests, so the right one is found by its order id;
  // `found` makes the test fail if the loop never meets it.
  for (const auto& t : tickets.body["data"]) {
    if (t["order_id"] == order["id"]) {
      found = true;
      EXPECT_EQ(t["status"], "new");
      EXPECT_EQ(t["items"].size(), 2u);
      EXPECT_EQ(t["table_number"], "T-01");
      EXPECT_EQ(t["order_number"], order["order_number"]);
      EXPECT_EQ(t["items"][0]["quantity"], 2);
      // Compares the whole set of member names, so a member that is added to the ticket fails the
      // test just as a missing one does.
      std::set<std::string> keys;
      for (const auto& [k, v] : t.items()) keys.insert(k);
      EXPECT_EQ(keys, (std::set<std::string>{"id", "ticket_number", "order_id", "order_number",
                                             "table_number", "order_type", "station_name", "status",
                                             "items", "created_at"}));
      EXPECT_EQ(
          alpha()
              .put("/v2/kitchen/tickets/" + t["id"].dump() + "/status", {{"status", "preparing"}})
              .body["data"]["status"],
          "preparing");
    }
  }
  EXPECT_TRUE(found);
  auto tables = alpha().get("/v2/tables").body["data"];
  // Placing the dine-in order also marked its table as occupied. The first table in the list is
  // the one ordered for.
  EXPECT_EQ(tables[0]["status"], "occupied");
}

// Sends one broken order per case and checks the status, the wording where it matters, and at the
// end that the number of orders has not moved. Most cases change a single thing in an order that
// would otherwise pass, so the message tells which rule refused it.
TEST_P(ApiTest, BadOrdersAreRefusedWithAMessageAndCreateNothing) {
  auto before = alpha().get("/v2/orders").body["data"].size();
  json good_item = {{"menu_item_id", 1}, {"quantity", 1}, {"unit_price", 349}};
  auto line = [](double price, int quantity) {
    return json{{"menu_item_id", 1}, {"quantity", quantity}, {"unit_price", price}};
  };
  // Each line is 100000 x 10 = 10,00,000, exactly the most one line may come to, so no single line
  // is refused. Eleven of them make 1,10,00,000, which is over the limit of 1,00,00,000 for the
  // whole order. The two limits are thereby tested apart.
  json eleven_big_lines = json::array();
  for (int i = 0; i < 11; ++i) eleven_big_lines.push_back(line(100000, 10));
  // The edges are chosen close to the rules: a discount of 349.01 is one paisa over the subtotal,
  // a time two minutes ahead passes the one-minute allowance, and eight days back passes the
  // seven-day limit. A subtotal is refused both when too low and when too high.
  struct Case {
    json body;
    int status;
    std::string message;  // "" : any
  } cases[] = {
      {{{"items", json::array()}}, 400, ""},
      {{{"items", {{{"menu_item_id", 999}, {"quantity", 1}, {"unit_price", 1}}}}}, 400, ""},
      {{{"items", {{{"menu_item_id", 1}, {"variant_id", 99}, {"quantity", 1}, {"unit_price", 1}}}}},
       400,
       ""},
      {{{"items", {line(1, 0)}}}, 400, ""},
      {{{"items", {line(-5, 1)}}}, 400, ""},
      {{{"items", {good_item}}, {"order_type", "drone"}}, 400, ""},
      {{{"items", {good_item}}, {"table_id", 424242}},
       400,
       "table_id: choose a table of this outlet"},
      {{{"items", {good_item}}, {"order_type", "dine_in"}},
       400,
       "table_id: is required for a dine-in order"},
      {{{"items", {good_item}}, {"order_type", "takeaway"}, {"table_id", 1}},
       400,
       "table_id: only a dine-in order sits at a table"},
      {{{"items", {good_item}}, {"subtotal", 10}},
       400,
       "subtotal: \u20b910.00 differs from the \u20b9349.00 the items come to"},
      {{{"items", {good_item}}, {"subtotal", 400}},
       400,
       "subtotal: \u20b9400.00 differs from the \u20b9349.00 the items come to"},
      {{{"items", {good_item}}, {"discount_amount", 349.01}},
       400,
       "discount_amount: \u20b9349.01 is more than the subtotal of \u20b9349.00"},
      {{{"items", {line(0.001, 1)}}},
       400,
       "items[0].unit_price: must be whole paise (at most 2 decimals)"},
      {{{"items", {line(1, 1)}}, {"charge_amount", "0x10"}},
       400,
       "charge_amount: must be an amount of at least 0"},
      {{{"items", {line(100000, 10000)}}},
       400,
       "items[0]: a line may come to at most \u20b910,00,000.00"},
      {{{"items", eleven_big_lines}}, 400, "The order's total may be at most \u20b91,00,00,000.00"},
      {{{"items", {good_item}}, {"customer_id", 999999}},
       400,
       "customer_id: no such customer of this business"},
      {{{"items", {good_item}}, {"created_at", iso_from_now(std::chrono::minutes(2))}},
       400,
       "created_at: is more than a minute ahead of the server's clock"},
      {{{"items", {good_item}}, {"created_at", iso_from_now(-std::chrono::hours(24 * 8))}},
       400,
       "created_at: is more than 7 days old"},
      {{{"items", {good_item}}, {"created_at", "yesterday"}},
       400,
       "created_at: must be an ISO 8601 time with its offset"},
  };
  for (const auto& c : cases) {
    auto r = alpha().post("/v2/orders", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump().substr(0, 200);
    EXPECT_TRUE(r.body["message"].is_string()) << c.body.dump().substr(0, 200);
    // An empty expected message means that only the presence of a message is checked, not its
    // wording.
    if (!c.message.empty()) {
      EXPECT_EQ(r.body["message"], c.message);
    }
  }
  // This holds because the refused requests wrote nothing and the tests run one after another;
  // another client placing orders on the same outlet would break the comparison.
  EXPECT_EQ(alpha().get("/v2/orders").body["data"].size(), before);
  // An oversized body is answered 413 (then the connection is closed), even while the client is
  // still sending it.
  auto big = http_call(port(), "POST", "/v2/orders", std::string(8 << 20, ' '), alpha().headers());
  EXPECT_EQ(big.status, 413);
  EXPECT_TRUE(big.body["message"].is_string());
  EXPECT_EQ(alpha().get("/v2/orders").body["data"].size(), before);
}

// Follows two orders through their whole life: both are listed, the first is paid and becomes
// complete, and the second is prepared and then cancelled. The later steps depend on the states
// left by the earlier ones, so they cannot be moved freely.
TEST_P(ApiTest, OrdersListTheOutletsRecentOrdersNewestFirstAndDetailCarriesPayments) {
  json first = place_order(alpha());
  json second = place_order(alpha(), {{"order_type", "takeaway"}});
  auto list = alpha().get("/v2/orders").body["data"];
  ASSERT_GE(list.size(), 2u);
  // Only the two newest places are checked, since orders from earlier tests follow them in the
  // list.
  EXPECT_EQ(list[0]["id"], second["id"]);
  EXPECT_EQ(list[1]["id"], first["id"]);
  EXPECT_EQ(list[0]["items"].size(), 2u);
  // The list entry carries exactly these members and values, as the client's normaliser reads.
  json want = {{"id", first["id"]},
               {"business_id", alpha().business_id},
               {"location_id", alpha().location_id},
               {"order_number", first["order_number"]},
               {"channel_name", "POS Counter"},
               {"order_type", "takeaway"},
               {"table_id", nullptr},
               {"table_number", nullptr},
               {"customer_name", "Asha"},
               {"customer_phone", "+91 98765 43210"},
               {"customer_email", ""},
               {"guest_count", 2},
               {"status", "placed"},
               {"payment_status", "unpaid"},
               {"subtotal", 908.0},
               {"discount_amount", 0.0},
               {"discount_total", 0.0},
               {"charge_amount", 0.0},
               {"charge_total", 0.0},
               {"cgst_amount", 22.7},
               {"sgst_amount", 22.7},
               {"tax_amount", 45.4},
               {"tax_total", 45.4},
               {"total_amount", 953.4},
               {"grand_total", 953.4},
               {"notes", ""},
               {"delivery_address", ""},
               {"customer_id", nullptr},
               {"kot_number", first["kot_number"]},
               {"invoice_number", nullptr},
               {"amount_paid", 0.0},
               {"amount_due", 953.4},
               {"next_statuses", {"preparing", "served", "cancelled"}},
               {"business_date", first["business_date"]},
               {"received_at", first["received_at"]},
               {"created_at", first["created_at"]},
               {"updated_at", first["updated_at"]},
               {"staff_id", first["staff_id"]},
               {"staff_name", "Admin"},
               {"items", first["items"]}};
  // Full equality with `want`: an extra, missing or renamed member fails. Numbers, names and times
  // that only the server can choose are taken from the answer to the create, so this also proves
  // that the list and the create describe the order alike.
  EXPECT_EQ(list[1], want);
  // The names are checked apart from `want`, whose items are copied from the create answer and so
  // would not notice a member missing from both.
  const std::set<std::string> item_keys = {
      "id",       "order_id",   "menu_item_id", "variant_id", "item_name", "variant_name",
      "quantity", "unit_price", "total_price",  "notes",      "addons",    "status"};
  for (const auto& item : list[1]["items"]) {
    std::set<std::string> keys;
    for (const auto& [k, v] : item.items()) keys.insert(k);
    EXPECT_EQ(keys, item_keys);
    EXPECT_EQ(item["status"], "pending");
  }
  EXPECT_EQ(list[1]["items"][0]["variant_id"], 11);
  EXPECT_DOUBLE_EQ(list[1]["items"][0]["total_price"].get<double>(), 698);

  // The method is given as the number 1 and comes back as "cash". The guest hands over 1000 for
  // 953.40, so the change is 46.60; the order detail below must show the same amount.
  auto pay = alpha().post("/v2/payments", {{"order_id", first["id"]},
                                           {"payment_method_id", 1},
                                           {"amount", 953.4},
                                           {"transaction_reference", ""},
                                           {"cash_tendered", 1000},
                                           {"change_amount", 46.6}});
  ASSERT_EQ(pay.status, 201) << pay.body.dump();
  EXPECT_EQ(pay.body["data"]["payment"]["method"], "cash");
  EXPECT_EQ(pay.body["data"]["invoice"]["status"], "paid");
  EXPECT_EQ(pay.body["data"]["invoice"]["hsn_sac_code"], "996331");

  auto detail = alpha().get("/v2/orders/" + first["id"].dump());
  ASSERT_EQ(detail.status, 200);
  // A reference into `detail`, which therefore has to stay a named variable while `o` is in use.
  const json& o = detail.body["data"]["order"];
  // Paying the full amount also completed the order, issued one invoice and closed the kitchen
  // ticket, although no status request was sent.
  EXPECT_EQ(o["status"], "completed");
  EXPECT_EQ(o["payment_status"], "paid");
  EXPECT_EQ(o["invoices"].size(), 1u);
  EXPECT_DOUBLE_EQ(o["payments"][0]["change_amount"].get<double>(), 46.6);
  EXPECT_EQ(o["kitchen_tickets"][0]["status"], "completed");

  // Paying twice, cancelling a paid order and unknown statuses are refused.
  EXPECT_EQ(alpha().post("/v2/payments", {{"order_id", first["id"]}, {"amount", 1}}).status, 409);
  EXPECT_EQ(alpha().post("/v2/orders/" + first["id"].dump() + "/cancel", {{"reason", "x"}}).status,
            409);
  // An unknown status is 400, as the request itself is wrong, while the refusals above are 409, as
  // they clash with the state of the order.
  EXPECT_EQ(
      alpha().put("/v2/orders/" + second["id"].dump() + "/status", {{"status", "eaten"}}).status,
      400);
  EXPECT_EQ(alpha()
                .put("/v2/orders/" + second["id"].dump() + "/status", {{"status", "preparing"}})
                .body["data"]["status"],
            "preparing");
  // An unpaid order can still be cancelled while it is being prepared; once cancelled it takes no
  // payment.
  EXPECT_EQ(alpha()
                .post("/v2/orders/" + second["id"].dump() + "/cancel", {{"reason", "left"}})
                .body["data"]["status"],
            "cancelled");
  EXPECT_EQ(alpha().post("/v2/payments", {{"order_id", second["id"]}, {"amount", 5}}).status, 409);
  EXPECT_EQ(alpha()
                .post("/v2/orders/" + second["id"].dump() + "/split-bill",
                      {{"split_type", "equal"}, {"splits", {{{"amount", 1}}}}})
                .status,
            201);
}

// Pays one bill of 953.40 in three parts, 1 + 500 + 452.40, with refused attempts in between. The
// amounts due in the messages depend on the first payment of 1 having been counted, so the order
// of the steps matters.
TEST_P(ApiTest, PaymentsSettleNoMoreThanIsDueAndOnlyACoveredBillCompletes) {
  json order = place_order(alpha());  // 953.40
  std::string id = order["id"].dump();
  // Takes the body by value and adds the order id, so the cases below list only what differs.
  auto pay = [&](json body) {
    body["order_id"] = order["id"];
    return alpha().post("/v2/payments", body);
  };
  // One rupee leaves the order open, partly paid, without an invoice.
  auto one = pay({{"method", "card"}, {"amount", 1}, {"card_last4", "4242"}});
  ASSERT_EQ(one.status, 201) << one.body.dump();
  EXPECT_TRUE(one.body["data"]["invoice"].is_null());
  EXPECT_EQ(one.body["data"]["payment"]["card_last4"], "4242");
  json o = one.body["data"]["order"];
  EXPECT_EQ(o["status"], "placed");
  EXPECT_EQ(o["payment_status"], "partly_paid");
  EXPECT_DOUBLE_EQ(o["amount_due"].get<double>(), 952.4);
  EXPECT_TRUE(o["invoice_number"].is_null());
  // Money has been taken, so "cancelled" is gone from the statuses offered, and the cancel request
  // below is refused with 409 as well.
  EXPECT_EQ(o["next_statuses"], json({"preparing", "served"}));
  auto early = alpha().put("/v2/orders/" + id + "/status", {{"status", "completed"}});
  // Completing by hand is refused while 952.40 is still due; the order completes through its last
  // payment instead.
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(early.body["message"], "Settle the bill before completing the order");
  EXPECT_EQ(alpha().post("/v2/orders/" + id + "/cancel", {{"reason", "x"}}).status, 409);

  // All cases meet the same open amount of 952.40, so one paisa more, 952.41, is already refused.
  // The others break a rule of the payment itself: cash that does not cover the amount, five card
  // digits, half a paisa, a zero amount and negative points.
  const struct {
    json body;
    int status;
    std::string message;
  } refused[] = {
      {{{"method", "card"}, {"amount", 99999999}},
       400,
       "amount: \u20b99,99,99,999.00 is more than the \u20b9952.40 due"},
      {{{"method", "upi"}, {"amount", 952.41}},
       400,
       "amount: \u20b9952.41 is more than the \u20b9952.40 due"},
      {{{"method", "cash"}, {"amount", 500}, {"cash_tendered", 50}, {"change_amount", 1000}},
       400,
       "cash_tendered: \u20b950.00 does not cover the amount of \u20b9500.00"},
      {{{"method", "card"}, {"amount", 10}, {"card_last4", "12345"}},
       400,
       "card_last4: must be exactly 4 characters"},
      {{{"method", "card"}, {"amount", 0.005}},
       400,
       "amount: must be whole paise (at most 2 decimals)"},
      {{{"method", "card"}, {"amount", 0}}, 400, "amount: must be more than 0"},
      {{{"method", "card"}, {"amount", 10}, {"loyalty_points_redeemed", -1}}, 400, ""},
  };
  // None of these may change the amount due; the exact settlement further down would fail
  // otherwise.
  for (const auto& c : refused) {
    auto r = pay(c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    if (!c.message.empty()) {
      EXPECT_EQ(r.body["message"], c.message) << c.body.dump();
    }
  }
  // Split tender: cash with change the server computes (not the till's), then UPI for the rest.
  auto cash =
      pay({{"method", "cash"}, {"amount", 500}, {"cash_tendered", 1000}, {"change_amount", 1000}});
  ASSERT_EQ(cash.status, 201) << cash.body.dump();
  EXPECT_DOUBLE_EQ(cash.body["data"]["payment"]["cash_tendered"].get<double>(), 1000);
  EXPECT_DOUBLE_EQ(cash.body["data"]["payment"]["change_amount"].get<double>(), 500);
  EXPECT_EQ(cash.body["data"]["order"]["payment_status"], "partly_paid");
  // 1 + 500 + 452.40 = 953.40, so this payment closes the bill to the paisa.
  auto rest = pay({{"method", "upi"}, {"amount", 452.4}});
  ASSERT_EQ(rest.status, 201) << rest.body.dump();
  const json& invoice = rest.body["data"]["invoice"];
  ASSERT_TRUE(invoice.is_object());
  // The invoice is for the whole bill and not for the last part of 452.40.
  EXPECT_DOUBLE_EQ(invoice["grand_total"].get<double>(), 953.4);
  o = rest.body["data"]["order"];
  EXPECT_EQ(o["status"], "completed");
  EXPECT_EQ(o["payment_status"], "paid");
  EXPECT_DOUBLE_EQ(o["amount_paid"].get<double>(), 953.4);
  EXPECT_DOUBLE_EQ(o["amount_due"].get<double>(), 0);
  EXPECT_EQ(o["invoice_number"], invoice["invoice_number"]);
  EXPECT_EQ(o["next_statuses"], json::array());
  // Paid orders cannot go back or take more money; every payment points at the one invoice.
  EXPECT_EQ(alpha().put("/v2/orders/" + id + "/status", {{"status", "placed"}}).status, 409);
  EXPECT_EQ(pay({{"method", "card"}, {"amount", 1}}).status, 409);
  json detail = alpha().get("/v2/orders/" + id).body["data"]["order"];
  // Only the three accepted payments are stored. The first two were taken while no invoice
  // existed, so the loop below also shows that they were tied to it once the bill was settled.
  ASSERT_EQ(detail["payments"].size(), 3u);
  for (const auto& p : detail["payments"]) EXPECT_EQ(p["invoice_id"], invoice["id"]);
  EXPECT_EQ(detail["invoice_number"], invoice["invoice_number"]);
}

// Sends an order with every free field filled and follows it to the create answer, the kitchen
// wall and the order detail. The customer is found by name in the seeded list, because only the
// server knows the id.
TEST_P(ApiTest, OrdersKeepWhatTheTillSentAndTheKitchenSeesIt) {
  const json customers = alpha().get("/v2/customers").body["data"];
  json rohan;
  for (const auto& c : customers) {
    if (c["name"] == "Rohan Iyer") rohan = c;
  }
  ASSERT_TRUE(rohan.is_object());
  // Half an hour back is well inside the seven days allowed, as for an order taken while the till
  // was offline.
  std::string taken = iso_from_now(-std::chrono::minutes(30));
  json order = place_order(
      alpha(),
      {{"order_type", "delivery"},
       {"delivery_address", "14 Residency Road, Bengaluru"},
       {"notes", "Ring twice"},
       {"guest_count", 3},
       {"customer_id", rohan["id"]},
       {"customer_name", "Sample Guest"},  // the customer's own record keeps its name
       {"customer_phone", ""},
       {"created_at", taken},
       {"subtotal", 758},
       {"items",
        {{{"menu_item_id", dish(alpha(), "Truffle Mushroom Arancini")},
          {"variant_id", 11},
          {"quantity", 2},
          {"unit_price", 349},
          {"notes", "No Onion / Garlic"},
          {"selected_addons", {{{"id", 101}, {"name", "Extra Mozzarella"}, {"price", 30}}}}}}}});
  EXPECT_EQ(order["notes"], "Ring twice");
  EXPECT_EQ(order["delivery_address"], "14 Residency Road, Bengaluru");
  EXPECT_EQ(order["guest_count"], 3);
  EXPECT_EQ(order["customer_id"], rohan["id"]);
  EXPECT_EQ(order["customer_phone"], rohan["phone"]);  // filled from the customer
  // The time was sent in whole seconds and is answered with milliseconds: the first 19 characters
  // drop the Z, and ".000Z" is put in its place.
  EXPECT_EQ(order["created_at"], taken.substr(0, 19) + ".000Z");
  // Both times are UTC text of the same shape, so comparing them as strings compares them in time.
  // The server received the order after the till took it.
  EXPECT_GT(order["received_at"].get<std::string>(), order["created_at"].get<std::string>());
  EXPECT_EQ(order["business_date"].get<std::string>().size(), 10u);
  const json& item = order["items"][0];
  EXPECT_EQ(item["notes"], "No Onion / Garlic");
  EXPECT_EQ(item["addons"], json({{{"id", 101}, {"name", "Extra Mozzarella"}, {"price", 30.0}}}));
  EXPECT_DOUBLE_EQ(item["total_price"].get<double>(), 758);  // (349 + 30) x 2
  // The order was sent under another name, and the customer's record must not take it over.
  EXPECT_EQ(alpha().get("/v2/customers/" + rohan["id"].dump()).body["data"]["name"], "Rohan Iyer");

  // One kitchen ticket number, the same on the wall and on the order, numbered per outlet.
  std::string kot = order["kot_number"];
  // "KOT-" and four digits make 8 characters; substr(4) below cuts off the prefix to get the
  // number.
  ASSERT_EQ(kot.size(), 8u) << kot;
  EXPECT_EQ(kot.rfind("KOT-", 0), 0u);
  json next = place_order(alpha());
  // Exactly one higher, which relies on no other order reaching this outlet between the two.
  EXPECT_EQ(std::stoi(next["kot_number"].get<std::string>().substr(4)),
            std::stoi(kot.substr(4)) + 1);
  bool on_wall = false;
  // Copied into a named value first, because looping directly over a member of the temporary
  // answer would leave the loop with a dangling reference. The same pattern is used wherever a
  // list from an answer is walked.
  const json wall = alpha().get("/v2/kitchen/tickets").body["data"];
  for (const auto& t : wall) {
    if (t["order_id"] != order["id"]) continue;
    on_wall = true;
    EXPECT_EQ(t["ticket_number"], kot);
    EXPECT_EQ(t["items"][0]["notes"], "No Onion / Garlic");
    EXPECT_EQ(t["items"][0]["addons"][0]["name"], "Extra Mozzarella");
  }
  EXPECT_TRUE(on_wall);
  json detail = alpha().get("/v2/orders/" + order["id"].dump()).body["data"]["order"];
  EXPECT_EQ(detail["kitchen_tickets"][0]["ticket_number"], kot);
  EXPECT_EQ(detail["kot_number"], kot);
}

// The kitchen's outbox resends a status change whose answer was lost, perhaps long after: the
// same key answers what the first send did, the same status twice changes nothing, and a ticket
// its order has closed never comes back to the wall.
TEST_P(ApiTest, KitchenTicketStatusIsSafeToResend) {
  // The ticket's id is not used from the create answer; it is found on the wall through the order
  // id and kept as a ready request path.
  json order = place_order(alpha());
  std::string ticket;
  const json wall = alpha().get("/v2/kitchen/tickets").body["data"];
  for (const auto& t : wall) {
    if (t["order_id"] == order["id"]) ticket = "/v2/kitchen/tickets/" + t["id"].dump() + "/status";
  }
  ASSERT_FALSE(ticket.empty());
  const std::map<std::string, std::string> key = {{"Idempotency-Key", "kds-bump-1"}};
  auto first = alpha().put(ticket, {{"status", "ready"}}, key);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(first.body["data"]["status"], "ready");
  // Without a key, setting the status the ticket already has is accepted and answers the same
  // status.
  EXPECT_EQ(alpha().put(ticket, {{"status", "ready"}}).body["data"]["status"], "ready");

  // Served, the order completes its ticket; a late bump cannot reopen it.
  ASSERT_EQ(
      alpha().put("/v2/orders/" + order["id"].dump() + "/status", {{"status", "served"}}).status,
      200);
  // The ticket is completed by now, yet the old key still brings back the stored answer with
  // "ready", equal to the first one member for member. It is a replay and does not touch the
  // ticket.
  auto again = alpha().put(ticket, {{"status", "ready"}}, key);
  EXPECT_EQ(again.status, 200) << again.body.dump();
  EXPECT_EQ(again.body, first.body);
  // A new key makes this a new request, so it is judged by the ticket's present state and refused.
  auto late = alpha().put(ticket, {{"status", "ready"}}, {{"Idempotency-Key", "kds-bump-2"}});
  EXPECT_EQ(late.status, 409) << late.body.dump();
  EXPECT_EQ(late.body["message"], "The kitchen ticket is completed and cannot change its status");
  // Completing a ticket that is already completed changes nothing and is therefore accepted,
  // unlike any move away from that state.
  EXPECT_EQ(alpha().put(ticket, {{"status", "completed"}}).status, 200);
  // The same key with a different status is a conflict, not a replay.
  auto reused = alpha().put(ticket, {{"status", "new"}}, key);
  EXPECT_EQ(reused.status, 409) << reused.body.dump();
  // get() returns a vector by value, which the loop keeps alive, so no named copy is needed here.
  for (const auto& t : alpha().get("/v2/kitchen/tickets").body["data"].get<std::vector<json>>()) {
    EXPECT_NE(t["order_id"], order["id"]);
  }
  // Another outlet's key space: beta's resend under the same key is its own request.
  EXPECT_EQ(beta().put(ticket, {{"status", "ready"}}, key).status, 404);
}

// Gives a guest 9 points and lets four terminals each try to spend 5 at the same moment. As 9
// covers only one such payment, a server that checks the balance and deducts it in separate steps
// could let two through and would fail here. The guest is new, so payments in other tests do not
// move the balance.
TEST_P(ApiTest, LoyaltyPointsAreSpentOnceUnderConcurrentSettlements) {
  json guest =
      alpha()
          .post("/v2/customers", {{"name", "Points Guest " + GetParam()},
                                  {"phone", GetParam() == "sqlite" ? "9000000001" : "9000000002"}})
          .body["data"];
  const std::string gid = guest["id"].dump();
  // Asks the server each time, so the balance is what was stored and not a sum kept by the test.
  auto points = [&] {
    return alpha()
        .get("/v2/loyalty/points/" + gid)
        .body["data"]["customer_loyalty"]["current_points"]
        .get<std::int64_t>();
  };
  // Earn points: a paid bill of 953.40 gives 9.
  json earner = place_order(alpha(), {{"customer_id", guest["id"]}, {"customer_phone", ""}});
  ASSERT_EQ(alpha().post("/v2/payments", {{"order_id", earner["id"]}, {"amount", 953.4}}).status,
            201);
  ASSERT_EQ(points(), 9);
  // Four terminals redeem 5 points each at once: only one can.
  std::vector<json> orders;
  // The orders are made beforehand, one per terminal, so the threads compete only for the points
  // and not for the same bill.
  for (int i = 0; i < 4; ++i) {
    orders.push_back(place_order(alpha(), {{"customer_id", guest["id"]}}));
  }
  // The threads spin on this flag until all of them have been started, which brings their requests
  // close together; without it the first could finish before the last begins.
  std::atomic<bool> go{false};
  std::atomic<int> ok{0}, refused{0};
  std::vector<std::thread> terminals;
  for (const auto& o : orders) {
    // The order is captured by value, since the thread outlives the loop step; the counters and
    // the flag are shared by reference and are atomic for that reason. Any other status raises
    // neither counter, so the sums below would not add up.
    terminals.emplace_back([&, o] {
      while (!go) std::this_thread::yield();
      auto r = alpha().post("/v2/payments", {{"order_id", o["id"]},
                                             {"method", "card"},
                                             {"amount", 100},
                                             {"loyalty_points_redeemed", 5}});
      if (r.status == 201) {
        ++ok;
      } else if (r.status == 409) {
        ++refused;
      }
    });
  }
  go = true;
  // Joining first makes the counters and the balance final before they are read.
  for (auto& t : terminals) t.join();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(refused, 3);
  // 9 - 5 = 4. The winning order is only partly paid, and the 100 paid on it has earned nothing
  // yet.
  EXPECT_EQ(points(), 4);
  auto beyond = alpha().post("/v2/payments", {{"order_id", orders[0]["id"]},
                                              {"method", "card"},
                                              {"amount", 1},
                                              {"loyalty_points_redeemed", 5}});
  EXPECT_EQ(beyond.status, 409);
  EXPECT_EQ(beyond.body["message"], "loyalty_points_redeemed: the customer has only 4 points");
  // Points pay part of a bill; what is earned counts only the money paid.
  json o = place_order(alpha(), {{"customer_id", guest["id"]}});
  // One point pays one rupee, so 949.40 in money and 4 points cover the 953.40 exactly.
  auto r = alpha().post("/v2/payments", {{"order_id", o["id"]},
                                         {"method", "upi"},
                                         {"amount", 949.4},
                                         {"loyalty_points_redeemed", 4}});
  ASSERT_EQ(r.status, 201) << r.body.dump();
  EXPECT_EQ(r.body["data"]["order"]["payment_status"], "paid");
  EXPECT_EQ(points(), 9);  // 4 - 4 + 9 earned on 949.40
}

// Creates a dish that is switched off from the start and tries to order it. The answer is 409, not
// 400, because the request is well formed and the dish exists; the message names the dish so that
// the till can show which line to remove.
TEST_P(ApiTest, ADishMarkedUnavailableIsRefusedByName) {
  std::int64_t category =
      alpha().get("/v2/menu").body["data"]["categories"][0]["id"].get<std::int64_t>();
  // The backend's name is part of the dish name, and the same text is then expected inside the
  // message.
  auto made = alpha().post("/v2/menu/items", {{"name", "Sold Out Soup " + GetParam()},
                                              {"category_id", category},
                                              {"price", 120},
                                              {"is_available", false}});
  ASSERT_EQ(made.status, 201) << made.body.dump();
  auto r =
      alpha().post("/v2/orders",
                   {{"items", {{{"menu_item_id", made.body["data"]["id"]}, {"unit_price", 120}}}}});
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body["message"], "Sold Out Soup " + GetParam() + " is not available right now");
  // Removed again, so the seeded menu is as other tests expect it.
  EXPECT_EQ(alpha().del("/v2/menu/items/" + made.body["data"]["id"].dump()).status, 200);
}

// Starts a second server process on the same database and makes all changes through the first one,
// reading only through the second. An order list kept in memory by the second server would go
// stale unless it notices writes made elsewhere, so each kind of write is followed by a fresh
// read.
TEST_P(ApiTest, AServerSeesEveryOrderWriteMadeThroughAnotherServerOnTheSameDatabase) {
  ServerProcess other(b_->url);
  // Same token, other port: sessions are kept in the database, so a login at one server counts at
  // the other.
  Session second = alpha();
  second.port = other.port();
  auto list = [&] { return second.get("/v2/orders").body["data"]; };
  json before = list();  // the second server now holds this answer
  json order = place_order(alpha());
  json after = list();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after[0]["id"], order["id"]);

  std::string id = order["id"].dump();
  ASSERT_EQ(alpha().put("/v2/orders/" + id + "/status", {{"status", "served"}}).status, 200);
  // A status change, and the payment after it, alter an order without adding one, so noticing a
  // new row would not be enough to keep the list current.
  EXPECT_EQ(list()[0]["status"], "served");
  ASSERT_EQ(alpha().post("/v2/payments", {{"order_id", order["id"]}, {"amount", 953.4}}).status,
            201);
  EXPECT_EQ(list()[0]["payment_status"], "paid");

  // An order's table label follows a renamed table.
  json table = alpha().post("/v2/tables", {{"table_number", "Patio-1"}}).body["data"];
  // The order sits at a table made for this test, so renaming it does not disturb the tables other
  // tests look at.
  json at_table = place_order(alpha(), {{"order_type", "dine_in"}, {"table_id", table["id"]}});
  EXPECT_EQ(list()[0]["table_number"], "Patio-1");
  alpha().put("/v2/tables/" + table["id"].dump(), {{"table_number", "Patio-9"}});
  // Renaming writes to the table and not to the order, yet the label in the order list has to
  // change as well.
  EXPECT_EQ(list()[0]["table_number"], "Patio-9");
  EXPECT_EQ(list()[0]["id"], at_table["id"]);
}

// A newer server on the same PostgreSQL database migrates its schema while this one runs.
TEST_P(ApiTest, OrdersAreStillReadAndWrittenAfterAnotherServerAddsAColumn) {
  if (GetParam() != "postgres") GTEST_SKIP() << "SQLite prepares changed statements itself";
  json order = place_order(alpha());
  std::string path = "/v2/orders/" + order["id"].dump();
  // Both reads run before the schema changes, so the server's connections already hold statements
  // prepared against the old tables.
  ASSERT_EQ(alpha().get(path).status, 200);
  ASSERT_EQ(alpha().get("/v2/orders").status, 200);
  // Adds a column to both tables from outside, as a migrating server would. PostgreSQL may then
  // refuse to run an earlier prepared statement whose result columns have changed, and the
  // requests below must succeed all the same.
  ASSERT_EQ(run_command({"psql", "-q", b_->url, "-c",
                         "ALTER TABLE orders ADD COLUMN later_note TEXT; "
                         "ALTER TABLE order_items ADD COLUMN later_note TEXT"}),
            0);
  // Requests one after another reuse the connections that prepared the old statements.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(alpha().get(path).status, 200);
    json placed = place_order(alpha());
    auto list = alpha().get("/v2/orders");
    ASSERT_EQ(list.status, 200) << list.text;
    EXPECT_EQ(list.body["data"][0]["id"], placed["id"]);
  }
}

// Fetches the same list with and without compression and compares the text. The texts being equal
// also shows that http_call() returns the unpacked body.
TEST_P(ApiTest, TheOrderListIsGzippedForClientsThatAskAndStaysCurrent) {
  auto headers = alpha().headers();
  headers["Origin"] = "zelmora://localhost";
  // Only answers of some size are worth compressing: grow the list past that.
  for (int i = 0; i < 40 && http_call(port(), "GET", "/v2/orders", "", headers).text.size() < 9000;
       ++i) {
    place_order(alpha());
  }
  auto plain = http_call(port(), "GET", "/v2/orders", "", headers);
  headers["Accept-Encoding"] = "gzip, deflate, br";
  auto packed = http_call(port(), "GET", "/v2/orders", "", headers);
  ASSERT_EQ(packed.status, 200);
  EXPECT_EQ(packed.headers["content-encoding"], "gzip");
  // The answer depends on both request headers, so a cache in between must keep the variants
  // apart.
  EXPECT_EQ(packed.headers["vary"], "Accept-Encoding, Origin");
  EXPECT_EQ(plain.headers.count("content-encoding"), 0u);
  EXPECT_EQ(packed.text, plain.text);

  // A small answer goes out as it is.
  json order = place_order(alpha());
  // Asks for gzip with the same headers as before, so the missing encoding is due to the size of a
  // single order.
  EXPECT_EQ(http_call(port(), "GET", "/v2/orders/" + order["id"].dump(), "", headers)
                .headers.count("content-encoding"),
            0u);

  // A new order replaces the compressed answer too; "gzip;q=0" refuses gzip.
  auto after = http_call(port(), "GET", "/v2/orders", "", headers);
  // One more than the uncompressed list held before, namely the order placed just above; a
  // compressed copy kept from the earlier request would be one short.
  EXPECT_EQ(after.body["data"].size(), plain.body["data"].size() + 1);
  headers["Accept-Encoding"] = "br, gzip;q=0";
  EXPECT_EQ(http_call(port(), "GET", "/v2/orders", "", headers).headers.count("content-encoding"),
            0u);
}

// Beta asks for alpha's order, payment and dish by their real ids. Each answer is 404, the same as
// for an id that does not exist, so beta does not even learn that there is such a row. Its own
// lists are searched as well.
TEST_P(ApiTest, AnotherTenantCanNeitherReadNorChangeAnOrderByGuessingItsId) {
  json order = place_order(alpha());
  std::string id = order["id"].dump();
  EXPECT_EQ(beta().get("/v2/orders/" + id).status, 404);
  EXPECT_EQ(beta().put("/v2/orders/" + id + "/status", {{"status", "served"}}).status, 404);
  EXPECT_EQ(beta().post("/v2/orders/" + id + "/cancel", {{"reason", "x"}}).status, 404);
  EXPECT_EQ(beta().post("/v2/payments", {{"order_id", order["id"]}, {"amount", 1}}).status, 404);
  const json beta_orders = beta().get("/v2/orders").body;
  for (const auto& o : beta_orders["data"]) EXPECT_NE(o["id"], order["id"]);
  const json beta_tickets = beta().get("/v2/kitchen/tickets").body;
  for (const auto& t : beta_tickets["data"]) {
    EXPECT_NE(t["order_id"], order["id"]);
  }
  // A dish is made for this test, so a failure to keep the tenants apart would not damage a seeded
  // one.
  auto item =
      alpha().post("/v2/menu/items",
                   {{"name", "Alpha Secret Dish"},
                    {"category_id", alpha().get("/v2/menu").body["data"]["categories"][0]["id"]},
                    {"price", 10}});
  ASSERT_EQ(item.status, 201) << item.body.dump();
  std::string item_id = item.body["data"]["id"].dump();
  EXPECT_EQ(beta().get("/v2/menu/items/" + item_id).status, 404);
  EXPECT_EQ(beta().put("/v2/menu/items/" + item_id, {{"price", 1}}).status, 404);
  EXPECT_EQ(beta().del("/v2/menu/items/" + item_id).status, 404);
  // Still the price it was created with: beta's attempts to set it to 1 and to delete it left no
  // trace.
  EXPECT_EQ(alpha().get("/v2/menu/items/" + item_id).body["data"]["price"], 10);
}

// Sends each request twice under one key and expects one row. The key holds the backend and the
// process id, so it cannot meet a key left by another run. Orders, payments and customers each get
// a key of their own.
TEST_P(ApiTest, AnIdempotencyKeyAnswersTheFirstResultAndCreatesNothingMore) {
  std::string key = "order-" + GetParam() + "-" + std::to_string(::getpid());
  auto before = alpha().get("/v2/orders").body["data"].size();
  json a = place_order(alpha(), json::object(), {{"Idempotency-Key", key}});
  // Written out in full, with ids 1 and 5, to be the same request that place_order() sent; a body
  // that differed would be answered 409 instead of the first result.
  auto again = alpha().post(
      "/v2/orders",
      {{"customer_name", "Asha"},
       {"customer_phone", "+91 98765 43210"},
       {"order_type", "takeaway"},
       {"subtotal", 908},
       {"tax_amount", 45.4},
       {"total_amount", 953.4},
       {"items",
        {{{"menu_item_id", 1}, {"variant_id", 11}, {"quantity", 2}, {"unit_price", 349}},
         {{"menu_item_id", 5}, {"variant_id", nullptr}, {"quantity", 1}, {"unit_price", 210}}}}},
      {{"Idempotency-Key", key}});
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body["data"]["id"], a["id"]);
  // The header is how a client can tell a stored answer from a fresh one, since status and body
  // are alike.
  EXPECT_EQ(again.headers["idempotent-replayed"], "true");
  EXPECT_EQ(alpha().get("/v2/orders").body["data"].size(), before + 1);
  // The same key for a different request is a conflict; in another workspace it is unrelated.
  EXPECT_EQ(alpha()
                .post("/v2/orders", {{"items", {{{"menu_item_id", 6}, {"unit_price", 280}}}}},
                      {{"Idempotency-Key", key}})
                .status,
            409);
  json beta_item = {{"menu_item_id", dish(beta(), "Belgian Molten Chocolate Lava Cake")},
                    {"unit_price", 280}};
  EXPECT_EQ(beta().post("/v2/orders", {{"items", {beta_item}}}, {{"Idempotency-Key", key}}).status,
            201);

  json pay = {{"order_id", a["id"]}, {"payment_method_id", 2}, {"amount", 953.4}};
  auto p1 = alpha().post("/v2/payments", pay, {{"Idempotency-Key", key + "-pay"}});
  // The first payment settled the bill, so a second one without the key would be refused with 409;
  // the 201 shows that the stored answer is found before the bill is looked at.
  auto p2 = alpha().post("/v2/payments", pay, {{"Idempotency-Key", key + "-pay"}});
  ASSERT_EQ(p1.status, 201);
  EXPECT_EQ(p2.status, 201);
  EXPECT_EQ(p1.body["data"]["invoice"]["invoice_number"],
            p2.body["data"]["invoice"]["invoice_number"]);

  json guest = {{"name", "Meera"}, {"phone", "90000 11111"}};
  auto c1 = alpha().post("/v2/customers", guest, {{"Idempotency-Key", key + "-c"}});
  auto c2 = alpha().post("/v2/customers", guest, {{"Idempotency-Key", key + "-c"}});
  EXPECT_EQ(c1.body["data"]["id"], c2.body["data"]["id"]);
}

// Runs the same four checks on each kind of create: the first is made, the repeat is replayed, a
// different body under the same key is refused, and the list shows the row once. A new route that
// takes a key needs only another entry in the table.
TEST_P(ApiTest, EveryResendableCreateHonoursItsIdempotencyKey) {
  std::string key = "create-" + GetParam() + "-" + std::to_string(::getpid());
  // How many rows of a list answer carry `id`.
  auto count_in = [](const json& list, const json& id) {
    return std::count_if(list.begin(), list.end(), [&](const json& r) { return r["id"] == id; });
  };
  auto listed = [&](const std::string& path) { return alpha().get(path).body["data"]; };
  // The menu nests dishes inside categories, so they are flattened into one array that count_in()
  // can search.
  auto menu_items = [&]() {
    json all = json::array();
    const json menu = listed("/v2/menu");
    for (const auto& c : menu["categories"]) {
      for (const auto& i : c["items"]) all.push_back(i);
    }
    return all;
  };
  // Holds the dish's id for one line only; the next statement looks that dish up and replaces it
  // with the id of its category.
  std::int64_t category = dish(alpha(), "Truffle Mushroom Arancini");
  category = alpha().get("/v2/menu/items/" + std::to_string(category)).body["data"]["category_id"];
  // `other` is a valid body for the same path that differs from `body`, so its 409 can only come
  // from the key. `list` fetches the rows afresh when it is called, which must be after the
  // creates.
  struct Case {
    std::string path;
    json body, other;
    std::function<json()> list;
  };
  const std::vector<Case> cases = {
      {"/v2/tables",
       {{"table_number", "R-1"}, {"capacity", 2}},
       {{"capacity", 3}},
       [&] { return listed("/v2/tables"); }},
      {"/v2/reservations",
       {{"customer_name", "Ira"}, {"reservation_time", "2026-09-01T19:00:00Z"}},
       {{"customer_name", "Ivo"}, {"reservation_time", "2026-09-01T19:00:00Z"}},
       [&] { return listed("/v2/reservations"); }},
      {"/v2/waitlist",
       {{"customer_name", "Uma"}, {"party_size", 2}},
       {{"customer_name", "Uma"}, {"party_size", 5}},
       [&] { return listed("/v2/waitlist"); }},
      {"/v2/menu/categories",
       {{"name", "Resent Soups"}},
       {{"name", "Other Soups"}},
       [&] { return listed("/v2/menu")["categories"]; }},
      {"/v2/menu/items",
       {{"name", "Resent Rasam"}, {"category_id", category}, {"price", 90}},
       {{"name", "Resent Rasam"}, {"category_id", category}, {"price", 95}},
       menu_items},
      {"/v2/finance/expenses",
       {{"amount", 150}, {"category_id", 2}, {"notes", "Resent gas"}},
       {{"amount", 151}, {"category_id", 2}},
       [&] { return listed("/v2/finance/expenses"); }},
      {"/v2/finance/ledgers",
       {{"name", "Resent Rent"}, {"type", "expense"}, {"code", "RES-01"}},
       {{"name", "Other Rent"}, {"type", "expense"}, {"code", "RES-02"}},
       [&] { return listed("/v2/finance/ledgers"); }},
      {"/v2/finance/bank-accounts",
       {{"bank_name", "HDFC Bank"}, {"account_number", "50100999988887"}, {"ifsc", "HDFC0001234"}},
       {{"bank_name", "HDFC Bank"}, {"account_number", "50100999988886"}, {"ifsc", "HDFC0001234"}},
       [&] { return listed("/v2/finance/bank-accounts"); }},
  };
  std::map<std::string, std::string> made;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The path is part of the key, so the cases do not share one.
    std::string k = key + c.path;
    auto first = alpha().post(c.path, c.body, {{"Idempotency-Key", k}});
    ASSERT_EQ(first.status, 201) << first.body.dump();
    auto again = alpha().post(c.path, c.body, {{"Idempotency-Key", k}});
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.body["data"]["id"], first.body["data"]["id"]);
    EXPECT_EQ(again.headers["idempotent-replayed"], "true");
    EXPECT_EQ(alpha().post(c.path, c.other, {{"Idempotency-Key", k}}).status, 409);
    // Counts by id and not by the length of the list, as other tests add rows of their own.
    EXPECT_EQ(count_in(c.list(), first.body["data"]["id"]), 1);
    made[c.path] = first.body["data"]["id"].dump();
  }
  // Leave the seeded menu as other cases expect it.
  EXPECT_EQ(alpha().del("/v2/menu/items/" + made["/v2/menu/items"]).status, 200);
  EXPECT_EQ(alpha().del("/v2/menu/categories/" + made["/v2/menu/categories"]).status, 200);
}

// Pays orders in turn at two outlets and reads the numbers of their invoices. Numbers must follow
// each other without gaps within an outlet, and the count must go on after the server has been
// restarted, so it cannot live only in memory.
TEST_P(ApiTest, InvoiceNumbersAreConsecutivePerOutletAndSurviveARestart) {
  auto pay_new_order = [&](const Session& s) {
    json o = place_order(s);
    auto r = s.post("/v2/payments",
                    {{"order_id", o["id"]}, {"payment_method_id", 3}, {"amount", 953.4}});
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.body["data"]["invoice"]["invoice_number"].get<std::string>();
  };
  // Takes the digits after the last hyphen, so a number ending in -0042 gives 42.
  auto seq = [](const std::string& n) { return std::stoll(n.substr(n.rfind('-') + 1)); };
  std::string a1 = pay_new_order(alpha());
  std::string b1 = pay_new_order(beta());
  std::string a2 = pay_new_order(alpha());
  // Beta's invoice was issued between the two, so a counter shared by the workspaces would show a
  // step of two here.
  EXPECT_EQ(seq(a2), seq(a1) + 1);
  // Invoice numbers under GST have at most 16 characters, made of letters, digits, hyphens and
  // slashes.
  EXPECT_LE(a1.size(), 16u);
  EXPECT_EQ(
      a1.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-/"),
      std::string::npos);
  (void)b1;

  b_->server->stop();
  b_->server->start();
  // The port is read again after the restart, and both shared sessions are pointed at it, or the
  // tests that follow could call a port nobody listens on.
  b_->alpha.port = b_->beta.port = port();
  EXPECT_EQ(alpha().get("/v2/orders").status, 200);  // tokens outlive the restart
  std::string a3 = pay_new_order(alpha());
  EXPECT_EQ(seq(a3), seq(a2) + 1);
}

// Checks the seeded menu first and then takes a new category and dish through create, edit,
// refusal and delete. The exact count of six categories only holds because tests that add a
// category also remove it.
TEST_P(ApiTest, MenuTreeHoldsTheSeededCatalogueAndEditsApply) {
  auto menu = alpha().get("/v2/menu");
  ASSERT_EQ(menu.status, 200);
  const json& cats = menu.body["data"]["categories"];
  ASSERT_EQ(cats.size(), 6u);
  EXPECT_EQ(cats[0]["name"], "Starters & Appetizers");
  const json& arancini = cats[0]["items"][0];
  EXPECT_EQ(arancini["name"], "Truffle Mushroom Arancini");
  EXPECT_EQ(arancini["price"], 349);
  EXPECT_EQ(arancini["variants"][1]["variant_id"], 12);
  EXPECT_EQ(arancini["addon_groups"][0]["options"][0]["option_name"], "Extra Mozzarella");
  EXPECT_EQ(arancini["is_available"], 1);

  auto cat = alpha().post("/v2/menu/categories", {{"name", "Soups & Salads"}, {"sort_order", 9}});
  ASSERT_EQ(cat.status, 201);
  // The slug is made from the name: lower case, with the ampersand and its spaces turned into a
  // single hyphen.
  EXPECT_EQ(cat.body["data"]["slug"], "soups-salads");
  std::string cid = cat.body["data"]["id"].dump();
  auto item = alpha().post("/v2/menu/items", {{"name", "Tomato Shorba"},
                                              {"category_id", cat.body["data"]["id"]},
                                              {"price", 150},
                                              {"dietary_type", "vegan"}});
  ASSERT_EQ(item.status, 201);
  std::string iid = item.body["data"]["id"].dump();
  EXPECT_EQ(alpha()
                .put("/v2/menu/items/" + iid, {{"is_available", 0}, {"price", 175}})
                .body["data"]["is_available"],
            0);
  // A category that does not exist is 400 here and not 404, as it is a wrong value in the body and
  // not the thing addressed by the path.
  EXPECT_EQ(alpha().post("/v2/menu/items", {{"name", "X"}, {"category_id", 999999}}).status, 400);
  EXPECT_EQ(alpha().put("/v2/menu/items/" + iid, {{"dietary_type", "meat"}}).status, 400);
  EXPECT_EQ(alpha().del("/v2/menu/categories/" + cid).status, 409);  // still holds the soup
  EXPECT_EQ(alpha().del("/v2/menu/items/" + iid).status, 200);
  EXPECT_EQ(alpha().get("/v2/menu/items/" + iid).status, 404);
  // The refused delete left the category in place, so it can still be renamed, and deleted once
  // the dish is gone.
  EXPECT_EQ(alpha().put("/v2/menu/categories/" + cid, {{"name", "Soups"}}).body["data"]["name"],
            "Soups");
  EXPECT_EQ(alpha().del("/v2/menu/categories/" + cid).status, 200);
}

// Walks through the three lists of the dining room: making and editing a table, booking a
// reservation, and moving a waiting guest on. Tables are counted with "at least", because other
// tests add some.
TEST_P(ApiTest, TablesReservationsAndWaitlist) {
  auto tables = alpha().get("/v2/tables").body["data"];
  ASSERT_GE(tables.size(), 6u);
  EXPECT_EQ(tables[4]["area_name"], "VIP Lounge");
  auto t = alpha().post("/v2/tables", {{"capacity", 2}, {"shape", "circle"}});
  ASSERT_EQ(t.status, 201);
  std::string tid = t.body["data"]["id"].dump();
  EXPECT_EQ(t.body["data"]["status"], "vacant");
  EXPECT_EQ(alpha().put("/v2/tables/" + tid, {{"status", "reserved"}}).body["data"]["status"],
            "reserved");
  // The word "available" is accepted but stored and answered as "vacant", the same status a new
  // table starts with.
  EXPECT_EQ(alpha().put("/v2/tables/" + tid, {{"status", "available"}}).body["data"]["status"],
            "vacant");
  EXPECT_EQ(alpha().put("/v2/tables/" + tid, {{"shape", "hexagon"}}).status, 400);
  EXPECT_EQ(beta().put("/v2/tables/" + tid, {{"capacity", 9}}).status, 404);
  EXPECT_EQ(alpha().del("/v2/tables/" + tid).status, 200);

  auto res = alpha().post("/v2/reservations", {{"customer_name", "Kabir"},
                                               {"customer_phone", "9000000001"},
                                               {"guest_count", 4},
                                               {"reservation_time", "2026-08-01T19:30:00Z"}});
  ASSERT_EQ(res.status, 201);
  EXPECT_EQ(res.body["data"]["status"], "confirmed");
  // The reservation time is missing, and it has no default.
  EXPECT_EQ(alpha().post("/v2/reservations", {{"customer_name", "Kabir"}}).status, 400);
  // No test books anything for beta, so a single row here would be one of alpha's.
  EXPECT_TRUE(beta().get("/v2/reservations").body["data"].empty());

  auto w = alpha().post("/v2/waitlist", {{"customer_name", "Dev"}, {"party_size", 3}});
  ASSERT_EQ(w.status, 201);
  std::string wid = w.body["data"]["id"].dump();
  EXPECT_EQ(alpha().put("/v2/waitlist/" + wid + "/status", {{"status", "seated"}}).status, 200);
  EXPECT_EQ(alpha().put("/v2/waitlist/" + wid + "/status", {{"status", "eaten"}}).status, 400);
}

// Shows that a guest is recognised by phone number however it is written, on saving a customer as
// well as on paying an order.
TEST_P(ApiTest, CustomersAreFoundByPhoneDigitsAndEarnPointsOnPayment) {
  auto list = alpha().get("/v2/customers").body["data"];
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[0]["tier_name"], "VIP");
  // A known phone written differently updates that guest rather than adding one.
  auto again = alpha().post("/v2/customers", {{"name", "Aarav M."}, {"phone", "+91 98765-43210"}});
  // 200 says that an existing guest was updated; a new one, as below, gives 201.
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body["data"]["id"], list[0]["id"]);
  auto fresh = alpha().post("/v2/customers", {{"name", "Zoya"}, {"phone", "9555512345"}});
  EXPECT_EQ(fresh.status, 201);
  EXPECT_EQ(fresh.body["data"]["tags"][0], "New Guest");
  EXPECT_EQ(alpha().post("/v2/customers", {{"email", "not-an-email"}, {"name", "Q"}}).status, 400);
  std::string id = list[0]["id"].dump();
  // Read as a difference, not a fixed number: earlier tests pay orders under the same phone and
  // have already added points.
  auto before = alpha().get("/v2/loyalty/points/" + id).body["data"]["current_points"].get<int>();
  json o = place_order(alpha());  // total 953.40 for phone +91 98765 43210
  ASSERT_EQ(alpha().post("/v2/payments", {{"order_id", o["id"]}, {"amount", 953.4}}).status, 201);
  auto loyalty = alpha().get("/v2/loyalty/points/" + id).body["data"];
  // The order named no customer id, only the phone, yet its 953.40 earned this guest 9 points.
  EXPECT_EQ(loyalty["customer_loyalty"]["current_points"].get<int>(), before + 9);
  EXPECT_EQ(beta().get("/v2/customers/" + id).status, 404);
  EXPECT_EQ(beta().get("/v2/loyalty/points/" + id).status, 404);
}

// Sends requests as a browser would from several origins. The app's own origin is admitted without
// being listed, one is admitted through the --allow-origin option given in SetUp(), and others are
// refused.
TEST_P(ApiTest, CorsAdmitsListedOriginsOnlyAndLaterFamiliesAnswer404) {
  auto pre = http_call(port(), "OPTIONS", "/v2/orders", "",
                       {{"Origin", "zelmora://localhost"},
                        {"Access-Control-Request-Method", "POST"},
                        {"Access-Control-Request-Headers", "authorization,idempotency-key"}});
  // A preflight carries no token, so it has to be answered before any check of the session.
  EXPECT_EQ(pre.status, 204);
  EXPECT_EQ(pre.headers["access-control-allow-origin"], "zelmora://localhost");
  EXPECT_NE(pre.headers["access-control-allow-headers"].find("Idempotency-Key"), std::string::npos);
  EXPECT_NE(pre.headers["access-control-allow-headers"].find("X-Location-ID"), std::string::npos);
  auto extra = http_call(port(), "GET", "/healthz", "", {{"Origin", "http://127.0.0.1:5555"}});
  EXPECT_EQ(extra.headers["access-control-allow-origin"], "http://127.0.0.1:5555");
  // Listing an origin does not admit the client's development server: only --dev does.
  auto dev = http_call(port(), "GET", "/healthz", "", {{"Origin", "http://localhost:1420"}});
  EXPECT_EQ(dev.status, 403);
  auto evil = http_call(port(), "OPTIONS", "/v2/orders", "", {{"Origin", "https://evil.example"}});
  EXPECT_EQ(evil.status, 403);
  // Without this header the browser keeps the answer from the page, so its absence matters as much
  // as the 403.
  EXPECT_EQ(evil.headers.count("access-control-allow-origin"), 0u);
  for (std::string p : {"/v2/recipes/3"}) {
    auto r = alpha().get(p);
    EXPECT_EQ(r.status, 404) << p;
    EXPECT_TRUE(r.body["message"].is_string()) << p;
  }
}

// Only the last of eleven failed attempts is checked, so the limit may be reached at any point up
// to then. The failures count against beta's address, and the tests that follow sign in only as
// gamma's users; put a test that signs in as beta above this one.
TEST_P(ApiTest, RepeatedFailedLoginsAreRateLimited) {
  json bad = {{"email", "beta@example.com"}, {"password", "wrong"}};
  int last = 0;
  for (int i = 0; i < 11; ++i) {
    last = http_call(port(), "POST", "/v2/auth/login", bad.dump(),
                     {{"Content-Type", "application/json"}})
               .status;
  }
  EXPECT_EQ(last, 429);
}

// Sends one key and one body from three places: a user, the same user at a second outlet, and a
// second user at the first outlet. Each must get a row of its own, so neither the outlet nor the
// user may be left out when a key is looked up.
TEST_P(ApiTest, AnIdempotencyKeyBelongsToTheOutletAndUserThatSentIt) {
  make_gamma();
  Session admin = login(port(), "gamma@example.com", "gamma-secret-1");
  // Keeps the token and changes only the outlet, so the user is certainly the same.
  Session admin_at_second = admin;
  admin_at_second.location_id = b_->gamma_second_outlet;
  Session staff = login(port(), "gamma2@example.com", "gamma-secret-1");
  const std::string key = "wait-" + GetParam();
  const json guest = {{"customer_name", "Noor"}, {"party_size", 2}};
  auto first = admin.post("/v2/waitlist", guest, {{"Idempotency-Key", key}});
  ASSERT_EQ(first.status, 201) << first.text;
  const struct {
    const char* who;
    const Session& session;
  } others[] = {{"the same user at another outlet", admin_at_second},
                {"another user at the same outlet", staff}};
  // Holds the ids seen so far; insert() reports false for one already present, which would mean
  // that a caller got another's row.
  std::set<json> ids = {first.body["data"]["id"]};
  for (const auto& o : others) {
    auto r = o.session.post("/v2/waitlist", guest, {{"Idempotency-Key", key}});
    EXPECT_EQ(r.status, 201) << o.who;
    EXPECT_EQ(r.headers.count("idempotent-replayed"), 0u) << o.who;
    EXPECT_TRUE(ids.insert(r.body["data"]["id"]).second) << o.who << " got another's answer";
    auto again = o.session.post("/v2/waitlist", guest, {{"Idempotency-Key", key}});
    EXPECT_EQ(again.body["data"]["id"], r.body["data"]["id"]) << o.who;
  }
  // Asked again after the others have used the same key, to show that their answers did not
  // replace the first.
  auto again = admin.post("/v2/waitlist", guest, {{"Idempotency-Key", key}});
  EXPECT_EQ(again.headers["idempotent-replayed"], "true");
  EXPECT_EQ(again.body["data"]["id"], first.body["data"]["id"]);
}

// Uses gamma3, whom no other test signs in as, since the account is switched off here and in
// SQLite even deleted. The changes are made directly in the database, so the server has to notice
// them on the next request without being told.
TEST_P(ApiTest, ATokenDiesWithItsUser) {
  make_gamma();
  const std::string email = "gamma3@example.com";
  Session staff = login(port(), email, "gamma-secret-1");
  ASSERT_EQ(staff.get("/v2/menu").status, 200);
  ASSERT_EQ(sql("UPDATE users SET active = 0 WHERE email = '" + email + "'"), 0);
  EXPECT_EQ(staff.get("/v2/menu").status, 401);
  // login() throws when the server refuses, so the exception stands for the failed sign-in.
  EXPECT_THROW(login(port(), email, "gamma-secret-1"), std::runtime_error);
  // Switching the user on again must not bring the old token back; only a new login gives access.
  // This means that the session itself was ended, not merely hidden while the user was inactive.
  ASSERT_EQ(sql("UPDATE users SET active = 1 WHERE email = '" + email + "'"), 0);
  EXPECT_EQ(staff.get("/v2/menu").status, 401) << "reactivating the user revived an old token";
  Session again = login(port(), email, "gamma-secret-1");
  EXPECT_EQ(again.get("/v2/menu").status, 200);
  if (GetParam() == "sqlite") {
    // The command-line client does not enforce foreign keys: the sessions outlive their user.
    ASSERT_EQ(sql("DELETE FROM users WHERE email = '" + email + "'"), 0);
    EXPECT_EQ(again.get("/v2/menu").status, 401);
  }
}

// Runs each test once per value. The value selects the database in SetUp(), where anything but
// "postgres" means SQLite, and the function below makes it the suffix of the test's name, so one
// backend can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Stores, ApiTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::testing
