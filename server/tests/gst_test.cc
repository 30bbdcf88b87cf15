// GST on the real server binary, over SQLite and over PostgreSQL, with two workspaces: a month of
// sales to registered buyers and consumers, a cancelled order, a refund of one line and an
// aggregator's order give exact GSTR-1 figures, document ranges and a return file the checker
// accepts; refunds with their credit notes; refusals; tenant isolation.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>

#include "server/tests/fixtures.h"
#include "server/tests/gstr1_checker.h"
#include "server/tests/two_tenant_test.h"

namespace zelmora::testing {
namespace {

// Valid GSTINs (their check characters hold).
constexpr const char* kBuyerA = "27AABCS1234D1ZV";
// The GSTIN starts with state code 27, the same as beta's own, yet the first test gives this buyer
// place of supply 29. The IGST expected there therefore follows from the place of supply, not from
// the buyer's number.
constexpr const char* kBuyerB = "27AAPFU0939F1ZV";
// The aggregator's number ends in 5; the refusal test sends the same number ending in 6 to break
// the check character.
constexpr const char* kSwiggy = "29AAICS1234K1Z5";

// The month and financial year of now in India, as the server names them.
std::string ist_month() {
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted before printing.
  std::tm tm = india_now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
  return buf;
}
// The financial year starts in April, which is tm_mon 3. March 2026 gives start 2025 and "2526";
// April 2026 gives start 2026 and "2627". Document numbers carry this text, so the expected
// numbers are built from it.
std::string ist_fy() {
  std::tm tm = india_now();
  int start = tm.tm_mon >= 3 ? tm.tm_year + 1900 : tm.tm_year + 1899;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d", start % 100, (start + 1) % 100);
  return buf;
}

// The cases share the two workspaces, so what one case sells stays visible to the others. The
// exact monthly figures are therefore taken from beta, and cases that need to sell freely use
// alpha.
class GstTest : public TwoTenantTest {
 protected:
  GstTest() : TwoTenantTest("gst") {}

