// Money, GST, numbering, order and loyalty rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "server/src/domain/business_day.h"
#include "server/src/domain/clock.h"
#include "server/src/domain/gst.h"
#include "server/src/domain/loyalty.h"
#include "server/src/domain/money.h"
#include "server/src/domain/numbering.h"
#include "server/src/domain/order_amounts.h"
#include "server/src/domain/order_rules.h"
#include "server/src/domain/outlet_rules.h"
#include "server/src/domain/settlement.h"
#include "server/src/domain/validation.h"
#include "server/src/http/host.h"
#include "server/src/wire/json_writer.h"

namespace zelmora::domain {
namespace {

// Calls the domain rules, the host parser and the JSON writer with literal inputs and compares the
// answers with literal results. Many tests walk a table of cases in one loop and print the row's
// input on a mismatch, so a new rule is often one more row. The tests share no state and can run
// in any order; one reads its cases from the file that ZELMORA_BILL_CASES names. Amounts inside
// the domain are whole paise, while BillCase and that file hold rupees and are converted first.
struct BillCase {
  double subtotal, discount, charge;
  double taxable, cgst, tax, total;
};

// The parameterised runs are registered as Cases/BillTest, so the plain TEST under the name
// BillTest further down does not clash with this fixture.
class BillTest : public ::testing::TestWithParam<BillCase> {};

// One expected value, c.cgst, is held against both cgst and sgst, so a case also demands that the
// two halves are equal.
TEST_P(BillTest, MatchesThePosCart) {
  const auto& c = GetParam();
  Bill b = compute_bill(to_paise(c.subtotal), to_paise(c.discount), to_paise(c.charge));
  EXPECT_DOUBLE_EQ(from_paise(b.taxable), c.taxable);
  EXPECT_DOUBLE_EQ(from_paise(b.cgst), c.cgst);
  EXPECT_DOUBLE_EQ(from_paise(b.sgst), c.cgst);
  EXPECT_DOUBLE_EQ(from_paise(b.tax), c.tax);
  EXPECT_DOUBLE_EQ(from_paise(b.total), c.total);
}

// Tax is twice the rounded half, not 5 % rounded once. For 597 less 89.55 the taxable amount is
// 507.45; 2.5 % of it is 12.686, rounded to 12.69, and twice that is 25.38, where 5 % in one step
// would give 25.37. In the last case the discount stops at 100 and leaves 0, the charge of 30 is
// added after it, and 30 is taxed at 0.75 twice.
INSTANTIATE_TEST_SUITE_P(Cases, BillTest,
                         ::testing::Values(
                             // 1312.20 * 0.025 is stored just below 32.805: it rounds down, not up.
                             BillCase{1458, 145.8, 0, 1312.2, 32.8, 65.6, 1377.8},
                             BillCase{597, 89.55, 0, 507.45, 12.69, 25.38, 532.83},
                             // 25 * 0.025 = 0.625 exactly: the tie goes away from zero.
                             BillCase{25, 0, 0, 25, 0.63, 1.26, 26.26},
                             // A discount above the subtotal stops at it; a charge is still taxed.
                             BillCase{100, 500, 0, 0, 0, 0, 0},
                             BillCase{100, 500, 30, 30, 0.75, 1.5, 31.5}));

// The bill cases the client's suite reads too: the two sides must agree on every one.
TEST(BillTest, AgreesWithTheSharedGoldenCases) {
  std::ifstream f(ZELMORA_BILL_CASES);
  // Stops the test with the path in the message; parsing an unopened stream would throw instead.
  ASSERT_TRUE(f) << ZELMORA_BILL_CASES;
  auto doc = nlohmann::json::parse(f);
  // A missing key reads as null, which counts as empty. Without this check the loop would run zero
  // times and the test would pass having compared nothing.
  ASSERT_FALSE(doc["cases"].empty());
  for (const auto& c : doc["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    // The file's amounts are rupees as doubles, so both inputs and expectations take the same path
    // to whole paise, and the comparisons below can be exact.
    auto paise = [](const nlohmann::json& v) { return to_paise(round_money(v.get<double>())); };
    Bill b = compute_bill(paise(c["subtotal"]), paise(c["discount"]), paise(c["charge"]));
    const auto& e = c["expect"];
    EXPECT_EQ(b.discount, paise(e["discount"]));
    EXPECT_EQ(b.taxable, paise(e["taxable"]));
    EXPECT_EQ(b.cgst, paise(e["cgst"]));
    EXPECT_EQ(b.sgst, paise(e["sgst"]));
    EXPECT_EQ(b.tax, paise(e["tax"]));
    EXPECT_EQ(b.total, paise(e["total"]));
  }
}

// 0.125 has an exact binary form, so it is a real tie and moves away from zero on both sides.
// 1.005 is no tie, because the stored value already lies below it.
TEST(MoneyTest, RoundsTheExactValueTiesAwayFromZero) {
  EXPECT_DOUBLE_EQ(round_money(1.005), 1.0);  // 1.005 is stored as 1.00499999…
  EXPECT_DOUBLE_EQ(round_money(0.125), 0.13);
  EXPECT_DOUBLE_EQ(round_money(-0.125), -0.13);
  EXPECT_EQ(to_paise(32.8), 3280);
  // 0.29 * 100 comes out just below 29 in doubles, so a conversion that cut off the fraction would
  // give 28.
  EXPECT_EQ(to_paise(0.29), 29);
}

// The argument is Unix time in seconds, unlike the milliseconds of the business day functions. The
// label joins the last two digits of both years, so April 2025 to March 2026 is 2526.
TEST(NumberingTest, FinancialYearRunsFromAprilToMarch) {
  EXPECT_EQ(financial_year(1774915199), "2526");  // 2026-03-30T23:59:59Z
  EXPECT_EQ(financial_year(1775001600), "2627");  // 2026-04-01T00:00:00Z
}

// The year turns at midnight in India (UTC+05:30), not at midnight UTC.
TEST(NumberingTest, FinancialYearTurnsAtMidnightInIndia) {
  // Adding 19,800 seconds for +05:30 puts this one second before midnight on 1 April, and the next
  // value exactly on it.
  EXPECT_EQ(financial_year(1774981799), "2526");  // 2026-03-31T18:29:59Z, 23:59:59 IST
  EXPECT_EQ(financial_year(1774981800), "2627");  // 2026-03-31T18:30:00Z, 1 April 00:00 IST
  EXPECT_EQ(financial_year(1743445800), "2526");  // 2025-03-31T18:30:00Z, 1 April 2025 IST
  EXPECT_EQ(financial_year(1743445799), "2425");
}

// "INV-2526-" takes nine characters, which leaves seven digits: 1234567 fills all sixteen and
// 12345678 must fail. Zero padding is a least width, so longer numbers are written in full and not
// cut. Ticket and table labels pad the same way, to four and two digits.
TEST(NumberingTest, InvoiceNumbersStayWithinSixteenCharacters) {
  EXPECT_EQ(invoice_number("2526", 42).value(), "INV-2526-000042");
  EXPECT_EQ(invoice_number("2526", 1234567).value(), "INV-2526-1234567");
  EXPECT_FALSE(invoice_number("2526", 12345678).ok());
  EXPECT_FALSE(is_valid_invoice_number("INV 1"));
  EXPECT_EQ(ticket_number(42), "KOT-0042");
  EXPECT_EQ(ticket_number(12345), "KOT-12345");
  EXPECT_EQ(table_label(4), "T-04");
  EXPECT_EQ(table_label(123), "T-123");
}

// A run of other characters becomes one hyphen, so " & " does not give three. A hyphen at the end
// is kept, as "Picks!" shows. A phone number keeps its country code and loses just the plus sign,
// spaces and hyphens.
TEST(ValidationTest, SlugsAndPhones) {
  EXPECT_EQ(slugify("Soups & Salads"), "soups-salads");
  EXPECT_EQ(slugify("Chef's Picks!"), "chef-s-picks-");
  EXPECT_EQ(phone_digits("+91 98765-43210"), "919876543210");
}

// A row with `allowed` false also expects the refusal to be a conflict.
struct MoveCase {
  const char *from, *payment, *to;
  bool allowed;
};

// Both the order's status and its payment state decide a move: served may go back to placed while
// unpaid, but not once paid. Repeating cancelled on a cancelled order is accepted, so a resent
// cancellation does no harm.
TEST(OrderRulesTest, StatusMoves) {
  const MoveCase cases[] = {
      {"placed", "unpaid", "preparing", true},
      {"served", "unpaid", "placed", true},    // the till may step back
      {"completed", "paid", "served", false},  // a paid order never goes back
      {"served", "paid", "placed", false},
      {"served", "partly_paid", "preparing", true},
      {"served", "unpaid", "completed", false},  // settle first
      {"served", "partly_paid", "cancelled", false},
      {"served", "paid", "completed", true},
      {"cancelled", "unpaid", "cancelled", true},
      {"cancelled", "unpaid", "placed", false},
      {"cancelled", "unpaid", "completed", false},
      {"placed", "unpaid", "cancelled", true},
      {"completed", "paid", "cancelled", false},
  };
  for (const auto& c : cases) {
    auto st = check_order_move(c.from, c.payment, c.to);
    EXPECT_EQ(st.ok(), c.allowed) << c.from << "/" << c.payment << " -> " << c.to;
    // The error is read just for refused moves, since an accepted result holds none.
    if (!st.ok()) {
      EXPECT_EQ(st.error().kind, ErrorKind::kConflict);
    }
  }
  EXPECT_EQ(check_order_move("served", "unpaid", "completed").error().message,
            "Settle the bill before completing the order");
  using V = std::vector<std::string_view>;
  // The vectors are compared in order, so the sequence of the offered statuses is part of the
  // rule. The current status is left out.
  EXPECT_EQ(next_statuses("placed", "unpaid"), (V{"preparing", "served", "cancelled"}));
  // Part of the money has been taken, so cancelling is not offered; part is still due, so
  // completing is not offered either.
  EXPECT_EQ(next_statuses("served", "partly_paid"), (V{"placed", "preparing"}));
  EXPECT_EQ(next_statuses("served", "paid"), (V{"completed"}));
  EXPECT_EQ(next_statuses("completed", "paid"), V{});
  EXPECT_EQ(next_statuses("cancelled", "unpaid"), V{});
  EXPECT_TRUE(check_payable("served", "unpaid").ok());
  EXPECT_EQ(check_payable("cancelled", "unpaid").error().kind, ErrorKind::kConflict);
  EXPECT_EQ(check_payable("completed", "paid").error().kind, ErrorKind::kConflict);
}

// Ticket, line and table are all derived from the order's status. A placed order gives no ticket
// status at all, a preparing one has its lines "cooking", and a cancelled one puts its lines at
// "pending". Serving does not free the table; completing or cancelling does.
TEST(OrderRulesTest, TicketsLinesAndTablesFollowTheOrder) {
  struct Case {
    const char* order;
    std::optional<std::string_view> ticket;
    const char* line;
    bool frees;
  };
  const Case cases[] = {
      {"placed", std::nullopt, "pending", false},  {"preparing", "preparing", "cooking", false},
      {"served", "completed", "served", false},    {"completed", "completed", "served", true},
      {"cancelled", "cancelled", "pending", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ticket_status_for(c.order), c.ticket) << c.order;
    EXPECT_EQ(line_status(c.order), c.line) << c.order;
    EXPECT_EQ(frees_table(c.order), c.frees) << c.order;
  }
}

// Ready may step back to preparing, but completed and cancelled are final. Sending completed again
// passes, so a repeated request does not turn into an error.
TEST(OrderRulesTest, ADoneTicketKeepsItsStatus) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"new", "ready", true},
      {"ready", "preparing", true},
      {"ready", "ready", true},
      {"completed", "completed", true},  // a resend
      {"completed", "ready", false},
      {"cancelled", "ready", false},
      {"cancelled", "completed", false},
  };
  for (const auto& c : cases) {
    auto st = check_ticket_move(c.from, c.to);
    EXPECT_EQ(st.ok(), c.allowed) << c.from << " -> " << c.to;
    if (!st.ok()) {
      EXPECT_EQ(st.error().kind, ErrorKind::kConflict);
    }
  }
}

