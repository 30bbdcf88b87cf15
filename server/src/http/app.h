#pragma once
#include <memory>

#include "server/src/domain/clock.h"
#include "server/src/http/router.h"
#include "server/src/store/stores.h"

namespace zelmora::http {

// The whole request pipeline: CORS, size and media-type limits, JSON parsing, authentication
// and tenancy, routing, idempotency keys and the one mapping of errors to statuses.
class App {
 public:
  App(store::Stores& stores, const domain::Clock& clock, Config config);
  ~App();
  Response handle(const Request& req);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The workspace named by a Host header, if any: "<name>-api.<domain>" names <name>; loopback and
// IP addresses name none; any other host names the workspace it is mapped to as a custom domain.
struct HostWorkspace {
  std::string slug;         // from "<name>-api."
  std::string custom_host;  // a host to look up among custom domains
};
HostWorkspace workspace_of_host(const std::string& host_header);

int status_of(ErrorKind kind);

}  // namespace zelmora::http
