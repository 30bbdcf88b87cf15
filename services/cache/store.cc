/*
 * Keeps JSON values in two layers: a map in memory and a JSON file that several stores may share.
 * set writes to both, while get and has ask memory first and fall back to the file. Operations on
 * the file hold file_mutex_ and, except for clear, go through load_file_map first, so a change is
 * applied to what the file holds now and not to an old copy. memory_mutex_ and file_mutex_ are
 * held one after the other, never together. A background thread runs cleanup at intervals until
 * the destructor stops it.
 */
#include "services/cache/store.h"

#include <system_error>

namespace zelmora::cache {
namespace {

// The comparison is strict: an entry with expires_at 100 is still valid at 100 and expired at 101.
// Without a time it does not expire.
bool is_expired(const std::optional<std::int64_t>& expires_at, std::int64_t now) {
  return expires_at && *expires_at < now;
}

// The entry must already have the key, since indexing a const object with a missing key is
// undefined; valid_store_object ensures this for entries read from the file.
std::optional<std::int64_t> file_expiry(const Json& entry) {
  const auto& e = entry["expires_at"];
  if (e.is_number_integer()) return e.get<std::int64_t>();
  return std::nullopt;
}

// A store file is an object of entries, each an object with a value, a boolean is_compressed
// and an integer or null expires_at. Anything else is treated as damaged.
bool valid_store_object(const Json& doc) {
  if (!doc.is_object()) return false;
  // One faulty entry condemns the whole document, because get and file_expiry index these fields
  // without checking them.
  for (const auto& [key, entry] : doc.items()) {
    if (!entry.is_object() || !entry.contains("value")) return false;
    auto c = entry.find("is_compressed");
    if (c == entry.end() || !c->is_boolean()) return false;
    auto e = entry.find("expires_at");
    if (e == entry.end() || !(e->is_null() || e->is_number_integer())) return false;
  }
  return true;
}

}  // namespace

Result<std::shared_ptr<CacheStore>> CacheStore::open(StoreOptions options) {
  using R = Result<std::shared_ptr<CacheStore>>;
  std::filesystem::path dir = options.directory;
  if (dir.empty()) {
    auto resolved = services::app_data_dir();
    if (!resolved) return R::fail("Failed to get app cache directory: " + resolved.error());
    dir = *resolved;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return R::fail("Failed to create cache directory: " + ec.message());
  auto path = dir / options.file_name;
  services::remove_stale_temporaries(path);
  std::shared_ptr<CacheStore> store(new CacheStore(std::move(options), std::move(path)));
  // The thread starts once the object is fully built. It gets a raw pointer because a shared_ptr
  // would keep the store alive, and the destructor that ends the thread would not run.
  if (store->options_.run_cleanup_thread)
    store->cleanup_thread_ = std::thread([raw = store.get()] { raw->cleanup_loop(); });
  return R::ok(std::move(store));
}

CacheStore::CacheStore(StoreOptions options, std::filesystem::path path)
    : options_(std::move(options)), path_(std::move(path)) {}

CacheStore::~CacheStore() {
  {
    // stopping_ is set under the mutex so that the loop cannot miss the change between testing it
    // and going to sleep.
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  if (cleanup_thread_.joinable()) cleanup_thread_.join();
}

std::int64_t CacheStore::now() const {
  if (options_.now) return options_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Status CacheStore::load_file_map() {
  // The signature is taken before reading: if the file changes in between, the stored signature is
  // already out of date and the next call reads again.
  auto signature = services::file_signature(path_);
  if (file_loaded_ && signature == file_signature_) return services::ok_status();
  auto content = services::read_whole_file(path_);
  if (!content) return Status::fail("Failed to read cache file: " + content.error());
  // A missing, empty or damaged file leaves this empty object in place and counts as loaded; a
  // read error returns above and keeps the old map.
  file_map_ = Json::object();
  if (*content && !(*content)->empty()) {
    auto doc = Json::parse(**content, nullptr, false);
    if (!doc.is_discarded() && valid_store_object(doc)) file_map_ = std::move(doc);
  }
  file_loaded_ = true;
  file_signature_ = signature;
  return services::ok_status();
}

Status CacheStore::write_file_map() {
  auto written = services::write_file_atomically(path_, file_map_.dump());
  if (!written) {
    file_loaded_ = false;  // memory now differs from the file: read it again next time
    return Status::fail("Failed to write cache file: " + written.error());
  }
  file_signature_ = services::file_signature(path_);
  return services::ok_status();
}

Status CacheStore::set(const std::string& key, const Json& value, const SetOptions& options) {
  std::optional<std::int64_t> expires_at;
  // The cast drops fractions, so a ttl of 1.9 set at 100 gives 101.
  if (options.ttl) expires_at = now() + static_cast<std::int64_t>(*options.ttl);
  {
    std::lock_guard lock(memory_mutex_);
    memory_[key] = Entry{value, expires_at};
  }
  Json file_entry = {{"value", value}, {"expires_at", nullptr}, {"is_compressed", false}};
  if (expires_at) file_entry["expires_at"] = *expires_at;
  // is_compressed marks the packed form, not real compression: a short value is packed as plain
  // text behind header 0,0 and still gets true.
  if (options.compress.value_or(true)) {
    auto packed = pack_value(value, options.method.value_or(Method::kZlib));
    if (!packed) return Status::fail(packed.error());
    file_entry["value"] = std::move(*packed);
    file_entry["is_compressed"] = true;
  } else {
    try {
      (void)value.dump();  // values must serialise before they reach the file
    } catch (const Json::exception& e) {
      return Status::fail(std::string("Failed to serialize value: ") + e.what());
    }
  }
  // The lock spans load, change and write, so two threads cannot overwrite each other's entries.
  std::lock_guard lock(file_mutex_);
  if (auto loaded = load_file_map(); !loaded) return loaded;
  file_map_[key] = std::move(file_entry);
  return write_file_map();
}

Result<Json> CacheStore::get(const std::string& key) {
  const std::int64_t t = now();
  {
    std::lock_guard lock(memory_mutex_);
    auto it = memory_.find(key);
    if (it != memory_.end() && !is_expired(it->second.expires_at, t))
      return Result<Json>::ok(it->second.value);
  }
  Json entry;
  {
    std::lock_guard lock(file_mutex_);
    if (auto loaded = load_file_map(); !loaded) return Result<Json>::fail(loaded.error());
    auto it = file_map_.find(key);
    if (it == file_map_.end() || is_expired(file_expiry(*it), t)) return Result<Json>::ok(nullptr);
    // Copied so that unpacking runs after the lock is released.
    entry = *it;
  }
  Json& value = entry["value"];
  if (entry["is_compressed"].get<bool>() && value.is_string())
    return unpack_value(value.get_ref<const std::string&>());
  return Result<Json>::ok(std::move(value));
}

Result<bool> CacheStore::has(const std::string& key) {
  const std::int64_t t = now();
  {
    std::lock_guard lock(memory_mutex_);
    auto it = memory_.find(key);
    if (it != memory_.end()) {
      if (!is_expired(it->second.expires_at, t)) return Result<bool>::ok(true);
      memory_.erase(it);
    }
  }
  std::lock_guard lock(file_mutex_);
  if (auto loaded = load_file_map(); !loaded) return Result<bool>::fail(loaded.error());
  auto it = file_map_.find(key);
  return Result<bool>::ok(it != file_map_.end() && !is_expired(file_expiry(*it), t));
}

Status CacheStore::remove(const std::string& key) {
  {
    std::lock_guard lock(memory_mutex_);
    memory_.erase(key);
  }
  std::lock_guard lock(file_mutex_);
  if (auto loaded = load_file_map(); !loaded) return loaded;
  file_map_.erase(key);
  return write_file_map();
}

Status CacheStore::clear() {
  {
    std::lock_guard lock(memory_mutex_);
    memory_.clear();
  }
  std::lock_guard lock(file_mutex_);
  file_map_ = Json::object();
  // No load is needed, as nothing is kept; the flag makes the empty map count as current.
  file_loaded_ = true;
  return write_file_map();
}

Result<Stats> CacheStore::stats() {
  const std::int64_t t = now();
  std::lock_guard lock(file_mutex_);
  if (auto loaded = load_file_map(); !loaded) return Result<Stats>::fail(loaded.error());
  Stats stats;
  for (const auto& entry : file_map_) {
    ++stats.total;
    auto expires_at = file_expiry(entry);
    if (!expires_at || *expires_at > t) ++stats.active;
  }
  return Result<Stats>::ok(stats);
}

Status CacheStore::cleanup() {
  const std::int64_t t = now();
  {
    std::lock_guard lock(memory_mutex_);
    std::erase_if(memory_, [t](const auto& item) { return is_expired(item.second.expires_at, t); });
  }
  std::lock_guard lock(file_mutex_);
  if (auto loaded = load_file_map(); !loaded) return loaded;
  bool removed = false;
  for (auto it = file_map_.begin(); it != file_map_.end();) {
    if (is_expired(file_expiry(*it), t)) {
      it = file_map_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed ? write_file_map() : services::ok_status();
}

void CacheStore::cleanup_loop() {
  std::unique_lock lock(stop_mutex_);
  // wait_for answers false when the interval passes and true once stopping_ is set. The mutex is
  // released during cleanup so that the destructor can set the flag meanwhile, though its join
  // still waits for the round to finish.
  while (!stop_cv_.wait_for(lock, options_.cleanup_interval, [this] { return stopping_; })) {
    lock.unlock();
    (void)cleanup();  // a failed round is retried at the next interval
    lock.lock();
  }
}

}  // namespace zelmora::cache