// The flag says whether the order names a table. The rule holds both ways: dine-in without a table
// and delivery with one are both refused, with messages of their own.
TEST(OrderRulesTest, ATableOnlyForDineIn) {
  EXPECT_TRUE(check_order_table("dine_in", true).ok());
  EXPECT_TRUE(check_order_table("takeaway", false).ok());
  EXPECT_EQ(check_order_table("dine_in", false).error().message,
            "table_id: is required for a dine-in order");
  EXPECT_EQ(check_order_table("delivery", true).error().message,
            "table_id: only a dine-in order sits at a table");
}

TEST(OrderAmountsTest, LinesAndTotalsStayWithinTheirBoundsAndAddUp) {
  const std::int64_t addons[] = {6000};
  // Add-ons are priced per unit and multiplied with it: (70000 + 6000) * 2 = 152000. The last
  // argument is the path that error messages start with.
  EXPECT_EQ(line_amount(70000, addons, 2, "items[0]").value(), 152000);
  EXPECT_EQ(line_amount(kMaxUnitPaise + 1, {}, 1, "items[1]").error().message,
            "items[1].unit_price: must be at most \u20b91,00,000.00");
  // The unit price is exactly at its limit and passes; eleven of them come to 11,00,000 rupees,
  // which breaks the separate limit on a line.
  EXPECT_EQ(line_amount(kMaxUnitPaise, {}, 11, "items[2]").error().message,
            "items[2]: a line may come to at most \u20b910,00,000.00");
  // One paisa over the unit limit is still far below the line limit, so this refusal comes from
  // the bound on a unit and not from the line's sum.
  const std::int64_t huge_addon[] = {kMaxUnitPaise + 1};
  EXPECT_FALSE(line_amount(100, huge_addon, 1, "items[3]").ok());

  // The first amount is what the items come to and the second is the subtotal the request states,
  // which may be absent. When stated it must match to the paisa, whether it is too high or too
  // low. A discount may equal the subtotal but not exceed it by even one paisa.
  EXPECT_TRUE(check_order_amounts(75800, 75800, 0, 0).ok());
  EXPECT_TRUE(check_order_amounts(75800, std::nullopt, 75800, 0).ok());
  EXPECT_EQ(check_order_amounts(69800, 75800, 0, 0).error().message,
            "subtotal: \u20b9758.00 differs from the \u20b9698.00 the items come to");
  EXPECT_EQ(check_order_amounts(75800, 69800, 0, 0).error().kind, ErrorKind::kInvalid);
  EXPECT_EQ(check_order_amounts(10000, std::nullopt, 10001, 0).error().message,
            "discount_amount: \u20b9100.01 is more than the subtotal of \u20b9100.00");
  // The total with 5 % tax must stay within the cap, however it is reached.
  EXPECT_TRUE(check_order_amounts(952'380'952, std::nullopt, 0, 0).ok());
  // Each half of the tax on 952,380,952 paise rounds to 23,809,524, so the total is exactly
  // 1,000,000,000, the cap, and passes. One paisa more leaves the tax unchanged and takes the
  // total one paisa over.
  EXPECT_EQ(check_order_amounts(952'380'953, std::nullopt, 0, 0).error().message,
            "The order's total may be at most \u20b91,00,00,000.00");
  EXPECT_FALSE(check_order_amounts(100, std::nullopt, 0, kMaxOrderPaise).ok());
}

