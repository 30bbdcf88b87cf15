// The contract between the command bridge and the command families: what a handler receives
// for one call and how it answers. Families (services/*, host/bridge/own_commands) depend only
// on this header; the bridge (dispatch, permission check, transport) implements the rest.
// Library zelmora_bridge_contract: the one header of host/ that services/ can include.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelmora::bridge {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// One answer to one call: a JSON value, raw bytes (reaching the page as an ArrayBuffer) or an
// error text (the page's promise is rejected with exactly that string).
class Reply {
 public:
  static Reply value(Json v) { return Reply(std::move(v)); }
  static Reply bytes(Bytes b) { return Reply(std::move(b)); }
  static Reply error(std::string text) { return Reply(Error{std::move(text)}); }

  bool is_error() const { return std::holds_alternative<Error>(body_); }
  bool is_bytes() const { return std::holds_alternative<Bytes>(body_); }
  const Json& json() const { return std::get<Json>(body_); }
  const Bytes& raw() const { return std::get<Bytes>(body_); }
  const std::string& error_text() const { return std::get<Error>(body_).text; }

 private:
  struct Error {
    std::string text;
  };
  template <class T>
  explicit Reply(T body) : body_(std::move(body)) {}
  std::variant<Json, Bytes, Error> body_;
};

// A one-way stream to the page. send() numbers messages 0, 1, 2, …; end() sends the end marker
// with the next index. Safe to call from any thread; messages for a page that has gone are dropped.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual void send(Json message) = 0;
  virtual void end() = 0;
};

// Base of every object the host keeps for the page under a resource id.
class Resource {
 public:
  virtual ~Resource() = default;
};

// Objects kept for the page under integer resource ids ("rid"). Thread-safe.
class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> object) {
    std::lock_guard lock(mutex_);
    std::uint32_t rid = next_++;
    objects_[rid] = std::move(object);
    return rid;
  }
  // The object under rid if it exists and is a T; else null.
  template <class T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(rid);
    return it == objects_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }
  // Removes and returns the object (null when rid is unknown).
  std::shared_ptr<Resource> take(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(rid);
    if (it == objects_.end()) return nullptr;
    auto object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> objects_;
};

// Opaque handle of the calling web view, meaningful only to the platform layer.
struct WebViewHandle {
  void* native = nullptr;
};

// Everything a handler learns about one call.
struct Call {
  std::string command;  // full wire name: "plugin:cache|set", or a bare own-command name
  std::string name;     // the command alone: "set", "greet"
  Json args = Json::object();
  std::string origin;  // origin of the calling page, already checked by the bridge
  WebViewHandle webview;
  // URL patterns ("https://*", "http://127.0.0.1:*") of the permission entry that admitted the
  // command; empty when the entry has no scope. Families with a URL scope (opener, http) match
  // against it with bridge::scope_allows.
  std::vector<std::string> scope;
  ResourceTable* resources = nullptr;
  // Resolves a channel reference from the arguments ("__CHANNEL__:7"); null if malformed.
  std::function<std::shared_ptr<Channel>(const std::string& reference)> channel;

  // The rejection text for a missing argument: "command NAME missing required key KEY".
  std::string missing_key(const std::string& key) const {
    return "command " + name + " missing required key " + key;
  }
  // The rejection text for an argument of the wrong type.
  std::string invalid_key(const std::string& key, const std::string& expected) const {
    return "invalid args `" + key + "` for command `" + name + "`: expected " + expected;
  }
};

// True when url matches one of the glob patterns ('*' matches any run of characters).
inline bool scope_allows(const std::vector<std::string>& patterns, const std::string& url) {
  auto match = [](const std::string& p, const std::string& s) {
    std::size_t pi = 0, si = 0, star = std::string::npos, mark = 0;
    while (si < s.size()) {
      if (pi < p.size() && p[pi] == '*') {
        star = pi++;
        mark = si;
      } else if (pi < p.size() && p[pi] == s[si]) {
        ++pi;
        ++si;
      } else if (star != std::string::npos) {
        pi = star + 1;
        si = ++mark;
      } else {
        return false;
      }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
  };
  for (const auto& p : patterns)
    if (match(p, url)) return true;
  return false;
}

// Answers a call exactly once. Safe to call from any thread: the bridge delivers the answer to
// the page on the user-interface thread.
using Respond = std::function<void(Reply)>;

// Runs on the user-interface thread. A handler that blocks (network, large files) must move
// its work to another thread and answer from there.
using Handler = std::function<void(const Call&, Respond)>;

// A command family ("cache", "http", …) and its commands by name.
struct Family {
  std::string name;
  std::map<std::string, Handler> commands;
};

}  // namespace zelmora::bridge
