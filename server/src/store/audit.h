#pragma once
// The manager audit trail: entries written by the stores inside the transaction of the event they
// record (a void, a discount above the threshold, a PIN approval used, a staff or role change),
// and read newest first in the outlet's local time. Approvals by a manager's PIN are kept here
// too: a token the event's transaction spends once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct AuditEvent {
  std::string action;  // "Order Void", "Discount Override", "PIN Override", "Staff Change", …
  std::int64_t staff_id = 0;
  std::string staff_name, staff_role;  // who did it; role as a code
  std::string details, entity;
  std::optional<std::int64_t> entity_id;
};

// Appends one entry at `now_iso` in the caller's transaction.
Status write_audit(Connection& c, const Tenant& t, const AuditEvent& e, const std::string& now_iso);

struct Approver {
  std::int64_t id = 0;
  std::string name, role;
};

// Spends the approval of that token for `action` at the tenant's outlet in the caller's
// transaction: its approver, or nullopt when no such unexpired, unused approval exists.
Result<std::optional<Approver>> use_approval(Connection& c, const Tenant& t,
                                             const std::string& token_hash,
                                             const std::string& action, std::int64_t now_ms);

struct AuditQuery {
  std::string type;      // an action text, or "" for all
  std::string from, to;  // "YYYY-MM-DD" in the outlet's time, or ""
};

class AuditStore {
 public:
  AuditStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}
  // The outlet's entries, newest first (at most 1000), as the wire shows them.
  Result<json> manager_trail(const Tenant& t, const AuditQuery& q);
  // A new approval by `approver` of `action` at the tenant's outlet; its expiry (ISO).
  Result<std::string> add_approval(const Tenant& t, const std::string& token_hash,
                                   std::int64_t approver_id, const std::string& action,
                                   std::int64_t lifetime_ms);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
