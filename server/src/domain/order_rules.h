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

// Whether an order now `from` (`payment` paid or unpaid) may be set to `to`; a 409 otherwise.
// A cancelled order stays cancelled and a paid order cannot be cancelled.
Status check_order_move(std::string_view from, std::string_view payment, std::string_view to);

// Whether an order now `status` (`payment` paid or unpaid) may take a payment; a 409 otherwise.
Status check_payable(std::string_view status, std::string_view payment);

// The status the order's open kitchen tickets take when the order moves to `order_status`, or
// none when they stay as they are.
std::optional<std::string_view> ticket_status_for(std::string_view order_status);

// The status of an order's lines as the client shows them: pending, cooking or served.
std::string_view line_status(std::string_view order_status);

// Whether an order moving to `order_status` frees the table it was seated at.
bool frees_table(std::string_view order_status);

}  // namespace zelmora::domain
