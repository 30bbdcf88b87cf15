/*
 * Writes a package to disk and runs an installer on it. install_package first unpacks the .deb if
 * it came in a ZIP, then saves it in a fresh temporary folder and hands its path to run_to_end,
 * which blocks until the child ends and turns its wait status into a Status. The folder goes away
 * on return, so the installer must be done with the file when it exits.
 */
#include "services/updater/install.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "services/updater/zip.h"

extern char** environ;

namespace zelmora::updater {
namespace {

namespace fs = std::filesystem;
using services::Status;

std::string errno_text() { return std::strerror(errno); }

// Removes the temporary folder however install ends.
struct TemporaryFolder {
  fs::path path;
  ~TemporaryFolder() {
    // The error_code form keeps remove_all from throwing out of the destructor; a folder that
    // cannot be removed is left behind.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

Status run_to_end(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // These pointers borrow from argv, which must stay unchanged until the spawn. No shell is
  // involved, so a path with spaces remains one argument.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
  if (int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ); rc != 0)
    return Status::fail("cannot start the installer " + argv[0] + ": " + std::strerror(rc));
  int status = 0;
  // A signal handler may interrupt the wait; trying again avoids reporting a running installer as
  // lost.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Status::fail("lost the installer: " + errno_text());
  }
  // Tested first because WEXITSTATUS has meaning only for a child that exited normally.
  if (WIFSIGNALED(status))
    return Status::fail("the installer was ended by signal " + std::to_string(WTERMSIG(status)));
  int code = WEXITSTATUS(status);
  // pkexec answers 126 when the user dismissed the password prompt, 127 when it was refused.
  if (code == 126 || code == 127)
    return Status::fail("the installation was not authorised (" + argv[0] + " exit status " +
                        std::to_string(code) + ")");
  if (code != 0)
    return Status::fail("the installer failed with exit status " + std::to_string(code));
  return services::ok_status();
}

}  // namespace

Status install_package(std::span<const std::uint8_t> bytes, const std::string& version,
                       const std::vector<std::string>& installer) {
  if (installer.empty()) return Status::fail("no installer is configured");
  // Declared at this level because bytes may be pointed at it below and is read when the file is
  // written.
  std::vector<std::uint8_t> unpacked;
  if (looks_like_zip(bytes)) {
    auto entry = extract_zip_entry(bytes, ".deb");
    if (!entry) return Status::fail(entry.error());
    unpacked = std::move(entry->data);
    bytes = unpacked;
  }

  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "zelmora-update-XXXXXX").string();
  if (ec) pattern = "/tmp/zelmora-update-XXXXXX";
  // mkdtemp fills in the X characters in place, so pattern then holds the real path. It creates
  // the folder with mode 0700, which the chmod below widens.
  if (!mkdtemp(pattern.data()))
    return Status::fail("cannot make a temporary folder: " + errno_text());
  TemporaryFolder folder{pattern};
  // The installer runs as another user (root, and apt's own download user): let it read.
  if (chmod(folder.path.c_str(), 0755) != 0)
    return Status::fail("cannot prepare the temporary folder: " + errno_text());
  const fs::path file = folder.path / ("zelmora-" + version + "-installer.deb");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows up in the check below, before the installer
    // starts.
    out.close();
    if (!out) return Status::fail("cannot write the package to " + file.string());
  }
  std::vector<std::string> argv = installer;
  argv.push_back(file.string());
  return run_to_end(argv);
}

}  // namespace zelmora::updater
