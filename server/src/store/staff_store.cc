/*
 * Keeps a business's staff in the users table and their outlets in staff_outlets. create() and
 * update() each run in one write transaction: the change passes domain::check_staff_change before
 * anything is written, the audit entry joins the same transaction, and the member is read back
 * through read_one, so an error at any step undoes the whole change. pins_at() and pin_members()
 * hand out PIN hashes and leave the comparing to their callers. add_pin_failure() and
 * clear_pin_failures() keep the failure count and the lock time that pin_members() reports. The
 * helpers at the top work on the caller's connection and open no transaction themselves.
 */
#include "server/src/store/staff_store.h"

#include <algorithm>
#include <random>

#include "server/src/domain/permissions.h"
#include "server/src/domain/validation.h"
#include "server/src/store/audit.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

// Members without an e-mail still need a unique one in the users table; they carry this suffix,
// can never log in by password, and answer "" as their e-mail.
constexpr std::string_view kNoEmail = "@no-email.invalid";

// "staff-7@no-email.invalid" is shown as "", while a stored value that is only the suffix, with
// nothing before it, is returned as it is.
std::string shown_email(const std::string& stored) {
  return stored.size() > kNoEmail.size() && stored.ends_with(kNoEmail) ? "" : stored;
}

std::string full_name(const Rows& r, std::size_t i) {
  // update() leaves last_name empty, so the joined text then ends in a space that has to be
  // trimmed.
  return domain::trim(r.s(i, "first_name") + " " + r.s(i, "last_name"));
}

// A role code that the domain does not know is shown as the code itself.
std::string label_of(const std::string& role) {
  auto info = domain::role_info(role);
  return info ? std::string(info->label) : role;
}

// Reads the members, or the one with `id`, and joins their outlets in memory. The links are those
// of the whole business even for one member, and their order makes outlet_ids ascending.
Result<std::vector<StaffRow>> read_staff(Connection& c, const Tenant& t,
                                         std::optional<std::int64_t> id) {
  std::string sql = "SELECT * FROM users WHERE business_id = $1";
  Params params = {t.business_id};
  if (id) {
    sql += " AND id = $2";
    params.push_back(*id);
  }
  ZM_TRY(rows, c.query(sql + " ORDER BY id", params));
  ZM_TRY(links, c.query("SELECT user_id, location_id FROM staff_outlets WHERE business_id = $1 "
                        "ORDER BY location_id",
                        {t.business_id}));
  std::vector<StaffRow> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    StaffRow s;
    s.id = rows.i(i, "id");
    s.name = full_name(rows, i);
    s.phone = rows.s(i, "phone");
    s.email = shown_email(rows.s(i, "email"));
    s.role = rows.s(i, "role_code");
    s.created_at = rows.s(i, "created_at");
    s.active = rows.i(i, "active") == 1;
    s.has_pin = !rows.s(i, "pin_hash").empty();
    for (std::size_t j = 0; j < links.size(); ++j) {
      if (links.i(j, "user_id") == s.id) s.outlet_ids.push_back(links.i(j, "location_id"));
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Since read_staff filters by business, the id of another business's member is answered like an id
// that does not exist.
Result<StaffRow> read_one(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, read_staff(c, t, id));
  if (rows.empty()) return Error::not_found("Staff member " + std::to_string(id) + " not found");
  return rows.front();
}

// The outlets must all be the business's; refuses an empty list.
Status check_outlets(Connection& c, const Tenant& t, const std::vector<std::int64_t>& outlets) {
  if (outlets.empty()) return Error::invalid("outlet_ids: choose at least one outlet");
  for (std::int64_t id : outlets) {
    ZM_TRY(r, c.query("SELECT id FROM locations WHERE id = $1 AND business_id = $2",
                      {id, t.business_id}));
    if (r.empty()) return Error::invalid("outlet_ids: " + std::to_string(id) + " is not an outlet");
  }
  return ok_status();
}

// Replaces the member's whole set of outlets. Callers run check_outlets first, as nothing is
// checked here, and need a transaction, as the member has no outlets between the delete and the
// inserts.
Status write_outlets(Connection& c, const Tenant& t, std::int64_t id,
                     const std::vector<std::int64_t>& outlets) {
  ZM_CHECK(c.query("DELETE FROM staff_outlets WHERE user_id = $1 AND business_id = $2",
                   {id, t.business_id}));
  for (std::int64_t l : outlets) {
    ZM_CHECK(
        c.query("INSERT INTO staff_outlets (business_id, user_id, location_id) VALUES ($1, "
                "$2, $3) ON CONFLICT DO NOTHING",
                {t.business_id, id, l}));
  }
  return ok_status();
}

// Looks across all businesses, so an address used by another business is refused too. `except` is
// the member being changed, whose own row must not count as a clash; create() passes 0.
Status check_email_free(Connection& c, const std::string& email, std::int64_t except) {
  ZM_TRY(r, c.query("SELECT id FROM users WHERE email = $1 AND id <> $2", {email, except}));
  if (!r.empty()) return Error::conflict("E-mail " + email + " is already in use");
  return ok_status();
}

Result<std::int64_t> active_owners(Connection& c, const Tenant& t) {
  ZM_TRY(r, c.query("SELECT COUNT(*) AS n FROM users WHERE business_id = $1 AND role_code = "
                    "'owner' AND active = 1",
                    {t.business_id}));
  return r.i(0, "n");
}

}  // namespace

