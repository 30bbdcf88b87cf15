// Group commit of concurrent SQLite writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "server/src/store/database.h"

namespace zelmora::store {
namespace {

TEST(GroupCommitTest, AFailingWriteRollsBackAloneAndItsBatchMatesCommit) {
  char dir[] = "/tmp/zelmora-db-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/t.db";
  auto db = open_database("sqlite:" + path);
  ASSERT_TRUE(db);
  Database& d = *db.value();
  ASSERT_TRUE(d.transact(true, [](Connection& c) -> Status {
    return c.exec("CREATE TABLE t (x BIGINT NOT NULL UNIQUE)");
  }));

  constexpr int kWriters = 24;
  std::vector<Status> results(kWriters, ok_status());
  std::atomic<bool> first_inside{false};
  std::vector<std::thread> threads;
  // Writer 0 holds the leader's batch open long enough for the others to queue up behind it, so
  // the rest commit together with failures among them.
  for (int i = 0; i < kWriters; ++i) {
    threads.emplace_back([&, i] {
      if (i > 0) {
        while (!first_inside) std::this_thread::yield();
      }
      results[i] = d.transact(true, [&, i](Connection& c) -> Status {
        ZM_CHECK(c.query("INSERT INTO t (x) VALUES ($1)", {std::int64_t{i}}));
        if (i == 0) {
          first_inside = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (i % 3 == 1) return Error::conflict("writer " + std::to_string(i) + " gives up");
        // A statement error inside the batch is also one writer's own failure.
        if (i % 3 == 2 && i % 2 == 0) {
          ZM_CHECK(c.query("INSERT INTO t (x) VALUES ($1)", {std::int64_t{0}}));
        }
        return ok_status();
      });
    });
  }
  for (auto& t : threads) t.join();

  // Read back on a fresh connection: what was acknowledged is on disk, and nothing else.
  db.value().reset();
  auto again = open_database("sqlite:" + path);
  ASSERT_TRUE(again);
  for (int i = 0; i < kWriters; ++i) {
    bool should_fail = i % 3 == 1 || (i % 3 == 2 && i % 2 == 0);
    EXPECT_EQ(static_cast<bool>(results[i]), !should_fail) << "writer " << i;
    Status st = again.value()->transact(false, [&](Connection& c) -> Status {
      ZM_TRY(rows, c.query("SELECT COUNT(*) AS n FROM t WHERE x = $1", {std::int64_t{i}}));
      EXPECT_EQ(rows.i(0, "n"), should_fail ? 0 : 1) << "writer " << i;
      return ok_status();
    });
    EXPECT_TRUE(st);
  }
  again.value().reset();
  std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
}  // namespace zelmora::store
