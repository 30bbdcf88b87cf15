/*
 * Answers the updater commands a page sends: it finds a newer release in a feed, downloads and
 * verifies its package, and hands it to the installer. Arguments are read on the calling thread,
 * where a bad one is answered at once; network and installer work runs on a detached thread that
 * answers later. State passes between commands as resource ids: check stores an UpdateResource,
 * download needs its id and stores a PackageResource, and install needs both ids.
 * download_and_install goes from the signature check straight to the installer, without a package
 * id.
 */
#include "services/updater/updater_family.h"

#include <functional>
#include <thread>

#include "services/updater/feed.h"
#include "services/updater/fetch.h"
#include "services/updater/install.h"
#include "services/updater/minisign.h"

namespace zelmora::updater {
namespace {

using bridge::Call;
using bridge::Reply;
using bridge::Respond;

// A release found by check, kept for the page until it closes the id.
struct UpdateResource : bridge::Resource {
  Release release;
  // Sent with the feed requests and again with the package request, where the download's own
  // headers are added after them.
  Headers headers;
  // Limits the feed requests alone; fetch_package passes no timeout, so a long download is not cut
  // off by it.
  std::optional<long> timeout_ms;
  std::string proxy;
};

// A downloaded package whose signature has been checked.
struct PackageResource : bridge::Resource {
  std::string version;
  std::vector<std::uint8_t> bytes;
};

// Reads `headers` as a list of [name, value] pairs or an object of names to values.
services::Result<Headers> headers_arg(const Call& call) {
  using R = services::Result<Headers>;
  Headers headers;
  auto it = call.args.find("headers");
  if (it == call.args.end() || it->is_null()) return R::ok(headers);
  const char* expected = "a list of [name, value] pairs";
  if (it->is_object()) {
    for (const auto& [name, value] : it->items()) {
      if (!value.is_string()) return R::fail(call.invalid_key("headers", expected));
      headers.emplace_back(name, value.get<std::string>());
    }
  } else if (it->is_array()) {
    for (const auto& pair : *it) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return R::fail(call.invalid_key("headers", expected));
      headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  } else {
    return R::fail(call.invalid_key("headers", expected));
  }
  return R::ok(headers);
}

// An optional argument of type T (nullopt when absent or null); sets error on a wrong type.
template <class T>
std::optional<T> optional_arg(const Call& call, const char* key, const char* expected,
                              std::string& error) {
  // An absent key and a wrong type both give nullopt, so the caller has to look at error to tell
  // them apart. A good value leaves error as it was, which lets several calls share one string
  // that is tested once at the end.
  auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) return std::nullopt;
  bool fits;
  if constexpr (std::is_same_v<T, bool>)
    fits = it->is_boolean();
  else if constexpr (std::is_same_v<T, std::string>)
    fits = it->is_string();
  else
    fits = it->is_number() && it->template get<double>() >= 0;
  if (!fits) {
    error = call.invalid_key(key, expected);
    return std::nullopt;
  }
  return it->template get<T>();
}

// Unlike optional_arg, this treats an absent or null key as an error. The range is tested on the
// 64-bit value before narrowing, since 4294967296 would otherwise wrap to id 0 and could name
// another resource.
std::optional<std::uint32_t> rid_arg(const Call& call, const char* key, std::string& error) {
  auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) {
    error = call.missing_key(key);
    return std::nullopt;
  }
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
      it->get<std::int64_t>() > UINT32_MAX) {
    error = call.invalid_key(key, "a resource id");
    return std::nullopt;
  }
  return it->get<std::uint32_t>();
}

