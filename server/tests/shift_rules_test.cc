// The pure rules of a cash shift: a drawer count's value, the expected cash and the variance, and
// which drops, pay-outs and floats are refused.
#include <gtest/gtest.h>

#include "server/src/domain/shift_rules.h"

namespace zelmora::domain {
namespace {

// Exercises the cash arithmetic of a shift without a server, in whole paise throughout. Drawer
// counts run as named parameterised cases, where a negative total stands for a refusal. Expected
// cash, variance, movements and opening floats are checked from tables or single calls in plain
// tests. No state passes between them.
struct CountCase {
  const char* name;
  DrawerCount count;
  std::int64_t total;  // paise; -1: refused
};

class CountTotal : public ::testing::TestWithParam<CountCase> {};

// Notes are ordered 500, 200, 100, 50, 20, 10, so 3,1,1,1,1,0 with 450 in coins is 187000 + 450 =
// 187450 paise.
TEST_P(CountTotal, SumsEachNoteAndTheCoins) {
  const CountCase& c = GetParam();
  auto r = count_total(c.count);
  if (c.total < 0) {
    // The assertion must stop the test here, since the next line reads an error that exists only
    // on refusal.
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, ErrorKind::kInvalid);
  } else {
    ASSERT_TRUE(r) << c.name << ": " << r.error().message;
    EXPECT_EQ(r.value(), c.total) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Denominations, CountTotal,
    ::testing::Values(CountCase{"empty drawer", {}, 0},
                      CountCase{"one of each note", {{1, 1, 1, 1, 1, 1}, 0}, 88000},
                      CountCase{"coins only, paise kept", {{}, 455}, 455},
                      CountCase{"a mixed drawer", {{3, 1, 1, 1, 1, 0}, 450}, 187450},
                      CountCase{"the most of one note",
                                {{kMaxNotesOfOneKind, 0, 0, 0, 0, 0}, 0},
                                kMaxNotesOfOneKind * 50000},
                      CountCase{"a negative note", {{0, 0, -1, 0, 0, 0}, 0}, -1},
                      CountCase{"too many notes", {{0, 0, 0, 0, 0, kMaxNotesOfOneKind + 1}, 0}, -1},
                      CountCase{"negative coins", {{}, -1}, -1},
                      CountCase{"coins above the cap", {{}, kMaxCoinsPaise + 1}, -1}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names allow no spaces or commas, so they become underscores. The cast matters because
      // isalnum is undefined for negative char values. Case names must still differ after the
      // replacement.
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// Flow fields run float, cash taken, change, drops, pay-outs, refunds: 200000 + 183500 - 5000 -
// 150000 - 20000 - 21000 = 187500. The result may go below zero and is not clamped.
TEST(ExpectedCash, FloatPlusCashTakenLessChangeDropsPayoutsAndRefunds) {
  struct Case {
    CashFlow flow;
    std::int64_t expected;
  };
  const Case cases[] = {
      {{200000, 0, 0, 0, 0, 0}, 200000},                       // a float and nothing else
      {{200000, 183500, 5000, 150000, 20000, 21000}, 187500},  // a full shift
      {{0, 10000, 0, 0, 0, 15000}, -5000},                     // refunds beyond the takings
  };
  for (const auto& c : cases) EXPECT_EQ(expected_cash(c.flow), c.expected);
  EXPECT_EQ(cash_variance(187450, 187500), -50);  // short
  EXPECT_EQ(cash_variance(187600, 187500), 100);  // over
  EXPECT_EQ(cash_variance(187500, 187500), 0);
}

// Taking exactly the drawer's content is allowed. One paisa more is a conflict with the drawer's
// state, whereas a bad kind or amount is invalid whatever the drawer holds. The refusal column is
// read only when a movement is refused.
TEST(Movements, AreADropOrPayoutOfMoreThanNothingAndAtMostTheDrawer) {
  struct Case {
    const char* kind;
    std::int64_t amount, in_drawer;
    bool ok;
    ErrorKind refusal;
  };
  const Case cases[] = {
      {"drop", 5000, 5000, true, ErrorKind::kInvalid},
      {"payout", 1, 5000, true, ErrorKind::kInvalid},
      {"drop", 5001, 5000, false, ErrorKind::kConflict},
      {"drop", 0, 5000, false, ErrorKind::kInvalid},
      {"payout", -1, 5000, false, ErrorKind::kInvalid},
      {"steal", 10, 5000, false, ErrorKind::kInvalid},
  };
  for (const auto& c : cases) {
    Status st = check_movement(c.kind, c.amount, c.in_drawer);
    EXPECT_EQ(static_cast<bool>(st), c.ok) << c.kind << " " << c.amount;
    if (!st) {
      EXPECT_EQ(st.error().kind, c.refusal) << c.kind << " " << c.amount;
    }
  }
  // Both ends of the float's range are included.
  EXPECT_TRUE(check_opening_float(0));
  EXPECT_TRUE(check_opening_float(kMaxFloatPaise));
  EXPECT_FALSE(check_opening_float(-1));
  EXPECT_FALSE(check_opening_float(kMaxFloatPaise + 1));
}

}  // namespace
}  // namespace zelmora::domain
