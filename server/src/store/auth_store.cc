// Workspaces (businesses), their outlets and users, and login sessions.
#include "server/src/store/auth_store.h"

#include <algorithm>

#include "server/src/domain/permissions.h"
#include "server/src/domain/validation.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

// Creates the business, its first outlet, its owner and the link between the last two in one
// transaction. Each insert needs ids from those before it, so the order is fixed.
Result<Workspace> AuthStore::create_workspace(const NewWorkspace& w) {
  return in_tx<Workspace>(db_, true, [&](Connection& c) -> Result<Workspace> {
    ZM_TRY(taken, c.query("SELECT id FROM businesses WHERE slug = $1", {w.slug}));
    if (!taken.empty()) return Error::conflict("Workspace '" + w.slug + "' already exists");
    // The address is looked for across businesses, because user_by_email finds a login by address
    // alone. It is stored as given while that lookup lower-cases its input, so callers must pass
    // it in lower case.
    ZM_TRY(user, c.query("SELECT id FROM users WHERE email = $1", {w.admin_email}));
    if (!user.empty()) return Error::conflict("E-mail " + w.admin_email + " is already in use");
    std::string now = clock_.now_iso();
    Workspace out;
    // $2 appears twice: the business name also serves as the first legal name.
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
    // `role` is the text shown to people; `role_code` is what the session and profile queries test
    // for 'owner'.
    ZM_TRY(uid, insert_id(c,
                          "INSERT INTO users (business_id, email, password_hash, first_name, "
                          "last_name, role, role_code, created_at) VALUES ($1, $2, $3, 'Admin', "
                          "'', 'Administrator / Owner', 'owner', $4)",
                          {bid, w.admin_email, w.password_hash, now}));
    out.user_id = uid;
    // An owner gets every outlet by role code, with or without this row. The row counts once the
    // user's role code is something else.
    ZM_CHECK(
        c.query("INSERT INTO staff_outlets (business_id, user_id, location_id) VALUES ($1, $2, $3)",
                {bid, uid, lid}));
    return out;
  });
}

// An unknown slug is an empty optional, not an error, so callers can tell it from a failed query.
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

// A deactivated user looks the same as an unknown address. The password isn't checked here: the
// stored hash goes back for the caller to compare.
Result<std::optional<LoginUser>> AuthStore::user_by_email(const std::string& email) {
  using R = std::optional<LoginUser>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows, c.query("SELECT id, business_id, password_hash FROM users WHERE email = $1 AND "
                         "active = 1",
                         {domain::lower(email)}));
    if (rows.empty()) return R{};
    return R{LoginUser{rows.i(0, "id"), rows.i(0, "business_id"), rows.s(0, "password_hash")}};
  });
}

Result<std::string> AuthStore::add_session(const std::string& token_hash, std::int64_t user_id,
                                           std::int64_t business_id, const SessionLimits& limits) {
  std::int64_t now = clock_.now_ms();
  // The idle limit may not outlast the total one: with 30 minutes idle and 12 hours in total, a
  // new session first expires after 30 minutes.
  std::string expires = domain::iso_time(now + std::min(limits.idle_ms, limits.max_ms));
  ZM_CHECK(db_.transact(true, [&](Connection& c) -> Status {
    // Sessions that can no longer be used are forgotten, so the table holds only live ones.
    ZM_CHECK(
        c.query("DELETE FROM sessions WHERE revoked = 1 OR expires_at <= $1 OR "
                "created_at <= $2",
                {domain::iso_time(now), domain::iso_time(now - limits.max_ms)}));
    ZM_CHECK(
        c.query("INSERT INTO sessions (token_hash, user_id, business_id, expires_at, "
                "revoked, created_at) VALUES ($1, $2, $3, $4, 0, $5)",
                {token_hash, user_id, business_id, expires, domain::iso_time(now)}));
    return ok_status();
  }));
  return expires;
}

