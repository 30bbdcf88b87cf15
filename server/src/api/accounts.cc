// /v2/finance/expenses[/{id}], /v2/finance/expense-categories, /v2/finance/ledgers,
// /v2/finance/bank-accounts, /v2/finance/insights.
#include <map>

#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/business_day.h"
#include "server/src/domain/expense_rules.h"
#include "server/src/domain/money.h"
#include "server/src/domain/recipe_costing.h"
#include "server/src/domain/sales_insights.h"
#include "server/src/domain/stock_units.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using store::BankAccountInput;
using store::ExpenseInput;
using store::LedgerInput;

// ---- expenses

const Field<ExpenseInput> kExpenseFields[] = {
    {money("amount").required(), &ExpenseInput::amount_paise},
    {id("category_id"), &ExpenseInput::category_id},
    {text("expense_date", 10), &ExpenseInput::expense_date},
    {text("notes", 1000), &ExpenseInput::notes},
};

// Amounts are kept in paise and converted only here, on the way out. A category id the domain list
// does not know is shown as "Other" rather than failing the whole reply.
json expense_json(const store::Expense& e) {
  const ExpenseInput& f = e.fields;
  return {{"id", e.id},
          {"category_id", f.category_id},
          {"category_name", domain::expense_category_name(f.category_id).value_or("Other")},
          {"amount", domain::from_paise(f.amount_paise)},
          {"expense_date", f.expense_date},
          {"notes", f.notes},
          {"created_by", e.created_by},
          {"created_at", e.created_at}};
}

// A new expense of `body`, dated the outlet's `today` unless it says otherwise.
Result<ExpenseInput> read_expense(const json& body, std::int64_t today) {
  // The steps go from the shape of the fields to the rules on their values; the first one that
  // fails ends the request with its own error.
  ExpenseInput in;
  ZM_CHECK(read_fields(body, kExpenseFields, in));
  ZM_CHECK(domain::check_expense_amount(in.amount_paise));
  if (!domain::expense_category_name(in.category_id)) {
    return field_error({}, "category_id", "is not an expense category");
  }
  if (in.expense_date.empty()) {
    // `today` is already a day number of the outlet, so it is turned into a date with offset 0;
    // adding a zone offset again could move it to another day. Day 20000 becomes 1,728,000,000,000
    // ms, which is 2024-10-04.
    in.expense_date = domain::local_date(today * 24 * 60 * 60 * 1000, 0);
  } else {
    // Only the verdict is used: the date stays in the text form it was sent in.
    ZM_CHECK(domain::expense_day(in.expense_date, today));
  }
  return in;
}

// The from and to of a query. An end that is not given stays empty, which is not an error here;
// the caller decides what an open end means.
Result<store::DateRange> read_range(const std::string& query) {
  store::DateRange range{query_value(query, "from"), query_value(query, "to")};
  for (const auto& [name, value] : {std::pair{"from", &range.from}, std::pair{"to", &range.to}}) {
    if (!value->empty() && !domain::parse_date(*value)) {
      return field_error({}, name, "must be a date written YYYY-MM-DD");
    }
  }
  // Dates written YYYY-MM-DD sort as text in calendar order ("2024-09-30" < "2024-10-01"), so no
  // parsing is needed. This relies on the loop above having refused other forms.
  if (!range.from.empty() && !range.to.empty() && range.from > range.to) {
    return field_error({}, "from", "is after to");
  }
  return range;
}

// ---- insights

constexpr std::size_t kTopDishes = 10;
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// The period of an insights request in days since the epoch: from and to as given, else the
// outlet's month so far. At most kMaxInsightDays days.
Result<std::pair<std::int64_t, std::int64_t>> insight_days(const std::string& query,
                                                           std::int64_t today) {
  ZM_TRY(range, read_range(query));
  // parse_date can be dereferenced here and below because read_range has already refused a date
  // that does not parse.
  std::int64_t to = range.to.empty() ? today : *domain::parse_date(range.to);
  std::int64_t from = 0;
  if (range.from.empty()) {
    // The month is that of `to`, not of today: with only to=2024-10-04 given, the first 8
    // characters "2024-10-" plus "01" make 2024-10-01.
    std::string month_start = domain::local_date(to * kDayMs, 0).substr(0, 8) + "01";
    from = *domain::parse_date(month_start);
  } else {
    from = *domain::parse_date(range.from);
  }
  // read_range compares the ends only when both are given. A `from` later than today with no `to`
  // passes there and is caught here.
  if (from > to) return field_error({}, "from", "is after to");
  // Both ends belong to the period, hence the + 1: from 1 to 10 October is 10 days, though the
  // difference is 9.
  if (to - from + 1 > domain::kMaxInsightDays) {
    return field_error(
        {}, "to",
        "must be at most " + std::to_string(domain::kMaxInsightDays) + " days after from");
  }
  return std::pair{from, to};
}

