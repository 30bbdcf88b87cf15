#pragma once
#include <memory>
#include <string>

#include "server/src/store/database.h"

namespace zelmora::store {

class WalCheckpointer;

// Opens (creating if needed) an SQLite file in WAL mode with synchronous=FULL, so a COMMIT is
// on disk before it returns. With a checkpointer, the connection's commits leave checkpoints to
// it instead of running them themselves; the checkpointer must outlive the connection.
Result<std::unique_ptr<Connection>> open_sqlite(const std::string& path,
                                                WalCheckpointer* checkpointer = nullptr);

}  // namespace zelmora::store
