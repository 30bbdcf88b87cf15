/*
 * Keeps the cash shifts of an outlet's registers, from the opening float to the counted close.
 * While a shift is open, its figures are worked out afresh on each load from its cash movements
 * and from the payments that carry its id; closing stores them as JSON in the shift's row, and
 * later loads return that copy. A movement or a close first loads the shift with its row locked,
 * refuses it if closed, and then writes in the same transaction. Opening locks the outlet's row
 * instead, as there is no shift to lock yet. register_shift_of lets another transaction find and
 * lock the open shift it should book to.
 */
#include "server/src/store/shift_store.h"

#include <algorithm>

#include "server/src/domain/money.h"
#include "server/src/store/audit.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::kNoteRupees;

// The tenders a shift report always lists, in this order; others follow by name.
constexpr std::string_view kTenderOrder[] = {"cash", "upi", "card"};

// Notes are keyed by their rupee value rather than by position, so a stored count still reads
// correctly if kNoteRupees is reordered or extended.
json count_json(const domain::DrawerCount& c) {
  json out = json::object();
  for (std::size_t i = 0; i < kNoteRupees.size(); ++i) {
    out[std::to_string(kNoteRupees[i])] = c.notes[i];
  }
  out["coins_paise"] = c.coins_paise;
  return out;
}

// The reverse of count_json. Anything but an object, such as the null used for a shift without a
// stored count, gives a default count, and a missing key reads as 0.
domain::DrawerCount count_of(const json& j) {
  domain::DrawerCount c;
  if (!j.is_object()) return c;
  for (std::size_t i = 0; i < kNoteRupees.size(); ++i) {
    c.notes[i] = j.value(std::to_string(kNoteRupees[i]), std::int64_t{0});
  }
  c.coins_paise = j.value("coins_paise", std::int64_t{0});
  return c;
}

// The keys are a storage format shared with figures_of. Renaming one here would make the figures
// of shifts already closed read as 0.
json figures_json(const ShiftFigures& f) {
  json tenders = json::array();
  for (const auto& t : f.tenders) {
    tenders.push_back({{"method", t.method},
                       {"payments", t.payments},
                       {"sales", t.sales},
                       {"refunds", t.refunds}});
  }
  return {{"float", f.cash.opening_float}, {"tendered", f.cash.tendered},
          {"change", f.cash.change},       {"drops", f.cash.drops},
          {"payouts", f.cash.payouts},     {"refunds", f.cash.refunds},
          {"expected", f.expected_cash},   {"tenders", tenders}};
}

ShiftFigures figures_of(const json& j) {
  ShiftFigures f;
  if (!j.is_object()) return f;
  auto v = [&](const char* k) { return j.value(k, std::int64_t{0}); };
  // Filled by position, so this order has to match the fields of CashFlow: float, tendered,
  // change, drops, payouts, refunds. All are integers, so a swapped pair would compile unnoticed.
  f.cash = {v("float"), v("tendered"), v("change"), v("drops"), v("payouts"), v("refunds")};
  f.expected_cash = v("expected");
  for (const auto& t : j.value("tenders", json::array())) {
    f.tenders.push_back({t.value("method", ""), t.value("payments", std::int64_t{0}),
                         t.value("sales", std::int64_t{0}), t.value("refunds", std::int64_t{0})});
  }
  return f;
}

Shift shift_row(const Rows& r, std::size_t i) {
  Shift s;
  s.id = r.i(i, "id");
  s.opening_float = r.i(i, "opening_float_paise");
  s.register_name = r.s(i, "register_name");
  s.status = r.s(i, "status");
  s.notes = r.s(i, "notes");
  s.opened_by = r.s(i, "opened_by");
  s.opened_at = r.s(i, "opened_at");
  s.closed_by = r.s(i, "closed_by");
  s.closed_at = r.s(i, "closed_at");
  s.close_notes = r.s(i, "close_notes");
  // Opening a shift does not set these two; they are optional so that "not counted yet" differs
  // from a count or variance of 0.
  s.counted = opt_i(r, i, "counted_paise");
  s.variance = opt_i(r, i, "variance_paise");
  s.count = count_of(parse_or(r.s(i, "count_json"), json()));
  // For an open shift this is a placeholder that load_flows replaces; for a closed one it is the
  // report itself.
  s.figures = figures_of(parse_or(r.s(i, "figures_json"), json()));
  return s;
}

