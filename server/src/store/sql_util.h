#pragma once
// Small helpers shared by the store's files.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/src/store/database.h"

namespace zelmora::store {

// Hands back the value of `fn` run through `run` (which runs a Status body on a connection).
template <typename T, typename Run, typename F>
Result<T> value_of(Run&& run, F&& fn) {
  std::optional<T> out;
  Status st = run([&](Connection& c) -> Status {
    Result<T> r = fn(c);
    if (!r) return r.error();
    out.emplace(std::move(r.value()));
    return ok_status();
  });
  if (!st) return st.error();
  return std::move(*out);
}

// Runs `fn` in one transaction and hands back its value; an error rolls back.
template <typename T, typename F>
Result<T> in_tx(Database& db, bool write, F&& fn) {
  return value_of<T>([&](const auto& body) { return db.transact(write, body); },
                     std::forward<F>(fn));
}

// Runs `fn` outside a transaction (see Database::autocommit) and hands back its value.
template <typename T, typename F>
Result<T> unwrapped(Database& db, F&& fn) {
  return value_of<T>([&](const auto& body) { return db.autocommit(body); }, std::forward<F>(fn));
}

// INSERT … RETURNING id; the new row's id.
inline Result<std::int64_t> insert_id(Connection& c, const std::string& sql, const Params& p) {
  auto rows = c.query(sql + " RETURNING id", p);
  if (!rows) return rows.error();
  if (rows->empty()) return Error::internal("Insert returned no id");
  return rows->i(0, "id");
}

// The next value (1 for the first) of the outlet's counter in `table` (invoice_counters,
// credit_note_counters) for the financial year `fy`, in the caller's write transaction: the row
// the increment locks holds every other writer until that commits, so the values run on with no
// gap and no repeat.
inline Result<std::int64_t> next_fy_counter(Connection& c, const std::string& table,
                                            std::int64_t location_id, const std::string& fy) {
  ZM_CHECK(c.query("INSERT INTO " + table +
                       " (location_id, fy, last_value) VALUES ($1, $2, 0) ON CONFLICT DO NOTHING",
                   {location_id, fy}));
  ZM_TRY(seq, c.query("UPDATE " + table +
                          " SET last_value = last_value + 1 WHERE location_id = $1 AND fy = $2 "
                          "RETURNING last_value",
                      {location_id, fy}));
  return seq.i(0, "last_value");
}

// Row locking where the dialect has it (SQLite already serialises writers).
inline const char* for_update(const Connection& c) {
  return c.dialect() == Dialect::kPostgres ? " FOR UPDATE" : "";
}

// Marks every order seated at a table as changed (its label in order answers follows the table).
inline Status touch_orders_at_table(Connection& c, std::int64_t business_id,
                                    std::int64_t table_id) {
  ZM_CHECK(
      c.query("UPDATE orders SET version = version + 1 WHERE business_id = $1 AND "
              "table_id = $2",
              {business_id, table_id}));
  return ok_status();
}

inline Value opt(const std::optional<std::int64_t>& v) { return v ? Value{*v} : Value{nullptr}; }

// A nullable integer cell.
inline std::optional<std::int64_t> opt_i(const Rows& r, std::size_t i, std::string_view column) {
  Col c = r.col(column);
  return r.is_null(i, c) ? std::nullopt : std::optional<std::int64_t>(r.i(i, c));
}

// Every row of one read-only query, each read by `row(rows, i)`.
template <typename Row, typename Read>
Result<std::vector<Row>> all_rows(Database& db, const std::string& sql, const Params& params,
                                  Read row) {
  return in_tx<std::vector<Row>>(db, false, [&](Connection& c) -> Result<std::vector<Row>> {
    ZM_TRY(rows, c.query(sql, params));
    std::vector<Row> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(row(rows, i));
    return out;
  });
}

// A user's name as records show who did something: first and last name, "Unknown user" when the
// user is not of the business or has no name.
inline Result<std::string> user_display_name(Connection& c, std::int64_t business_id,
                                             std::int64_t user_id) {
  auto rows = c.query("SELECT first_name, last_name FROM users WHERE id = $1 AND business_id = $2",
                      {user_id, business_id});
  if (!rows) return rows.error();
  if (rows->empty()) return std::string("Unknown user");
  std::string name = rows->s(0, "first_name");
  std::string last = rows->s(0, "last_name");
  if (!last.empty()) name += (name.empty() ? "" : " ") + last;
  return name.empty() ? std::string("Unknown user") : name;
}

inline nlohmann::json parse_or(const std::string& text, nlohmann::json fallback) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  return j.is_discarded() ? fallback : j;
}

}  // namespace zelmora::store