// What one portion of each recipe costs at today's ingredient costs, by dish and variant (a
// recipe for the dish as a whole has variant -1).
std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> portion_costs(
    const std::vector<store::Recipe>& recipes) {
  // Keyed by dish and variant. Should two recipes share a key, the later one in the list replaces
  // the earlier.
  std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> out;
  for (const auto& r : recipes) {
    // The lines add up to the cost of the whole batch in paise; portion_cost then takes the
    // recipe's yield into account.
    std::int64_t batch = 0;
    for (const auto& l : r.lines) {
      batch +=
          domain::stock_value(l.qty_milli, l.item_cost_paise, domain::unit_or_kg(l.item_unit_id));
    }
    out[{r.menu_item_id, r.variant_id.value_or(-1)}] =
        domain::portion_cost(batch, r.yield_quantity);
  }
  return out;
}

// Keeps the order of the list it is given, so the ranking made by compute_insights is the one the
// client sees. Both top lists go through here.
json dishes_json(const std::vector<domain::DishFigure>& dishes) {
  json out = json::array();
  for (const auto& d : dishes) {
    out.push_back({{"menu_item_id", d.dish_id},
                   {"name", d.name},
                   {"quantity", d.quantity},
                   {"revenue", domain::from_paise(d.revenue)}});
  }
  return out;
}

// Turns computed figures into the wire form without adding any of its own, apart from the two
// percentages. Days arrive as numbers since the epoch and leave as dates, money arrives in paise.
json insights_json(const domain::Insights& in, std::int64_t from, std::int64_t to,
                   const std::string& zone) {
  using domain::from_paise;
  json days = json::array(), hours = json::array(), mix = json::array(), costs = json::array();
  for (const auto& d : in.by_day) {
    days.push_back({{"date", domain::local_date(d.day * kDayMs, 0)},
                    {"revenue", from_paise(d.revenue)},
                    {"orders", d.orders}});
  }
  // The position in by_hour is the hour itself, so an hour without orders still gets its entry and
  // the client need not fill gaps.
  for (std::size_t h = 0; h < in.by_hour.size(); ++h) {
    hours.push_back({{"hour", h},
                     {"orders", in.by_hour[h].orders},
                     {"revenue", from_paise(in.by_hour[h].revenue)}});
  }
  for (const auto& t : in.payment_mix) {
    mix.push_back({{"method", t.method}, {"amount", from_paise(t.amount)}, {"count", t.count}});
  }
  for (const auto& e : in.expenses_by_category) {
    costs.push_back(
        {{"category_id", e.category_id},
         {"category_name", domain::expense_category_name(e.category_id).value_or("Other")},
         {"amount", from_paise(e.amount)}});
  }
  // from and to are the resolved period, so a client that sent no dates learns which ones were
  // used. margin_percent goes through food_cost_percent as well, with the margin in place of the
  // cost, since both are a share of revenue.
  return {{"from", domain::local_date(from * kDayMs, 0)},
          {"to", domain::local_date(to * kDayMs, 0)},
          {"time_zone", zone},
          {"order_count", in.order_count},
          {"revenue", from_paise(in.revenue)},
          {"average_order_value", from_paise(in.average_order_value)},
          {"revenue_by_day", days},
          {"orders_by_hour", hours},
          {"top_dishes_by_revenue", dishes_json(in.top_by_revenue)},
          {"top_dishes_by_count", dishes_json(in.top_by_count)},
          {"payment_mix", mix},
          {"pnl",
           {{"revenue", from_paise(in.revenue)},
            {"food_cost", from_paise(in.food_cost)},
            {"food_cost_percent", domain::food_cost_percent(in.food_cost, in.revenue)},
            {"uncosted_quantity", in.uncosted_quantity},
            {"expenses", from_paise(in.expenses)},
            {"expenses_by_category", costs},
            {"margin", from_paise(in.margin)},
            {"margin_percent", domain::food_cost_percent(in.margin, in.revenue)}}}};
}

