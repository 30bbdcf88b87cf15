// /v2/outlets[/{id}], /v2/printers[/{id}], /v2/operating-hours, /v2/compliance/documents[/{id}].
#include <algorithm>

#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/business_day.h"
#include "server/src/domain/outlet_rules.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

// The outlet's calendar date as a day number. An unknown zone falls back to 330 minutes (5 h 30
// min) ahead of UTC, where 20:00 UTC is already 01:30 of the next day. The outlet's
// "day_cutoff_hour" plays no part here.
Result<std::int64_t> outlet_today(Services s, const domain::Tenant& t) {
  ZM_TRY(outlet, s.stores.outlets.outlet(t.business_id, t.location_id));
  int offset = domain::zone_offset_minutes(outlet.fields.timezone).value_or(330);
  auto day = domain::parse_date(domain::local_date(s.clock.now_ms(), offset));
  // The text parsed here was made by the server itself, so a failure is reported as an internal
  // error and not as bad input.
  if (!day) return Error::internal("The outlet's date did not parse");
  return *day;
}

namespace {

using store::DocumentInput;
using store::OutletInput;
using store::PrinterInput;

// The first limit counts the stations of one printer, the second the slots of one weekday.
constexpr std::size_t kMaxStations = 20;
constexpr std::size_t kMaxSlots = 6;

// For optional texts that are stored as "" when absent; the answer then shows null.
json text_or_null(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// ---- outlets

const Field<OutletInput> kOutletFields[] = {
    {text("code", 32), &OutletInput::code},
    {text("name", 200).not_empty(), &OutletInput::name},
    {text("address_line1", 500).alias("address"), &OutletInput::address_line1},
    {text("city", 100), &OutletInput::city},
    {text("state", 100), &OutletInput::state},
    {text("state_code", 2), &OutletInput::state_code},
    {text("postal_code", 6), &OutletInput::postal_code},
    {text("phone", 32), &OutletInput::phone},
    {text("gstin", 15), &OutletInput::gstin},
    {text("fssai_number", 14).alias("fssai"), &OutletInput::fssai_number},
    {text("timezone", 64).not_empty(), &OutletInput::timezone},
    {whole("day_cutoff_hour", 0, 23), &OutletInput::day_cutoff_hour},
    {choice("status", {"active", "inactive"}), &OutletInput::status},
};

// Answers use the main member names only; "address" and "fssai" are accepted in requests but not
// written back.
json outlet_json(const store::Outlet& o) {
  const OutletInput& f = o.fields;
  return {{"id", o.id},
          {"code", f.code},
          {"name", f.name},
          {"address_line1", f.address_line1},
          {"city", f.city},
          {"state", f.state},
          {"state_code", f.state_code},
          {"postal_code", f.postal_code},
          {"phone", f.phone},
          {"gstin", f.gstin},
          {"fssai_number", f.fssai_number},
          {"timezone", f.timezone},
          {"day_cutoff_hour", f.day_cutoff_hour},
          {"status", f.status}};
}

// The outlet's fields of `body` over `in` (defaults for a create, current values for an update).
// A state named without a code takes its GST state code; a GSTIN must belong to that state.
Status read_outlet(const json& body, OutletInput& in) {
  // The body is laid over `in` first and the checks then run on the merged outlet. An update that
  // sends only a GSTIN is thus still compared with the state code already stored.
  ZM_CHECK(read_fields(body, kOutletFields, in));
  in.gstin = domain::upper(in.gstin);
  // An empty code passes. The ranges are spelled out, so the result does not depend on the locale.
  for (char c : in.code) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '/';
    if (!ok) return field_error({}, "code", "may hold only letters, digits, '-', '_' and '/'");
  }
  auto named = domain::state_code_of(in.state);
  // An unrecognised state name empties the code, so an update can't leave the former state's code
  // behind. This has to happen before the code is checked against the name and the GSTIN.
  if (given(body, "state") && !given(body, "state_code")) in.state_code = named.value_or("");
  if (!in.state_code.empty() && !domain::is_valid_state_code(in.state_code)) {
    return field_error({}, "state_code", "must be a two-digit GST state code such as 27");
  }
  // Compared only when the name is recognised and a code is present; a free-form state name is
  // accepted with whatever valid code was sent.
  if (named && !in.state_code.empty() && *named != in.state_code) {
    return field_error({}, "state_code",
                       in.state_code + " is not the code of " + in.state + " (" + *named + ")");
  }
  if (!in.gstin.empty()) {
    if (!domain::is_valid_gstin(in.gstin)) return field_error({}, "gstin", "is not a GSTIN");
    // The first two characters of a GSTIN are its state code. One starting with 29 fills an empty
    // state code with 29, and is refused for an outlet whose code is 27.
    std::string gst_state = in.gstin.substr(0, 2);
    if (in.state_code.empty()) in.state_code = gst_state;
    if (gst_state != in.state_code) {
      return field_error(
          {}, "gstin",
          "belongs to state code " + gst_state + ", not the outlet's " + in.state_code);
    }
  }
  // The licence number is optional; only a number that is present has to be well formed.
  if (!in.fssai_number.empty() && !domain::is_valid_fssai_number(in.fssai_number)) {
    return field_error({}, "fssai_number", "must be the licence's 14 digits");
  }
  // Refusing unknown zones here means a saved zone is one the server can work out an offset for,
  // which outlet_today needs to find the local date.
  if (!domain::zone_offset_minutes(in.timezone)) {
    return field_error({}, "timezone", in.timezone + " is not a time zone this server knows");
  }
  // An empty code passes; 560001 is accepted, 056001 and 56001 are not. The length is tested
  // before the first character is read.
  const std::string& pin = in.postal_code;
  if (!pin.empty() &&
      (pin.size() != 6 || pin[0] == '0' ||
       !std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
    return field_error({}, "postal_code", "must be a 6-digit PIN code");
  }
  return ok_status();
}

// ---- printers

const Field<PrinterInput> kPrinterFields[] = {
    {text("name", 100).not_empty(), &PrinterInput::name},
    {choice("connection", {"network", "usb", "queue"}), &PrinterInput::connection},
    {text("address", 253), &PrinterInput::address},
    {whole("port", 1, 65535), &PrinterInput::port},
    {text("device", 64), &PrinterInput::device},
    {text("queue", 127), &PrinterInput::queue},
    {whole("paper_mm", 58, 80), &PrinterInput::paper_mm},
    {id("backup_printer_id"), &PrinterInput::backup_printer_id},
};

// Members that don't belong to the printer's connection answer null. The port needs its own test
// for this, because read_printer clears the address, device and queue of other connections but
// leaves the port as it was.
json printer_json(const store::Printer& p) {
  const PrinterInput& f = p.fields;
  bool network = f.connection == "network";
  return {{"id", p.id},
          {"name", f.name},
          {"connection", f.connection},
          {"address", text_or_null(f.address)},
          {"port", network ? json(f.port) : json(nullptr)},
          {"device", text_or_null(f.device)},
          {"queue", text_or_null(f.queue)},
          {"paper_mm", f.paper_mm},
          {"prints", f.prints},
          {"stations", f.stations},
          {"backup_printer_id", f.backup_printer_id ? json(*f.backup_printer_id) : json(nullptr)},
          {"created_at", p.created_at}};
}

// The list `key` of `body` into `out` when given: at most `max` texts, each read by `rule`, kept
// once each in the order given.
Status read_text_list(const json& body, const std::string& key, const FieldRule& rule,
                      std::size_t max, std::vector<std::string>& out) {
  // A list that isn't given leaves `out` untouched, which lets an update keep the current one.
  if (!given(body, key)) return ok_status();
  const json& list = body[key];
  if (!list.is_array()) return field_error({}, key, "must be a list");
  // Counts the entries as sent, before duplicates are dropped: with a limit of 3,
  // ["bill","bill","kot","report"] is refused although it names only three things.
  if (list.size() > max) return field_error({}, key, "holds more than " + std::to_string(max));
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // read_field reads a named member of an object, so each bare entry is wrapped in a one-member
    // object and the rule copied under that same empty name. The path then gives errors their
    // place, such as "stations[2]".
    FieldRule element = rule;
    element.name = {};
    std::string path = key + "[" + std::to_string(i) + "]";
    ZM_TRY(value, read_field(json{{"", list[i]}}, element, path));
    if (!value) return field_error(path, {}, "must not be null");
    std::string v = std::get<std::string>(*value);
    // A linear search is enough here, as callers allow at most 20 entries.
    if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(std::move(v));
  }
  // Assigned only after the last entry was read, so a failure halfway leaves the former list
  // whole.
  out = std::move(seen);
  return ok_status();
}

// The printer's fields of `body` over `in`; only the members of its connection are kept, and
// those must be given and well formed. An explicit null backup removes the backup.
Status read_printer(const json& body, PrinterInput& in) {
  // Merges the body into `in` before checking, as read_outlet does, so the connection tested below
  // may be the stored one when an update doesn't send it.
  ZM_CHECK(read_fields(body, kPrinterFields, in));
  if (body.contains("backup_printer_id") && body["backup_printer_id"].is_null()) {
    in.backup_printer_id.reset();
  }
  // The field's rule accepts the whole range from 58 to 80; this leaves only its two ends, so 72
  // is refused here.
  if (in.paper_mm != 58 && in.paper_mm != 80)
    return field_error({}, "paper_mm", "must be 58 or 80");
  ZM_CHECK(
      read_text_list(body, "prints", choice("prints", {"bill", "kot", "report"}), 3, in.prints));
  // Tested after the merge: an update without "prints" passes on the current list, while an
  // explicit [] is refused. "stations" has no such test and may be empty.
  if (in.prints.empty()) return field_error({}, "prints", "must name bill, kot or report");
  ZM_CHECK(read_text_list(body, "stations", text("stations", 100).required(), kMaxStations,
                          in.stations));
  // Clearing the other connections' members matters on an update: a printer moved from USB to the
  // network would otherwise keep its old device. The last branch handles "queue", the remaining
  // choice.
  if (in.connection == "network") {
    if (!domain::is_valid_printer_host(in.address)) {
      return field_error({}, "address", "must be an IPv4 address or a host name");
    }
    in.device.clear();
    in.queue.clear();
  } else if (in.connection == "usb") {
    if (!domain::is_valid_usb_device(in.device)) {
      return field_error({}, "device", "must be a USB printer device such as /dev/usb/lp0");
    }
    in.address.clear();
    in.queue.clear();
  } else {
    if (!domain::is_valid_queue_name(in.queue)) {
      return field_error({}, "queue", "must be a print queue name of letters, digits, '_' or '-'");
    }
    in.address.clear();
    in.device.clear();
  }
  return ok_status();
}

// ---- operating hours

domain::DayHours default_day() { return {false, {{11 * 60, 23 * 60 + 30}}}; }

// Minutes since midnight as HH:MM: 690 gives "11:30" and 1410 gives "23:30".
std::string clock_text(int minutes) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
  return buf;
}

