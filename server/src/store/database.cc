#include "server/src/store/database.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "server/src/store/postgres/pg_connection.h"
#include "server/src/store/sqlite/sqlite_connection.h"
#include "server/src/store/sqlite/wal_checkpointer.h"

namespace zelmora::store {

Col Rows::col(std::string_view name) const {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == name) return Col{c};
  }
  return Col{};
}

const Value& Rows::at(std::size_t row, Col col) const {
  static const Value kNull = nullptr;
  if (col.index == Col::kMissing) return kNull;
  return rows.at(row).at(col.index);
}

std::int64_t Rows::i(std::size_t row, Col col) const {
  const Value& v = at(row, col);
  if (auto p = std::get_if<std::int64_t>(&v)) return *p;
  if (auto p = std::get_if<double>(&v)) return static_cast<std::int64_t>(*p);
  if (auto p = std::get_if<std::string>(&v)) return std::atoll(p->c_str());
  return 0;
}

double Rows::d(std::size_t row, Col col) const {
  const Value& v = at(row, col);
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
  if (auto p = std::get_if<std::string>(&v)) return std::atof(p->c_str());
  return 0;
}

std::string Rows::s(std::size_t row, Col col) const {
  const Value& v = at(row, col);
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<double>(&v)) return std::to_string(*p);
  return "";
}

std::string_view Rows::text(std::size_t row, Col col) const {
  const Value& v = at(row, col);
  if (auto p = std::get_if<std::string>(&v)) return *p;
  return {};
}

bool Rows::is_null(std::size_t row, Col col) const {
  return std::holds_alternative<std::nullptr_t>(at(row, col));
}

// A write waiting for (or inside) a group commit.
struct WriteJob {
  explicit WriteJob(const std::function<Status(Connection&)>* f) : fn(f) {}
  const std::function<Status(Connection&)>* fn;
  Status result = ok_status();
  bool done = false;
  std::condition_variable wake;  // its own, so that a commit wakes only the threads it answers
};

struct Database::Impl {
  Factory factory;
  std::size_t max_connections;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::unique_ptr<Connection>> idle;
  std::size_t open = 0;

  // SQLite admits one writer at a time and each durable COMMIT costs a flush of the disk, so
  // writes queue here and one thread at a time (the leader) commits all queued writes in one
  // transaction, each in its own savepoint.
  std::mutex write_mu;
  std::deque<WriteJob*> queue;
  bool leading = false;
  std::unique_ptr<Connection> writer;  // used by the leader only

  Result<std::unique_ptr<Connection>> acquire();
  void release(std::unique_ptr<Connection> conn, bool broken);
  Status run_one(Connection& conn, bool write, Dialect dialect,
                 const std::function<Status(Connection&)>& fn, bool& broken);
  void commit_batch(const std::vector<WriteJob*>& batch);
  Status group_write(const std::function<Status(Connection&)>& fn);
};

namespace {

constexpr std::size_t kMaxBatch = 64;

// Runs a job's body; a stray exception becomes an error instead of unwinding the leader.
Status call_job(const std::function<Status(Connection&)>& fn, Connection& conn) {
  try {
    return fn(conn);
  } catch (const std::exception& e) {
    return Error::internal(std::string("Unexpected failure: ") + e.what());
  } catch (...) {
    return Error::internal("Unexpected failure");
  }
}

}  // namespace

Database::Database(Dialect dialect, Factory factory, std::size_t max_connections)
    : dialect_(dialect), impl_(std::make_unique<Impl>()) {
  impl_->factory = std::move(factory);
  impl_->max_connections = max_connections;
}

Database::~Database() = default;

Result<std::unique_ptr<Connection>> Database::Impl::acquire() {
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return !idle.empty() || open < max_connections; });
    if (!idle.empty()) {
      auto conn = std::move(idle.back());
      idle.pop_back();
      return conn;
    }
    ++open;
  }
  auto made = factory();
  if (!made) {
    std::lock_guard lock(mu);
    --open;
    cv.notify_one();
  }
  return made;
}

void Database::Impl::release(std::unique_ptr<Connection> conn, bool broken) {
  std::lock_guard lock(mu);
  if (broken) {
    --open;  // drop a connection whose state is unknown; a new one replaces it
  } else {
    idle.push_back(std::move(conn));
  }
  cv.notify_one();
}

Status Database::Impl::run_one(Connection& conn, bool write, Dialect dialect,
                               const std::function<Status(Connection&)>& fn, bool& broken) {
  const char* begin = "BEGIN";
  if (dialect == Dialect::kSqlite && write) begin = "BEGIN IMMEDIATE";
  // Read-only snapshots never fail to serialise on PostgreSQL, and a read of several
  // statements (a list and its lines) must not see a write land between them.
  if (dialect == Dialect::kPostgres && !write)
    begin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
  if (auto s = conn.exec(begin); !s) {
    broken = true;
    return s.error();
  }
  Status st = call_job(fn, conn);
  if (!st) {
    if (!conn.exec("ROLLBACK")) broken = true;
    return st;
  }
  if (auto c = conn.exec("COMMIT"); !c) {
    (void)conn.exec("ROLLBACK");
    broken = true;
    return c.error();
  }
  return ok_status();
}

