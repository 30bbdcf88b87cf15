#pragma once
// The life of an order: its statuses and the moves between them, what its kitchen tickets, lines
// and table do as it moves, and when it may be paid. Pure rules; the order store applies them.
#include <optional>
#include <string_view>
#include <vector>

#include "server/src/domain/result.h"

namespace zelmora::domain {

// placed, preparing, served, completed, cancelled.
const std::vector<std::string_view>& order_statuses();
// new, preparing, ready, completed (a cancelled order's tickets are cancelled by the order).
const std::vector<std::string_view>& ticket_statuses();

// Whether an order of `order_type` may (must) sit at a table: a dine-in order needs one,
// takeaway and delivery orders carry none. A 400 naming table_id otherwise.
Status check_order_table(std::string_view order_type, bool has_table);

// The statuses an order now `status` (`payment` unpaid, partly_paid or paid) may be set to, in
// order: the other kitchen statuses (placed, preparing, served) while not fully paid; completed
// only once paid; cancelled only while nothing is paid. Completed and cancelled orders move no
// further.
std::vector<std::string_view> next_statuses(std::string_view status, std::string_view payment);

// Whether an order now `from` may be set to `to`: one of next_statuses, or `from` itself (a
// resent request). A 409 naming the rule otherwise.
Status check_order_move(std::string_view from, std::string_view payment, std::string_view to);

// Whether a kitchen ticket now `from` may be set to `to`: any ticket status while the ticket is
// open, `from` itself always (a resent request). A completed or cancelled ticket is done: a 409.
Status check_ticket_move(std::string_view from, std::string_view to);

// Whether an order now `status` (`payment` unpaid, partly_paid or paid) may take a payment; a 409
// otherwise.
Status check_payable(std::string_view status, std::string_view payment);

// The status the order's open kitchen tickets take when the order moves to `order_status`, or
// none when they stay as they are.
std::optional<std::string_view> ticket_status_for(std::string_view order_status);

// The status of an order's lines as the client shows them: pending, cooking or served.
std::string_view line_status(std::string_view order_status);

// Whether an order moving to `order_status` frees the table it was seated at.
bool frees_table(std::string_view order_status);

}  // namespace zelmora::domain
