/*
 * Answers the bare command names that belong to the program itself. The returned handler branches
 * on the call's name, checks the arguments and rejects bad ones at once; a valid print goes on to
 * the requester given at construction, and its answer waits until the requester reports back.
 */
#include "host/bridge/own_commands.h"

namespace zelmora::bridge {

namespace {

// Wider or longer than any roll or sheet a restaurant prints on: a typo, not a page.
constexpr double kMaxPageMm = 5000;

}  // namespace

std::optional<std::string> read_print_page(const Call& call, std::optional<PrintPage>& page) {
  page.reset();
  auto it = call.args.find("page");
  // The JSON library's find also returns end() when args is not an object, so such a call counts
  // as having no page.
  if (it == call.args.end() || it->is_null()) return std::nullopt;
  const std::string invalid = call.invalid_key(
      "page",
      "an object with width_mm and height_mm up to 5000 and a margin_mm leaving room to print");
  if (!it->is_object()) return invalid;
  // An absent field gives the fallback and a non-number gives nothing. The fallback of -1 makes a
  // missing width or height fail the range check below, while a missing margin becomes a valid 0.
  auto number = [&](const char* key, double fallback) -> std::optional<double> {
    auto field = it->find(key);
    if (field == it->end()) return fallback;
    if (!field->is_number()) return std::nullopt;
    return field->get<double>();
  };
  auto width = number("width_mm", -1);
  auto height = number("height_mm", -1);
  auto margin = number("margin_mm", 0);
  if (!width || !height || !margin) return invalid;
  // Negated comparisons so that NaN fails them too.
  if (!(*width > 0 && *width <= kMaxPageMm && *height > 0 && *height <= kMaxPageMm)) return invalid;
  // The margin applies to both sides: 40 on a width of 80 leaves nothing, and 80 < 80 fails.
  if (!(*margin >= 0 && *margin * 2 < *width && *margin * 2 < *height)) return invalid;
  page = PrintPage{*width, *height, *margin};
  return std::nullopt;
}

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
      std::optional<PrintPage> page;
      if (auto error = read_print_page(call, page)) return respond(Reply::error(*error));
      // Holds its own copy of respond, since the print may finish after this handler has returned.
      return request_print(call.webview, page, [respond](std::optional<std::string> error) {
        respond(error ? Reply::error(*error) : Reply::value(nullptr));
      });
    }
    respond(Reply::error("Command " + call.command + " not found"));
  };
}

}  // namespace zelmora::bridge
