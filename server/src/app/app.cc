/*
 * Turns one HTTP request into one response. handle() settles the origin check and CORS headers and
 * passes the rest to guarded_dispatch(), which catches exceptions around dispatch(). There a
 * Context is filled step by step, and the order matters: the permission check needs the role that
 * authenticate() sets, and the idempotency record needs its user id. Routes are registered once,
 * in Impl's constructor, which also pairs authenticated routes with their actions; check_routes()
 * reports those without one. The permission map and the body limit callback point into Impl's
 * router, so the App must outlive the listener.
 */
#include "server/src/app/app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "server/src/api/route_actions.h"
#include "server/src/api/routes.h"
#include "server/src/crypto/secrets.h"
#include "server/src/domain/permissions.h"
#include "server/src/domain/validation.h"
#include "server/src/http/compression.h"
#include "server/src/http/errors.h"
#include "server/src/http/json_limits.h"
#include "server/src/store/stores.h"

namespace zelmora::app {

using http::Config;
using http::Context;
using http::Reply;
using http::Request;
using http::Response;
using http::Route;
using http::Router;
using nlohmann::json;

namespace {

// Smaller answers go out as they are: compressing them saves less than it costs.
constexpr std::size_t kGzipMinBytes = 8 * 1024;

const char* kAllowHeaders =
    "Authorization, Content-Type, Accept, X-Business-ID, X-Location-ID, Idempotency-Key";

Response json_response(int status, const json& body) {
  Response r;
  r.status = status;
  r.body = http::dump_json(body);
  r.headers.emplace_back("Content-Type", "application/json");
  return r;
}

// Adds `value` to the response's Vary header (one header, values joined by commas).
void add_vary(Response& r, const std::string& value) {
  // A compressible answer already carries "Accept-Encoding"; adding "Origin" makes it
  // "Accept-Encoding, Origin".
  for (auto& [name, v] : r.headers) {
    if (name == "Vary") {
      v += ", " + value;
      return;
    }
  }
  r.headers.emplace_back("Vary", value);
}

Response error_response(const Error& e) {
  Response r = json_response(http::status_of(e.kind), json{{"message", e.message}});
  // A 503 here means a passing shortage, so the client is told to retry after one second.
  if (r.status == 503) r.headers.emplace_back("Retry-After", "1");
  return r;
}

// An absent or blank header gives 0, not an error, so callers must test for the header's presence
// themselves.
Result<std::int64_t> header_id(const Request& req, const char* name, const char* label) {
  std::string v = domain::trim(req.header(name));
  std::int64_t id = 0;
  for (char c : v) {
    // The length limit keeps the sum below from overflowing: 15 digits reach at most
    // 999,999,999,999,999, well inside 64 bits.
    if (c < '0' || c > '9' || v.size() > 15) {
      return Error::invalid(std::string(label) + " must be a whole number");
    }
    id = id * 10 + (c - '0');
  }
  return id;
}

}  // namespace

struct App::Impl {
  store::Stores& stores;
  // Must stay declared before hash_gate: members are initialised in this order, and the gate reads
  // its size from the config already moved in here.
  Config config;
  Router router;
  api::HashGate hash_gate;
  http::GzipMemo gzip_memo;

  Impl(store::Stores& s, const domain::Clock& clock, Config c)
      : stores(s), config(std::move(c)), hash_gate(config.hash_concurrency) {
    // Each add_…_routes function receives a copy of this local bundle. It is built from Impl's own
    // members, which live as long as the router that holds the handlers.
    api::Services services{stores, clock, config, hash_gate};
    api::add_auth_routes(router, services);
    api::add_order_routes(router, services);
    api::add_table_routes(router, services);
    api::add_menu_routes(router, services);
    api::add_menu_admin_routes(router, services);
    api::add_customer_routes(router, services);
    api::add_kitchen_routes(router, services);
    api::add_inventory_routes(router, services);
    api::add_outlet_routes(router, services);
    api::add_accounts_routes(router, services);
    api::add_staff_routes(router, services);
    api::add_gst_routes(router, services);
    api::add_shift_routes(router, services);
    // The final false marks the route as open: no session is needed, and the loop below skips it.
    router.add(
        "GET", "/healthz",
        [](Context&) {
          return http::ok(json{{"status", "ok"}});
        },
        false);
    // Runs after the last router.add, because the map is keyed by the address of each route. A
    // route added later would have no entry, and growing the list could move those already
    // recorded.
    for (const auto& route : router.routes()) {
      if (!route.authenticated) continue;
      if (auto row = api::route_action(route.method, route.pattern)) {
        actions.emplace(&route, *row);
      } else {
        unmapped.push_back(route.method + " " + route.pattern);
      }
    }
  }