// The cash movements of a shift and the takings of its register, by tender.
Status load_flows(Connection& c, const Tenant& t, Shift& s) {
  ZM_TRY(moves, c.query("SELECT * FROM register_shift_transactions WHERE shift_id = $1 AND "
                        "business_id = $2 ORDER BY id",
                        {s.id, t.business_id}));
  // Lets the function run on a shift that already has movements without listing them twice.
  s.movements.clear();
  domain::CashFlow cash{s.opening_float, 0, 0, 0, 0, 0};
  // A movement is either a "drop" or counted as a payout, whatever other kind it names. Amounts
  // are added as stored, so drops of 2000 and 500 paise give drops of 2500.
  for (std::size_t i = 0; i < moves.size(); ++i) {
    CashMovement m{moves.i(i, "id"),     moves.i(i, "amount_paise"), moves.s(i, "kind"),
                   moves.s(i, "reason"), moves.s(i, "staff_name"),   moves.s(i, "created_at")};
    (m.kind == "drop" ? cash.drops : cash.payouts) += m.amount;
    s.movements.push_back(std::move(m));
  }
  // The database sums per method and status, which keeps refunds apart from sales. A payment
  // without a tendered amount counts as paid exactly. For a bill of 45000 paise paid with 50000,
  // tendered grows by 50000 and change by 5000, which nets to the 45000 that stays in the drawer.
  ZM_TRY(paid, c.query("SELECT method, status, COUNT(*) AS n, COALESCE(SUM(amount_paise), 0) AS "
                       "amount, COALESCE(SUM(COALESCE(cash_tendered_paise, amount_paise)), 0) AS "
                       "tendered, COALESCE(SUM(COALESCE(change_paise, 0)), 0) AS change_sum FROM "
                       "payments WHERE business_id = $1 AND shift_id = $2 GROUP BY method, status",
                       {t.business_id, s.id}));
  std::vector<TenderTotal> tenders;
  // Seeding the list makes these three appear with zeros even when nobody paid by them, and fixes
  // them at the front for the sort below.
  for (std::string_view m : kTenderOrder) tenders.push_back({std::string(m), 0, 0, 0});
  for (std::size_t i = 0; i < paid.size(); ++i) {
    std::string method = paid.s(i, "method");
    if (method == "loyalty") continue;  // points, not money in a drawer or an account
    auto it = std::find_if(tenders.begin(), tenders.end(),
                           [&](const TenderTotal& x) { return x.method == method; });
    // The iterator has to be taken from insert, because growing the vector may invalidate the old
    // one.
    if (it == tenders.end()) it = tenders.insert(tenders.end(), {method, 0, 0, 0});
    bool refund = paid.s(i, "status") == "refunded";
    std::int64_t amount = paid.i(i, "amount");
    if (refund) {
      // Subtracting turns the stored sign around: a refund row of -12000 raises `refunds` by
      // 12000. Sales are not reduced, so the report shows both gross amounts.
      it->refunds -= amount;  // stored negative
    } else {
      it->payments += paid.i(i, "n");
      it->sales += amount;
    }
    // Other tenders count in the report but never touch the drawer, so they must not reach the
    // expected cash.
    if (method != "cash") continue;
    if (refund) {
      cash.refunds -= amount;
    } else {
      cash.tendered += paid.i(i, "tendered");
      cash.change += paid.i(i, "change_sum");
    }
  }
  // Sorting starts after the seeded tenders, which keep their fixed order; the rest were appended
  // as the query returned them, in no promised order.
  std::sort(tenders.begin() + std::size(kTenderOrder), tenders.end(),
            [](const TenderTotal& a, const TenderTotal& b) { return a.method < b.method; });
  s.figures = {cash, domain::expected_cash(cash), std::move(tenders)};
  return ok_status();
}

