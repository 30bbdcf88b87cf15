// Money, GST, numbering, order and loyalty rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "server/src/domain/loyalty.h"
#include "server/src/domain/money.h"
#include "server/src/domain/numbering.h"
#include "server/src/domain/order_rules.h"
#include "server/src/domain/validation.h"
#include "server/src/http/host.h"
#include "server/src/wire/json_writer.h"

namespace zelmora::domain {
namespace {

struct BillCase {
  double subtotal, discount, charge;
  double taxable, cgst, tax, total;
};

class BillTest : public ::testing::TestWithParam<BillCase> {};

TEST_P(BillTest, MatchesThePosCart) {
  const auto& c = GetParam();
  Bill b = compute_bill(to_paise(c.subtotal), to_paise(c.discount), to_paise(c.charge));
  EXPECT_DOUBLE_EQ(from_paise(b.taxable), c.taxable);
  EXPECT_DOUBLE_EQ(from_paise(b.cgst), c.cgst);
  EXPECT_DOUBLE_EQ(from_paise(b.sgst), c.cgst);
  EXPECT_DOUBLE_EQ(from_paise(b.tax), c.tax);
  EXPECT_DOUBLE_EQ(from_paise(b.total), c.total);
}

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
  ASSERT_TRUE(f) << ZELMORA_BILL_CASES;
  auto doc = nlohmann::json::parse(f);
  ASSERT_FALSE(doc["cases"].empty());
  for (const auto& c : doc["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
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

TEST(MoneyTest, RoundsTheExactValueTiesAwayFromZero) {
  EXPECT_DOUBLE_EQ(round_money(1.005), 1.0);  // 1.005 is stored as 1.00499999…
  EXPECT_DOUBLE_EQ(round_money(0.125), 0.13);
  EXPECT_DOUBLE_EQ(round_money(-0.125), -0.13);
  EXPECT_EQ(to_paise(32.8), 3280);
  EXPECT_EQ(to_paise(0.29), 29);
}

TEST(NumberingTest, FinancialYearRunsFromAprilToMarch) {
  EXPECT_EQ(financial_year(1774915199), "2526");  // 2026-03-30T23:59:59Z
  EXPECT_EQ(financial_year(1775001600), "2627");  // 2026-04-01T00:00:00Z
}

// The year turns at midnight in India (UTC+05:30), not at midnight UTC.
TEST(NumberingTest, FinancialYearTurnsAtMidnightInIndia) {
  EXPECT_EQ(financial_year(1774981799), "2526");  // 2026-03-31T18:29:59Z, 23:59:59 IST
  EXPECT_EQ(financial_year(1774981800), "2627");  // 2026-03-31T18:30:00Z, 1 April 00:00 IST
  EXPECT_EQ(financial_year(1743445800), "2526");  // 2025-03-31T18:30:00Z, 1 April 2025 IST
  EXPECT_EQ(financial_year(1743445799), "2425");
}

TEST(NumberingTest, InvoiceNumbersStayWithinSixteenCharacters) {
  EXPECT_EQ(invoice_number("2526", 42).value(), "INV-2526-000042");
  EXPECT_EQ(invoice_number("2526", 1234567).value(), "INV-2526-1234567");
  EXPECT_FALSE(invoice_number("2526", 12345678).ok());
  EXPECT_FALSE(is_valid_invoice_number("INV 1"));
  EXPECT_EQ(table_label(4), "T-04");
  EXPECT_EQ(table_label(123), "T-123");
}

TEST(ValidationTest, SlugsAndPhones) {
  EXPECT_EQ(slugify("Soups & Salads"), "soups-salads");
  EXPECT_EQ(slugify("Chef's Picks!"), "chef-s-picks-");
  EXPECT_EQ(phone_digits("+91 98765-43210"), "919876543210");
}

struct MoveCase {
  const char *from, *payment, *to;
  bool allowed;
};

TEST(OrderRulesTest, StatusMoves) {
  const MoveCase cases[] = {
      {"placed", "unpaid", "preparing", true},
      {"served", "unpaid", "placed", true},  // the till may step back
      {"completed", "paid", "served", true},
      {"cancelled", "unpaid", "cancelled", true},
      {"cancelled", "unpaid", "placed", false},
      {"cancelled", "unpaid", "completed", false},
      {"placed", "unpaid", "cancelled", true},
      {"completed", "paid", "cancelled", false},
  };
  for (const auto& c : cases) {
    auto st = check_order_move(c.from, c.payment, c.to);
    EXPECT_EQ(st.ok(), c.allowed) << c.from << "/" << c.payment << " -> " << c.to;
    if (!st.ok()) {
      EXPECT_EQ(st.error().kind, ErrorKind::kConflict);
    }
  }
  EXPECT_TRUE(check_payable("served", "unpaid").ok());
  EXPECT_EQ(check_payable("cancelled", "unpaid").error().kind, ErrorKind::kConflict);
  EXPECT_EQ(check_payable("completed", "paid").error().kind, ErrorKind::kConflict);
}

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

TEST(LoyaltyTest, OnePointPerFullHundredRupees) {
  const std::pair<std::int64_t, std::int64_t> earned[] = {
      {0, 0}, {9999, 0}, {10000, 1}, {137780, 13}, {-5000, 0}};
  for (auto [paise, points] : earned) EXPECT_EQ(points_earned(paise), points) << paise;
  EXPECT_EQ(redemption_value_paise(13), 1300);
  EXPECT_EQ(redemption_value_paise(0), 0);
}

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
  w.key("nan").value(std::nan("")).key("raw").raw("[1,2]");
  w.end_object();
  tree["none"] = nullptr;
  tree["empty"] = nlohmann::ordered_json::object();
  tree["nan"] = nullptr;
  tree["raw"] = {1, 2};
  EXPECT_EQ(text, tree.dump());
}

}  // namespace
}  // namespace zelmora::domain
