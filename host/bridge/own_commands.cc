#include "host/bridge/own_commands.h"

namespace zelmora::bridge {

Handler own_commands(PrintRequester request_print) {
  return [request_print = std::move(request_print)](const Call& call, Respond respond) {
    if (call.name == "greet") {
      auto it = call.args.find("name");
      if (it == call.args.end()) return respond(Reply::error(call.missing_key("name")));
      if (!it->is_string()) return respond(Reply::error(call.invalid_key("name", "a string")));
      return respond(
          Reply::value("Hello, " + it->get<std::string>() + "! You've been greeted from C++!"));
    }
    if (call.name == "print_webview") {
      if (auto error = request_print(call.webview)) return respond(Reply::error(*error));
      return respond(Reply::value(nullptr));
    }
    respond(Reply::error("Command " + call.command + " not found"));
  };
}

}  // namespace zelmora::bridge