void Database::Impl::commit_batch(const std::vector<WriteJob*>& batch) {
  auto fail_all = [&](const Error& e) {
    for (WriteJob* j : batch) j->result = e;
  };
  if (!writer) {
    auto made = factory();
    if (!made) return fail_all(made.error());
    writer = std::move(made.value());
  }
  Connection& conn = *writer;
  if (auto s = conn.exec("BEGIN IMMEDIATE"); !s) {
    writer.reset();
    return fail_all(s.error());
  }
  // A failing job rolls back to its savepoint and leaves its batch-mates' writes in place.
  // The savepoint statements go through query() so that each is prepared once.
  auto run = [&](const char* sql) -> Status {
    ZM_CHECK(conn.query(sql));
    return ok_status();
  };
  for (WriteJob* j : batch) {
    Status st = run("SAVEPOINT job");
    if (st) {
      j->result = call_job(*j->fn, conn);
      if (!j->result) st = run("ROLLBACK TO job");
      if (st) st = run("RELEASE job");
    }
    if (!st) {
      // The transaction itself is in doubt: nothing of this batch is acknowledged.
      (void)conn.exec("ROLLBACK");
      writer.reset();
      return fail_all(st.error());
    }
  }
  // Nobody hears of success before this durable COMMIT returns.
  if (auto c = conn.exec("COMMIT"); !c) {
    (void)conn.exec("ROLLBACK");
    writer.reset();
    for (WriteJob* j : batch) {
      if (j->result) j->result = c.error();
    }
  }
}

Status Database::Impl::group_write(const std::function<Status(Connection&)>& fn) {
  WriteJob job(&fn);
  std::unique_lock lock(write_mu);
  queue.push_back(&job);
  job.wake.wait(lock, [&] { return job.done || !leading; });
  if (job.done) return job.result;
  // Lead: commit batches from the front of the queue until this thread's own job is done.
  leading = true;
  while (!job.done) {
    std::vector<WriteJob*> batch;
    while (!queue.empty() && batch.size() < kMaxBatch) {
      batch.push_back(queue.front());
      queue.pop_front();
    }
    lock.unlock();
    commit_batch(batch);
    lock.lock();
    for (WriteJob* j : batch) {
      j->done = true;
      if (j != &job) j->wake.notify_one();
    }
  }
  leading = false;
  // The oldest waiting job's thread leads next.
  if (!queue.empty()) queue.front()->wake.notify_one();
  return job.result;
}

Status Database::transact(bool write, const std::function<Status(Connection&)>& fn) {
  if (write && dialect_ == Dialect::kSqlite) return impl_->group_write(fn);
  auto conn = impl_->acquire();
  if (!conn) return conn.error();
  bool broken = false;
  Status result = impl_->run_one(*conn.value(), write, dialect_, fn, broken);
  // Rolled back, so the whole transaction can run again once.
  if (!result && result.error().retry && !broken) {
    result = impl_->run_one(*conn.value(), write, dialect_, fn, broken);
  }
  impl_->release(std::move(conn.value()), broken);
  return result;
}

Status Database::autocommit(const std::function<Status(Connection&)>& fn) {
  auto conn = impl_->acquire();
  if (!conn) return conn.error();
  Status result = call_job(fn, *conn.value());
  if (!result && result.error().retry) result = call_job(fn, *conn.value());
  // A single read fails only when something is wrong with the connection (it was cut, or a
  // statement prepared on it went stale): a fresh one replaces it.
  impl_->release(std::move(conn.value()), !result);
  return result;
}

Result<std::unique_ptr<Database>> open_database(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) {
    std::string path = url.substr(7);
    if (path.empty()) return Error::invalid("The sqlite: URL names no file");
    auto first = open_sqlite(path);
    if (!first) return first.error();
    auto checkpointer = std::make_shared<WalCheckpointer>(path);
    auto db = std::make_unique<Database>(
        Dialect::kSqlite, [path, checkpointer]() { return open_sqlite(path, checkpointer.get()); },
        8);
    return db;
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    auto first = open_postgres(url);
    if (!first) return first.error();
    auto db = std::make_unique<Database>(
        Dialect::kPostgres, [url]() { return open_postgres(url); }, 16);
    return db;
  }
  return Error::invalid("Unknown database URL; use sqlite:PATH or postgresql://…");
}

}  // namespace zelmora::store