// The last three rupee digits form one group and those before them go in pairs. Paise are padded
// to two digits, and a minus sign stands before the rupee sign.
TEST(MoneyTest, RupeesTextGroupsDigitsTheIndianWay) {
  const std::pair<std::int64_t, const char*> cases[] = {{0, "\u20b90.00"},
                                                        {5, "\u20b90.05"},
                                                        {105000, "\u20b91,050.00"},
                                                        {10000000, "\u20b91,00,000.00"},
                                                        {1234567890, "\u20b91,23,45,678.90"},
                                                        {-250, "-\u20b92.50"}};
  for (auto [paise, text] : cases) EXPECT_EQ(rupees_text(paise), text) << paise;
}

// A refused row is compared by its message alone; its zeros for applied, change and due_after are
// never read.
struct TenderCase {
  const char* what;
  // The rows fill this by position: method, amount, cash tendered if stated, points to redeem, the
  // customer's point balance if there is a customer, and the amount due. Money is in paise.
  TenderRequest in;
  std::int64_t applied, change, due_after;  // change -1: none
  const char* error;                        // nullptr: accepted
};

// Points come off the bill first, at one rupee each, and the tender is then held against the rest:
// 100 points on 105000 leave 95000, so a card payment of 105000 is refused while 95000 settles the
// bill. An amount of 0 passes when points are redeemed or nothing is due. Change is worked out
// from the tendered cash: 100000 - 95340 = 4660.
TEST(SettlementTest, APaymentSettlesNoMoreThanIsDue) {
  const TenderCase cases[] = {
      {"exact card", {"card", 105000, {}, 0, {}, 105000}, 105000, -1, 0, nullptr},
      {"one rupee of 1050 leaves the rest due",
       {"upi", 100, {}, 0, {}, 105000},
       100,
       -1,
       104900,
       nullptr},
      {"card above the amount due",
       {"card", 9'999'999'900, {}, 0, {}, 105000},
       0,
       0,
       0,
       "amount: \u20b99,99,99,999.00 is more than the \u20b91,050.00 due"},
      {"cash above the amount due",
       {"cash", 105100, {}, 0, {}, 105000},
       0,
       0,
       0,
       "amount: \u20b91,051.00 is more than the \u20b91,050.00 due"},
      {"cash change from the tendered amount",
       {"cash", 95340, 100000, 0, {}, 95340},
       95340,
       4660,
       0,
       nullptr},
      {"tendered 50 cannot pay 1050",
       {"cash", 105000, 5000, 0, {}, 105000},
       0,
       0,
       0,
       "cash_tendered: \u20b950.00 does not cover the amount of \u20b91,050.00"},
      {"cash without a tendered amount was exact",
       {"cash", 5000, {}, 0, {}, 105000},
       5000,
       0,
       100000,
       nullptr},
      {"points then card for the rest",
       {"card", 95000, {}, 100, 350, 105000},
       95000,
       -1,
       0,
       nullptr},
      {"points alone", {"card", 0, {}, 100, 100, 105000}, 0, -1, 95000, nullptr},
      {"points beyond the balance",
       {"card", 0, {}, 351, 350, 105000},
       0,
       0,
       0,
       "loyalty_points_redeemed: the customer has only 350 points"},
      {"points without a customer",
       {"card", 0, {}, 1, {}, 105000},
       0,
       0,
       0,
       "loyalty_points_redeemed: the order has no customer to redeem from"},
      {"points worth more than is due",
       {"card", 0, {}, 11, 350, 1000},
       0,
       0,
       0,
       "loyalty_points_redeemed: 11 points are worth more than the \u20b910.00 due"},
      {"card above what the points leave",
       {"card", 105000, {}, 100, 350, 105000},
       0,
       0,
       0,
       "amount: \u20b91,050.00 is more than the \u20b9950.00 due"},
      {"nothing at all", {"card", 0, {}, 0, {}, 105000}, 0, 0, 0, "amount: must be more than 0"},
      {"a bill of nothing", {"card", 0, {}, 0, {}, 0}, 0, -1, 0, nullptr},
  };
  for (const auto& c : cases) {
    auto r = settle_tender(c.in);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error().message, c.error) << c.what;
      // Goes on to the next row, because the checks below read a value that a refused tender does
      // not have.
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message;
    EXPECT_EQ(r->applied, c.applied) << c.what;
    // Keeps "no change" apart from "change of 0": a card payment gives none, while cash without a
    // stated tender gives 0.
    EXPECT_EQ(r->change.value_or(-1), c.change) << c.what;
    EXPECT_EQ(r->due_after, c.due_after) << c.what;
  }
  // The table compares messages but not kinds; this pins too few points as a conflict.
  EXPECT_EQ(settle_tender({"card", 0, {}, 351, 350, 105000}).error().kind, ErrorKind::kConflict);
}

