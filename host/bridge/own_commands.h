// The program's own commands: greet and print_webview.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/contract/command.h"

namespace zelmora::bridge {

// The paper a print asks for, in millimetres: a custom sheet of width × height with the same
// margin on all four sides.
struct PrintPage {
  double width_mm = 0;
  double height_mm = 0;
  double margin_mm = 0;
};

// Called once when a print has finished: nothing on success (or when the user cancelled the
// print dialog), else the error text.
using PrintDone = std::function<void(std::optional<std::string> error)>;

// Prints the web view's page, on the given paper or else the printer's default, and calls done
// when the print has finished or failed. Prints run one at a time, in the order requested.
using PrintRequester =
    std::function<void(WebViewHandle, std::optional<PrintPage> page, PrintDone done)>;

// Reads print_webview's optional "page" argument: {width_mm, height_mm, margin_mm?}. Nothing
// when absent; an error text for a malformed or implausible page.
std::optional<std::string> read_print_page(const Call& call, std::optional<PrintPage>& page);

// The handler of bare command names; any name but greet and print_webview is not found.
// print_webview answers null once the print has finished, or the print's error text.
Handler own_commands(PrintRequester request_print);

}  // namespace zelmora::bridge
