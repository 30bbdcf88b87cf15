// Group commit of concurrent SQLite writes, and their WAL kept small.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "server/src/store/database.h"

namespace zelmora::store {
namespace {

// An SQLite file in a folder of its own, with one table made by `schema`; removed at the end.
class TempDatabase {
 public:
  explicit TempDatabase(const std::string& schema) {
    char dir[] = "/tmp/zelmora-db-test-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    dir_ = dir;
    path = dir_ + "/tmp.db";
    db = open();
    Status st = db->transact(true, [&](Connection& c) -> Status { return c.exec(schema); });
    if (!st) std::abort();
  }
  ~TempDatabase() {
    db.reset();
    std::filesystem::remove_all(dir_);
  }
  std::unique_ptr<Database> open() {
    auto opened = open_database("sqlite:" + path);
    if (!opened) std::abort();
    return std::move(opened.value());
  }

  std::string path;
  std::unique_ptr<Database> db;

 private:
  std::string dir_;
};

TEST(GroupCommitTest, AFailingWriteRollsBackAloneAndItsBatchMatesCommit) {
  TempDatabase tmp("CREATE TABLE t (x BIGINT NOT NULL UNIQUE)");
  Database& d = *tmp.db;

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
  tmp.db.reset();
  tmp.db = tmp.open();
  for (int i = 0; i < kWriters; ++i) {
    bool should_fail = i % 3 == 1 || (i % 3 == 2 && i % 2 == 0);
    EXPECT_EQ(static_cast<bool>(results[i]), !should_fail) << "writer " << i;
    Status st = tmp.db->transact(false, [&](Connection& c) -> Status {
      ZM_TRY(rows, c.query("SELECT COUNT(*) AS n FROM t WHERE x = $1", {std::int64_t{i}}));
      EXPECT_EQ(rows.i(0, "n"), should_fail ? 0 : 1) << "writer " << i;
      return ok_status();
    });
    EXPECT_TRUE(st);
  }
}

// Checkpoints run beside the writes; the WAL must still start over now and then instead of
// growing for as long as writes keep coming.
TEST(GroupCommitTest, TheWalStaysSmallUnderContinuousWritesAndReads) {
  TempDatabase tmp("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
  Database& d = *tmp.db;

  constexpr int kWriters = 8, kWrites = 500;
  const std::string body(6000, 'x');  // two pages a row: about 8,000 frames in all
  std::atomic<bool> writing{true};
  std::atomic<std::uintmax_t> largest_wal{0};
  std::thread reader([&] {
    while (writing) {
      (void)d.autocommit([](Connection& c) -> Status {
        ZM_CHECK(c.query("SELECT MAX(id) AS n FROM t"));
        return ok_status();
      });
      std::error_code ec;
      auto size = std::filesystem::file_size(tmp.path + "-wal", ec);
      if (!ec && size > largest_wal) largest_wal = size;
      // A reader that never pauses starves every checkpoint, with or without this one.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kWrites; ++i) {
        Status st = d.transact(true, [&](Connection& c) -> Status {
          ZM_CHECK(c.query("INSERT INTO t (body) VALUES ($1)", {body}));
          return ok_status();
        });
        if (!st) ++failed;
      }
    });
  }
  for (auto& t : writers) t.join();
  writing = false;
  reader.join();
  EXPECT_EQ(failed, 0);
  // Without starting over it would pass 30 MB (8,000 frames of 4 KB).
  EXPECT_LT(largest_wal.load(), std::uintmax_t{16} << 20);

  tmp.db.reset();
  tmp.db = tmp.open();
  Status st = tmp.db->transact(false, [&](Connection& c) -> Status {
    ZM_TRY(rows, c.query("SELECT COUNT(*) AS n FROM t"));
    EXPECT_EQ(rows.i(0, "n"), kWriters * kWrites);
    return ok_status();
  });
  EXPECT_TRUE(st);
}

}  // namespace
}  // namespace zelmora::store
