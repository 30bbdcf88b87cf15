// Cash register shifts on the real server binary, over SQLite and over PostgreSQL, with two
// workspaces: a shift with cash, UPI and card sales, a drop, a pay-out, a cash refund and a count
// gives the exact expected cash, variance and tender totals; two registers open at one outlet each
// count only the payments, refunds and drops taken at them; a closed shift cannot be changed or
// closed again; tenant isolation; hostile requests; the outlet's GST rates.
#include <gtest/gtest.h>

#include "server/tests/fixtures.h"
#include "server/tests/two_tenant_test.h"

namespace zelmora::testing {
namespace {

// Drives cash shifts through HTTP requests, with every test run once for each store. A test opens
// a shift, places and pays orders, and reads the shift back, whose report is marked X while open
// and Z once closed. Requests and replies carry rupees, not paise. Payments that name no shift
// depend on which registers are open at that moment, so the order of opening, paying and closing
// is part of what is tested. Tests that open shifts close them all again before they end.
class ShiftTest : public TwoTenantTest {
 protected:
  ShiftTest() : TwoTenantTest("shifts") {}

  // Returns the raw reply without expecting success, so refusals can be examined. The default for
  // extra is a JSON null, not an empty object, and update throws on null; hence the check. Keys in
  // extra replace those already in the body.
  static HttpResult try_pay(const Session& s, const json& o, const std::string& method,
                            json extra = {}) {
    json body = {{"order_id", o["id"]}, {"amount", o["total_amount"]}, {"method", method}};
    if (extra.is_object()) body.update(extra);
    return s.post("/v2/payments", body);
  }
  static json open(const Session& s, const std::string& register_name, double float_rupees) {
    auto r =
        s.post("/v2/shifts", {{"register_name", register_name}, {"opening_float", float_rupees}});
    // A fatal assertion cannot be used here because it needs a function returning void. After a
    // failed opening the caller goes on with whatever data the reply held.
    EXPECT_EQ(r.status, 201) << r.text;
    return r.body["data"];
  }
  // dump prints a numeric id without quotes, which is what the URL needs; a string id would come
  // out quoted.
  static std::string path(const json& shift, const std::string& tail = "") {
    return "/v2/shifts/" + shift["id"].dump() + tail;
  }
  // A method that is absent from the report gives null. Indexing that null gives null again, so an
  // expectation on its sales fails instead of throwing.
  static json tender(const json& report, const std::string& method) {
    for (const auto& t : report["tenders"]) {
      if (t["method"] == method) return t;
    }
    return nullptr;
  }
};

TEST_P(ShiftTest, ASaleDayGivesExactExpectedCashVarianceAndTenderTotals) {
  const Session& s = alpha();
  json shift = open(s, "Counter 1", 2000);
  EXPECT_EQ(shift["status"], "open");
  EXPECT_EQ(shift["opened_by"], "Admin");
  EXPECT_EQ(shift["opening_float"], 2000);
  // The float differs from the first, so it is the register name alone that collides.
  auto twice = s.post("/v2/shifts", {{"register_name", "Counter 1"}, {"opening_float", 100}});
  EXPECT_EQ(twice.status, 409) << twice.text;
  EXPECT_NE(twice.body.value("message", "").find("already has an open shift"), std::string::npos);

  pay_order(s, place_order(s, {{1000, 1}}), "cash", {{"cash_tendered", 1100}});  // 1050, change 50
  pay_order(s, place_order(s, {{500, 2}}), "upi");                               // 1050
  pay_order(s, place_order(s, {{400, 1}}), "card");                              // 420
  // With 5 percent tax, 300 + 2 × 200 = 700 becomes 735. Refunding one of the two 200 items gives
  // back 210, tax included.
  json refunded = place_order(s, {{300, 1}, {200, 2}});                          // 735
  pay_order(s, refunded, "cash");
  auto refund =
      s.post("/v2/orders/" + refunded["id"].dump() + "/refund",
             {{"reason", "Cold food"},
              {"lines", {{{"order_item_id", refunded["items"][1]["id"]}, {"quantity", 1}}}}});
  ASSERT_EQ(refund.status, 201) << refund.text;  // 210 back in cash
  auto drop = s.post(path(shift, "/movements"),
                     {{"kind", "drop"}, {"amount", 1500}, {"reason", "Mid-shift safe drop"}});
  ASSERT_EQ(drop.status, 201) << drop.text;
  auto payout = s.post(path(shift, "/movements"),
                       {{"kind", "payout"}, {"amount", 200}, {"reason", "Milk from the market"}});
  ASSERT_EQ(payout.status, 201) << payout.text;

  // X report: 2000 + (1100 - 50) + 735 - 210 - 1500 - 200.
  json x = s.get(path(shift)).body["data"];
  EXPECT_EQ(x["report"]["kind"], "X");
  EXPECT_EQ(x["expected_cash"], 1875);
  // While the shift is open nothing has been counted, and closing cash shows the expected amount.
  EXPECT_EQ(x["closing_cash"], 1875);
  // Cash taken is what customers handed over, before change: 1100 + 735 = 1835. JSON numbers
  // compare by value, so 2000 and 2000.0 are equal.
  EXPECT_EQ(x["report"]["cash"],
            json::parse(R"({"opening_float":2000.0,"cash_taken":1835.0,"change_given":50.0,
                            "drops":1500.0,"payouts":200.0,"refunds":210.0,"expected":1875.0})"));
  // Sales leave the change out: 1835 - 50 = 1785, less the 210 refund is 1575. Drops and pay-outs
  // move drawer cash but are not sales, so they do not appear here.
  EXPECT_EQ(tender(x["report"], "cash"),
            json::parse(R"({"method":"cash","payments":2,"sales":1785.0,"refunds":210.0,
                            "net":1575.0})"));
  // UPI and card count towards total sales, 1785 + 1050 + 420 = 3255, but never enter the drawer
  // figures.
  EXPECT_EQ(tender(x["report"], "upi")["sales"], 1050);
  EXPECT_EQ(tender(x["report"], "card")["sales"], 420);
  EXPECT_EQ(x["report"]["total_sales"], 3255);
  EXPECT_EQ(x["report"]["net_sales"], 3045);
  // Stops before the index below if the list is short.
  ASSERT_EQ(x["movements"].size(), 2u);
  EXPECT_EQ(x["movements"][0]["staff_name"], "Admin");
  json current = s.get("/v2/shifts/current").body["data"];
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0]["id"], shift["id"]);

