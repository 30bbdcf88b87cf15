// Test helper: rewrites one cache key in a loop until it is killed. Each value is
// {"n": N, "pad": text derived from N}, continuing from the N found in the store.
#include <cstdio>
#include <string>

#include "services/cache/store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  zelmora::cache::StoreOptions options;
  options.directory = argv[1];
  options.run_cleanup_thread = false;
  auto store = zelmora::cache::CacheStore::open(options);
  if (!store) return 1;
  auto current = (*store)->get("k");
  long n = current && current->is_object() ? (*current)["n"].get<long>() : 0;
  for (;;) {
    ++n;
    nlohmann::json value = {{"n", n}, {"pad", std::string(20000 + n % 97, 'a' + n % 26)}};
    if (!(*store)->set("k", value, {})) return 1;
  }
}