// The shift of the outlet with its movements and figures (live while open).
Result<Shift> load_shift(Connection& c, const Tenant& t, std::int64_t id, bool lock) {
  // With `lock` the row is read for update, so that a second close or movement waits until this
  // transaction ends. The outlet is part of the condition: a shift of another outlet of the same
  // business is not found.
  ZM_TRY(rows, c.query("SELECT * FROM register_shifts WHERE id = $1 AND business_id = $2 AND "
                       "location_id = $3" +
                           std::string(lock ? for_update(c) : ""),
                       {id, t.business_id, t.location_id}));
  if (rows.empty()) return Error::not_found("Shift " + std::to_string(id) + " not found");
  Shift s = shift_row(rows, 0);
  if (s.status == "open") {
    ZM_CHECK(load_flows(c, t, s));
  } else {
    // The figures stay as closed; only the movements are read back.
    ShiftFigures frozen = s.figures;
    // load_flows overwrites `figures`, which is why they are put aside first and restored after. A
    // payment later booked to or refunded on this shift thus leaves the closed report as it was.
    ZM_CHECK(load_flows(c, t, s));
    s.figures = std::move(frozen);
  }
  return s;
}

// Meant to be called on a shift loaded with the lock; without it, the shift could be closed
// between this check and the write that follows. `what` ends the message with the consequence for
// the caller.
Status refuse_closed(const Shift& s, std::string_view what) {
  if (s.status == "open") return ok_status();
  return Error::conflict("Shift " + std::to_string(s.id) + " on " + s.register_name +
                         " was closed at " + s.closed_at + " by " + s.closed_by + "; " +
                         std::string(what));
}

// The outlet's shifts matching `where` (an extra condition), open first, then newest, at most 100.
Result<std::vector<Shift>> listed_shifts(Database& db, const Tenant& t, const std::string& where) {
  return in_tx<std::vector<Shift>>(db, false, [&](Connection& c) -> Result<std::vector<Shift>> {
    // `where` is pasted into the SQL directly after "$2", so it must be fixed text with its own
    // leading " AND", never input from a request. As open shifts sort first, the limit cuts off
    // old closed ones before them.
    ZM_TRY(rows, c.query("SELECT id FROM register_shifts WHERE business_id = $1 AND location_id "
                         "= $2" +
                             where +
                             " ORDER BY CASE WHEN status = 'open' THEN 0 ELSE 1 END, opened_at "
                             "DESC, id DESC LIMIT 100",
                         {t.business_id, t.location_id}));
    std::vector<Shift> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Each shift goes through load_shift, so a listed shift has the same figures as one read
      // singly, at the price of several queries per shift.
      ZM_TRY(s, load_shift(c, t, rows.i(i, "id"), false));
      out.push_back(std::move(s));
    }
    return out;
  });
}

}  // namespace

