// Test helper: rewrites one cache key in a loop until it is killed. Each value is
// {"n": N, "pad": text derived from N}, continuing from the N found in the store. With a
// second argument, a file descriptor, it writes one byte there once its first value is stored
// and closes it, so that the caller kills it inside the loop and not while it starts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "services/cache/store.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s DIR [READY_FD]\n", argv[0]);
    return 2;
  }
  zelmora::cache::StoreOptions options;
  options.directory = argv[1];
  options.run_cleanup_thread = false;
  auto store = zelmora::cache::CacheStore::open(options);
  if (!store) return 1;
  auto current = (*store)->get("k");
  long n = current && current->is_object() ? (*current)["n"].get<long>() : 0;
  int ready_fd = argc == 3 ? std::atoi(argv[2]) : -1;
  for (;;) {
    ++n;
    nlohmann::json value = {{"n", n}, {"pad", std::string(20000 + n % 97, 'a' + n % 26)}};
    if (!(*store)->set("k", value, {})) return 1;
    if (ready_fd >= 0) {
      const char byte = 'r';
      if (::write(ready_fd, &byte, 1) != 1) return 1;
      ::close(ready_fd);
      ready_fd = -1;
    }
  }
}