  // More out than the drawer should hold is refused.
  auto too_much = s.post(path(shift, "/movements"),
                         {{"kind", "drop"}, {"amount", 1875.01}, {"reason", "All of it"}});
  // One paisa above the expected 1875. The request itself is well formed, so the answer is 409,
  // not 400.
  EXPECT_EQ(too_much.status, 409) << too_much.text;

  // Counted 3×500 + 200 + 100 + 50 + 20 + ₹4.50 in coins = 1874.50: short by 0.50.
  auto close = s.post(
      path(shift, "/close"),
      {{"counts",
        {{"500", 3}, {"200", 1}, {"100", 1}, {"50", 1}, {"20", 1}, {"10", 0}, {"coins", 4.5}}}});
  ASSERT_EQ(close.status, 200) << close.text;
  json z = close.body["data"];
  EXPECT_EQ(z["status"], "closed");
  EXPECT_EQ(z["report"]["kind"], "Z");
  EXPECT_EQ(z["counted_cash"], 1874.5);
  EXPECT_EQ(z["expected_cash"], 1875);
  // Counted less expected, so a shortage is negative.
  EXPECT_EQ(z["variance"], -0.5);
  EXPECT_EQ(z["closed_by"], "Admin");
  EXPECT_EQ(z["count"]["500"], 3);
  EXPECT_EQ(z["count"]["coins"], 4.5);

