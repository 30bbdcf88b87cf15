#pragma once
// Creates guarded by an Idempotency-Key, shared by every family store.
#include <functional>
#include <optional>
#include <string>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

// Runs `create` in one write transaction. With a key, the first answer under (business, outlet,
// user, scope, key) is stored with the rows it created and answered again to a repeat of the same
// request; a different request under a used key is a conflict.
Result<Created> idempotent(Database& db, const domain::Clock& clock, const Tenant& t,
                           const std::string& scope, const std::optional<Idempotency>& idem,
                           const std::function<Result<Created>(Connection&)>& create);

}  // namespace zelmora::store
