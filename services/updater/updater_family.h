// The "updater" command family: release feed check, download with signature check, and install
// of the downloaded package through the system's package installer.
#pragma once

#include <string>
#include <vector>

#include "host/contract/command.h"

namespace zelmora::updater {

struct UpdaterConfig {
  // Feed addresses, tried in order; placeholders as in expand_feed_url.
  std::vector<std::string> endpoints;
  // The Base64 text of the minisign public-key file that release packages are signed with.
  std::string public_key;
  std::string current_version;
  // Target keys looked up in the feed's `platforms`, in order.
  std::vector<std::string> target_keys;
  // The installer command; the package's path is appended as its last argument. It runs to the
  // end before install answers; exit status 0 means the package is installed.
  std::vector<std::string> installer;
};

// pkexec (the desktop's privilege prompt) running apt-get on the package file, which resolves
// the package's dependencies as a plain dpkg -i would not.
std::vector<std::string> system_installer();

bridge::Family updater_family(UpdaterConfig config);

}  // namespace zelmora::updater
