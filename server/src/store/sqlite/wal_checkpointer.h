#pragma once
// Copies committed WAL frames back into an SQLite database file on a thread of its own, so a
// writer's durable COMMIT never also pays for a checkpoint (writing the pages to the database
// file and flushing it), which would stall every write queued behind it.
//
// SQLite starts the WAL over from its beginning only when a write begins with every frame
// already copied, which a checkpoint on another thread never achieves while writes keep
// coming. So after a pass of this thread, each commit copies the few frames added since, on
// the committing connection (as SQLite's own automatic checkpoint would copy all of them),
// until a write starts the WAL over; readers that hold an old snapshot can put that off.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zelmora::store {

class WalCheckpointer {
 public:
  // Frames left in the WAL before a checkpoint starts, as SQLite's own automatic checkpoint.
  static constexpr int kThreshold = 1000;
  // Past this many frames a committing connection checkpoints by itself, in case this thread
  // cannot keep up or cannot open the file.
  static constexpr int kInlineLimit = 16 * kThreshold;

  explicit WalCheckpointer(std::string path);
  ~WalCheckpointer();  // stops the thread; SQLite checkpoints the rest when the file closes
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Called by any connection after a commit with the number of frames now in the WAL. True
  // when that connection should finish the checkpoint itself now (see above).
  bool committed(int wal_frames);

 private:
  void run();

  std::string path_;
  std::mutex mu_;
  std::condition_variable wake_;
  int wal_frames_ = 0;    // as the last commit left it
  int checkpointed_ = 0;  // frames of the current WAL already in the database file
  bool finish_ = false;   // a pass has run; commits copy the rest until the WAL starts over
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelmora::store
