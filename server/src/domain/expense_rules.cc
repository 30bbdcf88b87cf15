/*
 * Holds the fixed category list and checks an expense's amount and date; a refusal begins with the
 * field's name. Dates are compared as the day numbers parse_date returns, so today must be passed
 * as days since the epoch too.
 */
#include "server/src/domain/expense_rules.h"

#include "server/src/domain/business_day.h"

namespace zelmora::domain {

namespace {
constexpr ExpenseCategory kCategories[] = {
    {1, "Raw Material & Ingredients"},
    {2, "Utilities (Electricity & Gas)"},
    {3, "Packaging & Disposables"},
    {4, "Rent"},
    {5, "Salaries & Wages"},
    {6, "Repairs & Maintenance"},
    {7, "Marketing"},
    {8, "Other"},
};
constexpr std::int64_t kFirstDay = 10957;  // 2000-01-01
}  // namespace

std::span<const ExpenseCategory> expense_categories() { return kCategories; }

std::optional<std::string_view> expense_category_name(std::int64_t id) {
  for (const auto& c : kCategories) {
    if (c.id == id) return c.name;
  }
  return std::nullopt;
}

Status check_expense_amount(std::int64_t paise) {
  if (paise <= 0) return Error::invalid("amount: must be more than 0");
  // The limit itself is accepted: 1,000,000,000 paise, which the message gives in rupees.
  if (paise > kMaxExpensePaise) return Error::invalid("amount: must be at most 1,00,00,000");
  return ok_status();
}

Result<std::int64_t> expense_day(std::string_view text, std::int64_t today) {
  auto day = parse_date(text);
  if (!day) return Error::invalid("expense_date: must be a date written YYYY-MM-DD");
  // An expense dated today passes, since the comparison refuses later days alone.
  if (*day > today) return Error::invalid("expense_date: is in the future");
  if (*day < kFirstDay) return Error::invalid("expense_date: is before the year 2000");
  return *day;
}

}  // namespace zelmora::domain
