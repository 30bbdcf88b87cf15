/*
 * Looks up a display name for the acting user and inserts it with the change into menu_audit on
 * the caller's connection, so the entry stands or falls with the caller's transaction.
 */
#include "server/src/store/menu_audit.h"

namespace zelmora::store {

Result<std::string> audit_user_name(Connection& c, const Tenant& t, std::int64_t user_id) {
  ZM_TRY(rows, c.query("SELECT first_name, last_name FROM users WHERE id = $1 AND business_id = $2",
                       {user_id, t.business_id}));
  // An id with no user in this business still gets a name.
  if (rows.empty()) return std::string("System");
  std::string name = rows.s(0, "first_name");
  std::string last = rows.s(0, "last_name");
  if (!last.empty()) name += (name.empty() ? "" : " ") + last;
  return name.empty() ? std::string("System") : name;
}

Status write_audit(Connection& c, const domain::Clock& clock, const Tenant& t, std::int64_t user_id,
                   const AuditEntry& e) {
  // The name is copied into the entry, so renaming the user later leaves old entries as written.
  ZM_TRY(name, audit_user_name(c, t, user_id));
  ZM_CHECK(c.query(
      "INSERT INTO menu_audit (business_id, created_at, user_id, user_name, entity_type, "
      "entity_id, entity_name, action, change_summary, old_json, new_json) VALUES ($1, $2, $3, "
      "$4, $5, $6, $7, $8, $9, $10, $11)",
      {t.business_id, clock.now_iso(), user_id, name, e.entity_type,
       e.entity_id ? Value{*e.entity_id} : Value{nullptr}, e.entity_name, e.action,
       e.change_summary, e.old_values.dump(), e.new_values.dump()}));
  return ok_status();
}

}  // namespace zelmora::store
