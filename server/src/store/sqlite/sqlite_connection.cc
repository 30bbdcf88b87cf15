#include "server/src/store/sqlite/sqlite_connection.h"

#include <sqlite3.h>

#include <map>

#include "server/src/store/sqlite/wal_checkpointer.h"

namespace zelmora::store {

namespace {

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  // The statements go first: sqlite3_close_v2 keeps the handle alive for as long as one of them is
  // not finalized.
  ~SqliteConnection() override {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }

  Dialect dialect() const override { return Dialect::kSqlite; }

  Status exec(const std::string& sql) override {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      return Error::internal("SQLite: " + msg);
    }
    return ok_status();
  }

  Result<Rows> query(const std::string& sql, const Params& params) override {
    sqlite3_stmt* stmt = nullptr;
    if (auto it = cache_.find(sql); it != cache_.end()) {
      stmt = it->second;
    } else {
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
          SQLITE_OK) {
        return Error::internal(std::string("SQLite prepare: ") + sqlite3_errmsg(db_));
      }
      cache_.emplace(sql, stmt);
    }
    // A cached statement keeps its last bindings through a reset. Clearing them makes a parameter
    // missing from a shorter list NULL instead of the previous call's value.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite takes "$1" as a name, not a position, and numbers names as they first appear: in a
      // text that mentions $2 before $1, $2 has index 1.
      std::string name = "$" + std::to_string(i + 1);
      int idx = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (idx == 0) continue;  // a parameter the statement does not use
      const Value& v = params[i];
      int rc = SQLITE_OK;
      if (std::holds_alternative<std::nullptr_t>(v)) {
        rc = sqlite3_bind_null(stmt, idx);
      } else if (auto p = std::get_if<std::int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt, idx, *p);
      } else if (auto p = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(stmt, idx, *p);
      } else {
        const auto& s = std::get<std::string>(v);
        rc = sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
      if (rc != SQLITE_OK) return Error::internal("SQLite bind failed");
    }
    Rows out;
    int ncol = sqlite3_column_count(stmt);
    for (int c = 0; c < ncol; ++c) out.columns.emplace_back(sqlite3_column_name(stmt, c));
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        Error e = Error::internal(std::string("SQLite: ") + sqlite3_errmsg(db_));
        int ext = sqlite3_extended_errcode(db_);
        // Taken before the reset, while the handle still describes the failed step. Other
        // constraint failures, such as a foreign key, leave the flag false.
        e.unique_violation = ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY;
        sqlite3_reset(stmt);
        return e;
      }
      std::vector<Value> row;
      row.reserve(ncol);
      for (int c = 0; c < ncol; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
            break;
          case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(stmt, c));
            break;
          case SQLITE_NULL:
            row.emplace_back(nullptr);
            break;
          default: {
            // The text call comes before the byte count, which then is the length of the UTF-8
            // form. Blobs land here too and become strings.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.emplace_back(std::string(t ? t : "", sqlite3_column_bytes(stmt, c)));
          }
        }
      }
      out.rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return out;
  }

 private:
  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> cache_;
};

int on_wal_commit(void* checkpointer, sqlite3* db, const char* schema, int wal_frames) {
  bool finish = static_cast<WalCheckpointer*>(checkpointer)->committed(wal_frames);
  if (finish || wal_frames >= WalCheckpointer::kInlineLimit) {
    // The result is ignored because the commit is already in the WAL; an error returned from the
    // hook would reach the committing caller.
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return SQLITE_OK;
}

}  // namespace

Result<std::unique_ptr<Connection>> open_sqlite(const std::string& path,
                                                WalCheckpointer* checkpointer) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    // A failed open can still hand back a handle, which has to be closed after its message is
    // copied.
    sqlite3_close_v2(db);
    return Error::internal("Cannot open database " + path + ": " + msg);
  }
  // From here the connection owns the handle, so the early return below closes it.
  auto conn = std::make_unique<SqliteConnection>(db);
  sqlite3_busy_timeout(db, 10000);
  auto st = conn->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
  if (!st) return st.error();
  // Replaces SQLite's automatic checkpoint, which would run inside the committing write.
  if (checkpointer) sqlite3_wal_hook(db, on_wal_commit, checkpointer);
  return std::unique_ptr<Connection>(std::move(conn));
}

}  // namespace zelmora::store