// The answer lists all weekdays in the order of domain::kWeekdays, whatever is stored. A day
// without stored hours shows the default, open from 660 to 1410 minutes, that is 11:00 to 23:30.
json hours_json(const store::StoredWeek& week) {
  json days = json::array();
  for (std::size_t d = 0; d < std::size(domain::kWeekdays); ++d) {
    // The size is tested before the element, so a stored week shorter than seven days is filled up
    // with defaults.
    domain::DayHours day = d < week.size() && week[d] ? *week[d] : default_day();
    json slots = json::array();
    for (const auto& s : day.slots) {
      slots.push_back({{"open", clock_text(s.open)}, {"close", clock_text(s.close)}});
    }
    days.push_back({{"weekday", domain::kWeekdays[d]}, {"closed", day.closed}, {"slots", slots}});
  }
  return {{"days", days}};
}

// The plain members of one day as read from the body; its "slots" are a nested list, which
// read_week reads itself.
struct DayFields {
  std::string weekday;
  bool closed = false;
};
const Field<DayFields> kDayFields[] = {
    {choice("weekday",
            {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}, 16)
         .required(),
     &DayFields::weekday},
    {flag("closed"), &DayFields::closed},
};
// Both times are held as text first, so that a malformed one can be reported under its own name.
struct SlotFields {
  std::string open, close;
};
const Field<SlotFields> kSlotFields[] = {
    {text("open", 5).required(), &SlotFields::open},
    {text("close", 5).required(), &SlotFields::close},
};

