// Small file helpers shared by the stores that keep one file per user.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "services/common/result.h"

namespace zelmora::services {

// Identity of a file's current content as far as the file system tells: a rename over the
// file, a rewrite or a size change all change it.
struct FileSignature {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FileSignature&) const = default;
};

// The signature of path, or nullopt when it does not exist (or cannot be examined).
std::optional<FileSignature> file_signature(const std::filesystem::path& path);

// The whole content of path; nullopt when the file does not exist; an error text (errno's
// description) when it exists but cannot be read.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);

// Replaces path with data so that the file is always either the old or the new version: the
// data go to a temporary file in the same folder, are flushed to disk, renamed over path, and
// the folder is flushed. The new file gets mode. Answers errno's description on failure.
Status write_file_atomically(const std::filesystem::path& path, const std::string& data,
                             mode_t mode = 0644);

// Deletes the temporary files that write_file_atomically left beside path when a process died
// mid-write (those whose writing process no longer runs).
void remove_stale_temporaries(const std::filesystem::path& path);

// The user's data folder joined with the application identifier: $XDG_DATA_HOME, else
// $HOME/.local/share. An error text when neither variable is usable.
Result<std::filesystem::path> app_data_dir();

}  // namespace zelmora::services
