// The "opener" command family: opening links and folders with the desktop's default handler.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/contract/command.h"

namespace zelmora::opener {

// Starts argv (argv[0] looked up on PATH) without a shell and without waiting for it; an error
// text when it cannot be started.
using Launcher = std::function<std::optional<std::string>(const std::vector<std::string>& argv)>;

// The launcher the program uses: posix_spawnp, the child reaped in the background.
std::optional<std::string> spawn_detached(const std::vector<std::string>& argv);

// open_url hands a URL inside the admitted scope to "xdg-open"; reveal_item_in_dir opens the
// folder that holds an existing absolute path.
bridge::Family opener_family(Launcher launch = spawn_detached);

}  // namespace zelmora::opener
