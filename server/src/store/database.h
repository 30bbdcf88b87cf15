#pragma once
// The SQL connection interface under the store: SQLite and PostgreSQL implement it. SQL text
// uses $1, $2, … placeholders in both dialects; values are always bound, never spliced.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/src/domain/result.h"

namespace zelmora::store {

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Params = std::vector<Value>;

enum class Dialect { kSqlite, kPostgres };

// A column of a result, found once by name and then read by index.
struct Col {
  static constexpr std::size_t kMissing = static_cast<std::size_t>(-1);
  std::size_t index = kMissing;
};

class Rows {
 public:
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;

  bool empty() const { return rows.empty(); }
  std::size_t size() const { return rows.size(); }
  // The column of that name; a missing column reads as NULL.
  Col col(std::string_view name) const;
  // Typed access by row and column; a NULL reads as 0 / "" unless checked with is_null.
  std::int64_t i(std::size_t row, Col col) const;
  double d(std::size_t row, Col col) const;
  std::string s(std::size_t row, Col col) const;
  // A text cell without a copy; "" for any other type. Valid while the Rows lives.
  std::string_view text(std::size_t row, Col col) const;
  bool is_null(std::size_t row, Col col) const;
  // The same by column name, for reads of a row or two.
  std::int64_t i(std::size_t row, std::string_view name) const { return i(row, col(name)); }
  double d(std::size_t row, std::string_view name) const { return d(row, col(name)); }
  std::string s(std::size_t row, std::string_view name) const { return s(row, col(name)); }
  bool is_null(std::size_t row, std::string_view name) const { return is_null(row, col(name)); }

 private:
  const Value& at(std::size_t row, Col col) const;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  // Runs one statement with bound parameters; returns its rows (none for non-queries).
  virtual Result<Rows> query(const std::string& sql, const Params& params = {}) = 0;
  // Runs a script of statements without parameters (migrations, transaction control).
  virtual Status exec(const std::string& sql) = 0;
};

// A pool of connections to one database. `transact` runs `fn` inside one transaction and
// commits durably before it returns; an error from `fn` rolls back everything `fn` wrote. On
// SQLite, writes of concurrent callers share one durable COMMIT (each in its own savepoint, so
// one failing write rolls back alone), and `fn` may run on another caller's thread.
class Database {
 public:
  using Factory = std::function<Result<std::unique_ptr<Connection>>()>;
  Database(Dialect dialect, Factory factory, std::size_t max_connections);
  ~Database();

  Dialect dialect() const { return dialect_; }
  // A read transaction is one read-only snapshot on both stores.
  Status transact(bool write, const std::function<Status(Connection&)>& fn);
  // Runs `fn` on a pooled connection outside any transaction: each statement sees what was
  // committed before it started and commits on its own. For reads of a single statement, which
  // need no snapshot and so spare the round trips of BEGIN and COMMIT.
  Status autocommit(const std::function<Status(Connection&)>& fn);

 private:
  struct Impl;
  Dialect dialect_;
  std::unique_ptr<Impl> impl_;
};

// Opens "sqlite:PATH" or "postgresql://…" / "postgres://…".
Result<std::unique_ptr<Database>> open_database(const std::string& url);

}  // namespace zelmora::store
