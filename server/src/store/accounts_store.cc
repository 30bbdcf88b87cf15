/*
 * Keeps an outlet's expenses and a business's ledgers and bank accounts in SQL tables, and turns
 * their rows into plain values. Lists run one query through all_rows with a row reader. The
 * creates go through idempotent, which is given the route text and the work to do: insert, read
 * the new row back and pass it with the caller's `answer` to created. Ledger and bank account
 * creates first lock the business row, because their duplicate checks hold only while creates of
 * that business run one at a time.
 */
#include "server/src/store/accounts_store.h"

#include <cstdio>

#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

// The braces fill Expense by position, so this order must follow the struct's: amount_paise before
// category_id, then date and notes. Swapping the two integers would still compile and put paise in
// the category.
Expense expense_row(const Rows& r, std::size_t i) {
  return {r.i(i, "id"),
          {r.i(i, "amount_paise"), r.i(i, "category_id"), r.s(i, "expense_date"), r.s(i, "notes")},
          r.s(i, "created_by_name"),
          r.s(i, "created_at")};
}

// Matches the outlet as well as the business, so the id of another outlet's expense gives the same
// not-found as an id that doesn't exist. The single read, the delete and the read-back after an
// insert share it.
Result<Expense> load_expense(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM expenses WHERE id = $1 AND business_id = $2 AND "
                       "location_id = $3",
                       {id, t.business_id, t.location_id}));
  if (rows.empty()) return Error::not_found("Expense " + std::to_string(id) + " not found");
  return expense_row(rows, 0);
}

// create_expense stores the result in the expense row, so a missing user yields "Unknown user"
// here instead of failing the create.
Result<std::string> user_name(Connection& c, const Tenant& t, std::int64_t user_id) {
  ZM_TRY(rows, c.query("SELECT first_name, last_name FROM users WHERE id = $1 AND business_id = $2",
                       {user_id, t.business_id}));
  if (rows.empty()) return std::string("Unknown user");
  std::string name = rows.s(0, "first_name"), last = rows.s(0, "last_name");
  // The space goes in only between two non-empty parts: "Asha" and "" give "Asha", "" and "Rao"
  // give "Rao".
  if (!last.empty()) name += (name.empty() ? "" : " ") + last;
  return name.empty() ? std::string("Unknown user") : name;
}

Ledger ledger_row(const Rows& r, std::size_t i) {
  return {r.i(i, "id"), {r.s(i, "code"), r.s(i, "name"), r.s(i, "type")}, r.s(i, "created_at")};
}

// Four strings are filled by position here, so a swapped pair would compile unnoticed. The account
// number comes back whole.
BankAccount bank_row(const Rows& r, std::size_t i) {
  return {r.i(i, "id"),
          {r.s(i, "bank_name"), r.s(i, "account_name"), r.s(i, "account_number"), r.s(i, "ifsc")},
          r.s(i, "created_at")};
}

// The one row of a table the caller just wrote, read back by id within the business.
template <typename Row, typename Read>
Result<Row> load_new(Connection& c, const std::string& table, std::int64_t id,
                     std::int64_t business_id, Read read) {
  // A placeholder can't stand for a table name, so it is joined into the SQL text. Both calls pass
  // a literal; keep request values out of it.
  ZM_TRY(rows, c.query("SELECT * FROM " + table + " WHERE id = $1 AND business_id = $2",
                       {id, business_id}));
  // The id has just come from insert_id on this connection, so a missing row is an internal error
  // and not the caller's not-found.
  if (rows.empty()) return Error::internal("Row not found after writing it");
  return read(rows, 0);
}

// Serialises the creates of one business that check for a duplicate first.
Status lock_business(Connection& c, std::int64_t business_id) {
  // A duplicate check that finds nothing has no row to lock, so two creates could both find none
  // and both insert. The business row always exists to be locked instead, and the lock has to come
  // before the check.
  ZM_CHECK(c.query("SELECT id FROM businesses WHERE id = $1" + std::string(for_update(c)),
                   {business_id}));
  return ok_status();
}

}  // namespace

// ---- expenses

Result<std::vector<Expense>> AccountsStore::expenses(const Tenant& t, const DateRange& range) {
  std::string sql = "SELECT * FROM expenses WHERE business_id = $1 AND location_id = $2";
  Params p{t.business_id, t.location_id};
  if (!range.from.empty()) {
    p.push_back(range.from);
    // The placeholder number is the list's size after the push, so it fits whichever bounds are
    // given: with both, `from` is $3 and `to` is $4; with `to` alone, it is $3.
    sql += " AND expense_date >= $" + std::to_string(p.size());
  }
  if (!range.to.empty()) {
    p.push_back(range.to);
    sql += " AND expense_date <= $" + std::to_string(p.size());
  }
  // The id breaks ties between expenses of one date, which keeps their order the same from one
  // call to the next.
  return all_rows<Expense>(db_, sql + " ORDER BY expense_date DESC, id DESC", p, expense_row);
}

Result<Expense> AccountsStore::expense(const Tenant& t, std::int64_t id) {
  return in_tx<Expense>(db_, false, [&](Connection& c) { return load_expense(c, t, id); });
}

