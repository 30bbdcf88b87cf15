#pragma once
// The business's books outside its sales: the expense log of each outlet, its ledgers and its
// bank accounts. Rows come back as values; the answers' JSON is written by the API.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct ExpenseInput {
  std::int64_t amount_paise = 0, category_id = 1;
  std::string expense_date, notes;  // "YYYY-MM-DD"
};
struct Expense {
  std::int64_t id = 0;
  ExpenseInput fields;
  std::string created_by, created_at;  // the name of the user who logged it
};
// Expenses dated from `from` through `to` (either open when empty).
struct DateRange {
  std::string from, to;
};

struct LedgerInput {
  std::string code, name, type;  // an empty code is made from the id
};
struct Ledger {
  std::int64_t id = 0;
  LedgerInput fields;
  std::string created_at;
};

// The full account number is kept for the business's own payouts; answers mask it.
struct BankAccountInput {
  std::string bank_name, account_name, account_number, ifsc;
};
struct BankAccount {
  std::int64_t id = 0;
  BankAccountInput fields;
  std::string created_at;
};

class AccountsStore {
 public:
  AccountsStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  // The outlet's expenses in the range, newest date first.
  Result<std::vector<Expense>> expenses(const Tenant& t, const DateRange& range);
  Result<Expense> expense(const Tenant& t, std::int64_t id);
  Result<Created> create_expense(const Tenant& t, std::int64_t user_id, const ExpenseInput& in,
                                 const std::optional<Idempotency>& idem,
                                 const Answer<Expense>& answer);
  Status delete_expense(const Tenant& t, std::int64_t id);

  Result<std::vector<Ledger>> ledgers(const Tenant& t);
  // 409 when another ledger of the business has the code.
  Result<Created> create_ledger(const Tenant& t, const LedgerInput& in,
                                const std::optional<Idempotency>& idem,
                                const Answer<Ledger>& answer);

  Result<std::vector<BankAccount>> bank_accounts(const Tenant& t);
  // 409 when the business already has that account at that branch.
  Result<Created> create_bank_account(const Tenant& t, const BankAccountInput& in,
                                      const std::optional<Idempotency>& idem,
                                      const Answer<BankAccount>& answer);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
