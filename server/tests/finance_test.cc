// Sales insights on the real server binary, over SQLite and over PostgreSQL, with two
// workspaces: a fixture of known orders (one refunded in part, one cancelled, one unpaid), a
// recipe and expenses gives exact figures; each role is allowed or refused; hostile queries are
// refused and the server lives on; one workspace never sees another's sales.
#include <gtest/gtest.h>

#include <ctime>

#include "server/tests/fixtures.h"
#include "server/tests/two_tenant_test.h"

namespace zelmora::testing {
namespace {

// "YYYY-MM-DD" of the day `days` before today in India, and an ISO time of that day at `hhmm`
// India time (written in UTC).
std::string ist_day(int days) { return india_date(-days); }
std::string ist_time(int days, int hh, int mm) {
  std::tm tm{};
  strptime(ist_day(days).c_str(), "%Y-%m-%d", &tm);
  std::time_t t = timegm(&tm) + (hh * 60 + mm - 330) * 60;
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Each role's member and a PIN no other member of the outlet has.
const std::pair<const char*, const char*> kStaffRoles[] = {
    {"manager", "5432"}, {"cashier", "6543"}, {"captain", "7654"}, {"kitchen", "8765"}};

class FinanceTest : public TwoTenantTest {
 protected:
  FinanceTest() : TwoTenantTest("finance") {}

  // The ids of the first `n` dishes of the menu.
  static std::vector<std::int64_t> dishes(const Session& s, std::size_t n) {
    std::vector<std::int64_t> out;
    for (const auto& c : json(s.get("/v2/menu").body["data"]["categories"])) {
      for (const auto& i : c["items"]) {
        if (out.size() < n) out.push_back(i["id"]);
      }
    }
    return out;
  }
};

// Alpha's days three and two before today (no other case sells on them): three paid orders, one
// refunded in part by card, a cancelled and an unpaid order that do not count; a recipe costs
// dish A at ₹100 a portion; ₹200 of expenses fall in the period and ₹999 after it.
TEST_P(FinanceTest, InsightsOfAKnownPeriodAreExactToThePaisa) {
  const Session& s = alpha();
  auto ids = dishes(s, 2);
  ASSERT_EQ(ids.size(), 2u);
  const std::int64_t a = ids[0], b = ids[1];
  const std::string day1 = ist_day(3), day2 = ist_day(2);

  // ₹400 a kg, 250 g a portion: ₹100.
  auto cheese = s.post("/v2/inventory/items", {{"name", "Insight Paneer " + GetParam()},
                                               {"unit_id", 1},
                                               {"cost_price", 400},
                                               {"opening_stock", 50}});
  ASSERT_EQ(cheese.status, 201) << cheese.text;
  auto recipe = s.post(
      "/v2/recipes",
      {{"menu_item_id", a},
       {"yield_quantity", 1},
       {"ingredients",
        {{{"inventory_item_id", cheese.body["data"]["id"]}, {"quantity", 250}, {"unit_id", 2}}}}});
  ASSERT_EQ(recipe.status, 201) << recipe.text;

  pay_order(s, place_order(s, {{200, 2, a}}, {{"created_at", ist_time(3, 13, 10)}}),
            "cash");  // 400 + 20
  pay_order(s, place_order(s, {{300, 1, b}, {200, 1, a}}, {{"created_at", ist_time(3, 20, 30)}}),
            "upi");                                                                      // 500 + 25
  json refunded = place_order(s, {{300, 2, b}}, {{"created_at", ist_time(2, 13, 45)}});  // 600 + 30
  pay_order(s, refunded, "card");
  auto refund =
      s.post("/v2/orders/" + refunded["id"].dump() + "/refund",
             {{"reason", "Cold"},
              {"lines", {{{"order_item_id", refunded["items"][0]["id"]}, {"quantity", 1}}}}});
  ASSERT_EQ(refund.status, 201) << refund.text;
  json cancelled = place_order(s, {{1000, 1, a}}, {{"created_at", ist_time(2, 14, 0)}});
  ASSERT_EQ(s.post("/v2/orders/" + cancelled["id"].dump() + "/cancel", {{"reason", "x"}}).status,
            200);
  place_order(s, {{999, 1, a}}, {{"created_at", ist_time(2, 15, 0)}});  // never paid
  for (auto [date, category, amount] :
       {std::tuple{day1, 2, 150.0}, std::tuple{day2, 1, 50.0}, std::tuple{ist_day(0), 1, 999.0}}) {
    auto e = s.post("/v2/finance/expenses",
                    {{"amount", amount}, {"category_id", category}, {"expense_date", date}});
    ASSERT_EQ(e.status, 201) << e.text;
  }

  auto r = s.get("/v2/finance/insights?from=" + day1 + "&to=" + day2);
  ASSERT_EQ(r.status, 200) << r.text;
  const json& d = r.body["data"];
  EXPECT_EQ(d["from"], day1);
  EXPECT_EQ(d["to"], day2);
  EXPECT_EQ(d["time_zone"], "Asia/Kolkata");
  EXPECT_EQ(d["order_count"], 3);
  EXPECT_EQ(d["revenue"], 1200);
  EXPECT_EQ(d["average_order_value"], 400);
  EXPECT_EQ(d["revenue_by_day"],
            json::parse(R"([{"date":")" + day1 + R"(","revenue":900.0,"orders":2},)" +
                        R"({"date":")" + day2 + R"(","revenue":300.0,"orders":1}])"));
  ASSERT_EQ(d["orders_by_hour"].size(), 24u);
  EXPECT_EQ(d["orders_by_hour"][13], json::parse(R"({"hour":13,"orders":2,"revenue":700.0})"));
  EXPECT_EQ(d["orders_by_hour"][20], json::parse(R"({"hour":20,"orders":1,"revenue":500.0})"));
  EXPECT_EQ(d["orders_by_hour"][7]["orders"], 0);
  // A and B both took ₹600; A sold more portions, so leads both rankings.
  ASSERT_EQ(d["top_dishes_by_revenue"].size(), 2u);
  EXPECT_EQ(d["top_dishes_by_revenue"][0]["menu_item_id"], a);
  EXPECT_EQ(d["top_dishes_by_revenue"][0]["quantity"], 3);
  EXPECT_EQ(d["top_dishes_by_revenue"][0]["revenue"], 600);
  EXPECT_EQ(d["top_dishes_by_revenue"][1]["menu_item_id"], b);
  EXPECT_EQ(d["top_dishes_by_revenue"][1]["quantity"], 2);
  EXPECT_EQ(d["top_dishes_by_count"][0]["menu_item_id"], a);
  EXPECT_EQ(d["payment_mix"], json::parse(R"([{"method":"upi","amount":525.0,"count":1},)"
                                          R"({"method":"cash","amount":420.0,"count":1},)"
                                          R"({"method":"card","amount":315.0,"count":1}])"));
  const json& pnl = d["pnl"];
  EXPECT_EQ(pnl["revenue"], 1200);
  EXPECT_EQ(pnl["food_cost"], 300);
  EXPECT_EQ(pnl["food_cost_percent"], 25);
  EXPECT_EQ(pnl["uncosted_quantity"], 2);
  EXPECT_EQ(pnl["expenses"], 200);
  EXPECT_EQ(pnl["expenses_by_category"][0]["category_id"], 1);
  EXPECT_EQ(pnl["expenses_by_category"][0]["amount"], 50);
  EXPECT_EQ(pnl["expenses_by_category"][1]["amount"], 150);
  EXPECT_EQ(pnl["margin"], 700);
  EXPECT_EQ(pnl["margin_percent"], 58.33);

  // The other workspace sells nothing in the period and sees none of this.
  auto other = beta().get("/v2/finance/insights?from=" + day1 + "&to=" + day2);
  ASSERT_EQ(other.status, 200) << other.text;
  EXPECT_EQ(other.body["data"]["order_count"], 0);
  EXPECT_EQ(other.body["data"]["revenue"], 0);
  EXPECT_EQ(other.body["data"]["average_order_value"], 0);
  EXPECT_EQ(other.body["data"]["payment_mix"], json::array());
  EXPECT_EQ(other.body["data"]["pnl"]["expenses"], 0);
  // Without a period: the month so far, ending today.
  auto month = s.get("/v2/finance/insights");
  ASSERT_EQ(month.status, 200) << month.text;
  EXPECT_EQ(month.body["data"]["to"], ist_day(0));
  EXPECT_EQ(month.body["data"]["from"], ist_day(0).substr(0, 8) + "01");
}

TEST_P(FinanceTest, OnlyOwnersAndManagersSeeInsights) {
  for (auto [role_code, pin] : kStaffRoles) {
    std::string role = role_code;
    std::string email = role + "." + GetParam() + "@finance.example.com";
    Member member = add_member(
        alpha(), {{"name", "Ravi " + role}, {"role", role}, {"pin", pin}, {"email", email}});
    ASSERT_NE(member.id, 0);
    auto r = member.session.get("/v2/finance/insights");
    if (role == "manager") {
      EXPECT_EQ(r.status, 200) << role << ": " << r.text;
    } else {
      EXPECT_EQ(r.status, 403) << role;
      EXPECT_EQ(r.body["message"], "Your role may not see finance") << role;
    }
  }
  EXPECT_EQ(alpha().get("/v2/finance/insights").status, 200);
  EXPECT_EQ(http_call(port(), "GET", "/v2/finance/insights").status, 401);
}

TEST_P(FinanceTest, HostileQueriesAreRefusedAndTheServerLivesOn) {
  const struct {
    std::string query, message;
  } cases[] = {
      {"from=2026-13-01", "from: must be a date written YYYY-MM-DD"},
      {"from=yesterday", "from: must be a date written YYYY-MM-DD"},
      {"to=2026-02-30", "to: must be a date written YYYY-MM-DD"},
      {"from=2026-08-10&to=2026-08-01", "from: is after to"},
      {"from=2024-01-01&to=2026-01-01", "to: must be at most 366 days after from"},
      {"from=1e300", "from: must be a date written YYYY-MM-DD"},
      {"from=%00%00", "from: must be a date written YYYY-MM-DD"},
      {"from=2026-08-01'%20OR%201=1--", "from: must be a date written YYYY-MM-DD"},
      {"to=" + std::string(4000, '9'), "to: must be a date written YYYY-MM-DD"},
      {"from=-2026-08-01", "from: must be a date written YYYY-MM-DD"},
  };
  for (const auto& c : cases) {
    auto r = alpha().get("/v2/finance/insights?" + c.query);
    EXPECT_EQ(r.status, 400) << c.query.substr(0, 60);
    EXPECT_EQ(r.body["message"], c.message) << c.query.substr(0, 60);
    EXPECT_EQ(http_call(port(), "GET", "/healthz").status, 200);
  }
  // Another workspace's outlet named in the header: refused before any figure is read.
  auto headers = alpha().headers();
  headers["X-Location-ID"] = std::to_string(beta().location_id);
  EXPECT_EQ(http_call(port(), "GET", "/v2/finance/insights", "", headers).status, 403);
  EXPECT_EQ(http_call(port(), "GET", "/healthz").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, FinanceTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::testing
