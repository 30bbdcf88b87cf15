// Hands a verified package to the installer command and waits for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/common/result.h"

namespace zelmora::updater {

// Writes the package (a .deb, or the .deb inside a ZIP archive) into a new temporary folder as
// "<product>-<version>-installer.deb", runs installer with its path appended, waits for the
// installer to end and removes the folder. Fails with the installer's exit status when it is
// not 0, or when the package cannot be written or the installer cannot be started.
services::Status install_package(std::span<const std::uint8_t> bytes, const std::string& version,
                                 const std::vector<std::string>& installer);

}  // namespace zelmora::updater