  // Closed is final: later sales, movements and a second close leave it as it was.
  pay_order(s, place_order(s, {{100, 1}}), "cash");
  // The 105 cash sale just made would alter payments, sales and cash if it reached this shift.
  // Comparing the whole report shows that none of them moved.
  EXPECT_EQ(s.get(path(shift)).body["data"]["report"], z["report"]);
  // The body is a valid count, so the refusal can come only from the shift being closed.
  auto again = s.post(path(shift, "/close"), {{"counts", {{"500", 4}}}});
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.body.value("message", "").find("cannot be closed twice"), std::string::npos)
      << again.text;
  EXPECT_EQ(
      s.post(path(shift, "/movements"), {{"kind", "drop"}, {"amount", 1}, {"reason", "x"}}).status,
      409);
  EXPECT_EQ(s.get("/v2/shifts/current").body["data"].size(), 0u);

  // The drop and the close are in the manager audit trail.
  std::string trail = s.get("/v2/audit/manager").text;
  // The trail is searched as text, which makes the exact wording, rupee sign and thousands comma
  // part of the test. In the close entry the minus stands before the rupee sign.
  EXPECT_NE(trail.find("Cash drop of ₹1,500.00 from Counter 1: Mid-shift safe drop"),
            std::string::npos);
  EXPECT_NE(trail.find("Counter 1 closed: counted ₹1,874.50, expected ₹1,875.00, variance -₹0.50"),
            std::string::npos);

  // The register opens again with a fresh shift.
  json next = open(s, "Counter 1", 500);
  // The new shift starts from its own float; nothing is carried over from the 1874.50 counted
  // before.
  EXPECT_EQ(next["expected_cash"], 500);
  ASSERT_EQ(s.post(path(next, "/close"), {{"counts", {{"500", 1}}}}).status, 200);
}

