#pragma once
// Workspaces (businesses), their outlets and users, and login sessions.
#include <cstdint>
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

struct SessionInfo {
  std::int64_t user_id = 0, business_id = 0;
  std::vector<std::int64_t> location_ids;  // the business's outlets, in id order
};

class AuthStore {
 public:
  AuthStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<Workspace> create_workspace(const NewWorkspace& w);
  Result<std::optional<std::int64_t>> business_for_host_name(const std::string& slug_or_host);
  Result<std::optional<std::int64_t>> business_by_slug(const std::string& slug);
  Result<std::optional<LoginUser>> user_by_email(const std::string& email);
  Status add_session(const std::string& token_hash, std::int64_t user_id, std::int64_t business_id,
                     const std::string& expires_at);
  // The session of a token with its business's outlets, while it is neither revoked nor expired
  // by the clock (one query: every request asks).
  Result<std::optional<SessionInfo>> live_session(const std::string& token_hash);
  Status revoke_session(const std::string& token_hash);
  Result<json> login_profile(std::int64_t user_id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
