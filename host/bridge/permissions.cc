/*
 * Decides which commands a page may call. origin_of reduces a page address to the form that admit
 * compares with the set's single origin; admit then searches the entries for the family and
 * command, and refuses whatever it does not find. A successful admission carries the entry's URL
 * scope, which admit does not check itself: the family has to match addresses against it. Both
 * permission sets start from the same table.
 */
#include "host/bridge/permissions.h"

#include <algorithm>

#include "host/config/identity.h"

namespace zelmora::bridge {

namespace {

// One declarative table: family, admitted commands, URL scope.
const std::vector<Permission>& product_entries() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<Permission> kEntries = {
      {"app",
       {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener",
        "remove_listener", "supports_multiple_windows"},
       {}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}, {}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"},
       {}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {}},
      {"resources", {"close"}, {}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"},
       {}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       {}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"},
       {}},
      {"cache", {"set", "get", "has", "remove", "clear", "stats"}, {}},
      {"opener",
       {"open_url", "reveal_item_in_dir"},
       {"mailto:*", "tel:*", "http://*", "https://*"}},
      {"process", {"exit", "restart"}, {}},
      {"updater", {"check", "download", "install", "download_and_install"}, {}},
      {"secrets", {"get", "set", "delete"}, {}},
      // http: requests stay with the web view; only the owner's trust in a server's
      // certificate is admitted, for https addresses.
      {"http", {"check_certificate", "trust_certificate"}, {"https://*"}},
  };
  return kEntries;
}

}  // namespace

// Copies the table into the set, so a caller can add entries without changing the product's own
// list.
PermissionSet product_permissions() { return {config::kAssetOrigin, product_entries()}; }

PermissionSet test_host_permissions() {
  PermissionSet set = product_permissions();
  set.entries.push_back(
      {"http",
       {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"},
       {"http://127.0.0.1:*", "http://localhost:*"}});
  return set;
}

// Names are compared exactly, including case. The first entry that lists the command decides, and
// scopes of several entries are not merged.
Admission admit(const PermissionSet& set, std::string_view origin, std::string_view family,
                std::string_view command) {
  // An empty origin is refused on its own, so a page without one could not match even a set whose
  // origin was empty.
  if (origin.empty() || origin != set.origin) return {};
  for (const auto& entry : set.entries) {
    if (entry.family != family) continue;
    // A miss moves on to the next entry instead of refusing, because a family may have several. In
    // the test host's set, fetch is not in the first http entry and is found in the second.
    if (std::find(entry.commands.begin(), entry.commands.end(), command) != entry.commands.end())
      return {true, entry.scope};
  }
  return {};
}

std::string origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return "";
  // The authority ends at the first slash, question mark or hash; without one it is the rest of
  // the text.
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  std::string_view authority =
      url.substr(scheme_end + 3, host_end == std::string_view::npos ? std::string_view::npos
                                                                    : host_end - scheme_end - 3);
  // Credentials before '@' are not part of the origin.
  if (auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  if (authority.empty()) return "";
  std::string origin(url.substr(0, scheme_end + 3));
  origin += authority;
  // Lower-cases scheme and host because admit compares exactly. The unsigned char parameter
  // matters: std::tolower is undefined for negative values.
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace zelmora::bridge