// Two registers open at one outlet: each payment, refund and drop is counted only in the shift
// of the register it was taken at, named by the terminal; an unnamed payment goes to the only
// open shift and is refused while several are open.
TEST_P(ShiftTest, TwoOpenRegistersEachCountOnlyTheirOwnTakings) {
  const Session& s = alpha();
  json a = open(s, "Counter A", 1000);
  json b = open(s, "Counter B", 500);
  auto at = [](const json& shift) { return json{{"shift_id", shift["id"]}}; };
  // Accepts an order either nested under "order" or directly as the data, so the check works with
  // both reply shapes.
  auto payment_status = [&s](const json& o) {
    json d = s.get("/v2/orders/" + o["id"].dump()).body["data"];
    return d.contains("order") ? d["order"]["payment_status"] : d["payment_status"];
  };

  json first = place_order(s, {{1000, 1}});  // 1050
  auto unnamed = try_pay(s, first, "cash");
  EXPECT_EQ(unnamed.status, 409) << unnamed.text;
  EXPECT_EQ(unnamed.body.value("message", ""), "Choose the register this payment goes to");
  // The refusal must leave no trace on the order, since the same order is paid properly on the
  // next line.
  EXPECT_EQ(payment_status(first), "unpaid");
  pay_order(s, first, "cash", {{"shift_id", a["id"]}, {"cash_tendered", 1100}});  // change 50
  pay_order(s, place_order(s, {{500, 2}}), "upi", at(b));                         // 1050
  json refunded = place_order(s, {{300, 1}, {200, 2}});                           // 735
  pay_order(s, refunded, "cash", at(b));
  // Sent first without a shift and then, as a copy, with one. Only the added shift_id differs, so
  // it alone explains the change from 409 to 201.
  json line = {{"reason", "Cold food"},
               {"lines", {{{"order_item_id", refunded["items"][1]["id"]}, {"quantity", 1}}}}};
  const std::string refund_path = "/v2/orders/" + refunded["id"].dump() + "/refund";
  auto refund_unnamed = s.post(refund_path, line);
  EXPECT_EQ(refund_unnamed.status, 409) << refund_unnamed.text;
  EXPECT_EQ(refund_unnamed.body.value("message", ""),
            "Choose the register this refund is given from");
  json named_refund = line;
  named_refund["shift_id"] = b["id"];
  ASSERT_EQ(s.post(refund_path, named_refund).status, 201);  // 210 back in cash from B
  ASSERT_EQ(
      s.post(path(a, "/movements"), {{"kind", "drop"}, {"amount", 600}, {"reason", "Safe"}}).status,
      201);

  json ra = s.get(path(a)).body["data"]["report"];
  // Register A: 1000 + 1100 - 50 - 600 = 1450. Neither B's refund nor its cash sale shows up.
  EXPECT_EQ(ra["cash"], json::parse(R"({"opening_float":1000.0,"cash_taken":1100.0,
      "change_given":50.0,"drops":600.0,"payouts":0.0,"refunds":0.0,"expected":1450.0})"));
  EXPECT_EQ(ra["payments"], 1);
  EXPECT_EQ(ra["net_sales"], 1050);
  json rb = s.get(path(b)).body["data"]["report"];
  // Register B: 500 + 735 - 210 = 1025. Its UPI payment counts among the two payments and in net
  // sales, 1050 + 735 - 210 = 1575, but not in the drawer.
  EXPECT_EQ(rb["cash"], json::parse(R"({"opening_float":500.0,"cash_taken":735.0,
      "change_given":0.0,"drops":0.0,"payouts":0.0,"refunds":210.0,"expected":1025.0})"));
  EXPECT_EQ(tender(rb, "upi")["sales"], 1050);
  EXPECT_EQ(rb["payments"], 2);
  EXPECT_EQ(rb["net_sales"], 1575);

  // A shift that is not this outlet's, one that is closed, and ids that are no ids are refused,
  // each leaving the order unpaid and the server up.
  json theirs = open(beta(), "Counter A", 100);
  // The count, 1000 + 20 + 5, equals the expected 1025. B is closed here so that the table below
  // can name a closed shift.
  ASSERT_EQ(s.post(path(b, "/close"), {{"counts", {{"500", 2}, {"20", 1}, {"coins", 5}}}}).status,
            200);
  json unpaid = place_order(s, {{100, 1}});
  // Both bodies stop right after the shift_id key, and each case appends the value and closing
  // brace. Raw text allows values a typed id could not hold, such as 2 to the power 64.
  const std::string pay_body = R"({"order_id":)" + unpaid["id"].dump() + R"(,"amount":105,)" +
                               R"("method":"cash","shift_id":)";
  const std::string refund_body = R"({"reason":"r","shift_id":)";
  struct Case {
    std::string path, body;
    int status;
    std::string message;
  };
  // Another tenant's shift is answered with 400 as one that does not exist at this outlet, while
  // the outlet's own closed shift gives 409. The remaining rows fail on the form of the id.
  const Case cases[] = {
      {"/v2/payments", pay_body + theirs["id"].dump() + "}", 400,
       "shift_id: there is no shift " + theirs["id"].dump() + " at this outlet"},
      {"/v2/payments", pay_body + b["id"].dump() + "}", 409, "was closed at"},
      {"/v2/payments", pay_body + "0}", 400, "shift_id"},
      {"/v2/payments", pay_body + "-3}", 400, "shift_id"},
      {"/v2/payments", pay_body + R"("one"})", 400, "shift_id"},
      {"/v2/payments", pay_body + "1.5}", 400, "shift_id"},
      {"/v2/payments", pay_body + "18446744073709551616}", 400, "shift_id"},
      {"/v2/payments", pay_body + "[1]}", 400, "shift_id"},
      {refund_path, refund_body + theirs["id"].dump() + "}", 400, "shift_id"},
      {refund_path, refund_body + b["id"].dump() + "}", 409, "was closed at"},
      {refund_path, refund_body + "{}}", 400, "shift_id"},
  };
  for (const auto& k : cases) {
    auto h = s.headers();
    h["Content-Type"] = "application/json";
    auto r = http_call(s.port, "POST", k.path, k.body, h);
    EXPECT_EQ(r.status, k.status) << k.path << " " << k.body << ": " << r.text;
    EXPECT_NE(r.body.value("message", "").find(k.message), std::string::npos) << r.text;
    // Fatal, because once the server is down the later cases would only repeat the same failure.
    ASSERT_EQ(http_call(s.port, "GET", "/healthz").status, 200) << k.path << " " << k.body;
  }
  EXPECT_EQ(payment_status(unpaid), "unpaid");
  json zb = s.get(path(b)).body["data"]["report"];  // closed with its own figures
  // B's figures were read before it closed; neither the close nor the refused requests changed
  // them.
  EXPECT_EQ(zb["cash"], rb["cash"]);
  EXPECT_EQ(zb["tenders"], rb["tenders"]);

  // With one register left open, an unnamed payment goes to it; with none, to no shift.
  pay_order(s, unpaid, "cash");
  // Only A is open now, so it receives the unnamed 105: 1100 + 105 = 1205.
  EXPECT_EQ(s.get(path(a)).body["data"]["report"]["cash"]["cash_taken"], 1205);
  // The count is 1500 against an expected 1555. A shortage does not stop a shift from closing.
  ASSERT_EQ(s.post(path(a, "/close"), {{"counts", {{"500", 3}}}}).status, 200);
  pay_order(s, place_order(s, {{100, 1}}), "upi");
  // The last payment went through with no register open. A still has two payments, its first and
  // the one of 105.
  EXPECT_EQ(s.get(path(a)).body["data"]["report"]["payments"], 2);
  ASSERT_EQ(beta().post(path(theirs, "/close"), {{"counts", {{"100", 1}}}}).status, 200);
}

