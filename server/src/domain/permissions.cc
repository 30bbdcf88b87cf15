/*
 * Decides who may do what by looking up codes in constant tables of actions, roles and grants.
 * role_allows is the one reader of the grants, and role_actions asks it about each action, so a
 * role's list and a single check agree. The views handed out point at string literals and stay
 * valid for the whole run. check_staff_change adds what the tables cannot express, because
 * managers hold every action: who may touch an owner, raise themselves or remove the last owner.
 */
#include "server/src/domain/permissions.h"

#include <algorithm>

namespace zelmora::domain {

namespace {

// An action must be listed here before a grant of it has any effect. The order here is also the
// order role_actions returns.
const std::vector<ActionInfo> kActions = {
    {"order.take", "take orders"},
    {"order.void_kot", "cancel an order whose KOT was sent"},
    {"order.cancel_paid", "cancel a paid order"},
    {"payment.take", "take payments"},
    {"payment.refund", "refund payments"},
    {"discount.override", "give a discount above the threshold"},
    {"price.override", "change a price at the till"},
    {"menu.view", "see the menu"},
    {"menu.edit", "change the menu or its prices"},
    {"floor.manage", "manage tables, reservations and the waitlist"},
    {"kitchen.view", "see kitchen tickets"},
    {"kitchen.update", "update kitchen tickets"},
    {"customer.view", "see customers"},
    {"customer.edit", "change customers"},
    {"inventory.view", "see the inventory"},
    {"inventory.edit", "change the inventory"},
    {"finance.view", "see finance"},
    {"finance.edit", "change finance records"},
    {"shift.operate", "operate a shift"},
    {"shift.close", "close a shift"},
    {"drawer.open", "open the cash drawer"},
    {"staff.view", "see the staff list"},
    {"staff.manage", "manage staff"},
    {"outlet.manage", "manage outlets"},
    {"printer.manage", "manage printers"},
    {"audit.view", "see the audit trail"},
};

// Ranks are only compared with one another in check_staff_change, so their order matters and their
// exact values do not.
const std::vector<RoleInfo> kRoles = {
    {"owner", "Super Admin", "Owner", 5},       {"manager", "Store Manager", "Manager", 4},
    {"cashier", "POS Cashier", "Cashier", 3},   {"captain", "Waiter / Captain", "Captain", 2},
    {"kitchen", "Kitchen Staff", "Kitchen", 1},
};

// The table. "*" grants every action. Managers hold every action too; what they may not do to
// owners is a rule of the staff family, not of this table.
struct Grant {
  std::string_view role;
  std::vector<std::string_view> actions;
};
const std::vector<Grant> kGrants = {
    {"owner", {"*"}},
    {"manager", {"*"}},
    {"cashier",
     {"order.take", "payment.take", "menu.view", "floor.manage", "kitchen.view", "customer.view",
      "customer.edit", "inventory.view", "shift.operate", "drawer.open", "staff.view"}},
    {"captain",
     {"order.take", "menu.view", "floor.manage", "kitchen.view", "customer.view", "customer.edit"}},
    {"kitchen", {"kitchen.view", "kitchen.update", "menu.view", "inventory.view"}},
};

}  // namespace

const std::vector<ActionInfo>& all_actions() { return kActions; }

std::optional<ActionInfo> action_info(std::string_view code) {
  for (const auto& a : kActions) {
    if (a.code == code) return a;
  }
  return std::nullopt;
}

const std::vector<RoleInfo>& all_roles() { return kRoles; }

std::optional<RoleInfo> role_info(std::string_view code) {
  for (const auto& r : kRoles) {
    if (r.code == code) return r;
  }
  return std::nullopt;
}

bool role_allows(std::string_view role, std::string_view action) {
  // Comes before the grants because "*" matches whatever it is given; without this an owner would
  // be allowed a misspelt action.
  if (!action_info(action)) return false;
  for (const auto& g : kGrants) {
    if (g.role != role) continue;
    // Returns on the first entry for the role, so all of a role's actions must stand in one Grant;
    // a second entry would never be read.
    return std::any_of(g.actions.begin(), g.actions.end(),
                       [&](std::string_view a) { return a == "*" || a == action; });
  }
  return false;
}

std::vector<std::string_view> role_actions(std::string_view role) {
  std::vector<std::string_view> out;
  // Walks the actions rather than the role's grants, which turns "*" into the real codes.
  for (const auto& a : kActions) {
    if (role_allows(role, a.code)) out.push_back(a.code);
  }
  return out;
}

std::string refusal_text(std::string_view action) {
  auto info = action_info(action);
  // An unknown action has no phrase, so its raw code ends the sentence instead.
  return "Your role may not " + std::string(info ? info->phrase : action);
}

// Strictly above: at 10 percent of 10000 paise a discount of 1000 is within the limit and 1001 is
// over it. On a subtotal of 0, any positive discount is above.
bool discount_above_threshold(std::int64_t discount, std::int64_t subtotal, int threshold_percent) {
  // In whole paise: discount / subtotal > threshold / 100, without rounding.
  return discount * 100 > subtotal * static_cast<std::int64_t>(threshold_percent);
}

}  // namespace zelmora::domain

namespace zelmora::domain {

Status check_staff_change(const StaffChange& c) {
  auto after = role_info(c.after);
  // Leaving here for an unknown role is also what allows after->rank to be read below without
  // another test.
  if (!after) return Error::invalid("Unknown role");
  auto before = role_info(c.before);
  bool touches_owner = c.after == "owner" || c.before == "owner";
  if (touches_owner && c.actor_role != "owner") {
    return Error::forbidden("Your role may not create or change an owner");
  }
  // A new member has no `before` and so no rank to compare. For others, a cashier (3) making
  // themselves manager (4) is refused, while stepping down or keeping the same role passes.
  if (before && c.actor_id == c.member_id && after->rank > before->rank) {
    return Error::forbidden("You may not raise your own role");
  }
  // Ownership ends by losing either the role or the active flag. An owner who was already inactive
  // is not among active_owners, so changing them cannot lower that count; for an active one the
  // count includes them, and 1 means no other owner would remain.
  bool stops_owning =
      c.before == "owner" && c.active_before && (c.after != "owner" || !c.active_after);
  if (stops_owning && c.active_owners <= 1) {
    return Error::invalid("The last owner cannot be removed or changed");
  }
  return ok_status();
}

}  // namespace zelmora::domain