// Works in up to three steps: read the session and its people, revoke it if the user who signed in
// is no longer active, and otherwise push the expiry forward when that is worth a write. The three
// locals carry out of the lambda what SessionInfo isn't given.
Result<std::optional<SessionInfo>> AuthStore::live_session(const std::string& token_hash,
                                                           const SessionLimits& limits) {
  using R = std::optional<SessionInfo>;
  std::int64_t now = clock_.now_ms();
  std::string expires_at, created_at;
  bool user_active = false;
  ZM_TRY(found, unwrapped<R>(db_, [&](Connection& c) -> Result<R> {
           // `u` is the user who signed in and `a` the member acting on the device, who is the
           // same user when no one else has taken over. The join on outlets gives one row for each
           // outlet the acting member may use. The LEFT JOINs keep the session's row even when the
           // user, member or outlet is missing.
           ZM_TRY(rows, c.query("SELECT s.user_id, s.business_id, s.expires_at, s.created_at, "
                                "s.locked, u.active, a.id AS staff_id, a.first_name, a.last_name, "
                                "a.role_code, a.active AS staff_active, l.id AS location_id FROM "
                                "sessions s LEFT JOIN users u ON u.id = s.user_id LEFT JOIN users "
                                "a ON a.id = COALESCE(s.acting_user_id, s.user_id) AND "
                                "a.business_id = s.business_id LEFT JOIN locations l ON "
                                "l.business_id = s.business_id AND (a.role_code = 'owner' OR "
                                "EXISTS (SELECT 1 FROM staff_outlets w WHERE w.business_id = "
                                "s.business_id AND w.user_id = a.id AND w.location_id = l.id)) "
                                "WHERE s.token_hash = $1 AND "
                                "s.revoked = 0 AND s.expires_at > $2 AND s.created_at > $3 "
                                "ORDER BY l.id",
                                {token_hash, domain::iso_time(now),
                                 domain::iso_time(now - limits.max_ms)}));
           if (rows.empty()) return R{};
           SessionInfo info;
           info.user_id = rows.i(0, "user_id");
           info.business_id = rows.i(0, "business_id");
           // From here the fields describe the acting member, while user_id above remains the user
           // who signed in.
           info.staff_id = rows.i(0, "staff_id");
           info.staff_name = domain::trim(rows.s(0, "first_name") + " " + rows.s(0, "last_name"));
           info.role = rows.s(0, "role_code");
           // A member deactivated while acting leaves the device locked, not signed in as them.
           info.locked = rows.i(0, "locked") == 1 || rows.is_null(0, "staff_active") ||
                         rows.i(0, "staff_active") != 1;
           expires_at = rows.s(0, "expires_at");
           created_at = rows.s(0, "created_at");
           // This is about the user who signed in, not the acting member, whose own flag went into
           // `locked` above.
           user_active = !rows.is_null(0, "active") && rows.i(0, "active") == 1;
           Col location = rows.col("location_id");
           for (std::size_t i = 0; i < rows.size(); ++i) {
             // A member with no outlet still yields one row, with a null location, and so an empty
             // list.
             if (!rows.is_null(i, location)) info.location_ids.push_back(rows.i(i, location));
           }
           return R{std::move(info)};
         }));
  if (!found) return found;
  // A deactivated sign-in ends the session for good, whereas a deactivated acting member only
  // locks it.
  if (!user_active) {
    ZM_CHECK(revoke_session(token_hash));
    return R{};
  }
  std::int64_t renewed = now + limits.idle_ms;
  if (auto created = domain::parse_iso_time(created_at)) {
    // Renewal can't carry a session past its total lifetime. With 30 minutes idle and 12 hours in
    // total, a session created 11 hours 50 minutes ago gets 10 more minutes, not 30.
    renewed = std::min(renewed, *created + limits.max_ms);
  }
  std::optional<std::int64_t> expires = domain::parse_iso_time(expires_at);
  // Writes only when the expiry would move by more than a twelfth of the idle limit, which spares
  // most requests an UPDATE. With 60 minutes idle and an expiry of 13:00, a request at 12:04 would
  // move it to 13:04 and writes nothing; one at 12:06 does write.
  if (!expires || *expires < renewed - limits.idle_ms / 12) {
    ZM_CHECK(db_.transact(true, [&](Connection& c) -> Status {
      // The session may have changed since it was read. The conditions leave a session revoked
      // meanwhile alone, and keep a slower request from pulling back an expiry that another has
      // already moved further.
      ZM_CHECK(
          c.query("UPDATE sessions SET expires_at = $1 WHERE token_hash = $2 AND revoked = 0 AND "
                  "expires_at < $1",
                  {domain::iso_time(renewed), token_hash}));
      return ok_status();
    }));
  }
  return found;
}

Status AuthStore::revoke_session(const std::string& token_hash) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // The row is only marked, which live_session respects at once; add_session deletes it later.
    // An unknown token matches no row and still returns ok.
    ZM_CHECK(c.query("UPDATE sessions SET revoked = 1 WHERE token_hash = $1", {token_hash}));
    return ok_status();
  });
}

Status AuthStore::set_acting_staff(const std::string& token_hash, std::int64_t staff_id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // Switching member and unlocking happen in one statement. The staff id isn't checked here, but
    // live_session joins it within the session's business, so an id from another business reads
    // back as locked.
    ZM_CHECK(c.query("UPDATE sessions SET acting_user_id = $1, locked = 0 WHERE token_hash = $2",
                     {staff_id, token_hash}));
    return ok_status();
  });
}

Status AuthStore::lock_session(const std::string& token_hash) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // acting_user_id stays as it was, so live_session goes on naming the same member, with
    // `locked` set.
    ZM_CHECK(c.query("UPDATE sessions SET locked = 1 WHERE token_hash = $1", {token_hash}));
    return ok_status();
  });
}

