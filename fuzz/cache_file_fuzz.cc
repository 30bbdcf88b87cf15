// The disk cache's file as the bytes on disk: whatever the file holds, opening the store and
// reading from it answers values or errors, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "services/cache/store.h"

using namespace zelmora::cache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    char tmpl[] = "/tmp/zelmora-fuzz-cache-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    return std::filesystem::path(tmpl);
  }();
  {
    std::ofstream out(dir / "zelmora_cache.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  StoreOptions options;
  options.directory = dir;
  options.now = [] { return std::int64_t{1'800'000'000}; };
  options.run_cleanup_thread = false;
  auto store = CacheStore::open(options);
  if (!store) return 0;
  for (const char* key : {"orders", "menu", "", "a"}) {
    (void)(*store)->get(key);
    (void)(*store)->has(key);
  }
  (void)(*store)->stats();
  (void)(*store)->cleanup();
  return 0;
}