std::string unknown_rid(std::uint32_t rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

// Shared with its worker threads, which may outlive the call that started them.
class Updater : public std::enable_shared_from_this<Updater> {
 public:
  explicit Updater(UpdaterConfig config) : config_(std::move(config)) {}

  void check(const Call& call, Respond respond) const {
    std::string error;
    auto headers = headers_arg(call);
    if (!headers) return respond(Reply::error(headers.error()));
    auto timeout = optional_arg<double>(call, "timeout", "milliseconds", error);
    auto proxy = optional_arg<std::string>(call, "proxy", "a proxy URL", error);
    auto target = optional_arg<std::string>(call, "target", "a target key", error);
    auto downgrades = optional_arg<bool>(call, "allowDowngrades", "a boolean", error);
    // Up to a day; more is no limit worth keeping apart from none.
    if (timeout && *timeout > 86'400'000) error = call.invalid_key("timeout", "milliseconds");
    if (!error.empty()) return respond(Reply::error(error));

    auto update = std::make_shared<UpdateResource>();
    update->headers = std::move(*headers);
    if (timeout) update->timeout_ms = static_cast<long>(*timeout);
    update->proxy = proxy.value_or("");
    // A target from the page replaces the configured keys altogether; they are no fallback for it.
    std::vector<std::string> keys = target ? std::vector{*target} : config_.target_keys;
    // self keeps the Updater alive until the detached thread has answered, even if the family is
    // gone by then.
    std::thread([self = shared_from_this(), update, keys,
                 allow_downgrade = downgrades.value_or(false), resources = call.resources,
                 respond] {
      respond(self->find_update(update, keys, allow_downgrade, resources));
    }).detach();
  }

  void download(const Call& call, Respond respond) const {
    start_download(call, std::move(respond),
                   [resources = call.resources](const Updater&, Package package) {
                     return Reply::value(resources->add(std::move(package)));
                   });
  }

  void install(const Call& call, Respond respond) const {
    std::string error;
    // The update id has to resolve too, but the version and bytes installed are those of the
    // package. A PackageResource is stored only after its signature has passed, so it is not
    // verified again here.
    auto update = update_arg(call, "updateRid", error);
    auto bytes_rid = error.empty() ? rid_arg(call, "bytesRid", error) : std::nullopt;
    if (!error.empty()) return respond(Reply::error(error));
    auto package = call.resources->get<PackageResource>(*bytes_rid);
    if (!package) return respond(Reply::error(unknown_rid(*bytes_rid)));
    std::thread([self = shared_from_this(), package, respond] {
      respond(self->install_now(*package));
    }).detach();
  }

  void download_and_install(const Call& call, Respond respond) const {
    start_download(call, std::move(respond),
                   [](const Updater& self, Package package) { return self.install_now(*package); });
  }

 private:
  using Package = std::shared_ptr<PackageResource>;

  // Runs the installer on the package; answers null once it has installed it.
  Reply install_now(const PackageResource& package) const {
    auto status = install_package(package.bytes, package.version, config_.installer);
    return status ? Reply::value(nullptr) : Reply::error(status.error());
  }

  // The part download and download_and_install share: reads rid, onEvent and headers, then on
  // a worker thread fetches and checks the package and answers what then makes of it.
  void start_download(const Call& call, Respond respond,
                      std::function<Reply(const Updater&, Package)> then) const {
    std::string error;
    auto update = update_arg(call, "rid", error);
    // update_arg and channel_arg do nothing once error is set, so the first failure is the one
    // answered, and headers is moved from below only when every argument was good.
    auto channel = channel_arg(call, error);
    auto headers = headers_arg(call);
    if (error.empty() && !headers) error = headers.error();
    if (!error.empty()) return respond(Reply::error(error));
    std::thread([self = shared_from_this(), update, channel, headers = std::move(*headers),
                 then = std::move(then), respond] {
      auto package = self->fetch_package(*update, headers, *channel);
      respond(package ? then(*self, std::move(*package)) : Reply::error(package.error()));
    }).detach();
  }

  std::shared_ptr<UpdateResource> update_arg(const Call& call, const char* key,
                                             std::string& error) const {
    if (!error.empty()) return nullptr;
    auto rid = rid_arg(call, key, error);
    if (!rid) return nullptr;
    auto update = call.resources->get<UpdateResource>(*rid);
    if (!update) error = unknown_rid(*rid);
    return update;
  }

  static std::shared_ptr<bridge::Channel> channel_arg(const Call& call, std::string& error) {
    if (!error.empty()) return nullptr;
    auto it = call.args.find("onEvent");
    if (it == call.args.end() || it->is_null()) {
      error = call.missing_key("onEvent");
      return nullptr;
    }
    auto channel = it->is_string() && call.channel ? call.channel(it->get<std::string>()) : nullptr;
    if (!channel) error = call.invalid_key("onEvent", "a channel");
    return channel;
  }

  // Tries the endpoints in order and stops at the first that gives a usable feed or a 204. A
  // failed request, another status or an unusable body only moves on to the next endpoint, and
  // becomes an error once the list is used up.
  Reply find_update(std::shared_ptr<UpdateResource> update, const std::vector<std::string>& keys,
                    bool allow_downgrade, bridge::ResourceTable* resources) const {
    if (config_.endpoints.empty()) return Reply::error("Updater does not have any endpoints set.");
    GetOptions options{"application/json", update->headers, update->timeout_ms, update->proxy};
    const std::string arch = target_arch();
    std::optional<Json> feed;
    for (const auto& endpoint : config_.endpoints) {
      std::string url = expand_feed_url(endpoint, config_.current_version, "linux", arch, "deb");
      auto answer = http_get(url, options);
      if (!answer) continue;
      if (answer->status == 204) return Reply::value(nullptr);
      if (answer->status < 200 || answer->status >= 300) continue;
      // With exceptions turned off, a parse failure gives a discarded value, which is_feed is left
      // to turn down.
      Json body = Json::parse(answer->body.begin(), answer->body.end(), nullptr, false);
      if (is_feed(body)) {
        feed = std::move(body);
        break;
      }
    }
    if (!feed) return Reply::error("Could not fetch a valid release JSON from the remote");

    // Dereferencing offered relies on is_feed accepting only versions that parse_semver can read.
    // If the running version itself cannot be read, order is 1 and whatever the feed offers counts
    // as newer.
    auto offered = parse_semver(feed->at("version").get<std::string>());
    auto current = parse_semver(config_.current_version);
    int order = current ? compare_semver(*offered, *current) : 1;
    // With 0.1.1 running, 0.1.0 gives an order below 0 and passes only if downgrades are allowed,
    // 0.1.1 gives 0 and is answered with null either way, and 0.2.0 goes on.
    if (order < 0 ? !allow_downgrade : order == 0) return Reply::value(nullptr);

    auto release = choose_release(*feed, keys);
    if (!release) return Reply::error(release.error());
    update->release = std::move(*release);
    const Release& r = update->release;
    Json metadata = {
        {"currentVersion", config_.current_version}, {"version", r.version}, {"rawJson", r.raw}};
    if (r.date) metadata["date"] = *r.date;
    if (r.notes) metadata["body"] = *r.notes;
    // Added last, once the release is filled in, so a failed check leaves no id behind.
    metadata["rid"] = resources->add(update);
    return Reply::value(std::move(metadata));
  }

  // Downloads the package with its events and checks its signature. The events end with
  // "Finished" once the body is complete, before the check.
  services::Result<Package> fetch_package(const UpdateResource& update, const Headers& headers,
                                          bridge::Channel& channel) const {
    using R = services::Result<Package>;
    auto package = std::make_shared<PackageResource>();
    package->version = update.release.version;
    BodySink sink{
        [&](std::optional<std::uint64_t> length) {
          channel.send({{"event", "Started"},
                        {"data", {{"contentLength", length ? Json(*length) : Json()}}}});
        },
        [&](std::span<const std::uint8_t> chunk) {
          package->bytes.insert(package->bytes.end(), chunk.begin(), chunk.end());
          channel.send({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
        }};
    GetOptions options{"application/octet-stream", update.headers, std::nullopt, update.proxy};
    options.headers.insert(options.headers.end(), headers.begin(), headers.end());
    auto answer = http_get(update.release.url, options, &sink);
    if (!answer || answer->status < 200 || answer->status >= 300) {
      // The channel is ended on failure too, but without "Finished"; the reason goes into the
      // reply.
      channel.end();
      return R::fail(answer
                         ? "Download request failed with status: " + std::to_string(answer->status)
                         : "Download request failed: " + answer.error());
    }
    channel.send({{"event", "Finished"}});
    channel.end();
    // The key comes from the configuration, not from the feed that supplied the signature.
    // Returning the package only after this check keeps unverified bytes out of both the resource
    // table and the installer.
    if (auto verified =
            verify_minisign(package->bytes, update.release.signature, config_.public_key);
        !verified)
      return R::fail(verified.error());
    return R::ok(std::move(package));
  }

  // Set in the constructor and only read by the const methods, so the worker threads share it
  // without a lock.
  UpdaterConfig config_;
};

}  // namespace

// --yes is there because nobody answers apt-get's questions, and with it apt-get refuses an older
// version unless --allow-downgrades is given, which a check with allowDowngrades can lead to.
std::vector<std::string> system_installer() {
  return {"pkexec", "/usr/bin/apt-get", "install", "--yes", "--allow-downgrades"};
}

bridge::Family updater_family(UpdaterConfig config) {
  // shared_from_this works only on an object that a shared_ptr already owns, so the Updater has to
  // be made this way. Each bound command holds a copy of the pointer and so keeps the Updater
  // alive.
  auto updater = std::make_shared<Updater>(std::move(config));
  auto bind = [updater](void (Updater::*command)(const Call&, Respond) const) {
    return [updater, command](const Call& call, Respond respond) {
      ((*updater).*command)(call, std::move(respond));
    };
  };
  return bridge::Family{"updater",
                        {{"check", bind(&Updater::check)},
                         {"download", bind(&Updater::download)},
                         {"install", bind(&Updater::install)},
                         {"download_and_install", bind(&Updater::download_and_install)}}};
}

}  // namespace zelmora::updater