// An instant before the cut-off hour in the outlet's zone belongs to the previous date, even
// across a year end. 22:14Z is 03:59 the next morning in Kathmandu (+05:45), so with a cut-off of
// 4 it still counts as the 16th. The row from 1969 has a negative instant, where a division that
// rounds towards zero would land on the wrong day.
TEST(BusinessDayTest, TheDayTurnsAtTheOutletsCutOffInItsZone) {
  struct Case {
    const char* taken;
    const char* zone;
    int cutoff;
    const char* day;
  };
  const Case cases[] = {
      {"2026-12-16T23:59:00+05:30", "Asia/Kolkata", 4, "2026-12-16"},
      {"2026-12-17T00:30:00+05:30", "Asia/Kolkata", 4, "2026-12-16"},
      {"2026-12-17T03:59:59+05:30", "Asia/Kolkata", 4, "2026-12-16"},
      {"2026-12-17T04:00:00+05:30", "Asia/Kolkata", 4, "2026-12-17"},
      {"2026-12-16T22:30:00Z", "Asia/Kolkata", 4, "2026-12-17"},  // 04:00 IST
      {"2026-12-17T00:30:00+05:30", "Asia/Kolkata", 0, "2026-12-17"},
      {"2027-01-01T02:00:00+05:30", "Asia/Kolkata", 4, "2026-12-31"},
      {"2026-12-16T20:00:00Z", "UTC", 4, "2026-12-16"},
      {"2026-12-16T22:14:00Z", "Asia/Kathmandu", 4, "2026-12-16"},  // 03:59 NPT
      {"1969-12-31T23:00:00Z", "UTC", 0, "1969-12-31"},
  };
  for (const auto& c : cases) {
    auto at = parse_iso_instant(c.taken);
    ASSERT_TRUE(at.ok()) << c.taken;
    // The offset is dereferenced unchecked, so a zone in this table must be one for which
    // zone_offset_minutes returns a value; Europe/London would not do.
    EXPECT_EQ(business_date(*at, *zone_offset_minutes(c.zone), c.cutoff), c.day)
        << c.taken << " " << c.zone << " cut-off " << c.cutoff;
  }
  EXPECT_EQ(zone_offset_minutes("Asia/Kolkata"), 330);
  EXPECT_EQ(zone_offset_minutes("Europe/London"), std::nullopt);  // has daylight saving
}