// A whole week: seven days, each weekday once, in any order; Monday first once read.
Result<std::vector<domain::DayHours>> read_week(const json& body) {
  if (!body.is_object()) return Error::invalid("Request body must be a JSON object");
  if (!given(body, "days") || !body["days"].is_array() || body["days"].size() != 7) {
    return field_error({}, "days", "must list the seven days of the week");
  }
  // Indexed by weekday, an empty element meaning not seen yet. Seven entries without a repeat fill
  // all seven places, which is what makes the unchecked dereference at the end valid.
  std::vector<std::optional<domain::DayHours>> week(7);
  for (std::size_t i = 0; i < 7; ++i) {
    std::string path = "days[" + std::to_string(i) + "]";
    const json& d = body["days"][i];
    DayFields f;
    ZM_CHECK(read_fields(d, kDayFields, f, path));
    // The search has no bound of its own. It ends because the field is required and limited to the
    // names in kDayFields, so those must stay the same as domain::kWeekdays.
    std::size_t w = 0;
    while (domain::kWeekdays[w] != f.weekday) ++w;
    if (week[w]) return field_error(path, "weekday", f.weekday + " is listed twice");
    // A closed day may still list slots: they are read and kept, not dropped.
    domain::DayHours day{f.closed, {}};
    if (given(d, "slots")) {
      const json& slots = d["slots"];
      if (!slots.is_array()) return field_error(path, "slots", "must be a list");
      if (slots.size() > kMaxSlots) {
        return field_error(path, "slots", "holds more than " + std::to_string(kMaxSlots));
      }
      for (std::size_t j = 0; j < slots.size(); ++j) {
        std::string slot_path = path + ".slots[" + std::to_string(j) + "]";
        SlotFields sf;
        ZM_CHECK(read_fields(slots[j], kSlotFields, sf, slot_path));
        // Gives minutes since midnight, so "09:30" becomes 570. Both times are parsed first, and
        // the opening time's error is reported first when both are wrong.
        auto open = domain::parse_clock_time(sf.open);
        auto close = domain::parse_clock_time(sf.close);
        if (!open) return field_error(slot_path, "open", "must be a time HH:MM");
        if (!close) return field_error(slot_path, "close", "must be a time HH:MM");
        // The two times are not compared here; that is left to the check of the whole week below.
        day.slots.push_back({*open, *close});
      }
    }
    week[w] = std::move(day);
  }
  // Walking the places by weekday puts the days in order, however the body listed them.
  std::vector<domain::DayHours> out;
  for (auto& d : week) out.push_back(std::move(*d));
  // Runs last because it takes the complete week in weekday order.
  ZM_CHECK(domain::check_week(out));
  return out;
}

