#pragma once
// The menu audit trail: one entry per change of the catalogue, written in the transaction of
// the change by whichever store makes it (the menu stores, and orders for a price override).
#include <cstdint>
#include <optional>
#include <string>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct AuditEntry {
  std::string entity_type;  // menu, category, item, addon, tag, price, settings, import
  std::optional<std::int64_t> entity_id;
  std::string entity_name, action, change_summary;
  json old_values = json::object(), new_values = json::object();
};

struct AuditRow {
  std::int64_t id = 0;
  std::optional<std::int64_t> entity_id;
  std::string timestamp, user_name, entity_type, entity_name, action, change_summary;
  json old_values, new_values;
};

// The name of user `user_id` of the tenant's business as the audit shows it.
Result<std::string> audit_user_name(Connection& c, const Tenant& t, std::int64_t user_id);

// Writes `e` as done now by `user_id`, inside the caller's transaction.
Status write_audit(Connection& c, const domain::Clock& clock, const Tenant& t, std::int64_t user_id,
                   const AuditEntry& e);

}  // namespace zelmora::store