// ---- ledgers

const char* const kLedgerTypes[] = {"asset", "liability", "equity", "income", "expense"};

// The type is read as plain text and not as a fixed choice, because read_ledger folds its case
// before comparing it with kLedgerTypes.
const Field<LedgerInput> kLedgerFields[] = {
    {text("code", 32), &LedgerInput::code},
    {text("name", 200).required(), &LedgerInput::name},
    {text("type", 32).required(), &LedgerInput::type},
};

// The row does not carry its business, so the id is passed in; of_business binds it for the
// routes.
json ledger_json(const store::Ledger& l, std::int64_t business_id) {
  return {{"id", l.id},
          {"business_id", business_id},
          {"code", l.fields.code},
          {"name", l.fields.name},
          {"type", l.fields.type},
          {"created_at", l.created_at}};
}

Result<LedgerInput> read_ledger(const json& body) {
  LedgerInput in;
  ZM_CHECK(read_fields(body, kLedgerFields, in));
  // Lower-cased before the check, and kept that way: "Asset" is accepted and stored as "asset".
  in.type = domain::lower(in.type);
  bool known = false;
  for (const char* t : kLedgerTypes) known = known || in.type == t;
  if (!known) {
    return field_error({}, "type", "must be asset, liability, equity, income or expense");
  }
  return in;
}

// ---- bank accounts

const Field<BankAccountInput> kBankFields[] = {
    {text("bank_name", 200).required(), &BankAccountInput::bank_name},
    {text("account_name", 200), &BankAccountInput::account_name},
    {text("account_number", 40).required(), &BankAccountInput::account_number},
    {text("ifsc", 11).alias("ifsc_code").required(), &BankAccountInput::ifsc},
};

// The account number leaves the server only in masked form, also in the reply to the create that
// brought it. The IFSC goes out under both names that kBankFields accepts.
json bank_account_json(const store::BankAccount& b, std::int64_t business_id) {
  const BankAccountInput& f = b.fields;
  return {{"id", b.id},
          {"business_id", business_id},
          {"bank_name", f.bank_name},
          {"account_name", f.account_name},
          {"account_number", domain::masked_account_number(f.account_number)},
          {"ifsc", f.ifsc},
          {"ifsc_code", f.ifsc},
          {"created_at", b.created_at}};
}

Result<BankAccountInput> read_bank_account(const json& body) {
  BankAccountInput in;
  ZM_CHECK(read_fields(body, kBankFields, in));
  // Written in groups on a cheque book: "0123 4567 8901".
  std::string digits;
  // Drops spaces and hyphens only, so any other stray character still fails the check below. "0123
  // 4567 8901" becomes "012345678901", 12 digits, and this bare form is what gets stored.
  for (char c : in.account_number) {
    if (c != ' ' && c != '-') digits += c;
  }
  if (!domain::is_valid_account_number(digits)) {
    return field_error({}, "account_number", "must be 9 to 18 digits");
  }
  in.account_number = digits;
  // Upper-cased before the check, so "abcd0123456" is accepted and stored as "ABCD0123456".
  in.ifsc = domain::upper(in.ifsc);
  if (!domain::is_valid_ifsc(in.ifsc)) {
    return field_error({}, "ifsc", "must be 4 letters, 0 and 6 letters or digits");
  }
  return in;
}

// Makes a one-argument writer, as listed() and the create calls take, out of one that also needs
// the business id. The id is copied, so the function returned does not depend on ctx staying
// alive.
template <typename T>
std::function<json(const T&)> of_business(json (*fn)(const T&, std::int64_t),
                                          const http::Context& ctx) {
  std::int64_t business = ctx.tenant.business_id;
  return [fn, business](const T& x) { return fn(x, business); };
}

}  // namespace

