#include "server/src/store/postgres/pg_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace zelmora::store {

namespace {

// Type oids from pg_type.h (a server header, so they are spelled out here).
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;
constexpr Oid kBool = 16;

class PgConnection final : public Connection {
 public:
  explicit PgConnection(PGconn* c) : c_(c) {}
  ~PgConnection() override { PQfinish(c_); }

  Dialect dialect() const override { return Dialect::kPostgres; }

  Status exec(const std::string& sql) override {
    PGresult* r = PQexec(c_, sql.c_str());
    auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      Error e = Error::internal(std::string("PostgreSQL: ") + PQerrorMessage(c_));
      PQclear(r);
      return e;
    }
    PQclear(r);
    return ok_status();
  }

  Result<Rows> query(const std::string& sql, const Params& params) override {
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      if (auto p = std::get_if<std::int64_t>(&v)) {
        texts[i] = std::to_string(*p);
      } else if (auto p = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", *p);
        texts[i] = buf;
      } else if (auto p = std::get_if<std::string>(&v)) {
        texts[i] = *p;
      } else {
        continue;
      }
      values[i] = texts[i].c_str();
    }
    ZM_TRY(name, prepared(sql));
    PGresult* r = PQexecPrepared(c_, name.c_str(), static_cast<int>(params.size()), values.data(),
                                 nullptr, nullptr, 0);
    auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      Error e = Error::internal(std::string("PostgreSQL: ") + PQresultErrorMessage(r));
      const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      e.unique_violation = code && std::strcmp(code, "23505") == 0;
      // "cached plan must not change result type" (a column was added to a table the statement
      // reads with *) or a prepared statement that is gone: the schema changed under this
      // connection, so every statement is prepared afresh from now on.
      if (code && (std::strcmp(code, "0A000") == 0 || std::strcmp(code, "26000") == 0)) {
        prepared_.clear();
        e.retry = true;
      }
      PQclear(r);
      return e;
    }
    Rows out;
    int ncol = PQnfields(r), nrow = PQntuples(r);
    for (int c = 0; c < ncol; ++c) out.columns.emplace_back(PQfname(r, c));
    out.rows.reserve(nrow);
    for (int row = 0; row < nrow; ++row) {
      std::vector<Value> vals;
      vals.reserve(ncol);
      for (int c = 0; c < ncol; ++c) {
        if (PQgetisnull(r, row, c)) {
          vals.emplace_back(nullptr);
          continue;
        }
        const char* t = PQgetvalue(r, row, c);
        Oid type = PQftype(r, c);
        if (type == kInt8 || type == kInt4 || type == kInt2) {
          vals.emplace_back(static_cast<std::int64_t>(std::strtoll(t, nullptr, 10)));
        } else if (type == kFloat8 || type == kFloat4 || type == kNumeric) {
          vals.emplace_back(std::strtod(t, nullptr));
        } else if (type == kBool) {
          vals.emplace_back(static_cast<std::int64_t>(t[0] == 't' ? 1 : 0));
        } else {
          vals.emplace_back(std::string(t, PQgetlength(r, row, c)));
        }
      }
      out.rows.push_back(std::move(vals));
    }
    PQclear(r);
    return out;
  }

 private:
  // The name of the server-side prepared statement for `sql`, preparing it on first use, so
  // that each statement text is parsed and planned once per connection.
  Result<std::string> prepared(const std::string& sql) {
    if (auto it = prepared_.find(sql); it != prepared_.end()) return it->second;
    std::string name = "zm" + std::to_string(++statements_);
    PGresult* r = PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      Error e = Error::internal(std::string("PostgreSQL: ") + PQresultErrorMessage(r));
      PQclear(r);
      return e;
    }
    PQclear(r);
    prepared_.emplace(sql, name);
    return name;
  }

  PGconn* c_;
  std::unordered_map<std::string, std::string> prepared_;
  std::uint64_t statements_ = 0;  // names are never reused, even after a statement is dropped
};

}  // namespace

Result<std::unique_ptr<Connection>> open_postgres(const std::string& url) {
  PGconn* c = PQconnectdb(url.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(c);
    PQfinish(c);
    return Error{ErrorKind::kUnavailable, "Cannot connect to PostgreSQL: " + msg};
  }
  auto conn = std::make_unique<PgConnection>(c);
  // Full durability: a COMMIT returns after the WAL is flushed.
  if (auto st = conn->exec("SET synchronous_commit = on; SET client_min_messages = warning"); !st) {
    return st.error();
  }
  return std::unique_ptr<Connection>(std::move(conn));
}

}  // namespace zelmora::store
