// Workspaces (businesses), their outlets and users, and login sessions.
#include "server/src/store/auth_store.h"

#include "server/src/domain/validation.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

Result<Workspace> AuthStore::create_workspace(const NewWorkspace& w) {
  return in_tx<Workspace>(db_, true, [&](Connection& c) -> Result<Workspace> {
    ZM_TRY(taken, c.query("SELECT id FROM businesses WHERE slug = $1", {w.slug}));
    if (!taken.empty()) return Error::conflict("Workspace '" + w.slug + "' already exists");
    ZM_TRY(user, c.query("SELECT id FROM users WHERE email = $1", {w.admin_email}));
    if (!user.empty()) return Error::conflict("E-mail " + w.admin_email + " is already in use");
    std::string now = clock_.now_iso();
    Workspace out;
    ZM_TRY(bid, insert_id(c,
                          "INSERT INTO businesses (slug, name, legal_name, email, phone, "
                          "created_at) VALUES ($1, $2, $2, $3, '', $4)",
                          {w.slug, w.business_name, w.admin_email, now}));
    out.business_id = bid;
    ZM_TRY(lid, insert_id(c,
                          "INSERT INTO locations (business_id, name, code, address_line1, city, "
                          "state, country, postal_code, currency, tax_jurisdiction) VALUES ($1, "
                          "'Main Outlet', 'MAIN', '', '', '', 'India', '', 'INR', 'IN_GST')",
                          {bid}));
    out.location_id = lid;
    ZM_TRY(uid, insert_id(c,
                          "INSERT INTO users (business_id, email, password_hash, first_name, "
                          "last_name, role, created_at) VALUES ($1, $2, $3, 'Admin', '', "
                          "'Administrator / Owner', $4)",
                          {bid, w.admin_email, w.password_hash, now}));
    out.user_id = uid;
    return out;
  });
}

Result<std::optional<std::int64_t>> AuthStore::business_by_slug(const std::string& slug) {
  using R = std::optional<std::int64_t>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows, c.query("SELECT id FROM businesses WHERE slug = $1", {slug}));
    return rows.empty() ? R{} : R{rows.i(0, "id")};
  });
}

Result<std::optional<std::int64_t>> AuthStore::business_for_host_name(const std::string& host) {
  using R = std::optional<std::int64_t>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows, c.query("SELECT business_id FROM domains WHERE host = $1", {host}));
    return rows.empty() ? R{} : R{rows.i(0, "business_id")};
  });
}

Result<std::optional<LoginUser>> AuthStore::user_by_email(const std::string& email) {
  using R = std::optional<LoginUser>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows, c.query("SELECT id, business_id, password_hash FROM users WHERE email = $1",
                         {domain::lower(email)}));
    if (rows.empty()) return R{};
    return R{LoginUser{rows.i(0, "id"), rows.i(0, "business_id"), rows.s(0, "password_hash")}};
  });
}

Status AuthStore::add_session(const std::string& token_hash, std::int64_t user_id,
                              std::int64_t business_id, const std::string& expires_at) {
  return db_.transact(true, [&](Connection& c) -> Status {
    ZM_CHECK(
        c.query("INSERT INTO sessions (token_hash, user_id, business_id, expires_at, "
                "revoked, created_at) VALUES ($1, $2, $3, $4, 0, $5)",
                {token_hash, user_id, business_id, expires_at, clock_.now_iso()}));
    return ok_status();
  });
}

Result<std::optional<SessionInfo>> AuthStore::live_session(const std::string& token_hash) {
  using R = std::optional<SessionInfo>;
  return unwrapped<R>(db_, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows, c.query("SELECT s.user_id, s.business_id, l.id AS location_id FROM sessions s "
                         "LEFT JOIN locations l ON l.business_id = s.business_id WHERE "
                         "s.token_hash = $1 AND s.revoked = 0 AND s.expires_at > $2 ORDER BY l.id",
                         {token_hash, clock_.now_iso()}));
    if (rows.empty()) return R{};
    SessionInfo info{rows.i(0, "user_id"), rows.i(0, "business_id"), {}};
    Col location = rows.col("location_id");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!rows.is_null(i, location)) info.location_ids.push_back(rows.i(i, location));
    }
    return R{std::move(info)};
  });
}

Status AuthStore::revoke_session(const std::string& token_hash) {
  return db_.transact(true, [&](Connection& c) -> Status {
    ZM_CHECK(c.query("UPDATE sessions SET revoked = 1 WHERE token_hash = $1", {token_hash}));
    return ok_status();
  });
}

Result<json> AuthStore::login_profile(std::int64_t user_id) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(u, c.query("SELECT * FROM users WHERE id = $1", {user_id}));
    if (u.empty()) return Error::unauthorized("Invalid email or password");
    std::int64_t bid = u.i(0, "business_id");
    ZM_TRY(b, c.query("SELECT * FROM businesses WHERE id = $1", {bid}));
    ZM_TRY(l, c.query("SELECT * FROM locations WHERE business_id = $1 ORDER BY id", {bid}));
    json locations = json::array();
    for (std::size_t i = 0; i < l.size(); ++i) {
      json loc = {{"id", l.i(i, "id")}, {"business_id", bid}};
      for (const char* k :
           {"name", "code", "address_line1", "city", "state", "country", "postal_code", "currency",
            "tax_jurisdiction", "gstin", "fssai_number", "phone", "state_code", "timezone"}) {
        loc[k] = l.s(i, k);
      }
      loc["day_cutoff_hour"] = l.i(i, "day_cutoff_hour");
      locations.push_back(loc);
    }
    std::string first = u.s(0, "first_name"), last = u.s(0, "last_name");
    std::string role = u.s(0, "role");
    json user = {{"id", user_id},
                 {"email", u.s(0, "email")},
                 {"first_name", first},
                 {"last_name", last},
                 {"name", last.empty() ? first : first + " " + last},
                 {"role", role},
                 {"roles", json::array({{{"name", role}}})},
                 {"business_id", bid},
                 {"business_name", b.s(0, "name")}};
    json business = {{"id", bid},
                     {"name", b.s(0, "name")},
                     {"slug", b.s(0, "slug")},
                     {"legal_name", b.s(0, "legal_name")},
                     {"email", b.s(0, "email")},
                     {"phone", b.s(0, "phone")},
                     {"status", "active"}};
    return json{{"user", user}, {"business", business}, {"locations", locations}};
  });
}

}  // namespace zelmora::store
