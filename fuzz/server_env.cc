/*
 * Builds a complete server on a temporary database, signs its owner in, and checks the shape of
 * the answers it gives. The first call of server_env() runs build(), and each later call returns
 * the same object, so rows stored by one input are still there for the next. Any failing set-up
 * step ends the process instead of returning a half-built environment.
 */
#include "fuzz/server_env.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "server/src/crypto/secrets.h"
#include "server/src/domain/clock.h"
#include "server/src/store/demo_seed.h"
#include "server/src/store/migrations.h"
#include "server/src/store/stores.h"
#include "server/src/store/system_clock.h"

namespace zelmora::fuzz {

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz set-up failed: %s\n", what.c_str());
  std::abort();
}

constexpr char kPassword[] = "fuzz-secret-1";

// The steps depend on each other: the schema must exist before the workspace, the workspace before
// its demo data, and both before the login at the end. The database, stores and app are never
// deleted, because the returned environment uses them until the process ends.
ServerEnv build() {
  if (!crypto::init_crypto()) fail("libsodium");
  // In memory where the system offers it: every write waits for its commit to be durable.
  char shm[] = "/dev/shm/zelmora-fuzz-XXXXXX", tmp[] = "/tmp/zelmora-fuzz-XXXXXX";
  char* tmpl = mkdtemp(shm);
  if (!tmpl) tmpl = mkdtemp(tmp);
  if (!tmpl) fail("temporary folder");
  auto db = store::open_database(std::string("sqlite:") + tmpl + "/fuzz.db");
  if (!db.ok()) fail(db.error().message);
  store::Database* database = db->release();
  if (!store::migrate(*database).ok()) fail("migrations");
  // Static, so the clock outlives this function just as the app it is passed to does.
  static store::SystemClock clock;
  auto hash = crypto::hash_password(kPassword);
  if (!hash.ok()) fail("password hash");
  store::AuthStore auth(*database, clock);
  auto ws = auth.create_workspace({"fuzz", "Fuzz bistro", "fuzz@example.com", *hash});
  if (!ws.ok()) fail(ws.error().message);
  if (!store::DemoSeed(*database, clock).run(ws->business_id).ok()) fail("demo data");
  auto* stores = new store::Stores(*database, clock);
  http::Config config;
  config.log_requests = false;
  auto* app = new app::App(*stores, clock, config);

  http::Request login;
  login.method = "POST";
  login.target = login.path = "/v2/auth/login";
  login.remote_address = "127.0.0.1";
  login.headers["content-type"] = "application/json";
  login.body =
      nlohmann::json{
          {"email", "fuzz@example.com"}, {"password", kPassword}, {"business_id", ws->business_id}}
          .dump();
  // Signs in through the app's own request handling, so the token and ids come from a real login
  // answer.
  http::Response r = app->handle(login);
  if (r.status != 200) fail("login answered " + std::to_string(r.status) + ": " + r.body);
  auto data = nlohmann::json::parse(r.body)["data"];
  // The answer holds the ids as numbers; they are kept as text because the targets send them as
  // header values.
  return ServerEnv{app, data["access_token"].get<std::string>(),
                   std::to_string(data["business"]["id"].get<std::int64_t>()),
                   std::to_string(data["locations"][0]["id"].get<std::int64_t>())};
}

}  // namespace

ServerEnv& server_env() {
  static ServerEnv env = build();
  return env;
}

void check_answer(const http::Response& response) {
  if (response.status < 100 || response.status > 599) std::abort();
  bool json = false, encoded = false;
  // A prefix match, so a type with parameters such as "application/json; charset=utf-8" counts as
  // JSON too.
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Type" && value.rfind("application/json", 0) == 0) json = true;
    if (name == "Content-Encoding") encoded = true;
  }
  if (!json || encoded) return;
  // The body may be spread over three parts, and only body, shared and tail joined in this order
  // form the JSON text.
  std::string whole = response.body;
  if (response.shared) whole += *response.shared;
  whole += response.tail;
  if (!nlohmann::json::accept(whole)) {
    std::fprintf(stderr, "answer %d is not JSON: %s\n", response.status, whole.c_str());
    std::abort();
  }
}

}  // namespace zelmora::fuzz
