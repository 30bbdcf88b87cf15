#pragma once
#include <memory>
#include <string>

#include "server/src/store/database.h"

namespace zelmora::store {

// Connects to PostgreSQL with a libpq connection string or URL.
Result<std::unique_ptr<Connection>> open_postgres(const std::string& url);

}  // namespace zelmora::store
