/*
 * Exercises the store against a real file in a temporary folder, first directly and then through
 * the commands built by cache_family. A clock held in the fixture replaces the system clock in the
 * direct tests, so expiry is stepped instead of waited for. Opening a second store on the same
 * folder starts with empty memory, which is how the tests tell what the file holds from what
 * memory holds. The fixtures switch the background thread off, and one test leaves it on to watch
 * it work.
 */
#include "services/cache/store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "services/cache/cache_family.h"

namespace zelmora::cache {
namespace {

namespace fs = std::filesystem;

SetOptions opts(std::optional<double> ttl, std::optional<bool> compress = {},
                std::optional<Method> method = {}) {
  SetOptions o;
  o.ttl = ttl;
  o.compress = compress;
  o.method = method;
  return o;
}

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes that run at the same time in separate
    // folders.
    dir_ =
        fs::temp_directory_path() / ("zelmora-cache-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::shared_ptr<CacheStore> open_store() {
    StoreOptions options;
    // Neither folder exists yet on the first call, so open has to create the whole chain.
    options.directory = dir_ / "nested" / "data";
    options.now = [this] { return clock_.load(); };
    options.run_cleanup_thread = false;
    auto store = CacheStore::open(options);
    EXPECT_TRUE(store) << store.error();
    return *store;
  }
  Json file_content(const CacheStore& store) {
    std::ifstream in(store.file_path());
    return Json::parse(in);
  }
  void overwrite_file(const CacheStore& store, const std::string& text) {
    std::ofstream(store.file_path(), std::ios::trunc) << text;
  }

