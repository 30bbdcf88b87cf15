// Just enough of the ZIP format to take one package out of a downloaded archive: the central
// directory, stored and deflated entries, CRC-32 checked. No ZIP64, no encryption.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/common/result.h"

namespace zelmora::updater {

struct ZipEntry {
  std::string name;
  std::vector<std::uint8_t> data;
};

// True when bytes begin with a ZIP signature: "PK" then 3 4, 5 6 or 7 8.
bool looks_like_zip(std::span<const std::uint8_t> bytes);

// The first entry whose name ends in extension (".deb", compared without case), decompressed
// and checked; an error text when the archive is damaged or holds no such entry.
services::Result<ZipEntry> extract_zip_entry(std::span<const std::uint8_t> archive,
                                             const std::string& extension);

}  // namespace zelmora::updater