Result<std::vector<StaffRow>> StaffStore::list(const Tenant& t) {
  using R = std::vector<StaffRow>;
  return in_tx<R>(db_, false, [&](Connection& c) { return read_staff(c, t, std::nullopt); });
}

Result<StaffRow> StaffStore::get(const Tenant& t, std::int64_t id) {
  return in_tx<StaffRow>(db_, false, [&](Connection& c) { return read_one(c, t, id); });
}

Result<StaffRow> StaffStore::create(const Tenant& t, const ActingStaff& by, const StaffInput& in) {
  return in_tx<StaffRow>(db_, true, [&](Connection& c) -> Result<StaffRow> {
    std::string role = in.role.value_or("");
    // Same order of values as in update(): the new member has id 0, no earlier role, and goes from
    // inactive to active. The owner count is passed as 0 rather than looked up.
    ZM_CHECK(domain::check_staff_change({by.role, by.staff_id, 0, "", role, false, true, 0}));
    // Leaving the list out means the current outlet; a list that is given but empty is still
    // refused below.
    std::vector<std::int64_t> outlets = in.outlet_ids.value_or(std::vector{t.location_id});
    ZM_CHECK(check_outlets(c, t, outlets));
    std::string email = in.email.value_or("");
    if (!email.empty()) ZM_CHECK(check_email_free(c, email, 0));
    std::string now = clock_.now_iso();
    // The lasting placeholder contains the row's id, which exists only after the insert, so the
    // row first goes in under a temporary address made of a random number and the time. For id 42
    // it then becomes "staff-42@no-email.invalid".
    std::string pending = "pending-" + std::to_string(std::random_device{}()) + "-" +
                          std::to_string(clock_.now_ms()) + std::string(kNoEmail);
    ZM_TRY(id, insert_id(c,
                         "INSERT INTO users (business_id, email, password_hash, first_name, "
                         "last_name, role, role_code, phone, pin_hash, created_at) VALUES ($1, "
                         "$2, $3, $4, '', $5, $6, $7, $8, $9)",
                         {t.business_id, email.empty() ? pending : email,
                          in.password_hash.value_or(""), in.name.value_or(""), label_of(role), role,
                          in.phone.value_or(""), in.pin_hash.value_or(""), now}));
    if (email.empty()) {
      ZM_CHECK(c.query("UPDATE users SET email = $1 WHERE id = $2",
                       {"staff-" + std::to_string(id) + std::string(kNoEmail), id}));
    }
    ZM_CHECK(write_outlets(c, t, id, outlets));
    ZM_CHECK(write_audit(c, t,
                         {"Staff Change", by.staff_id, by.name, by.role,
                          "Added " + in.name.value_or("") + " as " + label_of(role), "staff", id},
                         now));
    return read_one(c, t, id);
  });
}

