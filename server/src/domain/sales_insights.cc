/*
 * Adds up a period's orders, sold lines, tenders and expenses into the figures of a sales report.
 * Each list is summed on its own and only orders are filtered by day, so the caller must pass
 * lines, tenders and expenses already limited to the same period. The margin is worked out last
 * because it needs the totals of the earlier loops.
 */
#include "server/src/domain/sales_insights.h"

#include <algorithm>
#include <map>

namespace zelmora::domain {

namespace {

// Division truncates, so the remainder decides the last step: 7 / 2 gives 3 with 1 left and
// becomes 4, and -7 / 2 becomes -4. A zero divisor, as with no orders, gives 0.
std::int64_t rounded_ratio(std::int64_t num, std::int64_t den) {
  if (den <= 0) return 0;
  // Half away from zero, in integers.
  std::int64_t q = num / den, r = num % den;
  if (2 * (r < 0 ? -r : r) >= den) q += num < 0 ? -1 : 1;
  return q;
}

std::vector<DishFigure> ranked(std::vector<DishFigure> dishes, std::size_t top, bool by_count) {
  std::sort(dishes.begin(), dishes.end(), [by_count](const DishFigure& a, const DishFigure& b) {
    // Ties go to the other figure and then to the name: by count, 5 sold for 900 stand before 5
    // sold for 700.
    auto key = [by_count](const DishFigure& d) {
      return by_count ? std::pair{d.quantity, d.revenue} : std::pair{d.revenue, d.quantity};
    };
    if (key(a) != key(b)) return key(a) > key(b);
    return a.name < b.name;
  });
  if (dishes.size() > top) dishes.resize(top);
  return dishes;
}

}  // namespace

Insights compute_insights(const InsightsSource& src, std::size_t top) {
  Insights out;
  // Every day gets an entry, even one without sales, so a day's index is its distance from
  // from_day: in 100 to 102, day 101 is at 1.
  for (std::int64_t d = src.from_day; d <= src.to_day; ++d) out.by_day.push_back({d, 0, 0});
  for (const SoldOrder& o : src.orders) {
    if (o.day < src.from_day || o.day > src.to_day) continue;
    DayFigure& day = out.by_day[static_cast<std::size_t>(o.day - src.from_day)];
    day.revenue += o.revenue;
    ++day.orders;
    // An hour out of range is counted in the nearest one, so the hours still add up to the total
    // revenue.
    HourFigure& hour = out.by_hour[static_cast<std::size_t>(std::clamp(o.hour, 0, 23))];
    hour.revenue += o.revenue;
    ++hour.orders;
    out.revenue += o.revenue;
    ++out.order_count;
  }
  out.average_order_value = rounded_ratio(out.revenue, out.order_count);

  // Dishes are told apart by id; a line keeps the name it was sold under.
  std::map<std::int64_t, DishFigure> dishes;
  for (const SoldLine& l : src.lines) {
    if (l.quantity <= 0) continue;
    DishFigure& d = dishes[l.dish_id];
    if (d.name.empty()) d = {l.dish_id, l.name, 0, 0};
    d.quantity += l.quantity;
    d.revenue += l.revenue;
    // Portions without a known cost add nothing to food_cost, so the margin leaves their cost out;
    // uncosted_quantity says how many there were.
    if (l.portion_cost) {
      out.food_cost += *l.portion_cost * l.quantity;
    } else {
      out.uncosted_quantity += l.quantity;
    }
  }
  std::vector<DishFigure> all;
  for (auto& [id, d] : dishes) all.push_back(d);
  // ranked sorts and cuts its own vector, so this call gets a copy and only the last one may take
  // `all` away.
  out.top_by_revenue = ranked(all, top, false);
  out.top_by_count = ranked(std::move(all), top, true);

  std::map<std::string, TenderFigure> tenders;
  for (const TenderRow& t : src.tenders) {
    TenderFigure& f = tenders[t.method];
    f.method = t.method;
    f.amount += t.amount;
    // A row of -200 after one of 500 leaves an amount of 300 and a count of 1.
    if (t.amount > 0) ++f.count;
  }
  for (auto& [method, f] : tenders) out.payment_mix.push_back(f);
  // The map hands the methods over in name order, and a stable sort keeps that order among equal
  // amounts.
  std::stable_sort(
      out.payment_mix.begin(), out.payment_mix.end(),
      [](const TenderFigure& a, const TenderFigure& b) { return a.amount > b.amount; });

  std::map<std::int64_t, std::int64_t> by_category;
  for (const ExpenseRow& e : src.expenses) {
    by_category[e.category_id] += e.amount;
    out.expenses += e.amount;
  }
  for (auto [id, amount] : by_category) out.expenses_by_category.push_back({id, amount});
  out.margin = out.revenue - out.food_cost - out.expenses;
  return out;
}

}  // namespace zelmora::domain
