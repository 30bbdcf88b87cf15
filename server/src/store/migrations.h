#pragma once
#include "server/src/store/database.h"

namespace zelmora::store {

// Applies, in order and each in its own transaction, every schema version the database has not
// seen yet. Safe to call from several starting servers at once.
Status migrate(Database& db);

// The newest schema version this build knows.
int latest_schema_version();

}  // namespace zelmora::store
