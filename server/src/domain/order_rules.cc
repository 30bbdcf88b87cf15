/*
 * Answers questions about an order's status from fixed lists of words, with no state beyond two
 * tables built on first use. next_statuses decides which moves exist; check_order_move searches
 * its answer and only afterwards picks the words of a refusal, so a change to the allowed moves
 * belongs in next_statuses, with the messages brought into line. ticket_status_for, line_status
 * and frees_table turn a new order status into its effects on tickets, lines and the table, and
 * leave applying them to the caller.
 */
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

Status check_order_table(std::string_view order_type, bool has_table) {
  if (order_type == "dine_in" && !has_table) {
    return Error::invalid("table_id: is required for a dine-in order");
  }
  if (order_type != "dine_in" && has_table) {
    return Error::invalid("table_id: only a dine-in order sits at a table");
  }
  return ok_status();
}

namespace {
// The kitchen's progress; while unpaid, an order may step back through these as well.
constexpr std::string_view kProgress[] = {"placed", "preparing", "served"};

bool in_progress(std::string_view status) {
  for (auto s : kProgress) {
    if (s == status) return true;
  }
  return false;
}
}  // namespace

std::vector<std::string_view> next_statuses(std::string_view status, std::string_view payment) {
  std::vector<std::string_view> out;
  if (!in_progress(status)) return out;  // completed, cancelled
  // Returns before the kitchen steps are added, so a paid order can only finish. It may do so
  // straight from placed, without passing through served.
  if (payment == "paid") return {"completed"};
  for (auto s : kProgress) {
    if (s != status) out.push_back(s);
  }
  // A partly_paid order keeps the kitchen steps but not this one: from preparing it may go to
  // placed or served.
  if (payment == "unpaid") out.push_back("cancelled");
  return out;
}

Status check_order_move(std::string_view from, std::string_view payment, std::string_view to) {
  // Needed because next_statuses leaves out the current status; without it a resent request would
  // be refused.
  if (from == to) return ok_status();
  for (auto s : next_statuses(from, payment)) {
    if (s == to) return ok_status();
  }
  // `from` is tested before `to`, so a cancelled order asked to complete hears that it is
  // cancelled, not that its bill is unsettled.
  if (from == "cancelled") return Error::conflict("A cancelled order cannot change its status");
  if (from == "completed") return Error::conflict("A completed order cannot change its status");
  if (to == "completed") return Error::conflict("Settle the bill before completing the order");
  if (to == "cancelled") {
    return Error::conflict(payment == "paid" ? "A paid order cannot be cancelled"
                                             : "An order with payments cannot be cancelled");
  }
  return Error::conflict("A paid order cannot go back to " + std::string(to));
}

Status check_ticket_move(std::string_view from, std::string_view to) {
  // For an open ticket `to` is not looked at, so the caller must already have checked it against
  // ticket_statuses.
  if (from == to || (from != "completed" && from != "cancelled")) return ok_status();
  return Error::conflict("The kitchen ticket is " + std::string(from) +
                         " and cannot change its status");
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
  // An order set back to placed ends here, leaving its tickets as they stand.
  return std::nullopt;
}

std::string_view line_status(std::string_view order_status) {
  if (order_status == "preparing") return "cooking";
  if (order_status == "served" || order_status == "completed") return "served";
  // Lines of a cancelled order show as pending, just like those of a placed one.
  return "pending";
}

bool frees_table(std::string_view order_status) {
  return order_status == "completed" || order_status == "cancelled";
}

}  // namespace zelmora::domain
