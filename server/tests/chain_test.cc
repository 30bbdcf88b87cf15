// A chain's set-up: two server processes on one PostgreSQL database taking orders and payments
// for the same outlet at once. Invoice numbers stay consecutive and unique across both, and no
// order or payment is lost or doubled.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

// Runs two servers over one database and drives both from competing threads. The fixture starts
// the database, seeds it, then starts the servers, and leaves one session per server in an array
// whose index picks the server. In the first test each till thread creates an order on one server,
// resends it and pays the rest through the other, and collects ids and invoice numbers for checks
// after the join. The second test races two full payments for one bill.
constexpr double kTotal = 953.4;

// Reads the digits after the last dash as a decimal number: "INV-2627-000012" gives 12. The text
// there must start with a number, or stoll throws.
std::int64_t invoice_sequence(const std::string& number) {
  return std::stoll(number.substr(number.rfind('-') + 1));
}

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = make_temp_dir();
    pg_ = std::make_unique<PostgresCluster>();
    // A fatal failure here skips the test body but still runs TearDown, which copes because
    // resetting an empty pointer does nothing.
    ASSERT_TRUE(pg_->ok()) << "could not start PostgreSQL";
    std::string url = pg_->create_database("zelmora_chain");
    init_two_workspaces(url, tmp_);
    first_ = std::make_unique<ServerProcess>(url);
    second_ = std::make_unique<ServerProcess>(url);
    // One sign-in serves both: the servers share every row, tokens included.
    terminals_[0] = login(first_->port(), "alpha@example.com", "alpha-secret-1");
    terminals_[1] = terminals_[0];
    terminals_[1].port = second_->port();
    const json menu = terminals_[0].get("/v2/menu").body;
    for (const auto& c : menu["data"]["categories"]) {
      for (const auto& i : c["items"]) dishes_[i["name"].get<std::string>()] = i["id"];
    }
  }
  void TearDown() override {
    // Both server objects go before the cluster they connect to.
    first_.reset();
    second_.reset();
    pg_.reset();
    run_command({"rm", "-rf", tmp_});
  }

  // A takeaway bill of 953.40: 2 x arancini, 1 x mojito.
  json order_body() {
    // 2 x 349 + 210 = 908, and 908 + 45.4 = 953.4; a changed price or quantity must be carried
    // through to these sums and to kTotal.
    return {{"order_type", "takeaway"},
            {"subtotal", 908},
            {"tax_amount", 45.4},
            {"total_amount", kTotal},
            {"items",
             {{{"menu_item_id", dishes_.at("Truffle Mushroom Arancini")},
               {"variant_id", 11},
               {"quantity", 2},
               {"unit_price", 349}},
              {{"menu_item_id", dishes_.at("Fresh Passionfruit & Mint Mojito")},
               {"quantity", 1},
               {"unit_price", 210}}}}};
  }

  std::string tmp_;
  std::unique_ptr<PostgresCluster> pg_;
  std::unique_ptr<ServerProcess> first_, second_;
  Session terminals_[2];
  std::map<std::string, json> dishes_;
};

