#include "server/src/domain/order_rules.h"

namespace zelmora::domain {

const std::vector<std::string_view>& order_statuses() {
  static const std::vector<std::string_view> k = {"placed", "preparing", "served", "completed",
                                                  "cancelled"};
  return k;
}

const std::vector<std::string_view>& ticket_statuses() {
  static const std::vector<std::string_view> k = {"new", "preparing", "ready", "completed"};
  return k;
}

Status check_order_move(std::string_view from, std::string_view payment, std::string_view to) {
  if (from == "cancelled" && to != "cancelled") {
    return Error::conflict("A cancelled order cannot change its status");
  }
  if (to == "cancelled" && payment == "paid") {
    return Error::conflict("A paid order cannot be cancelled");
  }
  return ok_status();
}

Status check_payable(std::string_view status, std::string_view payment) {
  if (status == "cancelled") return Error::conflict("The order is cancelled");
  if (payment == "paid") return Error::conflict("The order is already paid");
  return ok_status();
}

std::optional<std::string_view> ticket_status_for(std::string_view order_status) {
  if (order_status == "preparing") return "preparing";
  if (order_status == "served" || order_status == "completed") return "completed";
  if (order_status == "cancelled") return "cancelled";
  return std::nullopt;
}

std::string_view line_status(std::string_view order_status) {
  if (order_status == "preparing") return "cooking";
  if (order_status == "served" || order_status == "completed") return "served";
  return "pending";
}

bool frees_table(std::string_view order_status) {
  return order_status == "completed" || order_status == "cancelled";
}

}  // namespace zelmora::domain
