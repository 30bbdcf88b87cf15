// The "process" command family: ending or restarting the program at the page's request.
#pragma once

#include <functional>

#include "host/contract/command.h"

namespace zelmora::process {

// How the host ends its run. Both are called on the user-interface thread after the call has
// been answered; the host leaves its event loop and then exits (or starts itself again).
struct ProcessControl {
  std::function<void(int code)> exit;
  std::function<void()> restart;
};

bridge::Family process_family(ProcessControl control);

}  // namespace zelmora::process
