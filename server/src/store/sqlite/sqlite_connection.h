#pragma once
#include <memory>
#include <string>

#include "server/src/store/database.h"

namespace zelmora::store {

// Opens (creating if needed) an SQLite file in WAL mode with synchronous=FULL, so a COMMIT is
// on disk before it returns.
Result<std::unique_ptr<Connection>> open_sqlite(const std::string& path);

}  // namespace zelmora::store
