#pragma once
// What an outlet's sales of a period say: revenue by day and by hour, the average order, the
// dishes that sell most, how guests pay, and the period's profit after food cost and expenses.
// Pure: the store hands in the period's rows, all money in paise.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::domain {

// A paid order of the period: its business day (days since 1970-01-01), the hour of day (0 to 23,
// outlet time) it was taken at, and its revenue net of GST and of what its credit notes gave back.
struct SoldOrder {
  std::int64_t day = 0;
  int hour = 0;
  std::int64_t revenue = 0;
};

// What is left of one order line after refunds: its quantity, its value at the line's price and,
// when the dish has a recipe, what one portion costs.
struct SoldLine {
  std::int64_t dish_id = 0;
  std::string name;
  std::int64_t quantity = 0, revenue = 0;
  std::optional<std::int64_t> portion_cost;
};

// One payment row (a refund is negative) by tender.
struct TenderRow {
  std::string method;
  std::int64_t amount = 0;
};

struct ExpenseRow {
  std::int64_t category_id = 0, amount = 0;
};

struct InsightsSource {
  std::int64_t from_day = 0, to_day = 0;  // inclusive
  std::vector<SoldOrder> orders;
  std::vector<SoldLine> lines;
  std::vector<TenderRow> tenders;
  std::vector<ExpenseRow> expenses;
};

struct DishFigure {
  std::int64_t dish_id = 0;
  std::string name;
  std::int64_t quantity = 0, revenue = 0;
};
struct TenderFigure {
  std::string method;
  std::int64_t amount = 0, count = 0;  // count: payments taken (refunds not counted)
};
struct DayFigure {
  std::int64_t day = 0, revenue = 0, orders = 0;
};
struct HourFigure {
  std::int64_t revenue = 0, orders = 0;
};

struct Insights {
  std::int64_t order_count = 0, revenue = 0;
  std::int64_t average_order_value = 0;  // revenue ÷ orders, to the nearest paisa; 0 without
  std::vector<DayFigure> by_day;         // every day of the period, in order
  std::array<HourFigure, 24> by_hour{};  // index: hour of day
  std::vector<DishFigure> top_by_revenue, top_by_count;
  std::vector<TenderFigure> payment_mix;         // largest amount first
  std::int64_t food_cost = 0;                    // the portions sold of dishes with a recipe
  std::int64_t uncosted_quantity = 0;            // portions sold of dishes without one
  std::vector<ExpenseRow> expenses_by_category;  // category order
  std::int64_t expenses = 0;
  std::int64_t margin = 0;  // revenue - food cost - expenses
};

// The figures of `src`; at most `top` dishes in each ranking (ties: the larger other figure,
// then the name). Orders or days outside the period are not counted.
Insights compute_insights(const InsightsSource& src, std::size_t top);

// The longest period one request may cover, in days.
inline constexpr std::int64_t kMaxInsightDays = 366;

}  // namespace zelmora::domain
