// Request bodies for every route that takes one, sent by a signed-in owner: the typed body
// parsers of each family, their field tables and what the stores do with what gets through.
// The first byte picks the route, the second the id in its path; the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/server_env.h"

using namespace zelmora;

namespace {

struct Route {
  const char* method;
  const char* path;  // "{id}" is replaced by a small id
};

constexpr Route kRoutes[] = {
    {"POST", "/v2/orders"},
    {"POST", "/v2/payments"},
    {"PUT", "/v2/orders/{id}/status"},
    {"POST", "/v2/orders/{id}/cancel"},
    {"POST", "/v2/orders/{id}/split-bill"},
    {"PUT", "/v2/kitchen/tickets/{id}/status"},
    {"POST", "/v2/menu/categories"},
    {"PUT", "/v2/menu/categories/{id}"},
    {"POST", "/v2/menu/items"},
    {"PUT", "/v2/menu/items/{id}"},
    {"POST", "/v2/tables"},
    {"PUT", "/v2/tables/{id}"},
    {"POST", "/v2/reservations"},
    {"POST", "/v2/waitlist"},
    {"PUT", "/v2/waitlist/{id}/status"},
    {"POST", "/v2/customers"},
    {"PUT", "/v2/customers/{id}"},
    {"POST", "/v2/auth/login"},
    {"POST", "/v2/orders/quote"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz::ServerEnv& env = fuzz::server_env();
  const Route& route = kRoutes[data[0] % std::size(kRoutes)];
  std::string path = route.path;
  if (auto at = path.find("{id}"); at != std::string::npos) {
    path.replace(at, 4, std::to_string(data[1] % 8));
  }
  static std::uint64_t serial = 0;
  http::Request req;
  req.method = route.method;
  req.target = req.path = path;
  req.remote_address = "127.0.0.1";
  req.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  req.headers = {{"authorization", "Bearer " + env.token},
                 {"content-type", "application/json"},
                 {"x-business-id", env.business_id},
                 {"x-location-id", env.location_id},
                 {"idempotency-key", "fuzz-" + std::to_string(++serial)}};
  fuzz::check_answer(env.app->handle(req));
  return 0;
}