TEST(BusinessDayTest, TakenTimesParseWithTheirOffsetAndStayWithinBounds) {
  // Different spellings of one moment must give the same UTC text: 09:30 at +05:30 and 23:00 the
  // day before at -05:00 are both 04:00Z. Seconds may be left out, and a fraction of .25 means 250
  // milliseconds.
  const std::pair<const char*, const char*> valid[] = {
      {"2026-12-16T09:30:00+05:30", "2026-12-16T04:00:00.000Z"},
      {"2026-12-16T04:00:00.25Z", "2026-12-16T04:00:00.250Z"},
      {"2026-12-16T04:00Z", "2026-12-16T04:00:00.000Z"},
      {"2026-12-15T23:00:00-05:00", "2026-12-16T04:00:00.000Z"},
      {"2028-02-29T00:00:00Z", "2028-02-29T00:00:00.000Z"},
  };
  for (auto [text, iso] : valid) {
    auto at = parse_iso_instant(text);
    ASSERT_TRUE(at.ok()) << text;
    EXPECT_EQ(iso_time(*at), iso) << text;
  }
  // A time without an offset is refused rather than assumed to be UTC or local. The other rows
  // cover dates and hours that do not exist, a one-digit offset hour, text left over after the Z,
  // and a hexadecimal year that a lenient number parser would take.
  for (const char* text : {"", "2026-12-16T09:30:00", "2026-12-16", "2027-02-29T00:00:00Z",
                           "2026-12-16T24:00:00Z", "2026-13-01T00:00:00Z", "2026-12-16T09:30+5:30",
                           "2026-12-16T09:30:00Zjunk", "0x7E6-12-16T09:30:00Z"}) {
    auto at = parse_iso_instant(text);
    ASSERT_FALSE(at.ok()) << text;
    EXPECT_EQ(at.error().message, "created_at: must be an ISO 8601 time with its offset");
  }
  // Instants here are milliseconds. Both limits are inclusive: exactly one minute ahead and
  // exactly seven days old pass, and one millisecond beyond either fails.
  const std::int64_t now = *parse_iso_instant("2026-12-16T12:00:00Z");
  const std::int64_t minute = 60'000, week = 7 * 24 * 60 * minute;
  EXPECT_TRUE(check_taken_time(now + minute, now).ok());
  EXPECT_TRUE(check_taken_time(now - week, now).ok());
  EXPECT_EQ(check_taken_time(now + minute + 1, now).error().message,
            "created_at: is more than a minute ahead of the server's clock");
  EXPECT_EQ(check_taken_time(now - week - 1, now).error().message,
            "created_at: is more than 7 days old");
}

// The bad GSTINs are, in order, empty, one character short, of an unknown state, in lower case,
// with entity number 0, and without the fixed Z.
TEST(ValidationTest, OutletIdentityNumbers) {
  EXPECT_TRUE(is_valid_gstin("29ABCDE1234F1Z5"));
  for (const char* bad : {"", "29ABCDE1234F1Z", "99ABCDE1234F1Z5", "29abcde1234f1z5",
                          "29ABCDE1234F0Z5", "29ABCDE1234F1X5"}) {
    EXPECT_FALSE(is_valid_gstin(bad)) << bad;
  }
  EXPECT_TRUE(is_valid_state_code("29"));
  EXPECT_TRUE(is_valid_state_code("97"));
  EXPECT_FALSE(is_valid_state_code("00"));
  EXPECT_FALSE(is_valid_state_code("9"));
  EXPECT_TRUE(is_valid_fssai_number("11223344556677"));
  EXPECT_FALSE(is_valid_fssai_number("1122334455667"));
}

