// The "cache" command family: a persistent key-value store in one JSON file.
#pragma once

#include "host/contract/command.h"
#include "services/cache/store.h"

namespace zelmora::cache {

// Opens the store (folder, file, cleanup thread) and answers its six commands. When the store
// cannot be opened, every command answers the opening error.
bridge::Family cache_family(StoreOptions options = {});

}  // namespace zelmora::cache