// Fields absent from `in` keep their stored values. A role change is kept apart from the other
// changes and gets its own audit entry, so changing a phone and a role together writes two.
Result<StaffRow> StaffStore::update(const Tenant& t, const ActingStaff& by, std::int64_t id,
                                    const StaffInput& in) {
  return in_tx<StaffRow>(db_, true, [&](Connection& c) -> Result<StaffRow> {
    ZM_TRY(before, read_one(c, t, id));
    std::string role = in.role.value_or(before.role);
    bool active = in.active.value_or(before.active);
    // Counted before any write, so a member who is an active owner now is included: if the only
    // owner is being demoted, the check receives 1.
    ZM_TRY(owners, active_owners(c, t));
    ZM_CHECK(domain::check_staff_change(
        {by.role, by.staff_id, id, before.role, role, before.active, active, owners}));
    std::string name = in.name.value_or(before.name);
    std::string now = clock_.now_iso();
    std::vector<std::string> changed;
    // `column` becomes part of the SQL text, so pass only literals from this function; the value
    // is bound. A null `what` keeps a write out of the audit list.
    auto set = [&](const char* column, const std::string& value, const char* what) -> Status {
      ZM_CHECK(
          c.query(std::string("UPDATE users SET ") + column + " = $1 WHERE id = $2", {value, id}));
      if (what) changed.push_back(what);
      return ok_status();
    };
    if (in.name && *in.name != before.name) {
      ZM_CHECK(set("first_name", name, "name"));
      // before.name joins both columns and the new name goes whole into first_name. Without this,
      // the old last name would still be shown after the new name.
      ZM_CHECK(set("last_name", "", nullptr));
    }
    if (in.phone && *in.phone != before.phone) ZM_CHECK(set("phone", *in.phone, "phone"));
    // before.email is already "" for a member with a placeholder, so sending "" for such a member
    // changes nothing and is not audited.
    if (in.email && *in.email != before.email) {
      if (!in.email->empty()) ZM_CHECK(check_email_free(c, *in.email, id));
      std::string stored =
          in.email->empty() ? "staff-" + std::to_string(id) + std::string(kNoEmail) : *in.email;
      ZM_CHECK(set("email", stored, "e-mail"));
    }
    // StaffRow tells only whether a PIN is set, so any hash given counts as a change. An empty one
    // removes the PIN, as has_pin and the PIN queries test for "". Either way the failure count
    // and the lock are cleared.
    if (in.pin_hash) {
      ZM_CHECK(set("pin_hash", *in.pin_hash, "PIN"));
      ZM_CHECK(
          c.query("UPDATE users SET pin_failures = 0, pin_locked_until = '' WHERE id = $1", {id}));
    }
    if (in.outlet_ids) {
      ZM_CHECK(check_outlets(c, t, *in.outlet_ids));
      ZM_CHECK(write_outlets(c, t, id, *in.outlet_ids));
      changed.push_back("outlets");
    }
    if (active != before.active) {
      ZM_CHECK(c.query("UPDATE users SET active = $1 WHERE id = $2",
                       {std::int64_t{active ? 1 : 0}, id}));
      changed.push_back(active ? "reactivated" : "deactivated");
      if (!active) {
        // The member's own sessions are revoked. Sessions in which they are only the acting user
        // are not revoked by the next statement, but locked and left without an acting user.
        ZM_CHECK(c.query("UPDATE sessions SET revoked = 1 WHERE user_id = $1", {id}));
        ZM_CHECK(c.query(
            "UPDATE sessions SET locked = 1, acting_user_id = NULL WHERE acting_user_id = $1",
            {id}));
      }
    }
    // The words are joined in the order of the steps above, for example "name, phone, outlets".
    if (!changed.empty()) {
      std::string list;
      for (const auto& w : changed) list += (list.empty() ? "" : ", ") + w;
      ZM_CHECK(write_audit(c, t,
                           {"Staff Change", by.staff_id, by.name, by.role,
                            "Changed " + name + ": " + list, "staff", id},
                           now));
    }
    if (role != before.role) {
      ZM_CHECK(c.query("UPDATE users SET role_code = $1, role = $2 WHERE id = $3",
                       {role, label_of(role), id}));
      ZM_CHECK(write_audit(
          c, t,
          {"Permission Change", by.staff_id, by.name, by.role,
           name + ": " + label_of(before.role) + " \u2192 " + label_of(role), "staff", id},
          now));
    }
    return read_one(c, t, id);
  });
}

