// An outlet's set-up and the business's books on the real server binary, over SQLite and over
// PostgreSQL, with two workspaces: outlets with their legal identity, printers, weekly hours,
// licence documents, expenses, ledgers and bank accounts, and hostile bodies on every write.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>

#include "server/tests/fixtures.h"
#include "server/tests/two_tenant_test.h"

namespace zelmora::testing {
namespace {

// Turns the reply to a create into path text: the id is dumped as JSON, so a numeric 12 comes back
// as "12", ready to append to a URL. The status check is an EXPECT because gtest's fatal
// assertions need a function that returns void, so a failed create is reported here and the caller
// carries on.
std::string id_of(const HttpResult& r) {
  EXPECT_EQ(r.status, 201) << r.text;
  return r.body["data"]["id"].dump();
}

// Fixture for the tests below, each run once per store name listed at the bottom. alpha() and
// beta() give sessions of two separate businesses: alpha does most of the writing, and beta shows
// that none of it can be reached from outside.
class OutletTest : public TwoTenantTest {
 protected:
  OutletTest() : TwoTenantTest("outlets") {}

  // Each request of `s` refused with `status` and exactly `message`.
  struct Refusal {
    // Sent as it stands, so a case may leave out fields to test what is required.
    json body;
    int status;
    // Compared in full, so rewording a server message means changing the cases here too.
    std::string message;
  };
  // Sends the cases in order through one session and path. A method other than "POST" goes out as
  // a PUT. The checks are non-fatal, so one wrong answer does not hide the cases after it, and the
  // dumped body in the output tells which case failed. A body accepted by mistake would stay
  // stored and could affect later cases.
  void expect_refused(const Session& s, const std::string& method, const std::string& path,
                      const std::vector<Refusal>& cases) {
    for (const auto& c : cases) {
      HttpResult r = method == "POST" ? s.post(path, c.body) : s.put(path, c.body);
      EXPECT_EQ(r.status, c.status) << method << " " << path << " " << c.body.dump();
      EXPECT_EQ(r.body["message"], c.message) << c.body.dump();
    }
  }
};

// Follows one outlet from creation through edits and refusals to the view from the other business.
// The outlet made first is reused throughout, so its name, state and GSTIN must stay as created
// for the later checks to hold.
TEST_P(OutletTest, OutletsCarryTheirLegalIdentityAndAreAtOnceUsableBySessions) {
  // The body gives no state code, time zone, cutoff hour, status or outlet code, so the checks
  // below show what the server fills in. The GSTIN is sent in lower case to show that it is stored
  // in upper case.
  auto made = alpha().post("/v2/outlets", {{"name", "Koramangala"},
                                           {"address_line1", "80 Feet Road"},
                                           {"city", "Bengaluru"},
                                           {"state", "Karnataka"},
                                           {"postal_code", "560034"},
                                           {"gstin", "29aapfa1234c1z5"},
                                           {"fssai_number", "11223344556677"}});
  ASSERT_EQ(made.status, 201) << made.text;
  json o = made.body["data"];
  EXPECT_EQ(o["state_code"], "29");
  EXPECT_EQ(o["gstin"], "29AAPFA1234C1Z5");
  EXPECT_EQ(o["timezone"], "Asia/Kolkata");
  EXPECT_EQ(o["day_cutoff_hour"], 4);
  EXPECT_EQ(o["status"], "active");
  // The generated code is the id padded with zeros to four digits: id 7 gives LOC-0007 and id
  // 12345 gives LOC-12345. The min keeps the unsigned subtraction from wrapping round once an id
  // has more than four digits.
  EXPECT_EQ(o["code"], "LOC-" +
                           std::string(4 - std::min<std::size_t>(4, o["id"].dump().size()), '0') +
                           o["id"].dump());
  std::string path = "/v2/outlets/" + o["id"].dump();

  // The creating session (and every other of the business) may name the outlet at once.
  Session there = alpha();
  // Set on a separate Session object, so the alpha() calls that follow do not depend on this
  // outlet being selected.
  there.location_id = o["id"];
  EXPECT_EQ(there.get("/v2/printers").status, 200);
  EXPECT_EQ(alpha().get(path).body["data"]["name"], "Koramangala");
  // Sends two fields only. The GSTIN check below proves that a PUT merges into the stored outlet
  // and does not blank what the body leaves out.
  auto edited = alpha().put(path, {{"timezone", "Asia/Dubai"}, {"day_cutoff_hour", 5}});
  ASSERT_EQ(edited.status, 200) << edited.text;
  EXPECT_EQ(edited.body["data"]["timezone"], "Asia/Dubai");
  EXPECT_EQ(edited.body["data"]["gstin"], "29AAPFA1234C1Z5");

  // Faults in the body itself give 400, while a clash with a stored row gives 409; the MAIN case
  // relies on alpha already having an outlet with that code. The GSTIN ending C0Z5 differs from
  // the accepted one in its 13th character alone, and hour 24 is the first value past the allowed
  // range.
  expect_refused(
      alpha(), "POST", "/v2/outlets",
      {{{{"city", "Pune"}}, 400, "name: is required"},
       {{{"name", "X"}, {"state", "Maharashtra"}, {"gstin", "29AAPFA1234C1Z5"}},
        400,
        "gstin: belongs to state code 29, not the outlet's 27"},
       {{{"name", "X"}, {"gstin", "29AAPFA1234C0Z5"}}, 400, "gstin: is not a GSTIN"},
       {{{"name", "X"}, {"state", "Goa"}, {"state_code", "27"}},
        400,
        "state_code: 27 is not the code of Goa (30)"},
       {{{"name", "X"}, {"fssai_number", "1234"}},
        400,
        "fssai_number: must be the licence's 14 digits"},
       {{{"name", "X"}, {"timezone", "Mars/Olympus"}},
        400,
        "timezone: Mars/Olympus is not a time zone this server knows"},
       {{{"name", "X"}, {"postal_code", "01234"}}, 400, "postal_code: must be a 6-digit PIN code"},
       {{{"name", "X"}, {"code", "MAIN"}}, 409, "code: another outlet already has code MAIN"},
       {{{"name", "X"}, {"day_cutoff_hour", 24}},
        400,
        "day_cutoff_hour: must be a whole number from 0 to 23"}});
  // A refused edit changes nothing.
  expect_refused(alpha(), "PUT", path,
                 {{{{"name", "Renamed"}, {"gstin", "27AAPFA1234C1Z5"}},
                   400,
                   "gstin: belongs to state code 27, not the outlet's 29"}});
  // The refused body paired a valid new name with the bad GSTIN, so an edit applied field by field
  // would show up here as "Renamed". It named no state either, so the 29 in the message came from
  // the stored outlet.
  EXPECT_EQ(alpha().get(path).body["data"]["name"], "Koramangala");

  // Another business neither sees nor changes it, nor may its sessions name it.
  for (const auto& r : {beta().get(path), beta().put(path, {{"name", "Taken"}})}) {
    // The answer is 404 and not 403, so beta is not told that the id exists in another business.
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body["message"], "Outlet " + o["id"].dump() + " not found");
  }
  const HttpResult listed = beta().get("/v2/outlets");
  for (const auto& b : listed.body["data"]) EXPECT_NE(b["id"], o["id"]);
  Session intruder = beta();
  // The same step that worked for alpha above. Here the id is given as the session's location and
  // not in the path, and the refusal is a 403.
  intruder.location_id = o["id"];
  EXPECT_EQ(intruder.get("/v2/printers").status, 403);
  // Beta's outlet shows the identity it was set up with.
  json beta_outlet = beta().get("/v2/outlets").body["data"][0];
  EXPECT_EQ(beta_outlet["gstin"], "27AAPFB1234C1Z9");
  EXPECT_EQ(beta_outlet["state_code"], "27");
}

// Builds a network printer, then a USB printer that names it as backup, and takes the second
// through edits, refusals and the loss of its backup. The order matters: the backup has to exist
// before it is named, and is deleted last but one.
TEST_P(OutletTest, PrintersKeepTheFieldsOfTheirConnectionAndABackupOfTheSameOutlet) {
  // Carries a device that a network printer has no use for, which must come back null, and lists
  // "bill" twice, which must collapse to one entry with the order kept. Port and paper width are
  // left out to show their defaults, 9100 and 80.
  auto bill = alpha().post("/v2/printers", {{"name", "Billing Counter"},
                                            {"connection", "network"},
                                            {"address", "192.168.1.100"},
                                            {"device", "/dev/usb/lp0"},
                                            {"prints", {"bill", "report", "bill"}}});
  ASSERT_EQ(bill.status, 201) << bill.text;
  json b = bill.body["data"];
  EXPECT_EQ(b["port"], 9100);
  EXPECT_EQ(b["paper_mm"], 80);
  EXPECT_EQ(b["device"], nullptr);
  EXPECT_EQ(b["prints"], json({"bill", "report"}));
  std::string kot = id_of(alpha().post("/v2/printers", {{"name", "Main Kitchen KOT"},
                                                        {"connection", "usb"},
                                                        {"device", "/dev/usb/lp1"},
                                                        {"paper_mm", 58},
                                                        {"prints", {"kot"}},
                                                        {"stations", {"Main Kitchen", "Tandoor"}},
                                                        {"backup_printer_id", b["id"]}}));
  std::string kot_path = "/v2/printers/" + kot;
  json k = alpha().get(kot_path).body["data"];
  EXPECT_EQ(k["backup_printer_id"], b["id"]);
  EXPECT_EQ(k["port"], nullptr);
  EXPECT_EQ(k["stations"], json({"Main Kitchen", "Tandoor"}));

  // Switching to a queue drops the device; the queue name is required.
  auto queued = alpha().put(kot_path, {{"connection", "queue"}, {"queue", "kitchen_kot-1"}});
  ASSERT_EQ(queued.status, 200) << queued.text;
  EXPECT_EQ(queued.body["data"]["device"], nullptr);
  EXPECT_EQ(queued.body["data"]["queue"], "kitchen_kot-1");

  // A printer that really exists, so that naming it as alpha's backup is refused for belonging to
  // someone else and not for being an unknown id.
  std::string beta_printer = id_of(beta().post(
      "/v2/printers", {{"name", "Beta Bill"}, {"connection", "queue"}, {"queue", "beta"}}));
  // Ids are turned back into numbers because id_of returns text, and a quoted id would test the
  // wrong thing. The printer is a queue by now and was never given an address, so switching it to
  // "network" with nothing else fails on the address: the check looks at the merged printer and
  // not just at the body.
  expect_refused(
      alpha(), "PUT", kot_path,
      {{{{"backup_printer_id", std::stoll(kot)}},
        400,
        "backup_printer_id: a printer cannot back up itself"},
       {{{"backup_printer_id", std::stoll(beta_printer)}},
        400,
        "backup_printer_id: is not another printer of this outlet"},
       {{{"connection", "network"}}, 400, "address: must be an IPv4 address or a host name"},
       {{{"queue", "kitchen queue"}},
        400,
        "queue: must be a print queue name of letters, digits, '_' or '-'"}});
  expect_refused(alpha(), "POST", "/v2/printers",
                 {{{{"name", "X"}, {"address", "192.168.1.256"}},
                   400,
                   "address: must be an IPv4 address or a host name"},
                  {{{"name", "X"}, {"address", "-printer.local"}},
                   400,
                   "address: must be an IPv4 address or a host name"},
                  {{{"name", "X"}, {"address", "printer.local"}, {"port", 0}},
                   400,
                   "port: must be a whole number from 1 to 65535"},
                  {{{"name", "X"}, {"address", "printer.local"}, {"port", 65536}},
                   400,
                   "port: must be a whole number from 1 to 65535"},
                  {{{"name", "X"}, {"address", "printer.local"}, {"paper_mm", 72}},
                   400,
                   "paper_mm: must be 58 or 80"},
                  {{{"name", "X"}, {"connection", "usb"}, {"device", "/etc/passwd"}},
                   400,
                   "device: must be a USB printer device such as /dev/usb/lp0"},
                  {{{"name", "X"}, {"connection", "usb"}, {"device", "/dev/usb/lp0/../../sda"}},
                   400,
                   "device: must be a USB printer device such as /dev/usb/lp0"},
                  {{{"name", "X"}, {"connection", "serial"}},
                   400,
                   "connection: must be network, usb or queue"},
                  {{{"name", "X"}, {"address", "10.0.0.9"}, {"prints", {"fax"}}},
                   400,
                   "prints[0]: must be bill, kot or report"},
                  {{{"name", "X"}, {"address", "10.0.0.9"}, {"prints", json::array()}},
                   400,
                   "prints: must name bill, kot or report"},
                  {{{"address", "10.0.0.9"}}, 400, "name: is required"}});

  // All three requests are sent while the list is built, before the first check runs. Beta's
  // delete must have had no effect, since alpha still reads and deletes this printer below.
  for (const auto& r :
       {beta().get(kot_path), beta().put(kot_path, {{"name", "Taken"}}), beta().del(kot_path)}) {
    EXPECT_EQ(r.status, 404);
  }
  // Deleting the backup leaves the printer that fell back on it without one.
  EXPECT_EQ(alpha().del("/v2/printers/" + b["id"].dump()).status, 200);
  EXPECT_EQ(alpha().get(kot_path).body["data"]["backup_printer_id"], nullptr);
  EXPECT_EQ(alpha().del(kot_path).status, 200);
  EXPECT_EQ(alpha().get(kot_path).status, 404);
}

// Reads beta's week as set up, saves a new one for alpha, then tries weeks that each break one
// rule. Beta's week is not written, which lets the last check tell the two outlets apart.
TEST_P(OutletTest, OperatingHoursHoldSplitShiftsAndRefuseOverlaps) {
  auto shown = beta().get("/v2/operating-hours");
  ASSERT_EQ(shown.status, 200);
  ASSERT_EQ(shown.body["data"]["days"].size(), 7u);
  EXPECT_EQ(shown.body["data"]["days"][0],
            json({{"weekday", "Monday"},
                  {"closed", false},
                  {"slots", {{{"open", "11:00"}, {"close", "23:30"}}}}}));

  // Builds a full week from Monday's slots and a complete Sunday entry; Tuesday to Saturday are
  // fixed at 11:00 to 15:00. Monday is index 0 and Sunday index 6, which the checks and the edits
  // below rely on. Monday carries no "closed" flag, so it counts as an open day.
  auto week = [](json monday_slots, json sunday) {
    json days = json::array();
    days.push_back({{"weekday", "Monday"}, {"slots", monday_slots}});
    for (const char* d : {"Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
      days.push_back({{"weekday", d}, {"slots", {{{"open", "11:00"}, {"close", "15:00"}}}}});
    }
    days.push_back(sunday);
    return json{{"days", days}};
  };
  // Given out of order on purpose: the saved week must list 11:00 before 19:00. A close earlier
  // than its open means the next day, so 19:00-01:30 ends on Tuesday at 01:30, well before Tuesday
  // opens at 11:00.
  json split = {{{"open", "19:00"}, {"close", "01:30"}}, {{"open", "11:00"}, {"close", "15:00"}}};
  auto saved =
      alpha().put("/v2/operating-hours",
                  week(split, {{"weekday", "Sunday"}, {"closed", true}, {"slots", split}}));
  ASSERT_EQ(saved.status, 200) << saved.text;
  const json& days = saved.body["data"]["days"];
  EXPECT_EQ(days[0]["slots"], json({{{"open", "11:00"}, {"close", "15:00"}},
                                    {{"open", "19:00"}, {"close", "01:30"}}}));
  // Sunday was sent as closed but with slots; closing wins and the slots are dropped.
  EXPECT_EQ(days[6], json({{"weekday", "Sunday"}, {"closed", true}, {"slots", json::array()}}));

  // Closes at 22:00, clear of Monday's opening, so a refusal below that uses it comes from the
  // other change made to the week.
  json open_sunday = {{"weekday", "Sunday"}, {"slots", {{{"open", "10:00"}, {"close", "22:00"}}}}};
  json two_days = week({{{"open", "11:00"}, {"close", "15:00"}}}, open_sunday);
  // Renames Tuesday, which keeps seven entries, so the week passes a count and has to be caught as
  // a duplicate.
  two_days["days"][1]["weekday"] = "Monday";
  json six = week({{{"open", "11:00"}, {"close", "15:00"}}}, open_sunday);
  // Removes Sunday, the last entry, leaving six different days.
  six["days"].erase(6);
  // Slots are compared in order of opening: 14:30 falls before the 15:00 close, and 18:00-01:00 is
  // followed by a 22:00 slot, so it is not the day's last. The week wraps round: Sunday's
  // 20:00-12:00 runs to noon on Monday, past the 11:00 opening. Badly written times are reported
  // by index, as in days[0], and clashes between slots by weekday name. "9:00" fails because the
  // hour needs two digits.
  expect_refused(
      alpha(), "PUT", "/v2/operating-hours",
      {{week({{{"open", "11:00"}, {"close", "15:00"}}, {{"open", "14:30"}, {"close", "18:00"}}},
             open_sunday),
        400, "days[Monday].slots: 11:00-15:00 overlaps 14:30-18:00"},
       {week({{{"open", "22:00"}, {"close", "02:00"}}, {{"open", "18:00"}, {"close", "01:00"}}},
             open_sunday),
        400, "days[Monday].slots: only the day's last slot may run past midnight, not 18:00-01:00"},
       {week({{{"open", "11:00"}, {"close", "11:00"}}}, open_sunday), 400,
        "days[Monday].slots: 11:00-11:00 opens and closes at the same time"},
       {week({{{"open", "24:00"}, {"close", "15:00"}}}, open_sunday), 400,
        "days[0].slots[0].open: must be a time HH:MM"},
       {week({{{"open", "9:00"}, {"close", "15:00"}}}, open_sunday), 400,
        "days[0].slots[0].open: must be a time HH:MM"},
       {week(json::array(), open_sunday), 400,
        "days[Monday].slots: an open day needs at least one slot"},
       {week({{{"open", "11:00"}, {"close", "15:00"}}},
             {{"weekday", "Sunday"}, {"slots", {{{"open", "20:00"}, {"close", "12:00"}}}}}),
        400, "days[Sunday].slots: 20:00-12:00 overlaps the next day's 11:00-15:00"},
       {two_days, 400, "days[1].weekday: Monday is listed twice"},
       {six, 400, "days: must list the seven days of the week"}});
  // Refused weeks changed nothing.
  EXPECT_EQ(alpha().get("/v2/operating-hours").body["data"], saved.body["data"]);
  // Each outlet has its own week.
  EXPECT_EQ(beta().get("/v2/operating-hours").body["data"]["days"][6]["closed"], false);
}

// Status is worked out from the days between the outlet's today and the expiry date, so the test
// gives dates as offsets from today and not as fixed days.
TEST_P(OutletTest, LicenceDocumentsTakeTheirStatusFromTheOutletsToday) {
  // Picks both sides of each boundary: 31 days is still valid and 30 is the first to warn, while a
  // licence that expires today only warns and one from yesterday has expired. The single day is
  // there for the wording, "1 day" and not "1 days".
  const struct {
    int days;
    std::string status, text;
  } cases[] = {{31, "valid", "Valid"},
               {30, "expiring_soon", "Expires in 30 days"},
               {1, "expiring_soon", "Expires in 1 day"},
               {0, "expiring_soon", "Expires today"},
               {-1, "expired", "Expired"}};
  for (const auto& c : cases) {
    auto r =
        alpha().post("/v2/compliance/documents", {{"doc_type", "Fire NOC"},
                                                  {"doc_number", "FIRE-" + std::to_string(c.days)},
                                                  {"expiry_date", india_date(c.days)}});
    // Fatal, because the checks below read fields that a refused create would not return.
    ASSERT_EQ(r.status, 201) << r.text;
    EXPECT_EQ(r.body["data"]["status"], c.status) << c.days;
    EXPECT_EQ(r.body["data"]["status_text"], c.text) << c.days;
    EXPECT_EQ(r.body["data"]["days_left"], c.days);
    EXPECT_EQ(r.body["data"]["issue_date"], nullptr);
  }
  std::string fssai =
      id_of(alpha().post("/v2/compliance/documents", {{"doc_type", "FSSAI Food License"},
                                                      {"doc_number", "11522998000123"},
                                                      {"issue_date", "2025-01-01"},
                                                      {"expiry_date", "2030-12-31"}}));
  std::string path = "/v2/compliance/documents/" + fssai;
  // The expired document was created fifth, after the ones due in 31, 30, 1 and 0 days, so finding
  // it first shows that the list is sorted and not in order of creation.
  const json listed = alpha().get("/v2/compliance/documents").body["data"];
  EXPECT_EQ(listed[0]["status"], "expired");  // soonest expiry first
  auto renewed = alpha().put(path, {{"expiry_date", "2031-12-31"}});
  ASSERT_EQ(renewed.status, 200) << renewed.text;
  EXPECT_EQ(renewed.body["data"]["issue_date"], "2025-01-01");

  // The number is checked according to the document type: 13 digits fail for FSSAI and a non-GSTIN
  // fails for GST, while a Fire NOC takes a short number such as F-1. 2030-02-30 has the right
  // shape but is no real date. A missing expiry date gets the same message as a malformed one.
  expect_refused(
      alpha(), "POST", "/v2/compliance/documents",
      {{{{"doc_type", "FSSAI Food License"},
         {"doc_number", "1152299800012"},
         {"expiry_date", "2030-01-01"}},
        400,
        "doc_number: must be the FSSAI licence's 14 digits"},
       {{{"doc_type", "GST Registration Certificate"},
         {"doc_number", "NOT-A-GSTIN"},
         {"expiry_date", "2030-01-01"}},
        400,
        "doc_number: must be the GSTIN of the registration"},
       {{{"doc_type", "Pet Licence"}, {"doc_number", "P-1"}, {"expiry_date", "2030-01-01"}},
        400,
        "doc_type: must be FSSAI Food License, GST Registration Certificate, Municipal Trade "
        "License, Fire NOC or Liquor License"},
       {{{"doc_type", "Fire NOC"}, {"doc_number", "F-1"}, {"expiry_date", "2030-02-30"}},
        400,
        "expiry_date: must be a date written YYYY-MM-DD"},
       {{{"doc_type", "Fire NOC"}, {"doc_number", "F-1"}},
        400,
        "expiry_date: must be a date written YYYY-MM-DD"},
       {{{"doc_type", "Fire NOC"},
         {"doc_number", "F-1"},
         {"issue_date", "2031-01-01"},
         {"expiry_date", "2030-01-01"}},
        400,
        "issue_date: is after the expiry date"},
       {{{"doc_number", "F-1"}, {"expiry_date", "2030-01-01"}}, 400, "doc_type: is required"}});
  // Beta's edit and delete are among these requests, so the document must still be there for
  // alpha's own delete to return 200.
  for (const auto& r :
       {beta().get(path), beta().put(path, {{"doc_number", "X"}}), beta().del(path)}) {
    EXPECT_EQ(r.status, 404);
  }
  EXPECT_EQ(alpha().del(path).status, 200);
  EXPECT_EQ(alpha().get(path).status, 404);
}

TEST_P(OutletTest, ExpensesAreLoggedInPaiseAndNeverDatedAhead) {
  // Amounts travel in rupees: 14500.5 is 1450050 paise, and must come back as the same number.
  auto made = alpha().post("/v2/finance/expenses", {{"amount", 14500.5},
                                                    {"category_id", 1},
                                                    {"expense_date", "2026-08-12"},
                                                    {"notes", "Vegetables"}});
  ASSERT_EQ(made.status, 201) << made.text;
  json e = made.body["data"];
  EXPECT_EQ(e["amount"], 14500.5);
  EXPECT_EQ(e["category_name"], "Raw Material & Ingredients");
  EXPECT_EQ(e["created_by"], "Admin");
  std::string path = "/v2/finance/expenses/" + e["id"].dump();
  // Shows two allowances at once: an amount may be sent as text, and an expense without a date is
  // dated today.
  auto today = alpha().post("/v2/finance/expenses", {{"amount", "8200"}, {"category_id", 2}});
  ASSERT_EQ(today.status, 201) << today.text;
  std::string date = today.body["data"]["expense_date"];
  EXPECT_TRUE(date == india_date(0) || date == india_date(-1)) << date;  // a midnight between

  // The counts need a today later than August 2026. The undated expense then falls outside this
  // range but inside the open-ended one from 13 August, which in turn leaves out the expense of
  // the 12th. A range that ends before it starts is a 400 and not an empty list.
  auto in_august = alpha().get("/v2/finance/expenses?from=2026-08-01&to=2026-08-31");
  ASSERT_EQ(in_august.status, 200);
  ASSERT_EQ(in_august.body["data"].size(), 1u);
  EXPECT_EQ(in_august.body["data"][0]["id"], e["id"]);
  EXPECT_EQ(alpha().get("/v2/finance/expenses?from=2026-08-13").body["data"].size(), 1u);
  EXPECT_EQ(alpha().get("/v2/finance/expenses?from=2026-13-01").status, 400);
  EXPECT_EQ(alpha().get("/v2/finance/expenses?from=2026-08-02&to=2026-08-01").status, 400);
  EXPECT_EQ(alpha().get("/v2/finance/expense-categories").body["data"][2]["name"],
            "Packaging & Disposables");

  // Zero and negative amounts are told apart by message. 10.005 rupees would be 1000.5 paise,
  // hence the whole-paise rule. The future date is two days ahead because tomorrow could become
  // today if midnight passed between building the body and the server's check. 2026 is no leap
  // year, so 29 February is refused.
  expect_refused(
      alpha(), "POST", "/v2/finance/expenses",
      {{{{"amount", -5}}, 400, "amount: must be an amount of at least 0"},
       {{{"amount", 0}}, 400, "amount: must be more than 0"},
       {{{"amount", 10.005}}, 400, "amount: must be whole paise (at most 2 decimals)"},
       {{{"amount", 100000000.01}}, 400, "amount: must be at most 1,00,00,000"},
       {{{"amount", 1e300}}, 400, "amount: must be an amount of at least 0"},
       {{{"category_id", 1}}, 400, "amount: is required"},
       {{{"amount", 10}, {"category_id", 99}}, 400, "category_id: is not an expense category"},
       {{{"amount", 10}, {"expense_date", india_date(2)}}, 400, "expense_date: is in the future"},
       {{{"amount", 10}, {"expense_date", "2026-02-29"}},
        400,
        "expense_date: must be a date written YYYY-MM-DD"},
       {{{"amount", 10}, {"expense_date", "12/08/2026"}},
        400,
        "expense_date: must be a date written YYYY-MM-DD"}});

  for (const auto& r : {beta().get(path), beta().del(path)}) EXPECT_EQ(r.status, 404);
  EXPECT_TRUE(beta().get("/v2/finance/expenses").body["data"].empty());
  EXPECT_EQ(alpha().del(path).status, 200);
  EXPECT_EQ(alpha().get(path).status, 404);
}

// Covers two kinds of record that must be unique within a business: ledgers by code and bank
// accounts by number. Each clash is a 409.
TEST_P(OutletTest, LedgersAndBankAccountsBelongToTheirBusinessAndAccountsShowMasked) {
  auto ledger = alpha().post("/v2/finance/ledgers", {{"name", "Cash in Hand"}, {"type", "Asset"}});
  ASSERT_EQ(ledger.status, 201) << ledger.text;
  EXPECT_EQ(ledger.body["data"]["type"], "asset");
  // No code was sent, so the server makes one. rfind with position 0 can match only at the start,
  // which makes this a prefix test.
  EXPECT_EQ(ledger.body["data"]["code"].get<std::string>().rfind("LED-", 0), 0u);
  ASSERT_EQ(
      alpha()
          .post("/v2/finance/ledgers", {{"name", "Rent"}, {"type", "expense"}, {"code", "EXP-01"}})
          .status,
      201);
  expect_refused(alpha(), "POST", "/v2/finance/ledgers",
                 {{{{"name", "Again"}, {"type", "expense"}, {"code", "EXP-01"}},
                   409,
                   "code: another ledger already has code EXP-01"},
                  {{{"name", "X"}, {"type", "goodwill"}},
                   400,
                   "type: must be asset, liability, equity, income or expense"},
                  {{{"type", "asset"}}, 400, "name: is required"}});

  // The number is typed with spaces and the IFSC in lower case, to show that both are tidied
  // before they are stored. The code is sent as "ifsc" but returned as "ifsc_code".
  auto bank = alpha().post("/v2/finance/bank-accounts", {{"bank_name", "HDFC Bank"},
                                                         {"account_name", "Alpha Bistro"},
                                                         {"account_number", "5010 0123 4567 89"},
                                                         {"ifsc", "hdfc0001234"}});
  ASSERT_EQ(bank.status, 201) << bank.text;
  EXPECT_EQ(bank.body["data"]["account_number"], "XXXX6789");
  EXPECT_EQ(bank.body["data"]["ifsc_code"], "HDFC0001234");
  // Searches the raw reply and not one field, so the full number is caught wherever it might
  // appear.
  EXPECT_EQ(bank.text.find("50100123456789"), std::string::npos);
  auto listed = alpha().get("/v2/finance/bank-accounts");
  EXPECT_EQ(listed.text.find("50100123456789"), std::string::npos);
  EXPECT_EQ(listed.body["data"][0]["account_number"], "XXXX6789");
  // The same account as above without the spaces. Listing it again must clash, which shows that
  // accounts are compared by their digits and not as typed.
  json account = {{"bank_name", "X"}, {"account_number", "50100123456789"}};
  // Returns a copy of the base account with the given fields added or replaced, so the cases do
  // not affect one another.
  auto with = [&](json fields) {
    json b = account;
    b.update(fields);
    return b;
  };
  // The two malformed IFSC cases reuse the number already listed yet get 400, so the format is
  // checked before the duplicate. One has 1 where the fifth character must be 0, the other a digit
  // among the first four letters. 12345678 has eight digits, one too few.
  expect_refused(
      alpha(), "POST", "/v2/finance/bank-accounts",
      {{with({{"ifsc", "HDFC0001234"}}), 409, "account_number: this account is already listed"},
       {with({{"ifsc", "HDFC1001234"}}), 400, "ifsc: must be 4 letters, 0 and 6 letters or digits"},
       {with({{"ifsc", "HDF00001234"}}), 400, "ifsc: must be 4 letters, 0 and 6 letters or digits"},
       {with({{"ifsc", "HDFC0001234"}, {"account_number", "12345678"}}), 400,
        "account_number: must be 9 to 18 digits"},
       {with({{"ifsc", "HDFC0001234"}, {"account_number", "1234567890abc"}}), 400,
        "account_number: must be 9 to 18 digits"}});
  // The same account may be listed by another business, which sees only its own.
  EXPECT_EQ(beta().post("/v2/finance/bank-accounts", with({{"ifsc", "HDFC0001234"}})).status, 201);
  EXPECT_EQ(beta().get("/v2/finance/bank-accounts").body["data"].size(), 1u);
  // Alpha has two ledgers by now, so an empty list here means that they are kept to their own
  // business.
  EXPECT_TRUE(beta().get("/v2/finance/ledgers").body["data"].empty());
}

// Every new write refuses malformed bodies with a 4xx and a message, and the server lives on.
TEST_P(OutletTest, HostileBodiesAreRefusedAndTheServerLivesOn) {
  // The printer and the document are created first so that the PUT cases reach rows that exist and
  // are refused for their bodies, not for a missing id.
  std::string printer =
      "/v2/printers/" +
      id_of(alpha().post("/v2/printers", {{"name", "Hostile"}, {"address", "10.0.0.1"}}));
  std::string doc =
      "/v2/compliance/documents/" +
      id_of(alpha().post(
          "/v2/compliance/documents",
          {{"doc_type", "Fire NOC"}, {"doc_number", "F"}, {"expiry_date", "2030-01-01"}}));
  std::string outlet = "/v2/outlets/" + alpha().get("/v2/outlets").body["data"][0]["id"].dump();
  // Ends as 201 arrays, one inside the other. json::array is spelled out so that each pass adds a
  // level, where plain braces round a single value could be taken as a copy of it.
  json deep = json::array();
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  const std::string huge(300'000, 'x');
  json many_days = json::array();
  for (int i = 0; i < 100000; ++i) many_days.push_back({{"weekday", "Monday"}});
  // Mixes wrong types, oversized text, deep nesting, numbers out of range, and SQL or shell text
  // in ordinary fields. The outlet with id 99999999999 has a well-formed body and is refused
  // because no such outlet exists. The amount "1e5" is refused although plain digits in a string
  // are accepted elsewhere.
  const struct {
    const char* method;
    std::string path;
    json body;
  } cases[] = {
      {"POST", "/v2/outlets", json::array({1})},
      {"POST", "/v2/outlets", {{"name", json::object()}}},
      {"POST", "/v2/outlets", {{"name", huge}}},
      {"POST", "/v2/outlets", {{"name", "X"}, {"code", "A'; DROP TABLE locations; --"}}},
      {"POST", "/v2/outlets", {{"name", "X"}, {"day_cutoff_hour", "NaN"}}},
      {"PUT", outlet, {{"gstin", deep}}},
      {"PUT", outlet, {{"name", ""}}},
      {"PUT", "/v2/outlets/99999999999", {{"name", "Nobody"}}},
      {"POST", "/v2/printers", {{"name", "X"}, {"address", huge}}},
      {"POST", "/v2/printers", {{"name", "X"}, {"address", "1.2.3.4"}, {"port", 1e300}}},
      {"POST", "/v2/printers", {{"name", "X"}, {"address", "1.2.3.4"}, {"stations", huge}}},
      {"POST",
       "/v2/printers",
       {{"name", "X"}, {"address", "1.2.3.4"}, {"stations", json::array({nullptr})}}},
      {"POST",
       "/v2/printers",
       {{"name", "X"}, {"address", "1.2.3.4"}, {"prints", json::array({json::array()})}}},
      {"POST", "/v2/printers", {{"name", "X"}, {"address", "1.2.3.4"}, {"backup_printer_id", -1}}},
      {"PUT", printer, {{"connection", "usb"}, {"device", "/dev/usb/lp0;reboot"}}},
      {"PUT", printer, json::array()},
      {"PUT", "/v2/operating-hours", {{"days", many_days}}},
      {"PUT", "/v2/operating-hours", {{"days", "Monday"}}},
      {"PUT", "/v2/operating-hours", {{"days", json::array({1, 2, 3, 4, 5, 6, 7})}}},
      {"PUT", "/v2/operating-hours", json::array()},
      {"POST", "/v2/compliance/documents", {{"doc_type", deep}}},
      {"POST",
       "/v2/compliance/documents",
       {{"doc_type", "Fire NOC"}, {"doc_number", huge}, {"expiry_date", "2030-01-01"}}},
      {"PUT", doc, {{"expiry_date", "9999-99-99"}}},
      {"PUT", doc, {{"doc_number", nullptr}, {"expiry_date", 20300101}}},
      {"POST", "/v2/finance/expenses", {{"amount", "1e5"}}},
      {"POST", "/v2/finance/expenses", {{"amount", 10}, {"category_id", "1 OR 1=1"}}},
      {"POST", "/v2/finance/expenses", {{"amount", 10}, {"notes", huge}}},
      {"POST", "/v2/finance/ledgers", {{"name", huge}, {"type", "asset"}}},
      {"POST", "/v2/finance/ledgers", {{"name", "X"}, {"type", json::array()}}},
      {"POST",
       "/v2/finance/bank-accounts",
       {{"bank_name", "X"}, {"account_number", 1e300}, {"ifsc", "HDFC0001234"}}},
      {"POST", "/v2/finance/bank-accounts", {{"bank_name", deep}}},
  };
  for (const auto& c : cases) {
    std::string m = c.method;
    HttpResult r = m == "POST" ? alpha().post(c.path, c.body) : alpha().put(c.path, c.body);
    // Cut to 80 characters so that a failure with one of the huge bodies does not flood the
    // output.
    std::string what = m + " " + c.path + " " + c.body.dump().substr(0, 80);
    // Any 4xx will do, since the point here is that the server refuses and does not fail; exact
    // messages are checked in the tests above.
    EXPECT_TRUE(r.status >= 400 && r.status < 500) << r.status << " " << what;
    EXPECT_TRUE(r.body["message"].is_string()) << what;
    // Fatal, unlike the checks before it: once the server stops answering, later cases would fail
    // too, and stopping here names the request that brought it down.
    ASSERT_EQ(http_call(port(), "GET", "/healthz").status, 200) << "after " << what;
  }
  // The refused edits to these two rows must have left the stored values as they were created.
  EXPECT_EQ(alpha().get(printer).body["data"]["address"], "10.0.0.1");
  EXPECT_EQ(alpha().get(doc).body["data"]["expiry_date"], "2030-01-01");
}

// Uses the store name as the test's suffix, as in Stores/OutletTest.<test>/sqlite. gtest requires
// these suffixes to be unique and made of letters, digits or underscores, so a new store name has
// to fit that.
INSTANTIATE_TEST_SUITE_P(Stores, OutletTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::testing