  // What each authenticated route is in the permission table; routes missing from it are listed
  // in `unmapped` and refused.
  std::map<const Route*, api::RouteAction> actions;
  // Filled at construction and read by check_routes(), so a forgotten permission row can be
  // reported before a request meets the 403.
  std::vector<std::string> unmapped;

  // Whether the acting member may use the route: a locked terminal only signs in by PIN, and
  // the member's role must hold the route's action.
  Status check_permission(const Route& route, const Context& ctx, bool locked) {
    auto it = actions.find(&route);
    if (it == actions.end()) return Error::forbidden("This request is not in the permission table");
    const api::RouteAction& row = it->second;
    // The lock is tested before the role, so even an owner gets the "sign in" answer on a locked
    // terminal.
    if (locked && !row.while_locked) {
      return Error::forbidden("Terminal locked — sign in with your PIN");
    }
    if (row.action == api::kAnyRole || domain::role_allows(ctx.role, row.action)) {
      return ok_status();
    }
    return Error::forbidden(domain::refusal_text(row.action));
  }

  bool origin_allowed(const std::string& origin) const {
    // An exact comparison: scheme, host and port must match an entry letter by letter, with no
    // wildcards.
    for (const auto& o : config.allowed_origins) {
      if (o == origin) return true;
    }
    return false;
  }

  // The host's workspace must be the token's; a host that names none accepts any.
  Status check_host(const Request& req, std::int64_t business_id) {
    ZM_TRY(named, api::workspace_named_by_host(stores.auth, req));
    if (named && *named != business_id) {
      return Error::forbidden("This token belongs to another workspace");
    }
    return ok_status();
  }

  // Resolves the bearer token to a session, then checks that the host and headers agree with it.
  // The Context is filled at the end, so a refused request leaves it as it was.
  Status authenticate(const Request& req, Context& ctx, bool& locked) {
    std::string auth = req.header("authorization");
    const std::string prefix = "Bearer ";
    // The first test also refuses a bare "Bearer " with nothing after it.
    if (auth.size() <= prefix.size() || auth.compare(0, prefix.size(), prefix) != 0) {
      return Error::unauthorized("Authentication required");
    }
    std::string token = domain::trim(auth.substr(prefix.size()));
    // Sessions are looked up by the token's hash, and the same hash becomes ctx.session_key. Both
    // timeouts, idle and total, go along with the lookup.
    ZM_TRY(session, stores.auth.live_session(crypto::sha256_hex(token),
                                             {config.session_idle_ms, config.session_max_ms}));
    if (!session) return Error::unauthorized("Your session has expired; please log in again");
    ZM_CHECK(check_host(req, session->business_id));
    ZM_TRY(business, header_id(req, "x-business-id", "X-Business-ID"));
    // header_id gives 0 for a missing header, so presence is tested separately. An explicit "0" is
    // compared and refused like another wrong id.
    if (!req.header("x-business-id").empty() && business != session->business_id) {
      return Error::forbidden("X-Business-ID does not match your workspace");
    }
    const std::vector<std::int64_t>& locations = session->location_ids;
    if (locations.empty()) return Error::forbidden("Your workspace has no outlet");
    ZM_TRY(location, header_id(req, "x-location-id", "X-Location-ID"));
    // Without the header the member's first outlet is used. The list was found non-empty above, so
    // front() is valid.
    if (req.header("x-location-id").empty()) {
      location = locations.front();
    } else if (std::find(locations.begin(), locations.end(), location) == locations.end()) {
      return Error::forbidden("X-Location-ID is not an outlet you work at");
    }
    ctx.tenant = {session->business_id, location};
    ctx.user_id = session->user_id;
    ctx.staff_id = session->staff_id;
    ctx.staff_name = session->staff_name;
    ctx.role = session->role;
    ctx.session_key = crypto::sha256_hex(token);
    locked = session->locked;
    return ok_status();
  }

  Status read_body(const Request& req, Context& ctx) {
    std::string type = domain::lower(req.header("content-type"));
    // A blank body counts as an empty object whatever its content type, so a POST without a body
    // needs no header.
    bool has_body = !domain::trim(req.body).empty();
    if (!has_body) {
      ctx.body = json::object();
      return ok_status();
    }
    // Only the start is compared, so "application/json; charset=utf-8" is accepted. The type was
    // lowercased first.
    if (type.rfind("application/json", 0) != 0) {
      return Error{ErrorKind::kUnsupported,
                   "Request body must be JSON (Content-Type: application/json)"};
    }
    ZM_TRY(body, http::parse_request_json(req.body));
    ctx.body = std::move(body);
    return ok_status();
  }

