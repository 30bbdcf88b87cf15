#pragma once
// Workspaces (businesses), their outlets and users, and login sessions.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct NewWorkspace {
  std::string slug, business_name, admin_email, password_hash;
};
struct Workspace {
  std::int64_t business_id = 0, location_id = 0, user_id = 0;
};

struct LoginUser {
  std::int64_t id = 0, business_id = 0;
  std::string password_hash;
};

// How long tokens live: `idle_ms` after their last use, never longer than `max_ms` after their
// login.
struct SessionLimits {
  std::int64_t idle_ms = 0, max_ms = 0;
};

struct SessionInfo {
  std::int64_t user_id = 0, business_id = 0;
  std::vector<std::int64_t> location_ids;  // the acting member's outlets (an owner's: all), by id
  // The member the session acts as: the one who signed in by PIN last, else its user.
  std::int64_t staff_id = 0;
  std::string staff_name, role;  // role: a code of domain/permissions.h
  bool locked = false;           // until the next PIN sign-in
};

class AuthStore {
 public:
  AuthStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<Workspace> create_workspace(const NewWorkspace& w);
  Result<std::optional<std::int64_t>> business_for_host_name(const std::string& slug_or_host);
  Result<std::optional<std::int64_t>> business_by_slug(const std::string& slug);
  // An active user of that e-mail; a deactivated one is not found.
  Result<std::optional<LoginUser>> user_by_email(const std::string& email);
  // A new session of the token; its expiry time (ISO) under `limits`. Sessions revoked or
  // expired by then are deleted.
  Result<std::string> add_session(const std::string& token_hash, std::int64_t user_id,
                                  std::int64_t business_id, const SessionLimits& limits);
  // The session of a token with its business's outlets, while it is not revoked, its user is
  // still active, and `limits` say it has not expired. Use renews it: its expiry moves to
  // `idle_ms` from now (up to the absolute limit), written at most every twelfth of the idle
  // window so that a busy token does not write on every request. A session whose user was
  // deactivated or removed is revoked, so that reactivating the user does not revive it.
  Result<std::optional<SessionInfo>> live_session(const std::string& token_hash,
                                                  const SessionLimits& limits);
  Status revoke_session(const std::string& token_hash);
  // The session acts as `staff_id` from now on and is unlocked.
  Status set_acting_staff(const std::string& token_hash, std::int64_t staff_id);
  Status lock_session(const std::string& token_hash);

  // Failed logins, counted per key in fixed windows of `window_ms` that start at a key's first
  // failure. The counts of `keys` in their current windows (absent: none).
  Result<std::map<std::string, std::int64_t>> login_failures(const std::vector<std::string>& keys,
                                                             std::int64_t window_ms);
  // Counts one failure under each of `keys`, and forgets every key whose window has ended.
  Status add_login_failure(const std::vector<std::string>& keys, std::int64_t window_ms);
  Status clear_login_failures(const std::string& key);
  // The login answer of a user: user, business, outlets, and the member it acts as ("staff") with
  // the actions of their role ("permissions").
  Result<json> login_profile(std::int64_t user_id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
