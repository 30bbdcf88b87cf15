// Page calls as the relay posts them, from pages of any origin: the call parser, the origin and
// permission checks, channel references and the handlers of the program's own commands and the
// opener family (whose launcher only records).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/bridge/dispatcher.h"
#include "host/bridge/own_commands.h"
#include "services/opener/opener_family.h"

using namespace zelmora::bridge;

namespace {

constexpr const char* kPages[] = {"zelmora://localhost/index.html",
                                  "zelmora://localhost",
                                  "https://example.com/",
                                  "zelmora://localhost.evil/",
                                  "",
                                  "about:blank"};

Dispatcher& dispatcher() {
  static Dispatcher* d = [] {
    auto* made = new Dispatcher(product_permissions());
    made->add_family(zelmora::opener::opener_family(
        [](const std::vector<std::string>&) { return std::optional<std::string>(); }));
    made->set_own_handler(own_commands(
        [](WebViewHandle, std::optional<PrintPage>, PrintDone done) { done(std::nullopt); }));
    return made;
  }();
  return *d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto call = parse_call(text);
  if (!call) return 0;
  call->page_url = kPages[data[0] % std::size(kPages)];
  int answers = 0;
  dispatcher().dispatch(*call, [&](Reply) { ++answers; });
  // Every handler reached here answers at once; none may answer twice.
  if (answers > 1) __builtin_trap();
  return 0;
}