TEST_P(ShiftTest, AShiftBelongsToItsWorkspaceAndOutlet) {
  json mine = open(alpha(), "Bar", 1000);
  pay_order(beta(), place_order(beta(), {{2000, 1}}), "cash");  // the other tenant's takings
  EXPECT_EQ(alpha().get(path(mine)).body["data"]["expected_cash"], 1000);
  // Another workspace's shift answers 404 for reading, closing and moving cash alike, as if the id
  // did not exist.
  EXPECT_EQ(beta().get(path(mine)).status, 404);
  EXPECT_EQ(beta().post(path(mine, "/close"), {{"counts", json::object()}}).status, 404);
  EXPECT_EQ(
      beta()
          .post(path(mine, "/movements"), {{"kind", "drop"}, {"amount", 10}, {"reason", "theirs"}})
          .status,
      404);
  // The copy into a json value is needed: the reply is a temporary, and a reference into its data
  // would dangle once the loop starts, before C++23. The copy itself lives as long as the loop.
  for (const auto& sh : json(beta().get("/v2/shifts").body["data"])) {
    EXPECT_NE(sh["id"], mine["id"]);
  }
  json theirs = open(beta(), "Bar", 300);  // the same register name is another outlet's
  EXPECT_EQ(theirs["expected_cash"], 300);
  ASSERT_EQ(alpha().post(path(mine, "/close"), {{"counts", {{"500", 2}}}}).status, 200);
  ASSERT_EQ(beta().post(path(theirs, "/close"), {{"counts", {{"100", 3}}}}).status, 200);
}

