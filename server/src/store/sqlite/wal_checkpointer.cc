#include "server/src/store/sqlite/wal_checkpointer.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "server/src/store/sqlite/sqlite_connection.h"

namespace zelmora::store {

WalCheckpointer::WalCheckpointer(std::string path)
    : path_(std::move(path)), thread_([this] { run(); }) {}

WalCheckpointer::~WalCheckpointer() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool WalCheckpointer::committed(int wal_frames) {
  std::lock_guard lock(mu_);
  if (wal_frames < wal_frames_) {  // the WAL started over from its beginning
    checkpointed_ = 0;
    finish_ = false;
  }
  wal_frames_ = wal_frames;
  if (wal_frames_ - checkpointed_ >= kThreshold) wake_.notify_one();
  return finish_;
}

void WalCheckpointer::run() {
  std::unique_ptr<Connection> conn;
  bool reported_failure = false;
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || wal_frames_ - checkpointed_ >= kThreshold; });
    if (stopping_) return;
    lock.unlock();
    int done = -1;
    if (!conn) {
      auto opened = open_sqlite(path_);
      if (opened) {
        conn = std::move(opened.value());
      } else if (!reported_failure) {
        // Retried every pass; said once, as commits checkpoint by themselves past the limit.
        std::fprintf(stderr, "checkpoint: %s\n", opened.error().message.c_str());
        reported_failure = true;
      }
    }
    // PASSIVE takes no lock that writers or readers wait for; it copies what no reader still
    // needs and flushes the database file (synchronous=FULL).
    if (conn) {
      auto rows = conn->query("PRAGMA wal_checkpoint(PASSIVE)");
      if (rows && !rows->empty()) done = static_cast<int>(rows->i(0, "checkpointed"));
      if (!rows) conn.reset();
    }
    lock.lock();
    if (done >= 0 && done <= wal_frames_) {
      checkpointed_ = done;
      finish_ = done > 0;
    }
    // Readers may hold back part of the WAL; try again a little later rather than at once.
    if (wal_frames_ - checkpointed_ >= kThreshold) {
      wake_.wait_for(lock, std::chrono::milliseconds(50), [&] { return stopping_; });
    }
  }
}

}  // namespace zelmora::store
