// /v2/finance/expenses[/{id}], /v2/finance/expense-categories, /v2/finance/ledgers,
// /v2/finance/bank-accounts.
#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/business_day.h"
#include "server/src/domain/expense_rules.h"
#include "server/src/domain/money.h"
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
  ExpenseInput in;
  ZM_CHECK(read_fields(body, kExpenseFields, in));
  ZM_CHECK(domain::check_expense_amount(in.amount_paise));
  if (!domain::expense_category_name(in.category_id)) {
    return field_error({}, "category_id", "is not an expense category");
  }
  if (in.expense_date.empty()) {
    in.expense_date = domain::local_date(today * 24 * 60 * 60 * 1000, 0);
  } else {
    ZM_CHECK(domain::expense_day(in.expense_date, today));
  }
  return in;
}

Result<store::DateRange> read_range(const std::string& query) {
  store::DateRange range{query_value(query, "from"), query_value(query, "to")};
  for (const auto& [name, value] : {std::pair{"from", &range.from}, std::pair{"to", &range.to}}) {
    if (!value->empty() && !domain::parse_date(*value)) {
      return field_error({}, name, "must be a date written YYYY-MM-DD");
    }
  }
  if (!range.from.empty() && !range.to.empty() && range.from > range.to) {
    return field_error({}, "from", "is after to");
  }
  return range;
}

// ---- ledgers

const char* const kLedgerTypes[] = {"asset", "liability", "equity", "income", "expense"};

const Field<LedgerInput> kLedgerFields[] = {
    {text("code", 32), &LedgerInput::code},
    {text("name", 200).required(), &LedgerInput::name},
    {text("type", 32).required(), &LedgerInput::type},
};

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
  for (char c : in.account_number) {
    if (c != ' ' && c != '-') digits += c;
  }
  if (!domain::is_valid_account_number(digits)) {
    return field_error({}, "account_number", "must be 9 to 18 digits");
  }
  in.account_number = digits;
  in.ifsc = domain::upper(in.ifsc);
  if (!domain::is_valid_ifsc(in.ifsc)) {
    return field_error({}, "ifsc", "must be 4 letters, 0 and 6 letters or digits");
  }
  return in;
}

template <typename T>
std::function<json(const T&)> of_business(json (*fn)(const T&, std::int64_t),
                                          const http::Context& ctx) {
  std::int64_t business = ctx.tenant.business_id;
  return [fn, business](const T& x) { return fn(x, business); };
}

}  // namespace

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
    ZM_TRY(today, outlet_today(s, ctx.tenant));
    ZM_TRY(in, read_expense(ctx.body, today));
    return reply(books.create_expense(ctx.tenant, ctx.user_id, in, ctx.idempotency, expense_json));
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
}

}  // namespace zelmora::api