// Each hostile request is refused with a message and the server stays up.
TEST_P(ShiftTest, HostileRequestsAreRefusedAndTheServerStaysUp) {
  const Session& s = alpha();
  json shift = open(s, "Hostile", 100);
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  // The shift is open and holds only its 100 float, so a refusal on these two paths is due to the
  // request and not to a closed shift.
  const std::string m = path(shift, "/movements"), c = path(shift, "/close");
  // Several rows sit just past a limit: 100000.01 as float or coins, a name of 81 characters,
  // 100001 notes, and a pay-out of 100.01 from a drawer of 100. The last count is the largest
  // signed 64-bit integer, which would overflow if multiplied by the note's value. Ids that can
  // match no shift give 404.
  const Case cases[] = {
      {"POST", "/v2/shifts", "[]", 400},
      {"POST", "/v2/shifts", R"({"register_name":"","opening_float":10})", 400},
      {"POST", "/v2/shifts", R"({"register_name":"X"})", 400},
      {"POST", "/v2/shifts", R"({"register_name":"X","opening_float":-5})", 400},
      {"POST", "/v2/shifts", R"({"register_name":"X","opening_float":"1e308"})", 400},
      {"POST", "/v2/shifts", R"({"register_name":"X","opening_float":100000.01})", 400},
      {"POST", "/v2/shifts",
       R"({"register_name":")" + std::string(81, 'a') + R"(","opening_float":1})", 400},
      {"POST", "/v2/shifts", R"({"register_name":{"a":1},"opening_float":1})", 400},
      {"POST", m, R"({"kind":"steal","amount":10,"reason":"r"})", 400},
      {"POST", m, R"({"kind":"drop","amount":0,"reason":"r"})", 400},
      {"POST", m, R"({"kind":"drop","amount":-10,"reason":"r"})", 400},
      {"POST", m, R"({"kind":"drop","amount":10})", 400},
      {"POST", m, R"({"kind":"drop","amount":10,"reason":""})", 400},
      {"POST", m, R"({"kind":"payout","amount":100.01,"reason":"more than the float"})", 409},
      {"POST", "/v2/shifts/999999999/movements", R"({"kind":"drop","amount":1,"reason":"r"})", 404},
      {"POST", "/v2/shifts/0/close", R"({"counts":{}})", 404},
      {"POST", "/v2/shifts/-1/close", R"({"counts":{}})", 404},
      {"POST", c, R"({})", 400},
      {"POST", c, R"({"counts":[1,2]})", 400},
      {"POST", c, R"({"counts":{"500":-1}})", 400},
      {"POST", c, R"({"counts":{"500":1.5}})", 400},
      {"POST", c, R"({"counts":{"500":100001}})", 400},
      {"POST", c, R"({"counts":{"200":"many"}})", 400},
      {"POST", c, R"({"counts":{"coins":-0.5}})", 400},
      {"POST", c, R"({"counts":{"coins":100000.01}})", 400},
      {"POST", c, R"({"counts":{"10":9223372036854775807}})", 400},
      {"GET", "/v2/shifts/18446744073709551616", "", 404},
  };
  for (const auto& k : cases) {
    // The body is sent as raw text, so the JSON content type has to be added to the session's
    // headers by hand.
    auto r = http_call(s.port, k.method, k.path, k.body, [&] {
      auto h = s.headers();
      h["Content-Type"] = "application/json";
      return h;
    }());
    EXPECT_EQ(r.status, k.status) << k.method << " " << k.path << " " << k.body << ": " << r.text;
    if (r.status >= 400) {
      EXPECT_TRUE(r.body["message"].is_string()) << r.text;
    }
    ASSERT_EQ(http_call(s.port, "GET", "/healthz").status, 200) << k.path << " " << k.body;
  }
  // Nothing half-written: the shift is still open with only its float.
  json after = s.get(path(shift)).body["data"];
  // An open status shows that none of the refused closes took effect, and the empty list shows the
  // same for the refused movements.
  EXPECT_EQ(after["status"], "open");
  EXPECT_EQ(after["movements"].size(), 0u);
  ASSERT_EQ(s.post(c, {{"counts", {{"100", 1}}}}).status, 200);
}

TEST_P(ShiftTest, TheOutletsGstRatesAreListed) {
  auto r = alpha().get("/v2/tax/rates");
  ASSERT_EQ(r.status, 200) << r.text;
  // The reference stays valid because the reply is a named variable that outlives it.
  const json& rates = r.body["data"]["tax_rates"];
  // Fatal, as indexing a const JSON array past its end is undefined. More than three rates are
  // accepted, but the first three must match in order, id and value.
  ASSERT_GE(rates.size(), 3u);
  EXPECT_EQ(rates[0], json::parse(R"({"id":1,"name":"CGST 2.5%","rate":2.5,"type":"cgst"})"));
  EXPECT_EQ(rates[1], json::parse(R"({"id":2,"name":"SGST 2.5%","rate":2.5,"type":"sgst"})"));
  EXPECT_EQ(rates[2], json::parse(R"({"id":3,"name":"IGST 5%","rate":5.0,"type":"igst"})"));
  EXPECT_EQ(r.body["data"]["tax_groups"].size(), 3u);
}

// The parameter also serves as the test name's suffix, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Stores, ShiftTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::testing
