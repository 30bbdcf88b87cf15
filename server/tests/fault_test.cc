// Kill -9 the server while clients post orders: after a restart every order that got a 2xx
// answer is there exactly once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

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
  usleep(400000);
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

}  // namespace
}  // namespace zelmora::testing