// ---- documents

const char* const kDocTypes[] = {"FSSAI Food License", "GST Registration Certificate",
                                 "Municipal Trade License", "Fire NOC", "Liquor License"};

// The choices refer to kDocTypes by position, and read_document ties its number checks to
// positions 0 and 1. Reordering that table would move those checks to other document types, and a
// new type has to be added here as well. No field is marked required, so that an update may leave
// members out.
const Field<DocumentInput> kDocumentFields[] = {
    {choice("doc_type", {kDocTypes[0], kDocTypes[1], kDocTypes[2], kDocTypes[3], kDocTypes[4]}, 64),
     &DocumentInput::doc_type},
    {text("doc_number", 100).not_empty(), &DocumentInput::doc_number},
    {text("issue_date", 10), &DocumentInput::issue_date},
    {text("expiry_date", 10).not_empty(), &DocumentInput::expiry_date},
};

// An answer writer for documents whose status is taken on the outlet's `today`.
std::function<json(const store::Document&)> document_json(std::int64_t today) {
  // `today` is captured by value because the returned function outlives this call. The writer is
  // made anew for each request, so the status follows the current date instead of being stored.
  return [today](const store::Document& d) {
    const DocumentInput& f = d.fields;
    auto expiry = domain::parse_date(f.expiry_date);
    // An expiry date that can't be read is taken as the day before `today`, so the document is
    // judged by yesterday's date instead of failing the whole answer.
    domain::DocumentStatus st = domain::document_status(expiry.value_or(today - 1), today);
    return json{{"id", d.id},
                {"doc_type", f.doc_type},
                {"doc_number", f.doc_number},
                {"issue_date", text_or_null(f.issue_date)},
                {"expiry_date", f.expiry_date},
                {"status", st.status},
                {"status_text", st.text},
                {"days_left", st.days_left},
                {"created_at", d.created_at}};
  };
}

