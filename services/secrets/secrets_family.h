// The "secrets" command family: small secrets (the session's bearer token) kept outside web
// storage, in the Secret Service when one is running, else in a file only the user can read.
#pragma once

#include <filesystem>

#include "host/contract/command.h"

namespace zelmora::secrets {

struct SecretsOptions {
  // Folder of the fallback file; empty: the user's data folder for this application.
  std::filesystem::path directory;
  // False: never ask the Secret Service (tests).
  bool use_secret_service = true;
};

// Commands: get {key} → string or null; set {key, value} → null; delete {key} → null.
bridge::Family secrets_family(SecretsOptions options = {});

}  // namespace zelmora::secrets
