#pragma once
// Rules of the expense log: the categories an expense is filed under and the dates and amounts
// it may carry.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/src/domain/result.h"

namespace zelmora::domain {

struct ExpenseCategory {
  std::int64_t id;
  std::string_view name;
};
// The built-in categories, in id order; ids never change meaning.
std::span<const ExpenseCategory> expense_categories();
// The category's name; nullopt for an id that is none of them.
std::optional<std::string_view> expense_category_name(std::int64_t id);

// One expense: more than nothing, at most one crore.
inline constexpr std::int64_t kMaxExpensePaise = 1'00'00'000LL * 100;
Status check_expense_amount(std::int64_t paise);

// The day (days since the epoch) of an expense dated `text` ("YYYY-MM-DD"): a real date, not
// after the outlet's `today`, and not before the year 2000. The refusal names "expense_date".
Result<std::int64_t> expense_day(std::string_view text, std::int64_t today);

}  // namespace zelmora::domain
