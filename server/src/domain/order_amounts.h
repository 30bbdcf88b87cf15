#pragma once
// The bounds of an order's amounts and the checks of what the till claims against its lines.
// All amounts in paise; each refusal is a 400 naming the field and the bound.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "server/src/domain/result.h"

namespace zelmora::domain {

inline constexpr std::int64_t kMaxUnitPaise = 1'00'000'00;      // ₹1,00,000 a unit or add-on
inline constexpr std::int64_t kMaxLinePaise = 10'00'000'00;     // ₹10,00,000 a line
inline constexpr std::int64_t kMaxOrderPaise = 1'00'00'000'00;  // ₹1,00,00,000 an order

// A line's amount: its unit price and its add-ons' prices, times its quantity; refused beyond
// the bounds above. `path` ("items[2]") prefixes the refusal.
Result<std::int64_t> line_amount(std::int64_t unit_price,
                                 std::span<const std::int64_t> addon_prices, std::int64_t quantity,
                                 const std::string& path);

// Whether the order's amounts stand: the till's subtotal, when given, equals the lines' sum; the
// discount is at most the subtotal; the total stays within kMaxOrderPaise.
Status check_order_amounts(std::int64_t lines_sum, std::optional<std::int64_t> claimed_subtotal,
                           std::int64_t discount, std::int64_t charge);

}  // namespace zelmora::domain