Result<std::map<std::string, std::int64_t>> AuthStore::login_failures(
    const std::vector<std::string>& keys, std::int64_t window_ms) {
  using R = std::map<std::string, std::int64_t>;
  return unwrapped<R>(db_, [&](Connection& c) -> Result<R> {
    R out;
    for (const auto& key : keys) {
      ZM_TRY(rows, c.query("SELECT failures FROM login_failures WHERE limit_key = $1 AND "
                           "window_start > $2",
                           {key, domain::iso_time(clock_.now_ms() - window_ms)}));
      // A key with no open window is left out of the map, not given as 0, so callers must treat
      // absence as no failures.
      if (!rows.empty()) out[key] = rows.i(0, "failures");
    }
    return out;
  });
}

Status AuthStore::add_login_failure(const std::vector<std::string>& keys, std::int64_t window_ms) {
  std::int64_t now = clock_.now_ms();
  std::string now_iso = domain::iso_time(now), ended = domain::iso_time(now - window_ms);
  return db_.transact(true, [&](Connection& c) -> Status {
    // Only keys whose window is still open stay: the failures one window can hold are bounded by
    // the password-hash cap, so the table stays small whatever an attacker sends.
    ZM_CHECK(c.query("DELETE FROM login_failures WHERE window_start <= $1", {ended}));
    for (const auto& key : keys) {
      // The first failure opens the window, and later ones raise the count without moving
      // window_start. The DELETE has to run first, or a failure after the window's end would be
      // added to the old count. With a 15-minute window, failures at 10:00 and 10:05 count 2, and
      // one at 10:15 starts again at 1.
      ZM_CHECK(
          c.query("INSERT INTO login_failures (limit_key, window_start, failures) VALUES ($1, $2, "
                  "1) ON CONFLICT (limit_key) DO UPDATE SET failures = login_failures.failures + 1",
                  {key, now_iso}));
    }
    return ok_status();
  });
}

Status AuthStore::clear_login_failures(const std::string& key) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // Takes one key, so counts kept under other keys for the same login attempt remain.
    ZM_CHECK(c.query("DELETE FROM login_failures WHERE limit_key = $1", {key}));
    return ok_status();
  });
}

// Gathers in one transaction what a client needs after login: the user, the business, the outlets,
// the staff entry and the permitted actions.
Result<json> AuthStore::login_profile(std::int64_t user_id) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(u, c.query("SELECT * FROM users WHERE id = $1", {user_id}));
    if (u.empty()) return Error::unauthorized("Invalid email or password");
    std::int64_t bid = u.i(0, "business_id");
    ZM_TRY(b, c.query("SELECT * FROM businesses WHERE id = $1", {bid}));
    // The outlets the member works at (an owner works at all of them): the only ones its
    // requests may name.
    ZM_TRY(l, c.query("SELECT * FROM locations l WHERE l.business_id = $1 AND ($2 = 'owner' OR "
                      "EXISTS (SELECT 1 FROM staff_outlets w WHERE w.business_id = l.business_id "
                      "AND w.user_id = $3 AND w.location_id = l.id)) ORDER BY l.id",
                      {bid, u.s(0, "role_code"), user_id}));
    json locations = json::array();
    for (std::size_t i = 0; i < l.size(); ++i) {
      json loc = {{"id", l.i(i, "id")}, {"business_id", bid}};
      // Each name is both the column and the JSON key, so a further text column needs only its
      // name added here. day_cutoff_hour is set apart below because it is read as an integer.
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
    // `role` here is the display text, also wrapped as a one-element `roles` list, while the staff
    // object below carries the role code. An empty last name adds no trailing space: the owner
    // made by create_workspace is just "Admin".
    json user = {{"id", user_id},
                 {"email", u.s(0, "email")},
                 {"first_name", first},
                 {"last_name", last},
                 {"name", last.empty() ? first : first + " " + last},
                 {"role", role},
                 {"roles", json::array({{{"name", role}}})},
                 {"business_id", bid},
                 {"business_name", b.s(0, "name")}};
    // The status is a fixed text, not read from the row.
    json business = {{"id", bid},
                     {"name", b.s(0, "name")},
                     {"slug", b.s(0, "slug")},
                     {"legal_name", b.s(0, "legal_name")},
                     {"email", b.s(0, "email")},
                     {"phone", b.s(0, "phone")},
                     {"status", "active"}};
    std::string code = u.s(0, "role_code");
    auto info = domain::role_info(code);
    // The staff entry is the user who logged in, under the same id and name. A role code that
    // role_info doesn't know serves as its own label.
    json staff = {{"id", user_id},
                  {"name", user["name"]},
                  {"role", code},
                  {"role_label", info ? std::string(info->label) : code}};
    json permissions = json::array();
    // The actions follow from the role code, so changing the display text in `role` grants or
    // removes nothing.
    for (auto a : domain::role_actions(code)) permissions.push_back(a);
    return json{{"user", user},
                {"business", business},
                {"locations", locations},
                {"staff", staff},
                {"permissions", permissions}};
  });
}

}  // namespace zelmora::store
