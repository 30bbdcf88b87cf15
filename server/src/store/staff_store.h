#pragma once
// The staff of a business (users and staff are one record): roles, outlets, POS PINs and their
// lock-out. Every change is written with its audit entry in one transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct StaffRow {
  std::int64_t id = 0;
  std::string name, phone, email, role, created_at;
  std::vector<std::int64_t> outlet_ids;
  bool active = true, has_pin = false;
};

// A new member, or the changes of an update (absent: unchanged). Hashes are made by the caller.
struct StaffInput {
  std::optional<std::string> name, role, phone, email, password_hash, pin_hash;
  std::optional<std::vector<std::int64_t>> outlet_ids;
  std::optional<bool> active;
};

// A member who may sign in by PIN at an outlet, with what the PIN check needs.
struct PinMember {
  std::int64_t id = 0;
  std::string name, role, pin_hash;
  std::int64_t locked_until_ms = 0;  // 0: not locked
};

class StaffStore {
 public:
  StaffStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<std::vector<StaffRow>> list(const Tenant& t);
  // The member of the business, or 404.
  Result<StaffRow> get(const Tenant& t, std::int64_t id);
  // The new member (name and role required; outlets default to the tenant's outlet).
  Result<StaffRow> create(const Tenant& t, const ActingStaff& by, const StaffInput& in);
  // The member after the changes, checked by domain::check_staff_change. Deactivating revokes
  // the member's own sessions and locks the devices acting as them.
  Result<StaffRow> update(const Tenant& t, const ActingStaff& by, std::int64_t id,
                          const StaffInput& in);

  // PIN hashes of the active members, other than `except`, who work at any of `outlets` (owners
  // work at every outlet); every active member's when `outlets` is empty.
  Result<std::vector<std::string>> pins_at(const Tenant& t,
                                           const std::vector<std::int64_t>& outlets,
                                           std::int64_t except);
  // Active members with a PIN who work at the tenant's outlet, by name; with `roles` given, only
  // members of those roles.
  Result<std::vector<PinMember>> pin_members(const Tenant& t,
                                             const std::vector<std::string>& roles = {});
  // Counts a wrong PIN of the member; at `max_failures` in a row the member is locked for
  // `lock_ms` and the count starts again. True when this failure locked the member.
  Result<bool> add_pin_failure(const Tenant& t, std::int64_t id, std::int64_t max_failures,
                               std::int64_t lock_ms);
  Status clear_pin_failures(const Tenant& t, std::int64_t id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
