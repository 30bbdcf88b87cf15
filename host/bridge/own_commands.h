// The program's own commands: greet and print_webview.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/bridge/command.h"

namespace zelmora::bridge {

// Queues "window.print()" for the web view; an error text when it cannot be queued (the view
// is gone or the event loop has ended).
using PrintRequester = std::function<std::optional<std::string>(WebViewHandle)>;

// The handler of bare command names; any name but greet and print_webview is not found.
Handler own_commands(PrintRequester request_print);

}  // namespace zelmora::bridge