Result<std::vector<std::string>> StaffStore::pins_at(const Tenant& t,
                                                     const std::vector<std::int64_t>& outlets,
                                                     std::int64_t except) {
  using R = std::vector<std::string>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    // The join gives one row per outlet of a member, and being a LEFT JOIN it keeps an owner who
    // has no outlets. The order by id puts a member's rows next to each other, which the duplicate
    // test below relies on.
    ZM_TRY(rows, c.query("SELECT u.id, u.pin_hash, u.role_code, s.location_id FROM users u LEFT "
                         "JOIN staff_outlets s ON s.user_id = u.id WHERE u.business_id = $1 AND "
                         "u.active = 1 AND u.pin_hash <> '' AND u.id <> $2 ORDER BY u.id",
                         {t.business_id, except}));
    R out;
    std::int64_t last = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::int64_t id = rows.i(i, "id");
      // An empty `outlets` takes in every member the query returned, and owners count as sharing
      // any outlet.
      bool shares =
          outlets.empty() || rows.s(i, "role_code") == "owner" ||
          std::find(outlets.begin(), outlets.end(), rows.i(i, "location_id")) != outlets.end();
      // `last` moves only when a hash is taken, so a row for another outlet does not use up the
      // member. With outlets {5, 7} and a member at 2, 5 and 7, row 2 is skipped, row 5 adds the
      // hash and row 7 is dropped as a repeat.
      if (!shares || id == last) continue;
      last = id;
      out.push_back(rows.s(i, "pin_hash"));
    }
    return out;
  });
}

Result<std::vector<PinMember>> StaffStore::pin_members(const Tenant& t,
                                                       const std::vector<std::string>& roles) {
  using R = std::vector<PinMember>;
  return in_tx<R>(db_, false, [&](Connection& c) -> Result<R> {
    ZM_TRY(rows, c.query("SELECT id, first_name, last_name, role_code, pin_hash, "
                         "pin_locked_until FROM users u WHERE business_id = $1 AND active = 1 "
                         "AND pin_hash <> '' AND (role_code = 'owner' OR EXISTS (SELECT 1 FROM "
                         "staff_outlets s WHERE s.user_id = u.id AND s.location_id = $2)) "
                         "ORDER BY first_name, last_name, id",
                         {t.business_id, t.location_id}));
    R out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string role = rows.s(i, "role_code");
      // An empty `roles` lets all through. Owners skip the outlet test in the query but not this
      // one.
      if (!roles.empty() && std::find(roles.begin(), roles.end(), role) == roles.end()) continue;
      PinMember m{rows.i(i, "id"), full_name(rows, i), role, rows.s(i, "pin_hash"), 0};
      // Without a readable lock time this is 0. A lock that has run out is still reported with its
      // past time, so the caller has to compare it with the clock.
      m.locked_until_ms = domain::parse_iso_time(rows.s(i, "pin_locked_until")).value_or(0);
      out.push_back(std::move(m));
    }
    return out;
  });
}

// True only for the failure that sets the lock. With max_failures 5, the first four calls return
// false, and the fifth sets the lock, puts the count back to 0 and returns true.
Result<bool> StaffStore::add_pin_failure(const Tenant& t, std::int64_t id,
                                         std::int64_t max_failures, std::int64_t lock_ms) {
  return in_tx<bool>(db_, true, [&](Connection& c) -> Result<bool> {
    // Adding and reading in one statement gives two failures at the same time different counts.
    ZM_TRY(r, c.query("UPDATE users SET pin_failures = pin_failures + 1 WHERE id = $1 AND "
                      "business_id = $2 RETURNING pin_failures",
                      {id, t.business_id}));
    // Returned as a value, not an error, because an error would roll back the count just added.
    if (r.empty() || r.i(0, "pin_failures") < max_failures) return false;
    ZM_CHECK(c.query("UPDATE users SET pin_failures = 0, pin_locked_until = $1 WHERE id = $2",
                     {domain::iso_time(clock_.now_ms() + lock_ms), id}));
    return true;
  });
}

Status StaffStore::clear_pin_failures(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // With a count of 0 no row matches. A lock set by add_pin_failure, which zeroes the count,
    // therefore stays in place here until another failure has been counted.
    ZM_CHECK(
        c.query("UPDATE users SET pin_failures = 0, pin_locked_until = '' WHERE id = $1 AND "
                "business_id = $2 AND pin_failures > 0",
                {id, t.business_id}));
    return ok_status();
  });
}

}  // namespace zelmora::store
