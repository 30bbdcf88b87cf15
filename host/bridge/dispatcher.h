// Dispatches one page call: checks the calling page's origin and the permission set before any
// handler runs, then hands the call to the family or to the own-command handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/bridge/permissions.h"
#include "host/contract/command.h"

namespace zelmora::bridge {

// One call as it arrives from the page.
struct Request {
  std::string command;
  Json args = Json::object();
  std::string page_url;  // the calling web view's current URL, as the platform reports it
  WebViewHandle webview;
};

// A page call from the JSON text the relay posts, {"cmd": "<command>", "args": …}, with no page
// URL or view yet; nothing when the text is not such an object.
std::optional<Request> parse_call(std::string_view text);

// Creates the host side of channel `id` of the page shown in webview.
using ChannelFactory = std::function<std::shared_ptr<Channel>(WebViewHandle, std::uint64_t id)>;

class Dispatcher {
 public:
  explicit Dispatcher(PermissionSet permissions);

  // Families are consulted in registration order; a later family of the same name is ignored.
  void add_family(Family family);
  // Handles bare command names (the program's own commands).
  void set_own_handler(Handler handler);
  void set_channel_factory(ChannelFactory factory);

  // Answers request through respond exactly once, on whatever thread the handler answers.
  void dispatch(const Request& request, Respond respond);

  ResourceTable& resources() { return resources_; }
  const PermissionSet& permissions() const { return permissions_; }

 private:
  const Family* find_family(const std::string& name) const;

  PermissionSet permissions_;
  std::vector<Family> families_;
  Handler own_;
  ChannelFactory channels_;
  ResourceTable resources_;
};

// Parses "__CHANNEL__:<id>"; nullopt when reference has another form.
std::optional<std::uint64_t> parse_channel_reference(const std::string& reference);

// The core queries of the "app" family answered from the compiled-in identity, and
// "resources|close".
Family app_family();
Family resources_family();

// A Channel that numbers its messages and hands each numbered object to post.
class IndexedChannel : public Channel {
 public:
  explicit IndexedChannel(std::function<void(Json)> post) : post_(std::move(post)) {}
  void send(Json message) override;
  void end() override;

 private:
  std::mutex mutex_;
  std::uint64_t next_ = 0;
  bool ended_ = false;
  std::function<void(Json)> post_;
};

}  // namespace zelmora::bridge
