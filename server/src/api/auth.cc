// POST /v2/auth/login and /v2/auth/logout.
#include "server/src/api/fields.h"
#include "server/src/api/hash_gate.h"
#include "server/src/api/routes.h"
#include "server/src/crypto/secrets.h"
#include "server/src/domain/clock.h"
#include "server/src/domain/validation.h"
#include "server/src/http/host.h"

namespace zelmora::api {

namespace {

constexpr std::int64_t kTokenLifetimeMs = 7LL * 24 * 3600 * 1000;

struct LoginInput {
  std::string email;
};
const Field<LoginInput> kLoginFields[] = {
    {text("email", 254).required(), &LoginInput::email},
};

// The password exactly as typed (never trimmed), or the refusal.
Result<std::string> read_password(const json& body) {
  if (!body.contains("password") || !body["password"].is_string() ||
      body["password"].get<std::string>().empty()) {
    return field_error({}, "password", "is required");
  }
  std::string password = body["password"];
  if (password.size() > 1024) return field_error({}, "password", "is too long");
  return password;
}

}  // namespace

bool LoginLimiter::blocked(const std::string& key) {
  std::lock_guard lock(mu_);
  auto& q = failures_[key];
  std::int64_t now = clock_.now_ms();
  while (!q.empty() && now - q.front() > kWindowMs) q.pop_front();
  return static_cast<int>(q.size()) >= kMaxFailures;
}

void LoginLimiter::failed(const std::string& key) {
  std::lock_guard lock(mu_);
  failures_[key].push_back(clock_.now_ms());
}

void LoginLimiter::succeeded(const std::string& key) {
  std::lock_guard lock(mu_);
  failures_.erase(key);
}

void add_auth_routes(http::Router& r, Services s) {
  r.add(
      "POST", "/v2/auth/login",
      [s](http::Context& ctx) -> Result<http::Reply> {
        LoginInput in;
        ZM_CHECK(read_fields(ctx.body, kLoginFields, in));
        std::string email = domain::lower(in.email);
        ZM_TRY(password, read_password(ctx.body));
        std::string key = email + "|" + ctx.request.remote_address;
        if (s.limiter.blocked(key)) {
          return Error{ErrorKind::kRateLimited,
                       "Too many failed logins; please wait a few minutes and try again"};
        }
        const Error denied = Error::unauthorized("Invalid email or password");
        http::HostWorkspace hw = http::workspace_of_host(ctx.request.header("host"));
        std::optional<std::int64_t> workspace;
        if (!hw.slug.empty()) {
          ZM_TRY(id, s.stores.auth.business_by_slug(hw.slug));
          if (!id) return Error::not_found("Workspace '" + hw.slug + "' not found");
          workspace = id;
        } else if (!hw.custom_host.empty()) {
          ZM_TRY(id, s.stores.auth.business_for_host_name(hw.custom_host));
          workspace = id;
        }
        ZM_TRY(user, s.stores.auth.user_by_email(email));
        bool good = false;
        {
          HashGate::Pass pass = password_hash_gate().enter();
          if (!pass) {
            return Error{ErrorKind::kUnavailable,
                         "Too many logins at once; please try again in a moment"};
          }
          // Hash even for an unknown user so timing does not tell which e-mails exist.
          static const std::string kDummy = crypto::hash_password("not-a-password").value();
          good = crypto::verify_password(user ? user->password_hash : kDummy, password);
        }
        if (!user || !good || (workspace && *workspace != user->business_id)) {
          s.limiter.failed(key);
          return denied;
        }
        s.limiter.succeeded(key);
        std::string token = crypto::random_token();
        std::string expires = domain::iso_time(s.clock.now_ms() + kTokenLifetimeMs);
        ZM_CHECK(s.stores.auth.add_session(crypto::sha256_hex(token), user->id, user->business_id,
                                           expires));
        ZM_TRY(profile, s.stores.auth.login_profile(user->id));
        profile["access_token"] = token;
        profile["token_type"] = "Bearer";
        profile["expires_at"] = expires;
        return http::Reply{200, profile};
      },
      false);

  r.add("POST", "/v2/auth/logout", [s](http::Context& ctx) -> Result<http::Reply> {
    std::string token = domain::trim(ctx.request.header("authorization").substr(7));
    ZM_CHECK(s.stores.auth.revoke_session(crypto::sha256_hex(token)));
    return http::Reply{200, {{"logged_out", true}}};
  });
}

void add_later_routes(http::Router& r) {
  static const char* kPaths[] = {
      "/v2/invoices",        "/v2/finance/expenses",      "/v2/finance/expenses/{id}",
      "/v2/finance/ledgers", "/v2/finance/bank-accounts", "/v2/tax/rates",
      "/v2/tax/gstr1-report"};
  for (const char* p : kPaths) {
    for (const char* m : {"GET", "POST", "PUT", "DELETE"}) {
      r.add(
          m, p,
          [](http::Context& ctx) -> Result<http::Reply> {
            return Error::not_found(ctx.request.path + " is not available on this server yet");
          },
          false);
    }
  }
  r.add(
      "GET", "/v2/payments",
      [](http::Context&) -> Result<http::Reply> {
        return Error::not_found("/v2/payments listing is not available on this server yet");
      },
      false);
}

}  // namespace zelmora::api
