#pragma once
#include <memory>

#include "server/src/domain/result.h"
#include "server/src/http/config.h"
#include "server/src/http/listener.h"

namespace zelmora::domain {
class Clock;
}
namespace zelmora::store {
struct Stores;
}

namespace zelmora::app {

// The whole request pipeline: CORS, size and media-type limits, JSON parsing, authentication
// and tenancy through the store, routing to the path families, idempotency keys and the one
// mapping of errors to statuses. handle() may be called from many threads at once.
class App {
 public:
  App(store::Stores& stores, const domain::Clock& clock, http::Config config);
  ~App();
  // Refuses (naming them) authenticated routes that the route→action table lacks; such a route
  // answers 403 to everyone, and the server does not start with one.
  Status check_routes() const;
  // A failure inside a handler answers 500 (503 when memory ran out) and is logged.
  http::Response handle(const http::Request& req);
  // Sets the listener's body limits: the server's for JSON, each upload route's own for it.
  void limit_bodies(http::ListenerOptions& options) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmora::app
