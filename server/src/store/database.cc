#include "server/src/store/database.h"

#include <condition_variable>
#include <mutex>

#include "server/src/store/postgres/pg_connection.h"
#include "server/src/store/sqlite/sqlite_connection.h"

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

struct Database::Impl {
  Factory factory;
  std::size_t max_connections;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::unique_ptr<Connection>> idle;
  std::size_t open = 0;
  // SQLite admits one writer at a time; queueing writers here is cheaper than busy retries.
  std::mutex write_mu;
};

Database::Database(Dialect dialect, Factory factory, std::size_t max_connections)
    : dialect_(dialect), impl_(std::make_unique<Impl>()) {
  impl_->factory = std::move(factory);
  impl_->max_connections = max_connections;
}

Database::~Database() = default;

Status Database::transact(bool write, const std::function<Status(Connection&)>& fn) {
  std::unique_ptr<Connection> conn;
  {
    std::unique_lock lock(impl_->mu);
    impl_->cv.wait(lock,
                   [&] { return !impl_->idle.empty() || impl_->open < impl_->max_connections; });
    if (!impl_->idle.empty()) {
      conn = std::move(impl_->idle.back());
      impl_->idle.pop_back();
    } else {
      ++impl_->open;
    }
  }
  if (!conn) {
    auto made = impl_->factory();
    if (!made) {
      std::lock_guard lock(impl_->mu);
      --impl_->open;
      impl_->cv.notify_one();
      return made.error();
    }
    conn = std::move(made.value());
  }
  std::unique_lock<std::mutex> write_lock;
  if (write && dialect_ == Dialect::kSqlite) write_lock = std::unique_lock(impl_->write_mu);

  bool broken = false;
  Status result = [&]() -> Status {
    const char* begin = (write && dialect_ == Dialect::kSqlite) ? "BEGIN IMMEDIATE" : "BEGIN";
    if (auto s = conn->exec(begin); !s) {
      broken = true;
      return s.error();
    }
    Status st = fn(*conn);
    if (!st) {
      if (!conn->exec("ROLLBACK")) broken = true;
      return st;
    }
    if (auto c = conn->exec("COMMIT"); !c) {
      (void)conn->exec("ROLLBACK");
      broken = true;
      return c.error();
    }
    return ok_status();
  }();
  if (write_lock.owns_lock()) write_lock.unlock();

  std::lock_guard lock(impl_->mu);
  if (broken) {
    --impl_->open;  // drop a connection whose state is unknown; a new one replaces it
  } else {
    impl_->idle.push_back(std::move(conn));
  }
  impl_->cv.notify_one();
  return result;
}

Result<std::unique_ptr<Database>> open_database(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) {
    std::string path = url.substr(7);
    if (path.empty()) return Error::invalid("The sqlite: URL names no file");
    auto first = open_sqlite(path);
    if (!first) return first.error();
    auto db = std::make_unique<Database>(
        Dialect::kSqlite, [path]() { return open_sqlite(path); }, 8);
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
