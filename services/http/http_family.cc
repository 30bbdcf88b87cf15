#include "services/http/http_family.h"

#include <curl/curl.h>

#include <mutex>
#include <thread>

#include "services/http/transfer.h"

namespace zelmora::http {
namespace {

using bridge::Call;
using bridge::Reply;
using bridge::Respond;

// A request between fetch and fetch_send. The lock guards against fetch_cancel racing the send.
struct PreparedRequest : bridge::Resource {
  RequestConfig config;
  std::optional<LocalResponse> local;  // a data: URL, already decoded
  std::vector<std::string> scope;
  std::mutex mutex;
  bool cancelled = false;
  std::shared_ptr<Transfer> transfer;
};

std::optional<std::uint32_t> rid_arg(const Call& call, const Respond& respond) {
  auto it = call.args.find("rid");
  if (it == call.args.end()) {
    respond(Reply::error(call.missing_key("rid")));
    return std::nullopt;
  }
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
      it->get<std::int64_t>() > UINT32_MAX) {
    respond(Reply::error(call.invalid_key("rid", "a resource id")));
    return std::nullopt;
  }
  return it->get<std::uint32_t>();
}

std::string unknown_rid(std::uint32_t rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

void fetch(const Call& call, Respond respond) {
  auto config = parse_client_config(call);
  if (!config) return respond(Reply::error(config.error()));
  auto request = std::make_shared<PreparedRequest>();
  auto scheme = url_scheme(config->url);
  if (!scheme) return respond(Reply::error("invalid URL: " + config->url));
  if (*scheme == "data") {
    auto decoded = decode_data_url(config->url);
    if (!decoded) return respond(Reply::error(decoded.error()));
    request->local = std::move(*decoded);
  } else if (*scheme == "http" || *scheme == "https") {
    if (!url_in_scope(call.scope, config->url))
      return respond(Reply::error("url not allowed on the configured scope: " + config->url));
  } else {
    return respond(Reply::error("scheme " + *scheme + " not supported"));
  }
  const Json& client_config = call.args.at("clientConfig");
  if (auto danger = client_config.find("danger");
      danger != client_config.end() && !danger->is_null())
    return respond(Reply::error("dangerous settings used but are not enabled"));
  add_bridge_headers(*config, call.origin);
  request->config = std::move(*config);
  request->scope = call.scope;
  respond(Reply::value(call.resources->add(std::move(request))));
}

void fetch_send(const Call& call, Respond respond, const std::shared_ptr<PinStore>& pins) {
  auto rid = rid_arg(call, respond);
  if (!rid) return;
  auto request = call.resources->get<PreparedRequest>(*rid);
  if (!request) return respond(Reply::error(unknown_rid(*rid)));
  std::lock_guard lock(request->mutex);
  if (request->cancelled) return respond(Reply::error("Request canceled"));
  if (request->transfer)
    return respond(Reply::error("request " + std::to_string(*rid) + " was already sent"));
  // The request id ends when the answer is given.
  Respond finish = [respond, resources = call.resources, rid = *rid](Reply reply) {
    resources->take(rid);
    respond(std::move(reply));
  };
  if (request->local) {
    request->transfer =
        Transfer::local(request->config.url, std::move(*request->local), call.resources, finish);
  } else {
    request->transfer =
        Transfer::start(request->config, request->scope, pins, call.resources, std::move(finish));
  }
}

void fetch_cancel(const Call& call, Respond respond) {
  auto rid = rid_arg(call, respond);
  if (!rid) return;
  // The id stays until fetch_send has answered, so a cancelled send still finds it.
  if (auto request = call.resources->get<PreparedRequest>(*rid)) {
    std::shared_ptr<Transfer> transfer;
    {
      std::lock_guard lock(request->mutex);
      request->cancelled = true;
      transfer = request->transfer;
    }
    // A request not yet sent stays (without its body) so that fetch_send answers the
    // cancellation; one being sent is aborted and its id ends with the send's answer.
    if (transfer)
      transfer->abort();
    else
      request->config.body = Bytes();
  }
  respond(Reply::value(nullptr));
}

void fetch_read_body(const Call& call, Respond respond) {
  auto rid = rid_arg(call, respond);
  if (!rid) return;
  auto body = call.resources->get<ResponseBody>(*rid);
  if (!body) return respond(Reply::error(unknown_rid(*rid)));
  body->transfer->read(std::move(respond));
}

void fetch_cancel_body(const Call& call, Respond respond) {
  auto rid = rid_arg(call, respond);
  if (!rid) return;
  // Cancelling a body that has ended (its id is gone) has no effect.
  if (auto body = std::dynamic_pointer_cast<ResponseBody>(call.resources->take(*rid)))
    body->transfer->abort();
  respond(Reply::value(nullptr));
}

// The https URL argument of the certificate commands, within the admitted scope; else answers
// the refusal and gives an empty text.
std::string server_arg(const Call& call, const Respond& respond) {
  auto it = call.args.find("address");
  if (it == call.args.end()) {
    respond(Reply::error(call.missing_key("address")));
    return "";
  }
  if (!it->is_string() || tls_address(it->get<std::string>()).empty()) {
    respond(Reply::error(call.invalid_key("address", "an https:// URL")));
    return "";
  }
  const std::string url = it->get<std::string>();
  if (!url_in_scope(call.scope, url)) {
    respond(Reply::error("url not allowed on the configured scope: " + url));
    return "";
  }
  return url;
}

// Answers null when the server's certificate is trusted by the system or matches its pin;
// else the typed untrusted or changed text, or the connection's failure. Sends no request.
void check_certificate(const Call& call, Respond respond, std::shared_ptr<PinStore> pins) {
  std::string url = server_arg(call, respond);
  if (url.empty()) return;
  std::thread([url, respond = std::move(respond), pins = std::move(pins)] {
    auto shown = handshake(url, TlsCheck::Mode::kSystemOrPin, *pins);
    respond(shown ? Reply::value(nullptr) : Reply::error(shown.error()));
  }).detach();
}

// Pins the certificate the server shows now, provided it is the one the owner compared
// (fingerprint); a different one is refused with the changed text and nothing is stored.
void trust_certificate(const Call& call, Respond respond, std::shared_ptr<PinStore> pins,
                       const HttpSettings& settings) {
  std::string url = server_arg(call, respond);
  if (url.empty()) return;
  auto fingerprint = call.args.find("fingerprint");
  if (fingerprint == call.args.end()) return respond(Reply::error(call.missing_key("fingerprint")));
  if (!fingerprint->is_string())
    return respond(Reply::error(call.invalid_key("fingerprint", "a string")));
  std::thread([url, compared = fingerprint->get<std::string>(), respond = std::move(respond),
               pins = std::move(pins), on_trusted = settings.on_trusted] {
    const std::string address = tls_address(url);
    auto shown = handshake(url, TlsCheck::Mode::kShowAny, *pins);
    if (!shown) return respond(Reply::error(shown.error()));
    if (shown->fingerprint != compared)
      return respond(Reply::error(changed_text(address, compared, shown->fingerprint)));
    if (auto saved = pins->save(address, *shown); !saved)
      return respond(Reply::error("Failed to save the trusted certificate: " + saved.error()));
    if (on_trusted) on_trusted(tls_host(address), shown->certificate);
    respond(Reply::value(nullptr));
  }).detach();
}

}  // namespace

bridge::Family http_family(HttpSettings settings) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto pins = settings.pins ? settings.pins : std::make_shared<PinStore>(PinStore::default_file());
  return bridge::Family{
      "http",
      {{"fetch", fetch},
       {"fetch_send",
        [pins](const Call& call, Respond respond) { fetch_send(call, respond, pins); }},
       {"fetch_read_body", fetch_read_body},
       {"fetch_cancel", fetch_cancel},
       {"fetch_cancel_body", fetch_cancel_body},
       {"check_certificate",
        [pins](const Call& call, Respond respond) { check_certificate(call, respond, pins); }},
       {"trust_certificate", [pins, settings](const Call& call, Respond respond) {
          trust_certificate(call, respond, pins, settings);
        }}}};
}

}  // namespace zelmora::http