// Merges the body into `in` and checks the result, for creates and updates alike.
Status read_document(const json& body, DocumentInput& in) {
  ZM_CHECK(read_fields(body, kDocumentFields, in));
  // Tested on the merged document: a create without a type is refused, while an update without one
  // keeps the current type.
  if (in.doc_type.empty()) return field_error({}, "doc_type", "is required");
  if (in.doc_number.empty()) return field_error({}, "doc_number", "is required");
  auto expiry = domain::parse_date(in.expiry_date);
  if (!expiry) return field_error({}, "expiry_date", "must be a date written YYYY-MM-DD");
  if (!in.issue_date.empty()) {
    auto issued = domain::parse_date(in.issue_date);
    if (!issued) return field_error({}, "issue_date", "must be a date written YYYY-MM-DD");
    // The dates are compared as day numbers; a document issued on the day it expires is accepted.
    if (*issued > *expiry) return field_error({}, "issue_date", "is after the expiry date");
  }
  // The number's form is checked for the first two types only; other types take any text within
  // the field's limits.
  if (in.doc_type == kDocTypes[0] && !domain::is_valid_fssai_number(in.doc_number)) {
    return field_error({}, "doc_number", "must be the FSSAI licence's 14 digits");
  }
  if (in.doc_type == kDocTypes[1]) {
    // Changed before the check, so the GSTIN is checked and kept in upper case.
    in.doc_number = domain::upper(in.doc_number);
    if (!domain::is_valid_gstin(in.doc_number)) {
      return field_error({}, "doc_number", "must be the GSTIN of the registration");
    }
  }
  return ok_status();
}

// Lets the update routes refuse a body that isn't an object before they call the store.
Status body_object(const json& body) {
  if (!body.is_object()) return Error::invalid("Request body must be a JSON object");
  return ok_status();
}

}  // namespace