  // The id is a JSON number, so dump() gives its bare digits, ready for the path.
  static std::string path_of(const json& o, const std::string& tail) {
    return "/v2/orders/" + o["id"].dump() + tail;
  }
};

// Beta's month: B2C, B2B (one within the state, one made out afterwards to a buyer with a place
// of supply in another state), a cancelled order, a refund of one line and an aggregator's order.
// Beta sells nothing else in this suite, so its month is exactly these.
TEST_P(GstTest, AMonthOfSalesGivesExactGstr1FiguresAndDocumentRanges) {
  // The order of the steps matters, because invoice numbers are handed out as orders are paid. The
  // five paid orders (b2c, b2b, refunded, eco, later) take numbers 1 to 5, and the document range
  // further down relies on that.
  const Session& s = beta();
  const std::string month = ist_month(), fy = ist_fy();
  json b2c = place_order(s, {{1000, 2}});  // 2000 + 50 + 50
  pay_order(s, b2c, "card");
  json b2b =
      place_order(s, {{500, 2}}, {{"customer_gstin", kBuyerA}, {"customer_name", "Acme Foods"}});
  json paid_b2b = pay_order(s, b2b, "upi");
  // The second paid order has the second number: registered buyers and consumers share one series.
  EXPECT_EQ(paid_b2b["invoice"]["invoice_number"], "INV-" + fy + "-000002");
  // Cancelled before payment, this order takes no invoice number and adds nothing to the sales.
  // The range below still runs from 1 to 5 with none cancelled.
  json cancelled = place_order(s, {{999, 1}});
  ASSERT_EQ(s.post(path_of(cancelled, "/cancel"), {{"reason", "Walked out"}}).status, 200);
  json refunded = place_order(s, {{300, 1}, {200, 2}});  // 700 + 17.50 + 17.50
  pay_order(s, refunded, "cash");
  // An order through an operator with a GSTIN carries no tax of its own, so its total stays at
  // 800. It is reported apart from the B2B and B2C sales, but its invoice still counts in the
  // document range.
  json eco =
      place_order(s, {{800, 1}}, {{"aggregator_name", "Swiggy"}, {"aggregator_gstin", kSwiggy}});
  EXPECT_EQ(eco["tax_amount"], 0);
  EXPECT_EQ(eco["total_amount"], 800);
  pay_order(s, eco, "upi");
  json later = place_order(s, {{400, 1}});  // made out to a buyer of Karnataka after payment: IGST
  pay_order(s, later, "cash");
  // Making out the invoice after payment recomputes the tax split: 5% of 400 is 20, now wholly
  // IGST in place of 10 CGST and 10 SGST. It keeps the invoice the payment issued, as the range
  // still ends at 5 afterwards.
  auto made_out = s.post("/v2/invoices", {{"order_id", later["id"]},
                                          {"customer_gstin", kBuyerB},
                                          {"customer_name", "Umbrella Corp"},
                                          {"place_of_supply", "29"}});
  ASSERT_EQ(made_out.status, 201) << made_out.text;
  EXPECT_EQ(made_out.body["data"]["igst_amount"], 20);
  EXPECT_EQ(made_out.body["data"]["cgst_amount"], 0);
  EXPECT_EQ(made_out.body["data"]["supply_type"], "b2b");

  // Refund the second line once: 200 of the 700 of lines.
  json line = refunded["items"][1];
  // One of the two portions at 200 goes back: taxable value 200, plus 2.5% CGST and 2.5% SGST of 5
  // each, makes 210. The order was paid in cash, so the whole sum returns as cash.
  auto refund = s.post(
      path_of(refunded, "/refund"),
      {{"reason", "Cold food"}, {"lines", {{{"order_item_id", line["id"]}, {"quantity", 1}}}}});
  ASSERT_EQ(refund.status, 201) << refund.text;
  const json& note = refund.body["data"]["credit_note"];
  EXPECT_EQ(note["credit_note_number"], "CN-" + fy + "-000001");
  EXPECT_EQ(note["taxable_value"], 200);
  EXPECT_EQ(note["cgst_amount"], 5);
  EXPECT_EQ(note["sgst_amount"], 5);
  EXPECT_EQ(note["total_amount"], 210);
  EXPECT_EQ(note["issued_by"], "Admin");
  EXPECT_EQ(note["refunds"], json::parse(R"([{"method":"cash","amount":210.0}])"));

  // B2B is 1000 + 400 = 1400 and B2C is 2000 + 700 - 200 = 2500, together 3900. CGST and SGST are
  // 2.5% of the 3500 sold within the state, 87.50 each, and IGST is 20, which gives the total
  // value of 4095. The quantity is 2 + 2 + (3 - 1) + 1 = 7; the aggregator's portion is left out.
  auto report = s.get("/v2/tax/gstr1-report?period_month=" + month);
  ASSERT_EQ(report.status, 200) << report.text;
  // The summary exactly, members in the finance page's order.
  const std::string summary =
      R"({"month":")" + month +
      R"(","total_b2b_sales":1400.0,"total_b2c_sales":2500.0,"total_taxable_value":3900.0,)"
      R"("total_cgst":87.5,"total_sgst":87.5,"total_igst":20.0,"total_cess":0.0,)"
      R"("hsn_summary":[{"hsn_sac_code":"996331","description":"Restaurant & Catering Services",)"
      R"("uqc":"OTH","total_quantity":7,"total_value":4095.0,"taxable_value":3900.0,)"
      R"("integrated_tax":20.0,"central_tax":87.5,"state_tax":87.5}]})";
  // The raw text is searched because parsing would lose what is checked here: 1400.0 and 1400
  // compare equal as JSON values. The comma at the end shows that further members follow the
  // summary in the report.
  EXPECT_NE(report.text.find("{\"gstr1_report\":" + summary + ","), std::string::npos)
      << report.text;
  const json& d = report.body["data"];
  EXPECT_EQ(d["total_eco_sales"], 800);
  EXPECT_EQ(d["supplies_through_ecommerce_operators"][0]["aggregator_gstin"], kSwiggy);
  // The made-out invoice appears within the five, not as a sixth, and the refund has a series of
  // its own that starts at 1.
  EXPECT_EQ(d["documents_issued"],
            json::parse(R"([{"nature":"Invoices for outward supply","from":"INV-)" + fy +
                        R"(-000001","to":"INV-)" + fy +
                        R"(-000005","total":5,"cancelled":0,"net_issued":5},)"
                        R"({"nature":"Credit Note","from":"CN-)" +
                        fy + R"(-000001","to":"CN-)" + fy +
                        R"(-000001","total":1,"cancelled":0,"net_issued":1}])"));
  auto exported = s.get("/v2/tax/gstr1-report/export?period_month=" + month);
  // The export holds the summary alone under "data", spelled exactly as in the report, without the
  // aggregator and document sections.
  EXPECT_EQ(exported.text, "{\"data\":" + summary + "}");

  auto file = s.get("/v2/tax/gstr1-return?period_month=" + month);
  ASSERT_EQ(file.status, 200) << file.text;
  const json& f = file.body["data"];
  // The checker returns its complaints as a list, so an empty one means that the file was
  // accepted. On a failure the whole file is printed with indentation.
  EXPECT_EQ(Gstr1Checker().check(f), std::vector<std::string>{}) << f.dump(1);
  EXPECT_EQ(f["gstin"], "27AAPFB1234C1Z9");
  // The return writes the period as month then year without a dash: "2026-08" becomes "082026".
  EXPECT_EQ(f["fp"], month.substr(5, 2) + month.substr(0, 4));
  ASSERT_EQ(f["b2b"].size(), 2u);
  EXPECT_EQ(f["b2b"][0]["ctin"], kBuyerA);
  // Within the state, 5% of 1000 is split into 25 and 25, and iamt is present as 0.
  EXPECT_EQ(f["b2b"][0]["inv"][0]["itms"][0]["itm_det"],
            json::parse(R"({"txval":1000.0,"rt":5,"iamt":0.0,"camt":25.0,"samt":25.0,"csamt":0})"));
  EXPECT_EQ(f["b2b"][1]["inv"][0]["pos"], "29");
  // For the sale to state 29 the camt and samt members must be absent, not 0; the comparison
  // covers the whole object and would fail on an extra member.
  EXPECT_EQ(f["b2b"][1]["inv"][0]["itms"][0]["itm_det"],
            json::parse(R"({"txval":400.0,"rt":5,"iamt":20.0,"csamt":0})"));
  // Consumer sales form one row for state 27 and rate 5, with the refund already taken off: 2000 +
  // 500 = 2500, and 2.5% of that is 62.50.
  EXPECT_EQ(f["b2cs"],
            json::parse(R"([{"sply_ty":"INTRA","pos":"27","typ":"OE","rt":5,)"
                        R"("txval":2500.0,"iamt":0.0,"camt":62.5,"samt":62.5,"csamt":0}])"));
  EXPECT_EQ(f["hsn"]["hsn_b2b"][0]["txval"], 1400);
  EXPECT_EQ(f["hsn"]["hsn_b2c"][0]["txval"], 2500);
  EXPECT_EQ(f["hsn"]["hsn_b2c"][0]["camt"], 62.5);
  EXPECT_EQ(f["doc_issue"]["doc_det"][1]["doc_num"], 5);
  EXPECT_EQ(f["supeco"]["paytx"],
            json::parse(std::string(R"([{"etin":")") + kSwiggy +
                        R"(","suppval":800.0,"igst":0,"cgst":0,"sgst":0,"cess":0}])"));
  // The credit note went to a consumer, so it lowers the b2cs row above. With no note to a
  // registered buyer, the cdnr section is left out altogether.
  EXPECT_FALSE(f.contains("cdnr"));

  // Another month has nothing: every figure is a 0 that stands, and no HSN row.
  auto empty = s.get("/v2/tax/gstr1-report?period_month=2001-01");
  EXPECT_EQ(empty.body["data"]["gstr1_report"]["total_b2b_sales"], 0);
  EXPECT_EQ(empty.body["data"]["gstr1_report"]["hsn_summary"], json::array());
}

