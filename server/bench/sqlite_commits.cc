// The physical ceiling for one writer: durable single-row commits per second on this disk
// (SQLite, WAL, synchronous=FULL). Prints "commits_per_sec N".
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

// Commits single rows in a loop until SECONDS (3 if not given) have passed, then divides the
// number of commits by the time they took; the rows stay in FILE, so a later run adds to the same
// table.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sqlite-commit-bench FILE [SECONDS]\n");
    return 2;
  }
  double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  sqlite3* db = nullptr;
  if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
               "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (v) VALUES (?1)", -1, &ins, nullptr);
  auto start = std::chrono::steady_clock::now();
  long n = 0;
  for (;;) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_bind_text(ins, 1, "row", -1, SQLITE_STATIC);
    sqlite3_step(ins);
    // A stepped statement must be reset before it can be bound again on the next turn.
    sqlite3_reset(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    ++n;
    double el = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Checked after each commit, so n is at least 1; 1500 commits in 3.0 seconds print 500.
    if (el >= seconds) {
      std::printf("commits_per_sec %.0f\n", n / el);
      break;
    }
  }
  sqlite3_finalize(ins);
  sqlite3_close(db);
  return 0;
}