// Registers the handlers for outlets, printers, opening hours and compliance documents. Creates
// read the body into a fresh input. Updates hand the store a callback that reads the body over the
// current values, so both use the same reader and checks.
void add_outlet_routes(http::Router& r, Services s) {
  store::OutletStore& outlets = s.stores.outlets;
  r.add("GET", "/v2/outlets", [&outlets](http::Context& ctx) {
    return reply(listed(outlets.outlets(ctx.tenant.business_id), outlet_json));
  });
  r.add("GET", "/v2/outlets/{id}", [&outlets](http::Context& ctx) {
    return reply(answered(outlets.outlet(ctx.tenant.business_id, ctx.ids[0]), outlet_json));
  });
  r.add("POST", "/v2/outlets", [&outlets](http::Context& ctx) -> Result<http::Reply> {
    OutletInput in;
    ZM_CHECK(read_outlet(ctx.body, in));
    // Needed beside the rule's not_empty(), which concerns a name that was sent; this catches a
    // name left out. Updates skip it, since they keep the current name.
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    return reply(outlets.create_outlet(ctx.tenant, in, ctx.idempotency, outlet_json));
  });
  r.add("PUT", "/v2/outlets/{id}", [&outlets](http::Context& ctx) -> Result<http::Reply> {
    ZM_CHECK(body_object(ctx.body));
    // The callback refers to `ctx` and `in` by reference, so it may only run during this call. Its
    // error is what makes a bad body fail the update.
    return reply(
        answered(outlets.update_outlet(ctx.tenant.business_id, ctx.ids[0],
                                       [&](OutletInput& in) { return read_outlet(ctx.body, in); }),
                 outlet_json));
  });

  store::OutletSetupStore& setup = s.stores.outlet_setup;
  r.add("GET", "/v2/printers", [&setup](http::Context& ctx) {
    return reply(listed(setup.printers(ctx.tenant), printer_json));
  });
  r.add("GET", "/v2/printers/{id}", [&setup](http::Context& ctx) {
    return reply(answered(setup.printer(ctx.tenant, ctx.ids[0]), printer_json));
  });
  r.add("POST", "/v2/printers", [&setup](http::Context& ctx) -> Result<http::Reply> {
    PrinterInput in;
    ZM_CHECK(read_printer(ctx.body, in));
    // As for outlets, a new printer must send a name even though the field itself is not marked
    // required.
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    return reply(setup.create_printer(ctx.tenant, in, ctx.idempotency, printer_json));
  });
  r.add("PUT", "/v2/printers/{id}", [&setup](http::Context& ctx) -> Result<http::Reply> {
    ZM_CHECK(body_object(ctx.body));
    return reply(
        answered(setup.update_printer(ctx.tenant, ctx.ids[0],
                                      [&](PrinterInput& in) { return read_printer(ctx.body, in); }),
                 printer_json));
  });
  r.add("DELETE", "/v2/printers/{id}", [&setup](http::Context& ctx) {
    return reply_deleted(setup.delete_printer(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });

  r.add("GET", "/v2/operating-hours", [&setup](http::Context& ctx) {
    return reply(answered(setup.hours(ctx.tenant), hours_json));
  });
  r.add("PUT", "/v2/operating-hours", [&setup](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(week, read_week(ctx.body));
    ZM_CHECK(setup.set_hours(ctx.tenant, week));
    // The hours are read back from the store, so the answer shows what was saved, in the same form
    // as the GET route.
    return reply(answered(setup.hours(ctx.tenant), hours_json));
  });

  // The handler holds its own copy of `s`, because finding the outlet's date needs both the stores
  // and the clock at request time.
  r.add("GET", "/v2/compliance/documents", [&setup, s](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(today, outlet_today(s, ctx.tenant));
    return reply(listed(setup.documents(ctx.tenant), document_json(today)));
  });
  r.add("GET", "/v2/compliance/documents/{id}",
        [&setup, s](http::Context& ctx) -> Result<http::Reply> {
          ZM_TRY(today, outlet_today(s, ctx.tenant));
          return reply(answered(setup.document(ctx.tenant, ctx.ids[0]), document_json(today)));
        });
  r.add("POST", "/v2/compliance/documents", [&setup, s](http::Context& ctx) -> Result<http::Reply> {
    DocumentInput in;
    ZM_CHECK(read_document(ctx.body, in));
    // Comes after the body's checks, so a malformed document is refused without looking up the
    // outlet, and before the create, so a failure here leaves nothing stored.
    ZM_TRY(today, outlet_today(s, ctx.tenant));
    return reply(setup.create_document(ctx.tenant, in, ctx.idempotency, document_json(today)));
  });
  r.add("PUT", "/v2/compliance/documents/{id}",
        [&setup, s](http::Context& ctx) -> Result<http::Reply> {
          ZM_CHECK(body_object(ctx.body));
          // The date is needed only for the answer but is found before the update; if that fails,
          // the document has not been changed.
          ZM_TRY(today, outlet_today(s, ctx.tenant));
          return reply(answered(
              setup.update_document(ctx.tenant, ctx.ids[0],
                                    [&](DocumentInput& in) { return read_document(ctx.body, in); }),
              document_json(today)));
        });
  r.add("DELETE", "/v2/compliance/documents/{id}", [&setup](http::Context& ctx) {
    return reply_deleted(setup.delete_document(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
}

}  // namespace zelmora::api
