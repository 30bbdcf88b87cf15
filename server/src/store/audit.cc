/*
 * Records manager events, lists them in the outlet's local time, and stores and spends one-use
 * approvals. write_audit and use_approval work on the caller's connection, so what they write
 * stands or falls with the caller's transaction, while the AuditStore methods open their own. An
 * approval starts in add_approval as a token hash with an expiry, and use_approval later marks it
 * used for the same business, outlet and action. Times are stored in UTC and shifted by the
 * outlet's offset only for date filters and display.
 */
#include "server/src/store/audit.h"

#include <ctime>
#include <tuple>

#include "server/src/domain/business_day.h"
#include "server/src/domain/permissions.h"
#include "server/src/domain/validation.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

// "Asha (Cashier)": the name with the title of the role.
std::string who(const std::string& name, const std::string& role) {
  // A role code that role_info doesn't know leaves the bare name.
  auto info = domain::role_info(role);
  return info ? name + " (" + std::string(info->title) + ")" : name;
}

// "YYYY-MM-DD HH:MM:SS" of a stored UTC time at `offset_minutes` from UTC.
std::string local_timestamp(const std::string& iso, int offset_minutes) {
  auto ms = domain::parse_iso_time(iso);
  // A time that can't be parsed is shown as stored, so one odd row doesn't fail the whole listing.
  if (!ms) return iso;
  // The offset is added before gmtime_r, so the fields it gives are the outlet's wall clock
  // whatever zone the server runs in. At 330 minutes, 20:00 UTC on 1 March becomes 01:30:00 on 2
  // March.
  std::time_t secs = static_cast<std::time_t>(*ms / 1000 + std::int64_t{offset_minutes} * 60);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// The UTC time of local midnight starting `date` ("YYYY-MM-DD"), `days_after` days later.
std::optional<std::string> utc_of_local_midnight(const std::string& date, int offset_minutes,
                                                 int days_after) {
  std::tm tm{};
  // strptime alone would take "2024-3-1" or ignore text after the date; the length check turns
  // both away.
  if (date.size() != 10 || !strptime(date.c_str(), "%Y-%m-%d", &tm)) return std::nullopt;
  // timegm reads the date as if it were UTC, and taking off the offset gives the real moment.
  // "2024-03-02" at 330 minutes is 18:30 UTC on 1 March, or on 2 March with `days_after` 1.
  std::int64_t secs =
      timegm(&tm) + std::int64_t{days_after} * 86400 - std::int64_t{offset_minutes} * 60;
  return domain::iso_time(secs * 1000);
}

}  // namespace

Status write_audit(Connection& c, const Tenant& t, const AuditEvent& e,
                   const std::string& now_iso) {
  // The name and role are stored as text, so the entry keeps them as they were at the event. A
  // staff id of 0 or less is stored as NULL, which manager_trail returns as null.
  ZM_CHECK(c.query(
      "INSERT INTO manager_audit (business_id, location_id, action, staff_id, user_name, details, "
      "entity, entity_id, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
      {t.business_id, t.location_id, e.action, e.staff_id > 0 ? Value{e.staff_id} : Value{nullptr},
       who(e.staff_name, e.staff_role), e.details, e.entity, opt(e.entity_id), now_iso}));
  return ok_status();
}

Result<std::optional<Approver>> use_approval(Connection& c, const Tenant& t,
                                             const std::string& token_hash,
                                             const std::string& action, std::int64_t now_ms) {
  using R = std::optional<Approver>;
  // Checking and marking in one UPDATE means that of two requests with the same token only one
  // gets a row back. An approval is already expired at its exact expiry time, which agrees with
  // the `<=` in add_approval's cleanup.
  ZM_TRY(rows,
         c.query("UPDATE approvals SET used = 1 WHERE token_hash = $1 AND business_id = $2 "
                 "AND location_id = $3 AND action = $4 AND used = 0 AND expires_at > $5 "
                 "RETURNING approver_id",
                 {token_hash, t.business_id, t.location_id, action, domain::iso_time(now_ms)}));
  if (rows.empty()) return R{};
  ZM_TRY(u, c.query("SELECT id, first_name, last_name, role_code FROM users WHERE id = $1 AND "
                    "business_id = $2 AND active = 1",
                    {rows.i(0, "approver_id"), t.business_id}));
  // An approver deactivated since giving the PIN no longer counts. The token is marked used by
  // then, unless the caller rolls back.
  if (u.empty()) return R{};
  Approver a{u.i(0, "id"), domain::trim(u.s(0, "first_name") + " " + u.s(0, "last_name")),
             u.s(0, "role_code")};
  return R{std::move(a)};
}

