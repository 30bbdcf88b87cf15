#pragma once
// Small helpers shared by the store's files.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/src/store/database.h"

namespace zelmora::store {

// Runs `fn` in one transaction and hands back its value; an error rolls back.
template <typename T, typename F>
Result<T> in_tx(Database& db, bool write, F&& fn) {
  std::optional<T> out;
  Status st = db.transact(write, [&](Connection& c) -> Status {
    Result<T> r = fn(c);
    if (!r) return r.error();
    out.emplace(std::move(r.value()));
    return ok_status();
  });
  if (!st) return st.error();
  return std::move(*out);
}

// INSERT … RETURNING id; the new row's id.
inline Result<std::int64_t> insert_id(Connection& c, const std::string& sql, const Params& p) {
  auto rows = c.query(sql + " RETURNING id", p);
  if (!rows) return rows.error();
  if (rows->empty()) return Error::internal("Insert returned no id");
  return rows->i(0, "id");
}

// Row locking where the dialect has it (SQLite already serialises writers).
inline const char* for_update(const Connection& c) {
  return c.dialect() == Dialect::kPostgres ? " FOR UPDATE" : "";
}

inline Value opt(const std::optional<std::int64_t>& v) { return v ? Value{*v} : Value{nullptr}; }

inline nlohmann::json parse_or(const std::string& text, nlohmann::json fallback) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  return j.is_discarded() ? fallback : j;
}

}  // namespace zelmora::store
