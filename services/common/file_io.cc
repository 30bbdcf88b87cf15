/*
 * Reads files whole, replaces them atomically and detects changes on POSIX systems. A write goes
 * to a temporary file beside the target, which is flushed and then renamed over it, so a reader
 * sees either the old content or the new. The temporary name carries the writer's process id, by
 * which remove_stale_temporaries recognises what a dead process left behind. The application's
 * data folder is picked from the environment.
 */
#include "services/common/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zelmora::services {
namespace {

std::string errno_text(int code) { return std::strerror(code); }

// Closes a descriptor on every return path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over, so the destructor does not close it a second time.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<FileSignature> file_signature(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileSignature sig;
  sig.device = st.st_dev;
  sig.inode = st.st_ino;
  sig.size = st.st_size;
  sig.mtime_ns = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  sig.ctime_ns = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
  return sig;
}

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path) {
  using R = Result<std::optional<std::string>>;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A missing file is a success without a value, which callers can tell from an empty file.
    if (errno == ENOENT) return R::ok(std::nullopt);
    return R::fail(errno_text(errno));
  }
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return R::fail(errno_text(errno));
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return R::ok(std::move(data));
}

Status write_file_atomically(const std::filesystem::path& path, const std::string& data,
                             mode_t mode) {
  static std::atomic<unsigned> counter{0};
  // rename works within one file system, so the temporary must share the target's folder.
  const std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  const std::filesystem::path temp =
      dir / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
             std::to_string(counter++));
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return Status::fail(errno_text(errno));
  // The code is passed by value because unlink may overwrite errno.
  auto fail = [&](int code) {
    ::unlink(temp.c_str());
    return Status::fail(errno_text(code));
  };
  // The umask may have narrowed mode; a secret file must end up exactly as asked.
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // an incomplete file.
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::close(fd.release()) != 0) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Makes the rename itself durable. The result is ignored since the new content is already in
  // place.
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return ok_status();
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  const std::string prefix = "." + path.filename().string() + ".tmp-";
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(path.parent_path(), ec)) {
    const std::string name = item.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // atol stops at the hyphen: a name ending in "4242-0" gives 4242.
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    // Signal 0 tests whether the process exists without disturbing it. ESRCH means it is gone;
    // EPERM means it runs under another user, and the file stays.
    if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
      std::filesystem::remove(item.path(), ec);
  }
}

Result<std::filesystem::path> app_data_dir() {
  using R = Result<std::filesystem::path>;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  // A relative or empty XDG_DATA_HOME is ignored in favour of HOME.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return R::fail("neither XDG_DATA_HOME nor HOME is set");
    base = std::filesystem::path(home) / ".local" / "share";
  }
  return R::ok(base / "com.quorvane.zelmora");
}

}  // namespace zelmora::services