  Status read_idempotency(const Request& req, Context& ctx) {
    std::string key = req.header("idempotency-key");
    if (key.empty()) return ok_status();
    if (key.size() > 200) return Error::invalid("Idempotency-Key is longer than 200 characters");
    // As unsigned char, bytes from 0x80 up compare above 0x7e and are refused; as plain char they
    // could be negative. The range leaves out the space, 0x20.
    for (unsigned char c : key) {
      if (c < 0x21 || c > 0x7e) return Error::invalid("Idempotency-Key must be printable ASCII");
    }
    // The hash covers method, path and body, so reuse of a key for a different request can be told
    // from a true repeat. The user id is kept beside the key.
    ctx.idempotency = domain::Idempotency{
        key, crypto::sha256_hex(req.method + " " + req.path + "\n" + req.body), ctx.user_id};
    return ok_status();
  }

  // 405 with the methods the path does answer.
  Response method_not_allowed(const Request& req) {
    Response r = json_response(
        405, json{{"message", "Method " + req.method + " is not supported on " + req.path}});
    std::string allow;
    // Asks the router again for each method. A path with GET and PUT routes gives "GET, PUT".
    for (const char* m : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
      std::vector<std::int64_t> ids;
      bool known = false;
      if (router.match(m, req.path, ids, known))
        allow += (allow.empty() ? "" : ", ") + std::string(m);
    }
    r.headers.emplace_back("Allow", allow);
    return r;
  }

  // The last resort: whatever a handler throws fails its request alone, with a 500 (503 when
  // memory ran out) that still carries the CORS headers.
  Response guarded_dispatch(const Request& req) {
    auto log = [&req](const char* failure) {
      std::fprintf(stderr, "error: %s %s: %s\n", req.method.c_str(),
                   http::printable(req.path).c_str(), failure);
    };
    try {
      return dispatch(req);
    } catch (const std::bad_alloc&) {
      log("out of memory");
      return error_response({ErrorKind::kUnavailable, "The server is busy; please try again"});
    } catch (const std::exception& e) {
      // The exception's text goes to the log only; the client gets the general message below.
      log(e.what());
    } catch (...) {
      log("unknown exception");
    }
    return error_response(Error::internal("Internal server error"));
  }