Result<json> AuditStore::manager_trail(const Tenant& t, const AuditQuery& q) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(loc, c.query("SELECT timezone FROM locations WHERE id = $1 AND business_id = $2",
                        {t.location_id, t.business_id}));
    std::string zone = loc.empty() ? std::string(domain::kDefaultTimeZone) : loc.s(0, "timezone");
    // An offset that can't be found falls back to 330 minutes (+05:30). The same offset serves the
    // filters and the shown timestamps, so an entry's shown date agrees with the range that picked
    // it.
    int offset = domain::zone_offset_minutes(zone).value_or(330);
    std::string sql = "SELECT * FROM manager_audit WHERE business_id = $1 AND location_id = $2";
    Params params = {t.business_id, t.location_id};
    if (!q.type.empty()) {
      params.push_back(q.type);
      sql += " AND action = $" + std::to_string(params.size());
    }
    // `to` is included in full by ending before the next local midnight. With both dates
    // 2024-03-02 at 330 minutes, entries run from 18:30 UTC on 1 March up to, but not including,
    // 18:30 UTC on 2 March.
    for (const auto& [date, days, op, name] :
         {std::tuple{q.from, 0, ">=", "from"}, std::tuple{q.to, 1, "<", "to"}}) {
      if (date.empty()) continue;
      auto bound = utc_of_local_midnight(date, offset, days);
      if (!bound) return Error::invalid(std::string(name) + ": must be a date YYYY-MM-DD");
      params.push_back(*bound);
      sql += std::string(" AND created_at ") + op + " $" + std::to_string(params.size());
    }
    // The limit applies after the filters and drops the oldest matches, so a narrower date range
    // can reach entries that a wide one leaves out.
    sql += " ORDER BY created_at DESC, id DESC LIMIT 1000";
    ZM_TRY(rows, c.query(sql, params));
    json out = json::array();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      out.push_back({{"id", rows.i(i, "id")},
                     {"action", rows.s(i, "action")},
                     {"user", rows.s(i, "user_name")},
                     {"details", rows.s(i, "details")},
                     {"timestamp", local_timestamp(rows.s(i, "created_at"), offset)},
                     {"entity", rows.s(i, "entity")},
                     {"entity_id",
                      rows.is_null(i, "entity_id") ? json(nullptr) : json(rows.i(i, "entity_id"))},
                     {"staff_id",
                      rows.is_null(i, "staff_id") ? json(nullptr) : json(rows.i(i, "staff_id"))}});
    }
    return out;
  });
}

Result<std::string> AuditStore::add_approval(const Tenant& t, const std::string& token_hash,
                                             std::int64_t approver_id, const std::string& action,
                                             std::int64_t lifetime_ms) {
  // One reading of the clock serves both the cleanup and the expiry, and the text returned is the
  // very one stored. The cleanup isn't limited to this tenant.
  std::int64_t now = clock_.now_ms();
  std::string expires = domain::iso_time(now + lifetime_ms);
  ZM_CHECK(db_.transact(true, [&](Connection& c) -> Status {
    // Spent and expired approvals are forgotten as new ones are made.
    ZM_CHECK(c.query("DELETE FROM approvals WHERE used = 1 OR expires_at <= $1",
                     {domain::iso_time(now)}));
    ZM_CHECK(
        c.query("INSERT INTO approvals (token_hash, business_id, location_id, approver_id, "
                "action, expires_at, used) VALUES ($1, $2, $3, $4, $5, $6, 0)",
                {token_hash, t.business_id, t.location_id, approver_id, action, expires}));
    return ok_status();
  }));
  return expires;
}

}  // namespace zelmora::store
