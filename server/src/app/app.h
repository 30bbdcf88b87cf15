#pragma once
#include <memory>

#include "server/src/http/config.h"
#include "server/src/http/listener.h"

namespace zelmora::store {
class Store;
}

namespace zelmora::app {

// The whole request pipeline: CORS, size and media-type limits, JSON parsing, authentication
// and tenancy through the store, routing to the path families, idempotency keys and the one
// mapping of errors to statuses. handle() may be called from many threads at once.
class App {
 public:
  App(store::Store& store, http::Config config);
  ~App();
  // A failure inside a handler answers 500 (503 when memory ran out) and is logged.
  http::Response handle(const http::Request& req);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmora::app