TEST_F(ChainTest, TwoServersShareOneOutletsOrdersPaymentsAndInvoiceNumbers) {
  constexpr int kTills = 4, kOrdersPerTill = 8;
  // Guards the two sets and the failure list while the tills run.
  std::mutex mu;
  std::set<std::int64_t> order_ids;
  std::set<std::string> invoices;
  std::vector<std::string> failures;
  std::atomic<bool> go{false};
  std::vector<std::thread> tills;
  for (int t = 0; t < kTills; ++t) {
    tills.emplace_back([&, t] {
      // Even tills create on the first server and odd ones on the second, so both take new orders
      // at once.
      const Session& own = terminals_[t % 2];
      const Session& other = terminals_[(t + 1) % 2];
      // Worker threads only record failures; the main thread asserts on them after the join.
      // Returning this call's void result ends the till, skipping its remaining orders.
      auto failed = [&](const std::string& what, const HttpResult& r) {
        std::lock_guard lock(mu);
        failures.push_back(what + ": " + std::to_string(r.status) + " " + r.text);
      };
      while (!go) std::this_thread::yield();
      for (int n = 0; n < kOrdersPerTill; ++n) {
        std::string key = "till-" + std::to_string(t) + "-" + std::to_string(n);
        auto placed = own.post("/v2/orders", order_body(), {{"Idempotency-Key", key}});
        if (placed.status != 201) return failed(key + " order", placed);
        json id = placed.body["data"]["id"];
        // The same create resent through the other server answers the same order.
        auto resent = other.post("/v2/orders", order_body(), {{"Idempotency-Key", key}});
        if (resent.body["data"]["id"] != id) failed(key + " resent order", resent);
        // The bill is settled in two parts, one through each server; the second, covering it,
        // issues the invoice.
        HttpResult paid;
        for (auto [via, amount] : {std::pair{&own, 500.0}, std::pair{&other, kTotal - 500.0}}) {
          // The amount keeps the two parts' keys apart: "till-0-0-500.000000" and
          // "till-0-0-453.400000".
          paid = via->post("/v2/payments", {{"order_id", id}, {"amount", amount}},
                           {{"Idempotency-Key", key + "-" + std::to_string(amount)}});
          if (paid.status != 201) return failed(key + " payment", paid);
        }
        const json& number = paid.body["data"]["invoice"]["invoice_number"];
        // Must come before the lock below: failed() takes the same non-recursive mutex and would
        // deadlock.
        if (!number.is_string()) return failed(key + " invoice", paid);
        std::lock_guard lock(mu);
        order_ids.insert(id.get<std::int64_t>());
        invoices.insert(number.get<std::string>());
      }
    });
  }
  go = true;
  for (auto& t : tills) t.join();
  ASSERT_TRUE(failures.empty()) << failures.front();
  // An id handed out for two creates would collapse in the set and leave fewer than 4 x 8 = 32.
  ASSERT_EQ(order_ids.size(), static_cast<std::size_t>(kTills * kOrdersPerTill));

  // One invoice per bill, numbered without gaps or repeats across both servers.
  std::set<std::int64_t> sequences;
  for (const auto& number : invoices) sequences.insert(invoice_sequence(number));
  ASSERT_EQ(sequences.size(), order_ids.size());
  // Distinct numbers without a gap span exactly their count: 5 to 36 gives 36 - 5 + 1 = 32, while
  // one skipped number gives 33. The starting number is free.
  EXPECT_EQ(*sequences.rbegin() - *sequences.begin() + 1,
            static_cast<std::int64_t>(sequences.size()));

  // Each server lists every order once, paid, with exactly its two payments on its invoice.
  for (const Session& s : terminals_) {
    // A multiset, so that an order listed twice shows up as a difference.
    std::multiset<std::int64_t> listed;
    const json orders = s.get("/v2/orders").body;
    for (const auto& o : orders["data"]) {
      listed.insert(o["id"].get<std::int64_t>());
      EXPECT_EQ(o["payment_status"], "paid") << o.dump();
    }
    EXPECT_EQ(listed, std::multiset<std::int64_t>(order_ids.begin(), order_ids.end()));
  }
  for (std::int64_t id : order_ids) {
    // The id's parity picks which server is asked for the detail.
    const json body = terminals_[id % 2].get("/v2/orders/" + std::to_string(id)).body;
    const json& detail = body["data"]["order"];
    double paid = 0;
    for (const auto& p : detail["payments"]) {
      paid += p["amount"].get<double>();
      EXPECT_EQ(p["invoice_id"], detail["payments"][0]["invoice_id"]);
    }
    EXPECT_EQ(detail["payments"].size(), 2u) << detail.dump();
    EXPECT_NEAR(paid, kTotal, 0.001);
  }
}

TEST_F(ChainTest, ABillPaidInFullThroughBothServersAtOnceIsPaidOnce) {
  for (int round = 0; round < 5; ++round) {
    auto placed = terminals_[0].post("/v2/orders", order_body());
    ASSERT_EQ(placed.status, 201) << placed.text;
    json id = placed.body["data"]["id"];
    std::atomic<bool> go{false};
    // Each racer writes only its own slot, read after both joins, so no lock is needed.
    int status[2] = {0, 0};
    std::thread racers[2];
    for (int i = 0; i < 2; ++i) {
      racers[i] = std::thread([&, i] {
        while (!go) std::this_thread::yield();
        // No idempotency key is passed, so these are two rival payments rather than one resent.
        status[i] =
            terminals_[i].post("/v2/payments", {{"order_id", id}, {"amount", kTotal}}).status;
      });
    }
    go = true;
    for (auto& r : racers) r.join();
    // Either server may win, so the statuses are compared without regard to order.
    EXPECT_EQ(std::multiset<int>(status, status + 2), (std::multiset<int>{201, 409}));
    const json detail = terminals_[1].get("/v2/orders/" + id.dump()).body;
    EXPECT_EQ(detail["data"]["order"]["payments"].size(), 1u);
  }
}

}  // namespace
}  // namespace zelmora::testing