// Finds the shift to book to, within the caller's transaction. A named shift must exist at this
// outlet and be open. Without a name, the outlet's single open shift is taken; none gives an empty
// value, not an error, and several are a conflict reported with the text in `choose`, since
// picking one would be a guess.
Result<std::optional<std::int64_t>> register_shift_of(Connection& c, const Tenant& t,
                                                      const std::optional<std::int64_t>& named,
                                                      const std::string& choose) {
  if (named) {
    // Locked for the rest of the caller's transaction: close locks the same row, so it cannot
    // freeze the figures between this check and what the caller then writes.
    ZM_TRY(rows, c.query("SELECT id, status, register_name, closed_at, closed_by FROM "
                         "register_shifts WHERE id = $1 AND business_id = $2 AND location_id = $3" +
                             std::string(for_update(c)),
                         {*named, t.business_id, t.location_id}));
    if (rows.empty()) {
      return Error::invalid("shift_id: there is no shift " + std::to_string(*named) +
                            " at this outlet");
    }
    // A closed shift is refused rather than swapped for another open one, because its figures are
    // frozen and would not include the new booking.
    if (rows.s(0, "status") != "open") {
      return Error::conflict("Shift " + std::to_string(*named) + " on " +
                             rows.s(0, "register_name") + " was closed at " +
                             rows.s(0, "closed_at") + " by " + rows.s(0, "closed_by") +
                             "; open a new shift on this register");
    }
    return named;
  }
  ZM_TRY(open, c.query("SELECT id FROM register_shifts WHERE business_id = $1 AND location_id = "
                       "$2 AND status = 'open'" +
                           std::string(for_update(c)),
                       {t.business_id, t.location_id}));
  // No open shift is a valid outcome, which the caller has to handle as "book to none".
  if (open.empty()) return std::optional<std::int64_t>();
  if (open.size() > 1) return Error::conflict(choose);
  return std::optional<std::int64_t>(open.i(0, "id"));
}

Result<std::vector<Shift>> ShiftStore::shifts(const Tenant& t) { return listed_shifts(db_, t, ""); }

Result<Shift> ShiftStore::shift(const Tenant& t, std::int64_t id) {
  return in_tx<Shift>(db_, false, [&](Connection& c) { return load_shift(c, t, id, false); });
}

Result<std::vector<Shift>> ShiftStore::open_shifts(const Tenant& t) {
  return listed_shifts(db_, t, " AND status = 'open'");
}

Result<Created> ShiftStore::open(const Tenant& t, const ActingStaff& by, const ShiftOpenInput& in,
                                 const std::optional<Idempotency>& idem,
                                 const Answer<Shift>& answer) {
  return idempotent(db_, clock_, t, "POST /v2/shifts", idem, [&](Connection& c) -> Result<Created> {
    // Serialises the opens of one outlet, so that a register never gets two open shifts.
    ZM_CHECK(c.query(
        "SELECT id FROM locations WHERE id = $1 AND business_id = $2" + std::string(for_update(c)),
        {t.location_id, t.business_id}));
    // This check holds only because of the lock above. Without it, two opens could both find the
    // register free and both insert.
    ZM_TRY(taken, c.query("SELECT id, opened_by, opened_at FROM register_shifts WHERE "
                          "business_id = $1 AND location_id = $2 AND register_name = $3 AND "
                          "status = 'open'",
                          {t.business_id, t.location_id, in.register_name}));
    if (!taken.empty()) {
      return Error::conflict(in.register_name + " already has an open shift (shift " +
                             std::to_string(taken.i(0, "id")) + ", opened by " +
                             taken.s(0, "opened_by") + " at " + taken.s(0, "opened_at") +
                             "); close it first");
    }
    // A staff id of 0 or less means that no staff record stands behind the action and is stored as
    // NULL. The name is stored beside it, so messages can name the person without a lookup.
    ZM_TRY(id, insert_id(c,
                         "INSERT INTO register_shifts (business_id, location_id, register_name, "
                         "status, opening_float_paise, notes, opened_by_staff_id, opened_by, "
                         "opened_at) VALUES ($1, $2, $3, 'open', $4, $5, $6, $7, $8)",
                         {t.business_id, t.location_id, in.register_name, in.opening_float,
                          in.notes, by.staff_id > 0 ? Value{by.staff_id} : Value{nullptr}, by.name,
                          clock_.now_iso()}));
    return created(load_shift(c, t, id, false), answer);
  });
}

