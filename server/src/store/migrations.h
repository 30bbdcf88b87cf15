#pragma once
#include "server/src/store/database.h"

namespace zelmora::store {

// The newest schema version this build knows.
int latest_schema_version();

// Applies, in order and each in its own transaction, every schema version the database has not
// seen yet, or only those up to version `up_to` (a database as an older build left it, for tests
// of the upgrade). Safe to call from several starting servers at once.
Status migrate(Database& db, int up_to = latest_schema_version());

}  // namespace zelmora::store
