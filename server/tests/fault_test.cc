// Kill -9 the server while clients post orders: after a restart every order that got a 2xx
// answer is there exactly once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

// Lets the clients run until `enough` acknowledgements have come back (or 60 s have passed), so
// that the kill lands in the middle of acknowledged work however slow the machine is today.
template <typename Enough>
void run_until(Enough enough) {
  for (int waited = 0; waited < 600 && !enough(); ++waited) usleep(100000);
  usleep(100000);
}

TEST(FaultTest, AcknowledgedOrdersSurviveKill9ExactlyOnce) {
  std::string tmp = make_temp_dir();
  std::string url = "sqlite:" + tmp + "/fault.db";
  init_two_workspaces(url, tmp);
  ServerProcess server(url);
  Session s = login(server.port(), "alpha@example.com", "alpha-secret-1");

  std::mutex mu;
  std::set<std::string> acked_numbers;
  std::map<std::string, std::int64_t> acked_by_key;
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        std::string key = "fault-" + std::to_string(c) + "-" + std::to_string(i);
        json body = {{"customer_name", key},
                     {"items", {{{"menu_item_id", 6}, {"quantity", 1}, {"unit_price", 280}}}}};
        try {
          auto r = s.post("/v2/orders", body, {{"Idempotency-Key", key}});
          if (r.status / 100 == 2) {
            std::lock_guard lock(mu);
            acked_by_key[key] = r.body["data"]["id"];
          }
        } catch (const std::exception&) {
          return;  // the server is gone
        }
      }
    });
  }
  run_until([&] {
    std::lock_guard lock(mu);
    return acked_by_key.size() >= 20;
  });
  server.kill9();
  stop = true;
  for (auto& t : clients) t.join();
  ASSERT_FALSE(acked_by_key.empty());

  server.start();
  s.port = server.port();
  auto list = s.get("/v2/orders");
  ASSERT_EQ(list.status, 200);
  std::map<std::string, int> seen;
  for (const auto& o : list.body["data"]) seen[o["customer_name"]]++;
  for (const auto& [key, id] : acked_by_key) {
    EXPECT_EQ(seen[key], 1) << key << " (order " << id << ")";
  }
  // A retry of an acknowledged request after the crash answers the same order.
  const auto& [key, id] = *acked_by_key.begin();
  auto retry = s.post("/v2/orders",
                      {{"customer_name", key},
                       {"items", {{{"menu_item_id", 6}, {"quantity", 1}, {"unit_price", 280}}}}},
                      {{"Idempotency-Key", key}});
  EXPECT_EQ(retry.body["data"]["id"], id);
  server.stop();
  run_command({"rm", "-rf", tmp});
}

// Kill -9 the server while clients move stock between two stores: after a restart every
// acknowledged transfer is there with both its movements, and no half of one is.
TEST(FaultTest, TransfersSurviveKill9WholeOrNotAtAll) {
  std::string tmp = make_temp_dir();
  std::string url = "sqlite:" + tmp + "/transfers.db";
  init_two_workspaces(url, tmp);
  ServerProcess server(url);
  Session s = login(server.port(), "alpha@example.com", "alpha-secret-1");
  auto made =
      s.post("/v2/inventory/items", {{"name", "Rice"}, {"unit_id", 1}, {"opening_stock", 1000}});
  ASSERT_EQ(made.status, 201) << made.body.dump();
  const std::int64_t item = made.body["data"]["id"];
  const std::int64_t main = s.get("/v2/inventory/stores").body["data"][0]["id"];
  const std::int64_t kitchen =
      s.post("/v2/inventory/stores", {{"name", "Kitchen"}}).body["data"]["id"];

  std::mutex mu;
  std::set<std::int64_t> acked;
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        bool out = (c + i) % 3 != 0;  // mostly out of the main store, some back
        json body = {{"from_store_id", out ? main : kitchen},
                     {"to_store_id", out ? kitchen : main},
                     {"items", {{{"inventory_item_id", item}, {"quantity", 1}}}}};
        try {
          auto r = s.post("/v2/inventory/transfers", body);
          if (r.status == 201) {
            std::lock_guard lock(mu);
            acked.insert(r.body["data"]["id"].get<std::int64_t>());
          }
        } catch (const std::exception&) {
          return;  // the server is gone
        }
      }
    });
  }
  run_until([&] {
    std::lock_guard lock(mu);
    return acked.size() >= 20;
  });
  server.kill9();
  stop = true;
  for (auto& t : clients) t.join();
  ASSERT_FALSE(acked.empty());

  server.start();
  s.port = server.port();
  auto listed = s.get("/v2/inventory/transfers");
  ASSERT_EQ(listed.status, 200);
  ASSERT_LT(listed.body["data"].size(), 500u) << "more transfers than one answer lists";
  std::set<std::int64_t> found;
  double into_kitchen = 0;
  for (const auto& x : listed.body["data"]) {
    found.insert(x["id"].get<std::int64_t>());
    ASSERT_EQ(x["items"].size(), 1u) << x.dump();
    double q = x["items"][0]["quantity"];
    into_kitchen += x["to_store_id"] == kitchen ? q : -q;
  }
  for (std::int64_t id : acked) EXPECT_TRUE(found.count(id)) << "transfer " << id << " lost";
  json after = s.get("/v2/inventory/items/" + std::to_string(item)).body["data"];
  EXPECT_EQ(after["current_stock"], 1000);
  for (const auto& b : after["stores"]) {
    EXPECT_EQ(b["quantity"], b["store_id"] == kitchen ? into_kitchen : 1000 - into_kitchen);
  }
  server.stop();
  run_command({"rm", "-rf", tmp});
}

}  // namespace
}  // namespace zelmora::testing