  fs::path dir_;
  // Atomic because the cleanup thread reads the clock while the test moves it.
  std::atomic<std::int64_t> clock_{1'700'000'000};
};

TEST_F(StoreTest, ExpiredEntryReadsNullButCountsUntilCleanup) {
  auto store = open_store();
  ASSERT_TRUE(store->set("k", "v", opts(1)));
  EXPECT_EQ(*store->get("k"), "v");
  // A step of 1 would not do: the entry expires at start + 1 and is still valid in that second.
  clock_ += 2;
  EXPECT_EQ(*store->get("k"), nullptr);
  EXPECT_FALSE(*store->has("k"));
  EXPECT_EQ(store->stats()->total, 1u);
  EXPECT_EQ(store->stats()->active, 0u);
  ASSERT_TRUE(store->cleanup());
  EXPECT_EQ(store->stats()->total, 0u);
  EXPECT_EQ(file_content(*store), Json::object());
}

TEST_F(StoreTest, FileHoldsEntriesInTheDocumentedForm) {
  auto store = open_store();
  ASSERT_TRUE(store->set("short", "hi", {}));
  ASSERT_TRUE(store->set("raw", Json{{"n", 1}}, opts(60, false)));
  Json file = file_content(*store);
  EXPECT_EQ(file["short"]["is_compressed"], true);
  EXPECT_EQ(file["short"]["expires_at"], nullptr);
  // The four-byte JSON text is below the threshold, so it follows header 0,0 unchanged, quotes
  // included.
  Bytes packed = *base64_decode(file["short"]["value"].get<std::string>());
  EXPECT_EQ(packed, (Bytes{0, 0, '"', 'h', 'i', '"'}));
  EXPECT_EQ(file["raw"],
            (Json{{"value", {{"n", 1}}}, {"expires_at", clock_ + 60}, {"is_compressed", false}}));
}

TEST_F(StoreTest, ValuesSurviveARestartInEveryForm) {
  // Each element takes at least 22 bytes of JSON, so the text passes 22,000 bytes and the two
  // codecs really run.
  Json big = Json::array();
  for (int i = 0; i < 1000; ++i) big.push_back({{"id", i}, {"name", "dish"}});
  {
    auto store = open_store();
    ASSERT_TRUE(store->set("xz", big, opts({}, {}, Method::kXz)));
    ASSERT_TRUE(store->set("zlib", big, {}));
    ASSERT_TRUE(store->set("plain", big, opts({}, false)));
    ASSERT_TRUE(store->set("null", nullptr, {}));
  }
  auto store = open_store();  // empty memory: every get reads the file
  EXPECT_EQ(*store->get("xz"), big);
  EXPECT_EQ(*store->get("zlib"), big);
  EXPECT_EQ(*store->get("plain"), big);
  EXPECT_EQ(*store->get("never"), nullptr);
  // get answers null for a stored null and for an absent key alike; has tells them apart.
  EXPECT_TRUE(*store->has("null"));
  EXPECT_FALSE(*store->has("never"));
}

TEST_F(StoreTest, RemoveMatchesTheWholeKeyOnly) {
  auto store = open_store();
  for (const char* key : {"orders", "orders_list", "orders_1"}) ASSERT_TRUE(store->set(key, 1, {}));
  ASSERT_TRUE(store->remove("orders"));
  // A new store has nothing in memory, so has answers from the file.
  auto fresh = open_store();
  EXPECT_FALSE(*fresh->has("orders"));
  EXPECT_TRUE(*fresh->has("orders_list"));
  EXPECT_TRUE(*fresh->has("orders_1"));
  ASSERT_TRUE(store->clear());
  EXPECT_EQ(fresh->stats()->total, 0u);
}

TEST_F(StoreTest, DamagedFileReadsAsEmptyAndIsReplacedOnWrite) {
  // old is written through another store so that the one under test has it in the file but not in
  // memory.
  auto earlier = open_store();
  ASSERT_TRUE(earlier->set("old", 1, {}));
  auto store = open_store();
  ASSERT_TRUE(store->set("mine", 2, {}));
  // The third text lacks is_compressed and expires_at. The texts differ in length, so the file
  // signature changes with each overwrite even when timestamps are coarse.
  for (const char* damage : {"not json", "[1,2]", R"({"k":{"value":1}})", ""}) {
    overwrite_file(*store, damage);
    EXPECT_EQ(store->stats()->total, 0u) << damage;
    EXPECT_EQ(store->stats()->active, 0u) << damage;
    EXPECT_EQ(*store->get("old"), nullptr) << damage;
    EXPECT_EQ(*store->get("mine"), 2) << damage;  // still in memory
  }
  ASSERT_TRUE(store->set("new", 3, {}));
  // mine is still in memory but is not written back, so new is the single entry.
  EXPECT_EQ(file_content(*store).size(), 1u);
}

TEST_F(StoreTest, SeesChangesMadeByAnotherWriter) {
  auto a = open_store();
  auto b = open_store();
  ASSERT_TRUE(a->set("x", 1, {}));
  EXPECT_EQ(*b->get("x"), 1);
  ASSERT_TRUE(b->set("x", 2, {}));
  ASSERT_TRUE(b->set("y", 3, {}));
  // a still has x in memory; y comes from the file that b rewrote.
  EXPECT_EQ(*a->get("y"), 3);
  EXPECT_EQ(a->stats()->total, 2u);
}

TEST_F(StoreTest, UnreadableFileFailsTheCommand) {
  auto store = open_store();
  // A folder can be opened for reading but read then fails, so this reaches the read error and not
  // the missing-file case.
  fs::create_directories(store->file_path());  // a folder where the file should be
  auto stats = store->stats();
  ASSERT_FALSE(stats);
  EXPECT_EQ(stats.error().rfind("Failed to read cache file: ", 0), 0u) << stats.error();
  auto set = store->set("k", 1, {});
  ASSERT_FALSE(set);
}

TEST_F(StoreTest, CleanupThreadRemovesExpiredEntries) {
  StoreOptions options;
  options.directory = dir_;
  options.now = [this] { return clock_.load(); };
  options.cleanup_interval = std::chrono::milliseconds(10);
  auto store = *CacheStore::open(options);
  ASSERT_TRUE(store->set("k", 1, opts(1)));
  ASSERT_TRUE(store->set("keep", 1, {}));
  clock_ += 5;
  // Polls for about 2.5 seconds at most (500 rounds of 5 ms) and stops as soon as the thread has
  // removed k.
  for (int i = 0; i < 500 && store->stats()->total != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(store->stats()->total, 1u);
}

// The commands as the bridge calls them.
class FamilyTest : public StoreTest {
 protected:
  bridge::Reply call(const std::string& name, Json args) {
    // The family is built on the first call and kept, so later calls in a test see the same store.
    if (!family_) {
      StoreOptions options;
      options.directory = dir_;
      options.run_cleanup_thread = false;
      family_ = cache_family(options);
    }
    bridge::Call c;
    c.command = "plugin:cache|" + name;
    c.name = name;
    c.args = std::move(args);
    std::optional<bridge::Reply> reply;
    family_->commands.at(name)(c, [&](bridge::Reply r) { reply = std::move(r); });
    // The handler must answer before it returns, as reply is read right here.
    EXPECT_TRUE(reply.has_value());
    return *reply;
  }
  std::optional<bridge::Family> family_;
};

TEST_F(FamilyTest, AnswersInTheCommandShapes) {
  EXPECT_EQ(call("set", {{"key", "k"}, {"value", {1, 2}}, {"options", {{"ttl", 60}}}}).json(),
            nullptr);
  EXPECT_EQ(call("get", {{"key", "k"}}).json(), Json({1, 2}));
  EXPECT_EQ(call("get", {{"key", "absent"}}).json(), nullptr);
  EXPECT_EQ(call("has", {{"key", "k"}}).json(), Json({{"value", true}}));
  EXPECT_EQ(call("has", {{"key", "absent"}}).json(), Json({{"value", false}}));
  EXPECT_EQ(call("stats", Json::object()).json(), Json({{"totalSize", 1}, {"activeSize", 1}}));
  EXPECT_EQ(call("remove", {{"key", "k"}}).json(), nullptr);
  EXPECT_EQ(call("clear", Json::object()).json(), nullptr);
  EXPECT_EQ(call("stats", Json::object()).json(), Json({{"totalSize", 0}, {"activeSize", 0}}));
}

TEST_F(FamilyTest, RejectsBadArguments) {
  struct Case {
    const char* command;
    Json args;
    const char* error;
  } cases[] = {
      {"get", Json::object(), "command get missing required key key"},
      {"set", {{"key", "k"}}, "command set missing required key value"},
      {"has", {{"key", 5}}, "invalid args `key` for command `has`: expected a string"},
      {"set",
       {{"key", "k"}, {"value", 1}, {"options", {{"compressionMethod", "brotli"}}}},
       "invalid args `options` for command `set`: expected compressionMethod to be \"zlib\" or "
       "\"lzma2\""},
  };
  for (const auto& c : cases) {
    auto reply = call(c.command, c.args);
    ASSERT_TRUE(reply.is_error()) << c.command;
    EXPECT_EQ(reply.error_text(), c.error);
  }
  // The two rejected set calls used this key.
  EXPECT_EQ(call("get", {{"key", "k"}}).json(), nullptr);  // nothing was stored
}

TEST(FamilyOpenTest, EveryCommandAnswersTheOpeningError) {
  StoreOptions options;
  // /proc accepts no new folders, even from root. The failure is kept and comes out as the reply
  // to a command instead of from cache_family.
  options.directory = "/proc/zelmora-cannot-exist";
  auto family = cache_family(options);
  std::string error;
  bridge::Call c;
  c.name = "get";
  c.args = {{"key", "k"}};
  family.commands.at("get")(c, [&](bridge::Reply r) { error = r.error_text(); });
  EXPECT_EQ(error.rfind("Failed to create cache directory: ", 0), 0u) << error;
}

}  // namespace
}  // namespace zelmora::cache