// Each case names the fault it guards against: a lax pattern would let the till write to a disk
// device or dial a malformed address.
TEST(ValidationTest, PrinterConnectionsAndBankDetails) {
  for (const char* ok : {"192.168.1.100", "0.0.0.0", "printer-1.local", "kot"}) {
    EXPECT_TRUE(is_valid_printer_host(ok)) << ok;
  }
  for (const char* bad : {"", "192.168.1.256", "192.168.1", "1.2.3.4.5", "010.0.0.1", "1..2.3",
                          "-kot.local", "kot_1.local", "kot.local.", "10.0.0.1:9100"}) {
    EXPECT_FALSE(is_valid_printer_host(bad)) << bad;
  }
  for (const char* ok : {"/dev/usb/lp0", "/dev/usb/lp12", "/dev/lp1"}) {
    EXPECT_TRUE(is_valid_usb_device(ok)) << ok;
  }
  // The whole string has to match: a valid beginning such as /dev/usb/lp0 does not excuse a path
  // that goes on to another device.
  for (const char* bad : {"/dev/usb/lp", "/dev/sda", "/dev/usb/lp0/../../sda", "/dev/usb/lp1234",
                          "dev/usb/lp0", "/dev/usb/lpX"}) {
    EXPECT_FALSE(is_valid_usb_device(bad)) << bad;
  }
  EXPECT_TRUE(is_valid_queue_name("Kitchen_KOT-2"));
  for (const char* bad : {"", "kitchen kot", "kot;lp", "kot/1"}) {
    EXPECT_FALSE(is_valid_queue_name(bad)) << bad;
  }
  EXPECT_TRUE(is_valid_ifsc("HDFC0001234"));
  EXPECT_TRUE(is_valid_ifsc("SBIN0ABC123"));
  // The fifth character must be 0 and the whole code eleven characters long. The first four must
  // be capital letters, while the last six may mix letters and digits.
  for (const char* bad :
       {"HDFC1001234", "HDF00001234", "hdfc0001234", "HDFC000123", "HDFC0001234X"}) {
    EXPECT_FALSE(is_valid_ifsc(bad)) << bad;
  }
  EXPECT_EQ(masked_account_number("50100123456789"), "XXXX6789");
  EXPECT_EQ(state_code_of("Tamil Nadu"), "33");
  EXPECT_EQ(state_code_of("jammu & kashmir"), "01");
  EXPECT_EQ(state_code_of("Atlantis"), std::nullopt);
  // Dates are counted in days from 1970-01-01 and clock times in minutes from midnight, so 23:59
  // is 1439. A date or time that does not exist gives nullopt and is not carried over to the next
  // day.
  EXPECT_EQ(parse_date("2028-02-29"), 21243);
  EXPECT_EQ(parse_date("2027-02-29"), std::nullopt);
  EXPECT_EQ(parse_clock_time("23:59"), 23 * 60 + 59);
  EXPECT_EQ(parse_clock_time("24:00"), std::nullopt);
}

// Points are earned on full hundreds, so 1,377.80 rupees earn 13, and a negative amount earns 0
// rather than taking points away. A point redeems for one rupee, so 13 points are worth 1300
// paise.
TEST(LoyaltyTest, OnePointPerFullHundredRupees) {
  const std::pair<std::int64_t, std::int64_t> earned[] = {
      {0, 0}, {9999, 0}, {10000, 1}, {137780, 13}, {-5000, 0}};
  for (auto [paise, points] : earned) EXPECT_EQ(points_earned(paise), points) << paise;
  EXPECT_EQ(redemption_value_paise(13), 1300);
  EXPECT_EQ(redemption_value_paise(0), 0);
}

// The slug is what stands before "-api" in the platform's own host name, in lower case and without
// the port. Another domain is returned whole as custom_host, while an IP address gives no slug and
// localhost no custom host.
TEST(HostTest, WorkspaceFollowsTheHostName) {
  EXPECT_EQ(http::workspace_of_host("bistro-api.zelmora.in").slug, "bistro");
  EXPECT_EQ(http::workspace_of_host("Bistro-API.zelmora.in:443").slug, "bistro");
  EXPECT_TRUE(http::workspace_of_host("127.0.0.1:8787").slug.empty());
  EXPECT_TRUE(http::workspace_of_host("localhost:8787").custom_host.empty());
  EXPECT_EQ(http::workspace_of_host("api.mybistro.com").custom_host, "api.mybistro.com");
  EXPECT_EQ(http::workspace_of_host("pos.mybistro.com").custom_host, "pos.mybistro.com");
}

