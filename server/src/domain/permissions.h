#pragma once
// Who may do what: the role × action table every request is checked against, and the role codes,
// labels and ranks the staff rules use. Pure; the client is sent the same table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/domain/result.h"

namespace zelmora::domain {

// One thing a request can do ("order.take"), with the words that finish "Your role may not …".
struct ActionInfo {
  std::string_view code, phrase;
};

// Every action, in the order the table lists them.
const std::vector<ActionInfo>& all_actions();
// The action of that code, or nullopt when no such action exists.
std::optional<ActionInfo> action_info(std::string_view code);

struct RoleInfo {
  std::string_view code;   // "owner", "manager", "cashier", "captain", "kitchen"
  std::string_view label;  // "Super Admin", … as the screens show it
  std::string_view title;  // "Owner", "Manager", … as the audit trail names a member's role
  int rank = 0;            // higher ranks hold more; raising a role means moving to a higher rank
};

// Every role, highest rank first.
const std::vector<RoleInfo>& all_roles();
// The role of that code, or nullopt for an unknown code.
std::optional<RoleInfo> role_info(std::string_view code);

// Whether `role` may do `action`; false for an unknown role or action (deny by default).
bool role_allows(std::string_view role, std::string_view action);
// The actions `role` may do, in table order; empty for an unknown role.
std::vector<std::string_view> role_actions(std::string_view role);

// The refusal text for a role that may not do `action`: "Your role may not take payments".
std::string refusal_text(std::string_view action);

// Whether a discount of `discount` (paise) on a bill of `subtotal` (paise) lies above
// `threshold_percent` of the bill, and so needs discount.override or a manager's approval.
bool discount_above_threshold(std::int64_t discount, std::int64_t subtotal, int threshold_percent);

// A change of a staff member's role or active flag by `actor` (their role and id). `before` is
// the member's role before (empty for a new member); `active_owners` counts the business's active
// owners now. Refusals: "Unknown role" (400), a non-owner creating or changing an owner or
// raising anyone to owner (403), a member raising their own role (403), and removing or demoting
// the last active owner (400).
struct StaffChange {
  std::string_view actor_role;
  std::int64_t actor_id = 0, member_id = 0;
  std::string_view before, after;
  bool active_before = true, active_after = true;
  std::int64_t active_owners = 0;
};
Status check_staff_change(const StaffChange& c);

}  // namespace zelmora::domain
