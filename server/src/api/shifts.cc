// /v2/shifts, /v2/shifts/current, /v2/shifts/{id}, /v2/shifts/{id}/movements,
// /v2/shifts/{id}/close: cash register shifts with their X (while open) and Z (at close) reports.
#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/money.h"
#include "server/src/domain/shift_rules.h"

namespace zelmora::api {

namespace {

using domain::from_paise;
using store::CashMovementInput;
using store::ShiftOpenInput;

// Each row ties a key of the POST /v2/shifts body to the member it fills, so a new input needs
// both a member and a row. Only notes may be left out.
const Field<ShiftOpenInput> kOpenFields[] = {
    {text("register_name", 80).required(), &ShiftOpenInput::register_name},
    {money("opening_float").required(), &ShiftOpenInput::opening_float},
    {text("notes", 500), &ShiftOpenInput::notes},
};

// The two kinds match the separate drops and payouts figures of the report, so a third kind would
// need a figure there too. Unlike the notes of a shift, the reason is required.
const Field<CashMovementInput> kMovementFields[] = {
    {choice("kind", {"drop", "payout"}).required(), &CashMovementInput::kind},
    {money("amount").required(), &CashMovementInput::amount},
    {text("reason", 300).required(), &CashMovementInput::reason},
};

// Keeps "no figure yet" apart from zero: a variance of 0 paise is sent as an amount, an unset one
// as null.
json opt_rupees(const std::optional<std::int64_t>& paise) {
  return paise ? json(from_paise(*paise)) : json(nullptr);
}
// For texts where empty means not set, such as closed_at of an open shift. The notes do not go
// through it and stay "" when empty.
json opt_text(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// The report of a shift: X while it is open (figures as of now), Z once closed (as closed).
json shift_report_json(const store::Shift& s, const std::string& now) {
  const store::ShiftFigures& f = s.figures;
  json tenders = json::array();
  // Totals are added up in whole paise and converted once at the end, so no rounding builds up.
  // Tenders with sales of 50000 and 30000 and refunds of 5000 and 0 give net_sales from 75000
  // paise.
  std::int64_t sales = 0, refunds = 0, payments = 0;
  for (const auto& t : f.tenders) {
    tenders.push_back({{"method", t.method},
                       {"payments", t.payments},
                       {"sales", from_paise(t.sales)},
                       {"refunds", from_paise(t.refunds)},
                       {"net", from_paise(t.sales - t.refunds)}});
    sales += t.sales;
    refunds += t.refunds;
    payments += t.payments;
  }
  // Any status but "open" counts as closed. shift_json makes the same test, and the two must
  // agree, or a shift could show a count beside an X report.
  bool closed = s.status != "open";
  // A Z report carries its closing time, so reading it again later gives the same as_of. The
  // refunds under cash are the drawer's own figure, while total_refunds covers all tenders.
  return {{"kind", closed ? "Z" : "X"},
          {"as_of", closed ? s.closed_at : now},
          {"cash",
           {{"opening_float", from_paise(f.cash.opening_float)},
            {"cash_taken", from_paise(f.cash.tendered)},
            {"change_given", from_paise(f.cash.change)},
            {"drops", from_paise(f.cash.drops)},
            {"payouts", from_paise(f.cash.payouts)},
            {"refunds", from_paise(f.cash.refunds)},
            {"expected", from_paise(f.expected_cash)}}},
          {"tenders", tenders},
          {"payments", payments},
          {"total_sales", from_paise(sales)},
          {"total_refunds", from_paise(refunds)},
          {"net_sales", from_paise(sales - refunds)}};
}

json shift_json(const store::Shift& s, const std::string& now) {
  json movements = json::array();
  for (const auto& m : s.movements) {
    movements.push_back({{"id", m.id},
                         {"kind", m.kind},
                         {"amount", from_paise(m.amount)},
                         {"reason", m.reason},
                         {"staff_name", m.staff_name},
                         {"created_at", m.created_at}});
  }
  bool closed = s.status != "open";
  // Stays null while the shift is open, which tells "not counted" from a count of zeros.
  json count = nullptr;
  if (closed) {
    count = json::object();
    // The keys are the denominations as text, the same form read_close takes. Values are numbers
    // of notes, not amounts; only coins is money.
    for (std::size_t i = 0; i < domain::kNoteRupees.size(); ++i) {
      count[std::to_string(domain::kNoteRupees[i])] = s.count.notes[i];
    }
    count["coins"] = from_paise(s.count.coins_paise);
  }
  return {{"id", s.id},
          {"register_name", s.register_name},
          {"user_name", s.opened_by},
          {"opened_by", s.opened_by},
          {"opening_float", from_paise(s.opening_float)},
          // While open, what the drawer should hold now; once closed, what was counted.
          {"closing_cash", from_paise(closed && s.counted ? *s.counted : s.figures.expected_cash)},
          {"expected_cash", from_paise(s.figures.expected_cash)},
          {"counted_cash", opt_rupees(s.counted)},
          {"variance", opt_rupees(s.variance)},
          {"opened_at", s.opened_at},
          {"closed_at", opt_text(s.closed_at)},
          {"closed_by", opt_text(s.closed_by)},
          {"status", s.status},
          {"notes", s.notes},
          {"close_notes", s.close_notes},
          {"count", count},
          {"movements", movements},
          {"report", shift_report_json(s, now)}};
}

// The count of a close: {"counts": {"500": n, …, "10": n, "coins": rupees}}; absent notes are 0.
Result<store::ShiftCloseInput> read_close(const json& body) {
  if (!body.is_object()) return Error::invalid("Request body must be a JSON object");
  // The contains test must come first: operator[] on a const json object has no defined result for
  // a missing key.
  const json* counts = body.contains("counts") ? &body["counts"] : nullptr;
  // An empty object passes and counts as zero of everything, but a missing or null counts is
  // refused, so a close cannot leave the count out by accident.
  if (!counts || !counts->is_object()) {
    return field_error({}, "counts", "must be an object of notes by denomination and coins");
  }
  // Must keep the order and length of domain::kNoteRupees: the loop runs to that array's size, and
  // shift_json reads notes[i] back under kNoteRupees[i].
  static const std::string kNames[] = {"500", "200", "100", "50", "20", "10"};
  store::ShiftCloseInput in;
  for (std::size_t i = 0; i < domain::kNoteRupees.size(); ++i) {
    ZM_TRY(v, read_field(*counts, whole(kNames[i], 0, domain::kMaxNotesOfOneKind), "counts"));
    if (v) in.count.notes[i] = std::get<std::int64_t>(*v);
  }
  // Coins are an amount, not a number of pieces: {"500": 3, "10": 2, "coins": 7} stores 3, 2 and
  // 700 paise, 1527 rupees in all.
  ZM_TRY(coins, read_field(*counts, money("coins"), "counts"));
  if (coins) in.count.coins_paise = std::get<std::int64_t>(*coins);
  ZM_TRY(notes, read_field(body, text("notes", 500)));
  if (notes) in.notes = std::get<std::string>(*notes);
  // Run once all parts are filled in; only its error matters here, the total itself is not passed
  // on.
  ZM_CHECK(domain::count_total(in.count));
  return in;
}

}  // namespace

void add_shift_routes(http::Router& r, Services s) {
  // The handlers outlive this call, so they capture the store and clock objects themselves and not
  // the by-value s. Both objects must live as long as the router.
  store::ShiftStore& shifts = s.stores.shifts;
  const domain::Clock& clock = s.clock;
  // Calling writer() reads the clock once per request, so all open shifts in one list share the
  // same as_of.
  auto writer = [&clock]() {
    return [now = clock.now_iso()](const store::Shift& x) { return shift_json(x, now); };
  };
  r.add("GET", "/v2/shifts", [&shifts, writer](http::Context& ctx) {
    return reply(listed(shifts.shifts(ctx.tenant), writer()));
  });
  // Answers with a list, since more than one shift can be open; with none open it is empty, not an
  // error.
  r.add("GET", "/v2/shifts/current", [&shifts, writer](http::Context& ctx) {
    return reply(listed(shifts.open_shifts(ctx.tenant), writer()));
  });
  r.add("GET", "/v2/shifts/{id}", [&shifts, writer](http::Context& ctx) {
    return reply(answered(shifts.shift(ctx.tenant, ctx.ids[0]), writer()));
  });
  r.add("POST", "/v2/shifts", [&shifts, writer](http::Context& ctx) -> Result<http::Reply> {
    ShiftOpenInput in;
    ZM_CHECK(read_fields(ctx.body, kOpenFields, in));
    ZM_CHECK(domain::check_opening_float(in.opening_float));
    // The writer goes into the store with the idempotency key, so the answer is written there and
    // not from a row returned here.
    return reply(shifts.open(ctx.tenant, acting_staff(ctx), in, ctx.idempotency, writer()));
  });
  r.add("POST", "/v2/shifts/{id}/movements",
        [&shifts, writer](http::Context& ctx) -> Result<http::Reply> {
          CashMovementInput in;
          ZM_CHECK(read_fields(ctx.body, kMovementFields, in));
          return reply(shifts.add_movement(ctx.tenant, acting_staff(ctx), ctx.ids[0], in,
                                           ctx.idempotency, writer()));
        });
  r.add("POST", "/v2/shifts/{id}/close",
        [&shifts, writer](http::Context& ctx) -> Result<http::Reply> {
          // The count is read in full before the store is called, so a bad body leaves the shift
          // as it was.
          ZM_TRY(in, read_close(ctx.body));
          return reply(
              answered(shifts.close(ctx.tenant, acting_staff(ctx), ctx.ids[0], in), writer()));
        });
}

}  // namespace zelmora::api
