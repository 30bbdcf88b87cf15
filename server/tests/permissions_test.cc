// The role × action table, cell by cell, against the grants written out here once more.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "server/src/domain/permissions.h"

namespace zelmora::domain {
namespace {

// Checks role grants, labels and ranks, the discount limit and staff changes by calling the domain
// functions directly, with no server or store behind them. The sets here are a second copy of the
// grants, so a grant changed in the domain code fails until the matching set changes too. Owner
// and manager have no set of their own because they are expected to hold the full action list. The
// tests share nothing but these constants and can run in any order.
const std::set<std::string> kCashier = {"order.take",    "payment.take",   "menu.view",
                                        "floor.manage",  "kitchen.view",   "customer.view",
                                        "customer.edit", "inventory.view", "shift.operate",
                                        "drawer.open",   "staff.view"};
const std::set<std::string> kCaptain = {"order.take",   "menu.view",     "floor.manage",
                                        "kitchen.view", "customer.view", "customer.edit"};
const std::set<std::string> kKitchen = {"kitchen.view", "kitchen.update", "menu.view",
                                        "inventory.view"};

TEST(PermissionsTest, EveryRoleAndActionCellMatchesTheGrants) {
  const std::set<std::string> every = {
      "order.take",        "order.void_kot", "order.cancel_paid", "payment.take",  "payment.refund",
      "discount.override", "price.override", "menu.view",         "menu.edit",     "floor.manage",
      "kitchen.view",      "kitchen.update", "customer.view",     "customer.edit", "inventory.view",
      "inventory.edit",    "finance.view",   "finance.edit",      "shift.operate", "shift.close",
      "drawer.open",       "staff.view",     "staff.manage",      "outlet.manage", "printer.manage",
      "audit.view"};
  std::set<std::string> listed;
  for (const auto& a : all_actions()) listed.insert(std::string(a.code));
  // Set equality fails in both directions, so a new action code has to be added to the list above
  // before its cells are tested for each role.
  EXPECT_EQ(listed, every);
  const std::pair<const char*, std::set<std::string>> grants[] = {
      {"owner", every},      {"manager", every},    {"cashier", kCashier},
      {"captain", kCaptain}, {"kitchen", kKitchen}, {"stranger", {}}};
  for (const auto& [role, granted] : grants) {
    for (const auto& action : every) {
      EXPECT_EQ(role_allows(role, action), granted.count(action) == 1) << role << " × " << action;
    }
    // An unknown code is refused even for the owner: full access means the listed actions, not any
    // string.
    EXPECT_FALSE(role_allows(role, "order.teleport")) << role;
    // The loop above asks only about known codes; the size also catches a role that lists
    // something beyond its grants.
    EXPECT_EQ(role_actions(role).size(), granted.size()) << role;
  }
}

TEST(PermissionsTest, RolesCarryLabelsAndRanksAndRefusalsNameTheAction) {
  EXPECT_EQ(role_info("owner")->label, "Super Admin");
  EXPECT_EQ(role_info("manager")->label, "Store Manager");
  EXPECT_EQ(role_info("cashier")->label, "POS Cashier");
  EXPECT_EQ(role_info("captain")->label, "Waiter / Captain");
  EXPECT_EQ(role_info("kitchen")->label, "Kitchen Staff");
  // The lookup goes by role code, so a display-style name finds no role.
  EXPECT_FALSE(role_info("Administrator / Owner"));
  EXPECT_GT(role_info("owner")->rank, role_info("manager")->rank);
  EXPECT_GT(role_info("manager")->rank, role_info("cashier")->rank);
  EXPECT_EQ(refusal_text("payment.refund"), "Your role may not refund payments");
}

// Nothing is rounded: 10 percent of 33330 is exactly 3333, which is not above, while 3334 is. A
// zero subtotal is valid input, where 0 is not above and 1 is.
TEST(PermissionsTest, TheDiscountThresholdIsExclusiveAndExact) {
  struct Case {
    std::int64_t discount, subtotal;
    int threshold;
    bool above;
  } cases[] = {{1000, 10000, 10, false}, {1001, 10000, 10, true}, {1500, 10000, 10, true},
               {0, 0, 10, false},        {1, 0, 10, true},        {3333, 33330, 10, false},
               {3334, 33330, 10, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(discount_above_threshold(c.discount, c.subtotal, c.threshold), c.above)
        << c.discount << " of " << c.subtotal;
  }
}

TEST(PermissionsTest, StaffChangesKeepOwnersAndRanksSafe) {
  // A change reads: acting role, actor id, target id (0 for a new member), old role, new role,
  // active before, active after, active owners. With one owner left, demoting gives 400; with two,
  // one may leave.
  struct Case {
    const char* what;
    StaffChange change;
    int status;  // 0 allowed, else 400 or 403
  } cases[] = {
      {"owner adds a manager", {"owner", 1, 0, "", "manager", false, true, 2}, 0},
      {"unknown role", {"owner", 1, 0, "", "chef", false, true, 2}, 400},
      {"manager adds an owner", {"manager", 2, 0, "", "owner", false, true, 1}, 403},
      {"manager edits an owner", {"manager", 2, 1, "owner", "owner", true, true, 1}, 403},
      {"manager demotes a cashier", {"manager", 2, 3, "cashier", "kitchen", true, true, 1}, 0},
      {"cashier raises self", {"cashier", 3, 3, "cashier", "manager", true, true, 1}, 403},
      {"manager lowers self", {"manager", 2, 2, "manager", "cashier", true, true, 1}, 0},
      {"last owner demoted", {"owner", 1, 1, "owner", "manager", true, true, 1}, 400},
      {"last owner deactivated", {"owner", 1, 1, "owner", "owner", true, false, 1}, 400},
      {"one of two owners leaves", {"owner", 1, 5, "owner", "owner", true, false, 2}, 0},
      {"inactive owner stays so", {"owner", 1, 5, "owner", "owner", false, false, 1}, 0},
  };
  for (const auto& c : cases) {
    Status st = check_staff_change(c.change);
    // A refusal of any kind but kForbidden counts as 400 here.
    int got = st ? 0 : (st.error().kind == ErrorKind::kForbidden ? 403 : 400);
    EXPECT_EQ(got, c.status) << c.what;
  }
}

}  // namespace
}  // namespace zelmora::domain
