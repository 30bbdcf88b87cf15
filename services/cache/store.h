// The disk cache store: JSON values under string keys with optional expiry, kept in memory
// and in one JSON file per user. Thread-safe; the commands of the cache family call it on the
// user-interface thread and its own cleanup thread removes expired entries periodically.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/cache/pack.h"
#include "services/common/file_io.h"
#include "services/common/result.h"

namespace zelmora::cache {

using Json = nlohmann::json;
using services::Status;

struct StoreOptions {
  // Folder of the file; empty: the user's data folder for this application.
  std::filesystem::path directory;
  std::string file_name = "zelmora_cache.json";
  // Seconds since 1970; empty: the system clock.
  std::function<std::int64_t()> now;
  std::chrono::milliseconds cleanup_interval = std::chrono::seconds(60);
  bool run_cleanup_thread = true;
};

struct SetOptions {
  std::optional<double> ttl;  // seconds
  std::optional<bool> compress;
  std::optional<Method> method;
};

struct Stats {
  std::size_t total = 0;
  std::size_t active = 0;
};

class CacheStore {
 public:
  // Resolves and creates the folder and starts the cleanup thread. Fails with "Failed to get
  // app cache directory: …" or "Failed to create cache directory: …".
  static Result<std::shared_ptr<CacheStore>> open(StoreOptions options);
  ~CacheStore();
  CacheStore(const CacheStore&) = delete;
  CacheStore& operator=(const CacheStore&) = delete;

  Status set(const std::string& key, const Json& value, const SetOptions& options);
  // The value, or null when the key is absent or expired.
  Result<Json> get(const std::string& key);
  Result<bool> has(const std::string& key);
  Status remove(const std::string& key);
  Status clear();
  Result<Stats> stats();
  // Removes expired entries from memory and from the file.
  Status cleanup();

  const std::filesystem::path& file_path() const { return path_; }

 private:
  struct Entry {
    Json value;
    std::optional<std::int64_t> expires_at;
  };
  explicit CacheStore(StoreOptions options, std::filesystem::path path);
  std::int64_t now() const;
  // Brings file_map_ up to date with the file; re-reads only when the file changed since the
  // last read or write. Caller holds file_mutex_.
  Status load_file_map();
  // Writes file_map_ to the file. Caller holds file_mutex_.
  Status write_file_map();
  void cleanup_loop();

  StoreOptions options_;
  std::filesystem::path path_;

  std::mutex memory_mutex_;
  std::map<std::string, Entry> memory_;

  std::mutex file_mutex_;
  Json file_map_ = Json::object();
  bool file_loaded_ = false;
  std::optional<services::FileSignature> file_signature_;

  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  std::thread cleanup_thread_;
};

}  // namespace zelmora::cache