// The streamed answers must read back exactly as the trees nlohmann::json used to dump.
TEST(JsonWriterTest, WritesNumbersAndStringsAsNlohmannDumpsThem) {
  const std::vector<double> doubles = {0,     908,   953.4,       0.05, 32.8, 1377.8, -1.5,
                                       1e-05, 0.001, 12345678.91, 1e15, 0.1,  2.675,  -0.0};
  // The length passed for the string with a NUL keeps the character after it; built from the
  // literal alone, the string would end at "nul".
  const std::vector<std::string> strings = {"",
                                            "plain",
                                            "quote \" and \\ back",
                                            "\n\r\t\b\f",
                                            std::string("nul\0x", 5),
                                            "\x01\x1f\x7f",
                                            "₹ 1,312.20 · Café"};
  const std::vector<std::int64_t> ints = {0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                          std::numeric_limits<std::int64_t>::max()};
  std::string text;
  wire::JsonWriter w(text);
  // ordered_json keeps keys in the order they were added. The plain json type sorts them, and its
  // text could not match a writer that streams fields as they come.
  nlohmann::ordered_json tree = nlohmann::ordered_json::object();
  w.begin_object();
  for (std::size_t i = 0; i < doubles.size(); ++i) {
    w.field("d" + std::to_string(i), doubles[i]);
    tree["d" + std::to_string(i)] = doubles[i];
  }
  w.key("strings").begin_array();
  tree["strings"] = nlohmann::ordered_json::array();
  for (const auto& s : strings) {
    w.value(s);
    tree["strings"].push_back(s);
  }
  w.end_array().key("ints").begin_array();
  tree["ints"] = nlohmann::ordered_json::array();
  for (auto v : ints) {
    w.value(v);
    tree["ints"].push_back(v);
  }
  w.end_array().key("none").null().key("empty").begin_object().end_object();
  // JSON has no NaN, and nlohmann dumps it as null, so the writer must too. Raw text goes in
  // unaltered and therefore has to be in the compact form that dump() produces.
  w.key("nan").value(std::nan("")).key("raw").raw("[1,2]");
  w.end_object();
  tree["none"] = nullptr;
  tree["empty"] = nlohmann::ordered_json::object();
  tree["nan"] = nullptr;
  tree["raw"] = {1, 2};
  // Compares the full text, so commas, escapes and number formats must agree exactly, and both
  // sides must be filled in the same order above.
  EXPECT_EQ(text, tree.dump());
}

// The last character is computed from the fourteen before it, so a mistyped GSTIN can fail even
// when its pattern is right: ending the first one in W instead of V is enough.
TEST(GstTest, BuyerGstinsCarryTheirCheckCharacter) {
  const struct {
    const char* gstin;
    bool valid;
  } cases[] = {
      {"27AAPFU0939F1ZV", true},  {"27AABCS1234D1ZV", true},
      {"29AAICS1234K1Z5", true},  {"27AAPFU0939F1ZW", false},  // wrong check character
      {"99AAPFU0939F1ZV", false},                              // no such state
      {"27AAPF10939F1ZV", false},                              // PAN pattern broken
      {"27AAPFU0939F0ZV", false},                              // entity number 0
      {"27AAPFU0939F1YV", false},                              // no Z
      {"27aapfu0939f1zv", false},                              // lower case
      {"27AAPFU0939F1Z", false},                               // 14 characters
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_gstin_with_check(c.gstin), c.valid) << c.gstin;
}

