// Kills a process that keeps rewriting the cache file at random moments and checks that the
// file is always a complete store holding either the previous or a newer value, and that the
// kills did test that: a good share of them left the writer's temporary file behind, that is,
// landed between the start of a write and the rename that completes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "services/cache/store.h"

namespace zelmora::cache {
namespace {

namespace fs = std::filesystem;

TEST(CrashSafetyTest, KilledWriterLeavesOldOrNewValue) {
  const fs::path dir = fs::temp_directory_path() / ("zelmora-crash-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 10000);
  constexpr int kRounds = 200;
  // On a loaded machine the writer may be descheduled for long stretches, so fewer kills land
  // inside a write: keep killing (up to a bound) until enough of them did.
  constexpr int kMaxRounds = kRounds * 5;
  long last_n = 0;
  int kills_mid_write = 0;
  int round = 0;
  for (; round < kRounds || (kills_mid_write < kRounds / 10 && round < kMaxRounds); ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      ::execl(ZELMORA_CACHE_WRITER, ZELMORA_CACHE_WRITER, dir.c_str(), fd.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(ready[1]);
    // Wait until the writer has stored its first value: from then on it does nothing but write.
    char byte = 0;
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    if (got == 1) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself with status " << status;
    ASSERT_EQ(got, 1) << "round " << round << ": the writer never stored a value";

    for (const auto& item : fs::directory_iterator(dir))
      if (item.path().filename() != "zelmora_cache.json") ++kills_mid_write;

    StoreOptions options;
    options.directory = dir;
    options.run_cleanup_thread = false;
    auto store = *CacheStore::open(options);
    auto value = store->get("k");
    ASSERT_TRUE(value) << "round " << round << ": " << value.error();
    if (value->is_null()) {
      ASSERT_EQ(last_n, 0) << "round " << round << ": value lost";
      continue;
    }
    long n = (*value)["n"].get<long>();
    ASSERT_GE(n, last_n) << "round " << round << ": went back to an older value";
    ASSERT_EQ((*value)["pad"], std::string(20000 + n % 97, 'a' + n % 26)) << "torn value";
    last_n = n;
  }
  EXPECT_GT(last_n, 0);
  std::printf("killed %d times, %d times with a write in progress, last value %ld\n", round,
              kills_mid_write, last_n);
  // Most of the writer's loop is spent writing and syncing the temporary file, so most kills
  // land there; a tenth is far below that and still shows that torn writes were exercised.
  EXPECT_GE(kills_mid_write, kRounds / 10)
      << "too few kills landed while a write was in progress to show anything";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelmora::cache