Result<Created> AccountsStore::create_expense(const Tenant& t, std::int64_t user_id,
                                              const ExpenseInput& in,
                                              const std::optional<Idempotency>& idem,
                                              const Answer<Expense>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/finance/expenses", idem, [&](Connection& c) -> Result<Created> {
        ZM_TRY(by, user_name(c, t, user_id));
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO expenses (business_id, location_id, category_id, "
                             "amount_paise, expense_date, notes, created_by_user_id, "
                             "created_by_name, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, "
                             "$9)",
                             {t.business_id, t.location_id, in.category_id, in.amount_paise,
                              in.expense_date, in.notes, user_id, by, clock_.now_iso()}));
        // The answer is built from the stored row, not from `in`, so it carries the id, the
        // creator's name and the creation time.
        return created(load_expense(c, t, id), answer);
      });
}

Status AccountsStore::delete_expense(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // Turns a missing expense into not-found, since a DELETE that matches no row succeeds. The
    // DELETE below doesn't name the outlet, so this check is also what keeps it to the tenant's
    // own outlet.
    ZM_CHECK(load_expense(c, t, id));
    ZM_CHECK(
        c.query("DELETE FROM expenses WHERE id = $1 AND business_id = $2", {id, t.business_id}));
    return ok_status();
  });
}

// ---- ledgers

Result<std::vector<Ledger>> AccountsStore::ledgers(const Tenant& t) {
  return all_rows<Ledger>(db_, "SELECT * FROM ledgers WHERE business_id = $1 ORDER BY code, id",
                          {t.business_id}, ledger_row);
}

Result<Created> AccountsStore::create_ledger(const Tenant& t, const LedgerInput& in,
                                             const std::optional<Idempotency>& idem,
                                             const Answer<Ledger>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/finance/ledgers", idem, [&](Connection& c) -> Result<Created> {
        ZM_CHECK(lock_business(c, t.business_id));
        // A made code is the id, which no other row has; a given one is checked.
        std::string code = in.code;
        if (!code.empty()) {
          ZM_TRY(taken, c.query("SELECT id FROM ledgers WHERE business_id = $1 AND code = $2",
                                {t.business_id, code}));
          if (!taken.empty()) {
            return Error::conflict("code: another ledger already has code " + code);
          }
        }
        // A made code needs the id, which exists only after the insert, so the row holds "-" until
        // the UPDATE below.
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO ledgers (business_id, code, name, type, created_at) "
                             "VALUES ($1, $2, $3, $4, $5)",
                             {t.business_id, code.empty() ? "-" : code, in.name, in.type,
                              clock_.now_iso()}));
        if (code.empty()) {
          char made[32];
          // Pads to at least four digits and doesn't cut longer ids: 7 gives "LED-0007" and 12345
          // gives "LED-12345". The longest 64-bit id still fits in the 32 bytes.
          std::snprintf(made, sizeof made, "LED-%04lld", static_cast<long long>(id));
          // Someone may have given "LED-0012" by hand before id 12 came up. The new row can't
          // match itself, as its code is still "-".
          ZM_TRY(taken, c.query("SELECT id FROM ledgers WHERE business_id = $1 AND code = $2",
                                {t.business_id, std::string(made)}));
          if (!taken.empty())
            return Error::conflict("code: another ledger already has code " + std::string(made) +
                                   "; give a code");
          ZM_CHECK(c.query("UPDATE ledgers SET code = $1 WHERE id = $2", {std::string(made), id}));
        }
        // Read after the UPDATE, so the answer shows the made code and not "-".
        return created(load_new<Ledger>(c, "ledgers", id, t.business_id, ledger_row), answer);
      });
}

// ---- bank accounts

Result<std::vector<BankAccount>> AccountsStore::bank_accounts(const Tenant& t) {
  return all_rows<BankAccount>(db_,
                               "SELECT * FROM bank_accounts WHERE business_id = $1 ORDER BY id",
                               {t.business_id}, bank_row);
}

Result<Created> AccountsStore::create_bank_account(const Tenant& t, const BankAccountInput& in,
                                                   const std::optional<Idempotency>& idem,
                                                   const Answer<BankAccount>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/finance/bank-accounts", idem,
      [&](Connection& c) -> Result<Created> {
        ZM_CHECK(lock_business(c, t.business_id));
        // The ifsc and the number together decide a duplicate: the same number under another ifsc
        // is accepted, and a different bank or account name doesn't make it a new account.
        ZM_TRY(taken, c.query("SELECT id FROM bank_accounts WHERE business_id = $1 AND ifsc = $2 "
                              "AND account_number = $3",
                              {t.business_id, in.ifsc, in.account_number}));
        if (!taken.empty()) {
          return Error::conflict("account_number: this account is already listed");
        }
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO bank_accounts (business_id, bank_name, account_name, "
                             "account_number, ifsc, created_at) VALUES ($1, $2, $3, $4, $5, $6)",
                             {t.business_id, in.bank_name, in.account_name, in.account_number,
                              in.ifsc, clock_.now_iso()}));
        return created(load_new<BankAccount>(c, "bank_accounts", id, t.business_id, bank_row),
                       answer);
      });
}

}  // namespace zelmora::store
