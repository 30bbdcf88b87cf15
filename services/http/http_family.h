// The "http" command family: HTTP requests sent from the native side, with the response body
// streamed to the page in chunks and cancellation of both; and the owner's trust in the
// certificate of a server the system does not vouch for (check_certificate, trust_certificate).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/contract/command.h"
#include "services/http/server_trust.h"

namespace zelmora::http {

struct HttpSettings {
  // Where pins are kept; null: PinStore::default_file().
  std::shared_ptr<PinStore> pins;
  // Told of each certificate the owner trusts (host name without port, the certificate's PEM),
  // so that the web view's own requests accept it too. Called on a worker thread.
  std::function<void(const std::string& host, const std::string& pem)> on_trusted;
};

bridge::Family http_family(HttpSettings settings = {});

}  // namespace zelmora::http