TEST(GstTest, TaxSplitsByPlaceOfSupplyAndPeriodsAreMonths) {
  // Within one state the two halves stay as they are. Between states they merge into igst, 2500 +
  // 2500 = 5000, and cgst drops to 0. An empty state code counts as a supply within the state.
  EXPECT_EQ(split_tax(2500, 2500, "29", "29").igst, 0);
  EXPECT_EQ(split_tax(2500, 2500, "27", "29").igst, 5000);
  EXPECT_EQ(split_tax(2500, 2500, "27", "29").cgst, 0);
  EXPECT_EQ(split_tax(2500, 2500, "", "29").cgst, 2500);
  // With no state given, the first two digits of the buyer's GSTIN decide. An unknown code such as
  // 77 is an error and does not fall back to the next source.
  EXPECT_EQ(*place_of_supply("", "", "27AAPFB1234C1Z9"), "27");
  EXPECT_FALSE(place_of_supply("77", "29", "").ok());
  for (const char* ok : {"2026-08", "2000-01", "2099-12"}) EXPECT_TRUE(parse_period(ok).ok()) << ok;
  for (const char* bad : {"2026-13", "2026-00", "26-08", "2026/08", "2026-8", "1999-12", ""}) {
    EXPECT_FALSE(parse_period(bad).ok()) << bad;
  }
  EXPECT_EQ(*credit_note_number("2627", 42), "CN-2627-000042");
  EXPECT_EQ(credit_note_number("2627", 1'000'000'000).error().kind, ErrorKind::kConflict);
  // On 80000 compute_bill adds 4000 of tax; without_gst has to take it out of the total as well as
  // out of the tax field.
  Bill eco = without_gst(compute_bill(80000, 0, 0));
  EXPECT_EQ(eco.tax, 0);
  EXPECT_EQ(eco.total, 80000);
}

// Partial credit notes are proportional and rounded; the last takes exactly what is left, so an
// invoice's notes add up to it to the paisa.
TEST(GstTest, CreditNotesOfAnInvoiceAddUpToIt) {
  const DocAmounts invoice{70000, 1750, 1750, 0, 73500};
  // The share is 20000 of 70000, so each tax half is 1750 * 2 / 7 = 500 and the total 21000. The
  // second argument holds what earlier notes have already credited, and the flag marks the last
  // note.
  DocAmounts one = credit_share(invoice, {}, 20000, 70000, false);
  EXPECT_EQ(one.taxable, 20000);
  EXPECT_EQ(one.cgst, 500);
  EXPECT_EQ(one.total, 21000);
  // A third of 1750 paise is 583.33: rounded to 583.
  DocAmounts third = credit_share({30000, 1750, 1750, 0, 33500}, {}, 10000, 30000, false);
  EXPECT_EQ(third.cgst, 583);
  // As the last note it is the invoice less what was credited, not a rounded share. Three rounded
  // thirds of 1750 would come to 3 * 583 = 1749, one paisa short.
  DocAmounts rest = credit_share(invoice, one, 50000, 70000, true);
  EXPECT_EQ(rest.taxable + one.taxable, invoice.taxable);
  EXPECT_EQ(rest.cgst + one.cgst, invoice.cgst);
  EXPECT_EQ(rest.total + one.total, invoice.total);
}

// Cash gives all of its 1100 and the card the other 900. The loyalty tender has nothing left and
// gets no entry, hence two results. 2101 is one paisa above the 2100 available, and the whole
// refund is refused rather than cut down.
TEST(GstTest, RefundsComeFromTendersInOrderUpToWhatEachPaid) {
  std::vector<TenderBalance> paid = {{"cash", 1100}, {"card", 1000}, {"loyalty", 0}};
  auto r = allocate_refund(2000, paid);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].amount, 1100);
  EXPECT_EQ((*r)[1].method, "card");
  EXPECT_EQ((*r)[1].amount, 900);
  auto above = allocate_refund(2101, paid);
  ASSERT_FALSE(above.ok());
  EXPECT_EQ(above.error().kind, ErrorKind::kConflict);
  EXPECT_EQ(above.error().message,
            "A refund of ₹21.01 is more than the ₹21.00 paid and not yet refunded");
}

TEST(GstTest, Gstr1SplitsSuppliesAndCountsDocumentRanges) {
  auto doc = [](const char* number, SupplyKind kind, std::int64_t taxable, const char* pos) {
    Gstr1Doc d;
    d.number = number;
    d.kind = kind;
    d.place_of_supply = pos;
    d.buyer_gstin = kind == SupplyKind::kB2b ? "27AAPFU0939F1ZV" : "";
    d.eco_gstin = kind == SupplyKind::kEco ? "29AAICS1234K1Z5" : "";
    // A fortieth is 2.5 %. The taxable amounts used here divide by 40 without a remainder, so no
    // rounding enters the expected sums.
    std::int64_t half = taxable / 40;
    d.amounts = {taxable, half, half, 0, taxable + 2 * half};
    // A supply through an e-commerce operator carries no tax of its own here, so its total equals
    // its taxable amount.
    if (kind == SupplyKind::kEco) d.amounts = {taxable, 0, 0, 0, taxable};
    d.quantity = 1;
    return d;
  };
  std::vector<Gstr1Doc> invoices = {
      doc("INV-2627-000007", SupplyKind::kB2c, 200000, "27"),
      doc("INV-2627-000008", SupplyKind::kB2b, 100000, "27"),
      doc("INV-2627-000010", SupplyKind::kEco, 80000, "27"),     // 000009 missing: cancelled
      doc("INV-2627-000011", SupplyKind::kB2c, 20000000, "29"),  // inter-state, above ₹1,00,000
  };
  std::vector<Gstr1Doc> notes = {doc("CN-2627-000001", SupplyKind::kB2c, 20000, "27")};
  // The last argument is the home state, which makes the supplies to 27 local and the one to 29
  // inter-state.
  Gstr1 g = compute_gstr1(invoices, notes, "27");
  EXPECT_EQ(g.b2b.taxable, 100000);
  EXPECT_EQ(g.b2c.taxable, 200000 + 20000000 - 20000);
  EXPECT_EQ(g.eco.taxable, 80000);
  ASSERT_EQ(g.b2cs.size(), 1u);
  // The credit note is netted against the local sale: 200000 - 20000 = 180000. The large
  // inter-state invoice is listed on its own in b2cl_invoices, though b2c above still counts it.
  EXPECT_EQ(g.b2cs[0].t.taxable, 180000);
  ASSERT_EQ(g.b2cl_invoices.size(), 1u);
  ASSERT_EQ(g.invoice_ranges.size(), 1u);
  EXPECT_EQ(g.invoice_ranges[0].from, "INV-2627-000007");
  EXPECT_EQ(g.invoice_ranges[0].to, "INV-2627-000011");
  // 7 to 11 spans five numbers but four invoices were passed in; the gap at 9 is what makes the
  // cancelled count 1.
  EXPECT_EQ(g.invoice_ranges[0].total, 5);
  EXPECT_EQ(g.invoice_ranges[0].cancelled, 1);
  EXPECT_EQ(g.note_ranges[0].total, 1);
}

}  // namespace
}  // namespace zelmora::domain
