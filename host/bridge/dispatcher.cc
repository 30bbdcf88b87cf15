/*
 * Takes a page call from JSON text to a handler and its single answer. parse_call builds the
 * request, the caller adds the page URL, and dispatch checks the origin before it looks at the
 * command name. Names starting with "plugin:" go through the permission set to a registered
 * family, and other names go to the own handler. Handlers get a Call through which they reach the
 * shared resource table and open channels.
 */
#include "host/bridge/dispatcher.h"

#include <atomic>
#include <exception>

#include "host/config/identity.h"

namespace zelmora::bridge {

std::optional<Request> parse_call(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so fails the next test.
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    return std::nullopt;
  }
  Request request;
  request.command = message["cmd"].get<std::string>();
  request.args = message.value("args", Json::object());
  return request;
}

namespace {

std::string not_found_text(const std::string& command) {
  return "Command " + command + " not found";
}

// Guarantees one answer per call even if a handler answers twice or not before throwing.
Respond once(Respond respond) {
  // The flag is shared because copies of the returned function must agree on whether an answer was
  // sent. The atomic exchange lets only the first caller through, even when two threads answer
  // together.
  auto done = std::make_shared<std::atomic<bool>>(false);
  return [respond = std::move(respond), done](Reply reply) {
    if (!done->exchange(true)) respond(std::move(reply));
  };
}

}  // namespace

// The built-in families are registered first, so a family added later under the name "app" or
// "resources" is ignored.
Dispatcher::Dispatcher(PermissionSet permissions) : permissions_(std::move(permissions)) {
  add_family(app_family());
  add_family(resources_family());
}

void Dispatcher::add_family(Family family) {
  if (find_family(family.name)) return;
  families_.push_back(std::move(family));
}

void Dispatcher::set_own_handler(Handler handler) { own_ = std::move(handler); }

void Dispatcher::set_channel_factory(ChannelFactory factory) { channels_ = std::move(factory); }

const Family* Dispatcher::find_family(const std::string& name) const {
  for (const auto& family : families_)
    if (family.name == name) return &family;
  return nullptr;
}

void Dispatcher::dispatch(const Request& request, Respond respond) {
  respond = once(std::move(respond));
  const std::string origin = origin_of(request.page_url);
  // A page of any other origin can call nothing, not even the own commands.
  if (origin.empty() || origin != permissions_.origin) {
    respond(Reply::error(not_allowed_text(request.command)));
    return;
  }

  // This object ends with dispatch, so a handler that answers later must copy what it needs from
  // it.
  Call call;
  call.command = request.command;
  // parse_call supplies an object when "args" is missing, but an explicit null arrives here as
  // null and is replaced as well.
  call.args = request.args.is_null() ? Json::object() : request.args;
  call.origin = origin;
  call.webview = request.webview;
  call.resources = &resources_;
  // Captures copies of the factory and the view, so the function depends neither on this
  // Dispatcher nor on the request.
  call.channel = [factory = channels_,
                  webview = request.webview](const std::string& ref) -> std::shared_ptr<Channel> {
    auto id = parse_channel_reference(ref);
    if (!id || !factory) return nullptr;
    return factory(webview, *id);
  };

  const Handler* handler = nullptr;
  static constexpr std::string_view kPrefix = "plugin:";
  if (request.command.starts_with(kPrefix)) {
    auto bar = request.command.find('|');
    if (bar == std::string::npos) {
      respond(Reply::error(not_found_text(request.command)));
      return;
    }
    // In "plugin:app|version" the prefix is 7 characters long and the bar is at 10, so the family
    // is the 3 characters "app" and the rest is "version".
    std::string family_name = request.command.substr(kPrefix.size(), bar - kPrefix.size());
    call.name = request.command.substr(bar + 1);
    // Admission comes before the lookup, so a name that is not permitted gets the same refusal
    // whether or not the command exists.
    Admission admission = admit(permissions_, origin, family_name, call.name);
    if (!admission.allowed) {
      respond(Reply::error(not_allowed_text(request.command)));
      return;
    }
    call.scope = std::move(admission.scope);
    const Family* family = find_family(family_name);
    if (family) {
      // handler will point into families_, so no family may be added while a call is running.
      auto it = family->commands.find(call.name);
      if (it != family->commands.end()) handler = &it->second;
    }
    if (!handler) {
      respond(Reply::error(not_found_text(request.command)));
      return;
    }
  } else {
    call.name = request.command;
    if (!own_) {
      respond(Reply::error(not_found_text(request.command)));
      return;
    }
    handler = &own_;
  }

  // Handlers report errors as values; anything thrown is still turned into a rejection.
  try {
    (*handler)(call, respond);
  } catch (const std::exception& e) {
    // If the handler answered before it threw, once() drops this second answer.
    respond(Reply::error(e.what()));
  } catch (...) {
    respond(Reply::error("command " + call.name + " failed"));
  }
}

std::optional<std::uint64_t> parse_channel_reference(const std::string& reference) {
  static constexpr std::string_view kPrefix = "__CHANNEL__:";
  // At most 15 digits are accepted, so the largest id is 999999999999999 and the sum below cannot
  // overflow 64 bits.
  if (!reference.starts_with(kPrefix) || reference.size() == kPrefix.size() ||
      reference.size() > kPrefix.size() + 15)
    return std::nullopt;
  std::uint64_t id = 0;
  for (std::size_t i = kPrefix.size(); i < reference.size(); ++i) {
    if (reference[i] < '0' || reference[i] > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(reference[i] - '0');
  }
  return id;
}

Family app_family() {
  Family family{"app", {}};
  auto constant = [](const char* value) {
    return [value](const Call&, Respond respond) { respond(Reply::value(value)); };
  };
  family.commands["version"] = constant(config::kVersion);
  family.commands["name"] = constant(config::kProductName);
  family.commands["identifier"] = constant(config::kIdentifier);
  return family;
}

Family resources_family() {
  Family family{"resources", {}};
  family.commands["close"] = [](const Call& call, Respond respond) {
    if (!call.args.contains("rid")) return respond(Reply::error(call.missing_key("rid")));
    const Json& rid = call.args["rid"];
    // An unsigned value too large for int64 turns negative in the conversion and is refused by the
    // first test; the upper bound protects the narrowing to 32 bits below.
    if (!rid.is_number_integer() || rid.get<std::int64_t>() < 0 ||
        rid.get<std::int64_t>() > UINT32_MAX)
      return respond(Reply::error(call.invalid_key("rid", "a resource id")));
    if (!call.resources->take(rid.get<std::uint32_t>()))
      return respond(Reply::error("resource id " + rid.dump() + " is invalid"));
    respond(Reply::value(nullptr));
  };
  return family;
}

void IndexedChannel::send(Json message) {
  // The lock is held while posting, so messages leave in the order of their numbers. post_ must
  // not call send or end on the same channel, as the mutex is not recursive.
  std::lock_guard lock(mutex_);
  if (ended_) return;
  post_(Json{{"index", next_++}, {"message", std::move(message)}});
}

void IndexedChannel::end() {
  std::lock_guard lock(mutex_);
  if (ended_) return;
  ended_ = true;
  // The end mark takes the next free number: after messages 0 and 1 it carries index 2, which
  // tells the receiver how many came before.
  post_(Json{{"index", next_}, {"end", true}});
}

}  // namespace zelmora::bridge