// A refund of every line issues a credit note of what is left, gives the points that paid back
// and takes the points the money earned; a second refund finds nothing left.
TEST_P(GstTest, RefundsReverseTendersAndLoyaltyAndStopAtWhatWasPaid) {
  const Session& s = alpha();
  auto customer =
      s.post("/v2/customers", {{"name", "Refund Guest " + GetParam()},
                               {"phone", GetParam() == "sqlite" ? "9000000101" : "9000000102"}});
  ASSERT_EQ(customer.status, 201) << customer.text;
  // Three portions at 1000 plus 5% tax come to 3150, which the two payments below make up as 1000
  // by card and 2150 in cash. The card has to come first, since the refunds are expected to start
  // from the newest tender.
  json o = place_order(s, {{1000, 3}}, {{"customer_id", customer.body["data"]["id"]}});  // 3150
  auto part = s.post("/v2/payments", {{"order_id", o["id"]}, {"amount", 1000}, {"method", "card"}});
  ASSERT_EQ(part.status, 201) << part.text;
  // Unpaid (partly paid) orders cannot be refunded.
  auto early = s.post(path_of(o, "/refund"), {{"reason", "Changed mind"}});
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(early.body["message"], "Only a paid order can be refunded; order " +
                                       o["order_number"].get<std::string>() + " is partly_paid");
  ASSERT_EQ(
      s.post("/v2/payments", {{"order_id", o["id"]}, {"amount", 2150}, {"method", "cash"}}).status,
      201);
  const std::string cpath = "/v2/customers/" + customer.body["data"]["id"].dump();
  // 3150 rupees earned 31 points, which fits one point for a full 100 rupees with the remainder
  // dropped.
  EXPECT_EQ(s.get(cpath).body["data"]["loyalty_points"], 31);

  json line = o["items"][0];
  // Four portions are asked back of three sold. The refusal must leave all three refundable, which
  // the next two refunds use up as 1 and 2.
  auto too_many =
      s.post(path_of(o, "/refund"),
             {{"reason", "x"}, {"lines", {{{"order_item_id", line["id"]}, {"quantity", 4}}}}});
  EXPECT_EQ(too_many.status, 400);
  EXPECT_EQ(too_many.body["message"], "lines[0].quantity: only 3 of " +
                                          line["item_name"].get<std::string>() + " left to refund");
  // One portion is 1000 + 50 tax = 1050. It fits within the 2150 paid in cash, so the card is not
  // touched and 1100 of the cash remains.
  auto first =
      s.post(path_of(o, "/refund"),
             {{"reason", "Burnt"}, {"lines", {{{"order_item_id", line["id"]}, {"quantity", 1}}}}});
  ASSERT_EQ(first.status, 201) << first.text;
  EXPECT_EQ(first.body["data"]["credit_note"]["total_amount"], 1050);
  // Newest tender first: the cash.
  EXPECT_EQ(first.body["data"]["credit_note"]["refunds"],
            json::parse(R"([{"method":"cash","amount":1050.0}])"));
  // Without lines the refund takes what is left: two portions, 2000 + 100 = 2100. The remaining
  // 1100 of cash goes first and the last 1000 falls to the card, so one credit note spans two
  // tenders.
  auto rest = s.post(path_of(o, "/refund"), {{"reason", "Closing the table"}});
  ASSERT_EQ(rest.status, 201) << rest.text;
  const json& note = rest.body["data"]["credit_note"];
  EXPECT_EQ(note["taxable_value"], 2000);
  EXPECT_EQ(note["total_amount"], 2100);
  EXPECT_EQ(
      note["refunds"],
      json::parse(R"([{"method":"cash","amount":1100.0},{"method":"card","amount":1000.0}])"));
  EXPECT_EQ(rest.body["data"]["order"]["payment_status"], "refunded");
  EXPECT_EQ(s.get(cpath).body["data"]["loyalty_points"], 0);
  auto again = s.post(path_of(o, "/refund"), {{"reason", "Again"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["message"],
            "Order " + o["order_number"].get<std::string>() + " is already refunded in full");

  // The refunds show as negative payments and the notes in their list.
  int negative = 0;
  // A negative payment is written for each tender a refund touches, not for each refund: one for
  // the first and two for the second make 3. The credit notes counted next are one for each
  // refund, hence 2.
  for (const auto& p : json(s.get("/v2/payments").body["data"])) {
    if (p["order_id"] == o["id"] && p["amount"].get<double>() < 0) ++negative;
  }
  EXPECT_EQ(negative, 3);
  int notes = 0;
  for (const auto& n : json(s.get("/v2/credit-notes").body["data"]))
    notes += n["order_id"] == o["id"];
  EXPECT_EQ(notes, 2);
  bool listed = false;
  for (const auto& v : json(s.get("/v2/invoices").body["data"])) {
    // The invoice keeps a running sum of its credit notes: 1050 + 2100 = 3150, the full total.
    if (v["order_id"] == o["id"]) listed = v["credited_amount"] == 3150;
  }
  EXPECT_TRUE(listed);
}

TEST_P(GstTest, BadInputIsRefusedWithAClearMessageAndNothingWritten) {
  const Session& s = alpha();
  const struct {
    std::string path;
    std::string message;
  } periods[] = {
      {"/v2/tax/gstr1-report?period_month=2026-13",
       "period_month: must be a month written YYYY-MM"},
      {"/v2/tax/gstr1-report?period_month=26-08", "period_month: must be a month written YYYY-MM"},
      {"/v2/tax/gstr1-return?period_month=2026-8", "period_month: must be a month written YYYY-MM"},
      {"/v2/tax/gstr1-report", "period_month: is required, a month written YYYY-MM"},
  };
  for (const auto& c : periods) {
    auto r = s.get(c.path);
    EXPECT_EQ(r.status, 400) << c.path;
    EXPECT_EQ(r.body["message"], c.message) << c.path;
  }
  json dish = first_dish(s);
  // Each row is laid over an otherwise valid order, so the refusal can come from that row's fields
  // alone. The first GSTIN is buyer A's with the last character changed, and the second is cut to
  // 13 characters.
  const struct {
    json body;
    std::string message;
  } orders[] = {
      {{{"customer_gstin", "27AABCS1234D1ZA"}}, "customer_gstin: is not a valid GSTIN"},
      {{{"customer_gstin", "27AABCS1234D1"}}, "customer_gstin: is not a valid GSTIN"},
      {{{"place_of_supply", "77"}},
       "place_of_supply: must be a two-digit GST state code such as 29"},
      {{{"aggregator_name", "Zomato"}, {"aggregator_gstin", "29AAICS1234K1Z6"}},
       "aggregator_gstin: is not a valid GSTIN"},
  };
  for (const auto& c : orders) {
    json body = {{"order_type", "takeaway"},
                 {"items", {{{"menu_item_id", dish}, {"unit_price", 100}}}}};
    body.update(c.body);
    auto r = s.post("/v2/orders", body);
    EXPECT_EQ(r.status, 400) << c.body.dump();
    EXPECT_EQ(r.body["message"], c.message) << c.body.dump();
  }
  // While the order is unpaid, an invoice and a refund are both refused with 409 for its state. It
  // is paid before the remaining requests so that they get past that check and are refused with
  // 400 for their content.
  json o = place_order(s, {{100, 1}});
  auto unpaid_invoice =
      s.post("/v2/invoices", {{"order_id", o["id"]}, {"customer_gstin", kBuyerA}});
  EXPECT_EQ(unpaid_invoice.status, 409);
  auto unpaid = s.post(path_of(o, "/refund"), {{"reason", "x"}});
  EXPECT_EQ(unpaid.status, 409);
  pay_order(s, o);
  auto bad_gstin =
      s.post("/v2/invoices", {{"order_id", o["id"]}, {"customer_gstin", "NOT-A-GSTIN"}});
  EXPECT_EQ(bad_gstin.status, 400);
  EXPECT_EQ(bad_gstin.body["message"], "customer_gstin: is not a valid GSTIN");
  auto no_reason = s.post(path_of(o, "/refund"), json::object());
  EXPECT_EQ(no_reason.status, 400);
  auto foreign_line =
      s.post(path_of(o, "/refund"),
             {{"reason", "x"}, {"lines", {{{"order_item_id", 999999}, {"quantity", 1}}}}});
  EXPECT_EQ(foreign_line.status, 400);
  EXPECT_EQ(foreign_line.body["message"], "lines[0].order_item_id: is not a line of this order");
  // The order must still be paid and have no credit note after all the refusals; a refund written
  // halfway would show in one of the two.
  auto after = s.get("/v2/orders/" + o["id"].dump()).body["data"]["order"];
  EXPECT_EQ(after["payment_status"], "paid");
  for (const auto& n : json(s.get("/v2/credit-notes").body["data"])) {
    EXPECT_NE(n["order_id"], o["id"]);
  }
}

TEST_P(GstTest, AWorkspaceNeverSeesOrRefundsAnothersDocuments) {
  json o = place_order(alpha(), {{250, 1}});
  json paid = pay_order(alpha(), o);
  std::string number = paid["invoice"]["invoice_number"];
  auto refunded = alpha().post(path_of(o, "/refund"), {{"reason", "Isolation"}});
  ASSERT_EQ(refunded.status, 201);
  std::string note = refunded.body["data"]["credit_note"]["credit_note_number"];

  // Alpha has already refunded this order in full, so a repeat from alpha would get 409 as in the
  // refund test. The 404 shows that beta is told nothing of the order's state, not even that it
  // exists.
  EXPECT_EQ(beta().post(path_of(o, "/refund"), {{"reason", "Theft"}}).status, 404);
  EXPECT_EQ(
      beta().post("/v2/invoices", {{"order_id", o["id"]}, {"customer_gstin", kBuyerA}}).status,
      404);
  for (const auto& v : json(beta().get("/v2/invoices").body["data"]))
    EXPECT_NE(v["id"], paid["invoice"]["id"]);
  for (const auto& n : json(beta().get("/v2/credit-notes").body["data"])) {
    EXPECT_NE(n["id"], refunded.body["data"]["credit_note"]["id"]);
  }
  for (const auto& p : json(beta().get("/v2/payments").body["data"]))
    EXPECT_NE(p["order_id"], o["id"]);
  auto file = beta().get("/v2/tax/gstr1-return?period_month=" + ist_month());
  EXPECT_EQ(file.text.find(number), std::string::npos);
  EXPECT_EQ(file.text.find(note), std::string::npos);
}

// Each case runs once for each store, and the store's name ends the test's name, so a failure
// tells which of the two it came from.
INSTANTIATE_TEST_SUITE_P(Stores, GstTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::testing