  Response dispatch(const Request& req) {
    std::vector<std::int64_t> ids;
    bool known = false;
    const Route* route =
        req.method == "OPTIONS" ? nullptr : router.match(req.method, req.path, ids, known);
    // Handled first, so an oversized request gets its answer before the route check, sign-in or
    // any parsing. The limit named in the text is the route's own JSON limit if it has one.
    if (req.body_too_large) {
      if (route && route->raw_body > 0) {
        return error_response({ErrorKind::kTooLarge, route->too_large_message});
      }
      std::size_t limit = route && route->json_body > 0 ? route->json_body : config.max_body;
      return error_response({ErrorKind::kTooLarge,
                             "Request body is larger than " + std::to_string(limit) + " bytes"});
    }
    if (!route) {
      if (known) return method_not_allowed(req);
      return error_response(Error::not_found("No such endpoint: " + req.method + " " + req.path));
    }
    Context ctx{req, json::object(), {}, 0, 0, {}, {}, {}, std::move(ids), std::nullopt};
    // Called on the spot so that ZM_CHECK can leave early from any step, and all failures meet in
    // the one error branch below.
    Result<Reply> reply = [&]() -> Result<Reply> {
      if (route->authenticated) {
        bool locked = false;
        ZM_CHECK(authenticate(req, ctx, locked));
        ZM_CHECK(check_permission(*route, ctx, locked));
      }
      // Routes with a raw body read the request bytes themselves, so those are not parsed as JSON.
      // For other methods ctx.body stays the empty object.
      if ((req.method == "POST" || req.method == "PUT") && route->raw_body == 0) {
        ZM_CHECK(read_body(req, ctx));
      }
      if (req.method == "POST" || req.method == "PUT") ZM_CHECK(read_idempotency(req, ctx));
      return route->fn(ctx);
    }();
    if (!reply) {
      // Internal messages may name details of the server; they are logged, and the client sees a
      // fixed text.
      if (reply.error().kind == ErrorKind::kInternal) {
        std::fprintf(stderr, "error: %s %s: %s\n", req.method.c_str(),
                     http::printable(req.path).c_str(), reply.error().message.c_str());
        return error_response(Error::internal("Internal server error"));
      }
      return error_response(reply.error());
    }
    Response r;
    if (reply->raw && !reply->content_type.empty()) {
      // Bytes that are not JSON (a picture): as they are, under their own type. The address
      // of a picture changes with it, so a copy kept by the client never goes stale.
      r.status = reply->status;
      r.headers.emplace_back("Content-Type", reply->content_type);
      r.headers.emplace_back("Cache-Control", "private, max-age=31536000, immutable");
      r.headers.emplace_back("X-Content-Type-Options", "nosniff");
      r.shared = std::move(reply->raw);
    } else if (reply->raw) {
      r.status = reply->status;
      r.headers.emplace_back("Content-Type", "application/json");
      // Set for the plain form too: a cache must know that either form depends on the request's
      // Accept-Encoding.
      r.headers.emplace_back("Vary", "Accept-Encoding");
      const std::string head = "{\"data\":", tail = "}";
      std::shared_ptr<const std::string> packed;
      if (reply->raw->size() >= kGzipMinBytes &&
          http::accepts_gzip(req.header("accept-encoding"))) {
        // The envelope's two ends go in with the payload, because the packed bytes are sent alone
        // and must unpack to the whole {"data":…} document.
        packed = gzip_memo.get(reply->raw, head, tail);
      }
      if (packed) {
        r.shared = std::move(packed);
        r.headers.emplace_back("Content-Encoding", "gzip");
      } else {
        // Sends the envelope in three pieces, body, shared and tail, so a large payload is not
        // copied. A null `packed` ends up here as well.
        r.body = head;
        r.shared = std::move(reply->raw);
        r.tail = tail;
      }
    } else {
      // Move the answer into the envelope: a brace-initialised json would deep-copy the tree.
      json body = json::object();
      body["data"] = std::move(reply->data);
      r = json_response(reply->status, body);
    }
    if (reply->replayed) r.headers.emplace_back("Idempotent-Replayed", "true");
    return r;
  }
};

void App::limit_bodies(http::ListenerOptions& options) const {
  options.max_body = impl_->config.max_body;
  const Router& router = impl_->router;
  for (const auto& route : router.routes()) {
    // The listener needs one ceiling for all uploads, so the largest limit of any route is taken.
    options.max_upload_body = std::max({options.max_upload_body, route.raw_body, route.json_body});
  }
  std::size_t json_limit = impl_->config.max_body;
  // Picks the limit for one request by the same rule as dispatch(): raw_body, then json_body, then
  // the general limit. The two must stay alike, or the error would name a wrong size. The router
  // is captured by reference and must outlive the options.
  options.body_limit = [&router, json_limit](const std::string& method, const std::string& path) {
    std::vector<std::int64_t> ids;
    bool known = false;
    const Route* route = router.match(method, path, ids, known);
    if (route && route->raw_body > 0) return route->raw_body;
    return route && route->json_body > 0 ? route->json_body : json_limit;
  };
}

App::App(store::Stores& stores, const domain::Clock& clock, Config config)
    : impl_(std::make_unique<Impl>(stores, clock, std::move(config))) {}
// Defined here, where Impl is complete; unique_ptr cannot delete a type that is only declared.
App::~App() = default;

// Lists all unmapped routes at once, for example "GET /a, PUT /b", so they can be mapped in one
// go. An empty list means success.
Status App::check_routes() const {
  if (impl_->unmapped.empty()) return ok_status();
  std::string list;
  for (const auto& r : impl_->unmapped) list += (list.empty() ? "" : ", ") + r;
  return Error::internal("Routes without an action in the permission table: " + list);
}

Response App::handle(const Request& req) {
  auto start = std::chrono::steady_clock::now();
  std::string origin = req.header("origin");
  // A request without an Origin header is not "allowed" but still gets served below; it just
  // receives no CORS headers. An OPTIONS request without one is answered 403.
  bool allowed = !origin.empty() && impl_->origin_allowed(origin);
  Response r;
  if (req.method == "OPTIONS") {
    r.status = allowed ? 204 : 403;
    if (!allowed) r = json_response(403, json{{"message", "Origin not allowed"}});
  } else if (!origin.empty() && !allowed) {
    r = json_response(403, json{{"message", "Origin " + origin + " is not allowed"}});
  } else {
    r = impl_->guarded_dispatch(req);
  }
  // Runs after dispatch whatever the status, since a browser hides an error answer that lacks
  // these headers from the calling page.
  if (allowed) {
    r.headers.emplace_back("Access-Control-Allow-Origin", origin);
    add_vary(r, "Origin");
    if (req.method == "OPTIONS") {
      r.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
      r.headers.emplace_back("Access-Control-Allow-Headers", kAllowHeaders);
      r.headers.emplace_back("Access-Control-Max-Age", "600");
    } else {
      // Browsers keep this header from scripts unless it is named here, so a web client could not
      // tell a replayed answer.
      r.headers.emplace_back("Access-Control-Expose-Headers", "Idempotent-Replayed");
    }
  }
  if (impl_->config.log_requests) {
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Method, path (never the query or headers, which may carry secrets), status, time.
    std::fprintf(stderr, "%s %s %d %.1fms\n", req.method.c_str(), http::printable(req.path).c_str(),
                 r.status, ms);
  }
  return r;
}

}  // namespace zelmora::app
