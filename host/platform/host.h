// The platform layer's face to the rest of the host: no GTK or WebKit types cross it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/assets/asset_table.h"
#include "host/bridge/dispatcher.h"
#include "host/bridge/own_commands.h"
#include "host/contract/command.h"

namespace zelmora::platform {

struct Options {
  bool automation = false;       // driven by WebKitWebDriver: load nothing, hand out views
  std::string print_to_pdf_dir;  // non-empty: print silently to PDF files in this folder
  bool report_startup = false;   // write "zelmora: DOMContentLoaded" to stderr (benchmarks)
  // Certificates (host name, PEM) the owner has trusted: the web view's requests to that host
  // accept them although the system does not.
  std::vector<std::pair<std::string, std::string>> trusted_certificates;
};

// Reads the command line; an error text for an unknown or incomplete option.
std::optional<std::string> parse_options(int argc, char** argv, Options& options);

// Opens the window "main" on the asset origin and runs the event loop until the last window is
// closed or quit() is called. Returns the exit code, or an error text when the platform cannot
// start (no display).
struct RunResult {
  int exit_code = 0;
  bool restart = false;
  std::optional<std::string> error;
};
RunResult run(bridge::Dispatcher& dispatcher, std::span<const assets::AssetEntry> assets,
              const Options& options);

// Lets the web view's requests to host accept the certificate pem from now on (any thread).
// Only that exact certificate: any other one the system does not trust is still refused.
void trust_certificate(const std::string& host, const std::string& pem);

// Leave the event loop with code (user-interface thread).
void quit(int code);
// Leave the event loop; the caller of run() then starts the program again.
void restart();
// Prints the web view's page (any thread): silently to a PDF file with --print-to-pdf, else
// through the print dialog. One print runs at a time; done is called on the user-interface
// thread when this one has finished, with the error text when it failed, the view is gone or
// the loop has ended.
void request_print(bridge::WebViewHandle webview, std::optional<bridge::PrintPage> page,
                   bridge::PrintDone done);

}  // namespace zelmora::platform