Result<Created> ShiftStore::add_movement(const Tenant& t, const ActingStaff& by, std::int64_t id,
                                         const CashMovementInput& in,
                                         const std::optional<Idempotency>& idem,
                                         const Answer<Shift>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/shifts/movements", idem, [&](Connection& c) -> Result<Created> {
        // Locking before the check makes movements queue up: of two drops sent at once, the second
        // is checked against the expected cash that the first one left.
        ZM_TRY(s, load_shift(c, t, id, true));
        ZM_CHECK(refuse_closed(s, "a closed shift cannot be changed"));
        // The figures are live here, since a closed shift, whose figures are a stored copy, was
        // already turned away.
        ZM_CHECK(domain::check_movement(in.kind, in.amount, s.figures.expected_cash));
        // Taken once so that the movement and its audit entry carry the same time.
        std::string now = clock_.now_iso();
        ZM_CHECK(
            c.query("INSERT INTO register_shift_transactions (business_id, location_id, "
                    "shift_id, kind, amount_paise, reason, staff_id, staff_name, "
                    "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                    {t.business_id, t.location_id, id, in.kind, in.amount, in.reason,
                     by.staff_id > 0 ? Value{by.staff_id} : Value{nullptr}, by.name, now}));
        // A drop also gets an audit entry; a payout is recorded by its transaction row alone.
        if (in.kind == "drop") {
          ZM_CHECK(write_audit(c, t,
                               {"Cash Register Drop", by.staff_id, by.name, by.role,
                                "Cash drop of " + domain::rupees_text(in.amount) + " from " +
                                    s.register_name + ": " + in.reason,
                                "shift", id},
                               now));
        }
        // `s` was loaded before the insert and lacks the new movement, so the shift is read again
        // for the answer.
        return created(load_shift(c, t, id, false), answer);
      });
}

Result<Shift> ShiftStore::close(const Tenant& t, const ActingStaff& by, std::int64_t id,
                                const ShiftCloseInput& in) {
  return in_tx<Shift>(db_, true, [&](Connection& c) -> Result<Shift> {
    // The lock comes before the figures are summed, so that what is compared with the count is
    // also what gets stored.
    ZM_TRY(s, load_shift(c, t, id, true));
    ZM_CHECK(refuse_closed(s, "it cannot be closed twice"));
    // A count that count_total refuses ends the close here, with the shift still open.
    ZM_TRY(counted, domain::count_total(in.count));
    std::int64_t expected = s.figures.expected_cash;
    std::int64_t variance = domain::cash_variance(counted, expected);
    std::string now = clock_.now_iso();
    // Stores the outcome twice over: counted, expected and variance as columns, and the full count
    // and tender figures as JSON, from which shift_row later rebuilds the report. From this update
    // on, load_shift no longer recomputes this shift's figures.
    ZM_CHECK(
        c.query("UPDATE register_shifts SET status = 'closed', closed_by_staff_id = $1, "
                "closed_by = $2, closed_at = $3, close_notes = $4, counted_paise = $5, "
                "expected_paise = $6, variance_paise = $7, count_json = $8, figures_json = "
                "$9 WHERE id = $10 AND business_id = $11 AND status = 'open'",
                {by.staff_id > 0 ? Value{by.staff_id} : Value{nullptr}, by.name, now, in.notes,
                 counted, expected, variance, count_json(in.count).dump(),
                 figures_json(s.figures).dump(), id, t.business_id}));
    // Written in the same transaction, so a failure to record the audit entry undoes the close as
    // well.
    ZM_CHECK(write_audit(
        c, t,
        {"Shift Close", by.staff_id, by.name, by.role,
         s.register_name + " closed: counted " + domain::rupees_text(counted) + ", expected " +
             domain::rupees_text(expected) + ", variance " + domain::rupees_text(variance),
         "shift", id},
        now));
    // Reads the shift back as closed, so the answer already comes from the stored JSON and matches
    // what later reads will show.
    return load_shift(c, t, id, false);
  });
}

}  // namespace zelmora::store
