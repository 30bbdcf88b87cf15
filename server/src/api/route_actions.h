#pragma once
// Which action of the permission table each authenticated route is: one table for every family.
// The pipeline checks the acting member's role against it before any handler runs, and the
// server does not start while an authenticated route has no row (deny by default).
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::api {

// Any signed-in member may use the route (sign-in by PIN, lock, the permission table itself).
inline constexpr std::string_view kAnyRole = "any";

struct RouteAction {
  std::string_view method, pattern;  // pattern as registered: "/v2/orders/{id}/cancel"
  std::string_view action;           // a code of domain/permissions.h, or kAnyRole
  bool while_locked = false;         // answered on a locked terminal too
};

// The row of a method and route pattern, or nullopt when the table has none.
std::optional<RouteAction> route_action(std::string_view method, std::string_view pattern);

}  // namespace zelmora::api