// The handlers keep a reference to the accounts store, so it must outlive the router. Reads turn
// rows into JSON here; creates hand the JSON writer to the store together with the request's
// idempotency data.
void add_accounts_routes(http::Router& r, Services s) {
  store::AccountsStore& books = s.stores.accounts;
  r.add("GET", "/v2/finance/expense-categories", [](http::Context&) -> Result<http::Reply> {
    json out = json::array();
    for (const auto& c : domain::expense_categories()) {
      out.push_back({{"id", c.id}, {"name", c.name}});
    }
    return http::Reply{200, std::move(out)};
  });
  r.add("GET", "/v2/finance/expenses", [&books](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(range, read_range(ctx.request.query));
    return reply(listed(books.expenses(ctx.tenant, range), expense_json));
  });
  r.add("GET", "/v2/finance/expenses/{id}", [&books](http::Context& ctx) {
    return reply(answered(books.expense(ctx.tenant, ctx.ids[0]), expense_json));
  });
  r.add("POST", "/v2/finance/expenses", [&books, s](http::Context& ctx) -> Result<http::Reply> {
    // Needed even when the body has a date: read_expense also checks a given date against the
    // outlet's today.
    ZM_TRY(today, outlet_today(s, ctx.tenant));
    ZM_TRY(in, read_expense(ctx.body, today));
    return reply(books.create_expense(ctx.tenant, ctx.staff_id, in, ctx.idempotency, expense_json));
  });
  r.add("DELETE", "/v2/finance/expenses/{id}", [&books](http::Context& ctx) {
    return reply_deleted(books.delete_expense(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });

  r.add("GET", "/v2/finance/ledgers", [&books](http::Context& ctx) {
    return reply(listed(books.ledgers(ctx.tenant), of_business(ledger_json, ctx)));
  });
  r.add("POST", "/v2/finance/ledgers", [&books](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_ledger(ctx.body));
    return reply(
        books.create_ledger(ctx.tenant, in, ctx.idempotency, of_business(ledger_json, ctx)));
  });

  r.add("GET", "/v2/finance/bank-accounts", [&books](http::Context& ctx) {
    return reply(listed(books.bank_accounts(ctx.tenant), of_business(bank_account_json, ctx)));
  });
  r.add("POST", "/v2/finance/bank-accounts", [&books](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_bank_account(ctx.body));
    return reply(books.create_bank_account(ctx.tenant, in, ctx.idempotency,
                                           of_business(bank_account_json, ctx)));
  });

  // Figures of the outlet's sales for a period of business days: revenue by day and by hour,
  // the average order, the top dishes, the payment mix and the profit and loss.
  r.add("GET", "/v2/finance/insights", [s](http::Context& ctx) -> Result<http::Reply> {
    // The order matters: today fills in an open period, and the period decides which rows are
    // fetched.
    ZM_TRY(today, outlet_today(s, ctx.tenant));
    ZM_TRY(days, insight_days(ctx.request.query, today));
    ZM_TRY(recipes, s.stores.recipes.recipes(ctx.tenant));
    ZM_TRY(rows, s.stores.insights.rows(ctx.tenant, days.first, days.second));
    auto costs = portion_costs(recipes);
    // rows.line_variants runs parallel to rows.source.lines: entry i holds the variant of line i,
    // so neither list may be sorted or filtered alone before this loop.
    for (std::size_t i = 0; i < rows.source.lines.size(); ++i) {
      domain::SoldLine& line = rows.source.lines[i];
      // The variant's own recipe wins over that of the whole dish. For dish 7, variant 3 the keys
      // tried are {7, 3} and then {7, -1}; if neither is there, the line's portion_cost is left as
      // it came from the store.
      auto found = costs.find({line.dish_id, rows.line_variants[i].value_or(-1)});
      if (found == costs.end()) found = costs.find({line.dish_id, -1});
      if (found != costs.end()) line.portion_cost = found->second;
    }
    domain::Insights in = domain::compute_insights(rows.source, kTopDishes);
    return http::Reply{200, insights_json(in, days.first, days.second, rows.timezone)};
  });
}

}  // namespace zelmora::api
