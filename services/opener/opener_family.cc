/*
 * Serves open_url and reveal_item_in_dir by running xdg-open through the Launcher that
 * opener_family copies into both commands. Each command reads its argument with string_arg, checks
 * it, launches, and answers once: with the first error text met, or with null when the launch
 * worked.
 */
#include "services/opener/opener_family.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace zelmora::opener {

namespace {

// The result is the error text, so an empty optional means success and out is set; on failure out
// is left alone. A JSON null counts as a missing key, not as a wrong type.
std::optional<std::string> string_arg(const bridge::Call& call, const std::string& key,
                                      std::string& out) {
  auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) return call.missing_key(key);
  if (!it->is_string()) return call.invalid_key(key, "a string");
  out = it->get<std::string>();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> spawn_detached(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // These pointers borrow the strings' own buffers, so argv must stay unchanged until posix_spawnp
  // returns.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns its error number instead of setting errno, hence strerror(rc).
  if (rc != 0) return "cannot start " + argv[0] + ": " + std::strerror(rc);
  // An ended child stays a zombie until it is waited for, so a thread of its own does that. It
  // drops the exit status: a launcher that starts and then fails still counts as success.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

bridge::Family opener_family(Launcher launch) {
  bridge::Family family{"opener", {}};
  family.commands["open_url"] = [launch](const bridge::Call& call, bridge::Respond respond) {
    std::string url;
    if (auto error = string_arg(call, "url", url)) return respond(bridge::Reply::error(*error));
    // The scope patterns all start with a scheme, so a URL inside it can never be taken for an
    // option of the launcher.
    if (!bridge::scope_allows(call.scope, url))
      return respond(bridge::Reply::error("Not allowed to open url " + url));
    if (auto error = launch({"xdg-open", url})) return respond(bridge::Reply::error(*error));
    respond(bridge::Reply::value(nullptr));
  };
  family.commands["reveal_item_in_dir"] = [launch](const bridge::Call& call,
                                                   bridge::Respond respond) {
    std::string path;
    if (auto error = string_arg(call, "path", path)) return respond(bridge::Reply::error(*error));
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path item(path);
    // A relative path gets the same answer as a missing one. With ec, a failed lookup reads as
    // "does not exist" instead of throwing.
    if (!item.is_absolute() || !fs::exists(item, ec))
      return respond(bridge::Reply::error("path " + path + " does not exist"));
    // A folder opens itself and a file opens its parent: /home/a/notes.txt gives /home/a.
    fs::path folder = fs::is_directory(item, ec) ? item : item.parent_path();
    if (auto error = launch({"xdg-open", folder.string()}))
      return respond(bridge::Reply::error(*error));
    respond(bridge::Reply::value(nullptr));
  };
  return family;
}

}  // namespace zelmora::opener
