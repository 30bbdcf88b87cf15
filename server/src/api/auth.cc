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

// Failed logins allowed within a window: per e-mail from one address, and per address across
// e-mails (so that one address cannot try a password on every e-mail in turn). A success clears
// only the first.
constexpr std::int64_t kFailureWindowMs = 15 * 60 * 1000;
// The limits are compared with >=, so with 10 failures on record the next attempt is refused
// before its password is looked at.
constexpr std::int64_t kMaxFailuresPerEmail = 10;
constexpr std::int64_t kMaxFailuresPerAddress = 30;

struct LimitKeys {
  std::string email, address;
};
// The prefixes keep the two kinds of counter apart in one store. E-mail E from address A gives
// "email:E|A" and "address:A".
LimitKeys limit_keys(const std::string& email, const std::string& address) {
  return {"email:" + email + "|" + address, "address:" + address};
}

struct FailureCounts {
  std::int64_t email = 0, address = 0;
  bool blocked() const {
    return email >= kMaxFailuresPerEmail || address >= kMaxFailuresPerAddress;
  }
};
Result<FailureCounts> failure_counts(store::AuthStore& auth, const LimitKeys& keys) {
  ZM_TRY(counts, auth.login_failures({keys.email, keys.address}, kFailureWindowMs));
  return FailureCounts{counts[keys.email], counts[keys.address]};
}

struct LoginInput {
  std::string email;
};
const Field<LoginInput> kLoginFields[] = {
    {text("email", 254).required(), &LoginInput::email},
};

// The password exactly as typed (never trimmed), or the refusal.
Result<std::string> read_password(const json& body) {
  // contains() comes first because reading a missing key of a const json is undefined; it is also
  // false for a body that is not an object.
  if (!body.contains("password") || !body["password"].is_string() ||
      body["password"].get<std::string>().empty()) {
    return field_error({}, "password", "is required");
  }
  std::string password = body["password"];
  // Counted in bytes, not characters: 1024 pass, 1025 do not. The cap also bounds what is handed
  // to the password hash.
  if (password.size() > 1024) return field_error({}, "password", "is too long");
  return password;
}

}  // namespace

// The business the Host header stands for. A slug must name an existing one, or the request ends
// as not found; a custom host gives whatever the store answers; any other host gives an empty
// value, which leaves the login open to users of every business.
Result<std::optional<std::int64_t>> workspace_named_by_host(store::AuthStore& auth,
                                                            const http::Request& req) {
  http::HostWorkspace hw = http::workspace_of_host(req.header("host"));
  if (!hw.slug.empty()) {
    ZM_TRY(id, auth.business_by_slug(hw.slug));
    if (!id) return Error::not_found("Workspace '" + hw.slug + "' not found");
    return id;
  }
  if (!hw.custom_host.empty()) return auth.business_for_host_name(hw.custom_host);
  return std::optional<std::int64_t>{};
}

void add_auth_routes(http::Router& r, Services s) {
  r.add(
      "POST", "/v2/auth/login",
      [s](http::Context& ctx) -> Result<http::Reply> {
        LoginInput in;
        ZM_CHECK(read_fields(ctx.body, kLoginFields, in));
        // Folded before it is used, so that differently cased spellings share one failure counter
        // and find the same user.
        std::string email = domain::lower(in.email);
        ZM_TRY(password, read_password(ctx.body));
        store::AuthStore& auth = s.stores.auth;
        LimitKeys keys = limit_keys(email, ctx.request.remote_address);
        ZM_TRY(failures, failure_counts(auth, keys));
        if (failures.blocked()) {
          return Error{ErrorKind::kRateLimited,
                       "Too many failed logins; please wait a few minutes and try again"};
        }
        // One error for an unknown e-mail, a wrong password and a user of another workspace, so
        // the reply does not tell which it was.
        const Error denied = Error::unauthorized("Invalid email or password");
        ZM_TRY(workspace, workspace_named_by_host(auth, ctx.request));
        ZM_TRY(user, auth.user_by_email(email));
        bool good = false;
        {
          // The pass lives only in this block, so it is given back before the store is called
          // again. Being turned away here does not count as a failed login.
          HashGate::Pass pass = s.hash_gate.enter();
          if (!pass) {
            return Error{ErrorKind::kUnavailable,
                         "Too many logins at once; please try again in a moment"};
          }
          // Hash even for an unknown user so timing does not tell which e-mails exist.
          static const std::string kDummy = crypto::hash_password("not-a-password").value();
          good = crypto::verify_password(user ? user->password_hash : kDummy, password);
        }
        // !user must stay in this test: for an unknown e-mail `good` comes from the dummy hash and
        // says nothing about a real account.
        if (!user || !good || (workspace && *workspace != user->business_id)) {
          ZM_CHECK(auth.add_login_failure({keys.email, keys.address}, kFailureWindowMs));
          return denied;
        }
        // Skips the write when there is nothing to clear.
        if (failures.email > 0) ZM_CHECK(auth.clear_login_failures(keys.email));
        // The store gets only the SHA-256 of the token; the token itself goes out once, in this
        // reply. Logout hashes what it is sent to find the same session.
        std::string token = crypto::random_token();
        ZM_TRY(expires, auth.add_session(crypto::sha256_hex(token), user->id, user->business_id,
                                         {s.config.session_idle_ms, s.config.session_max_ms}));
        ZM_TRY(profile, s.stores.auth.login_profile(user->id));
        profile["access_token"] = token;
        profile["token_type"] = "Bearer";
        profile["expires_at"] = expires;
        return http::Reply{200, profile};
      },
      false);

  r.add("POST", "/v2/auth/logout", [s](http::Context& ctx) -> Result<http::Reply> {
    // Cuts off the 7 characters of "Bearer "; substr needs a header at least that long.
    std::string token = domain::trim(ctx.request.header("authorization").substr(7));
    ZM_CHECK(s.stores.auth.revoke_session(crypto::sha256_hex(token)));
    return http::Reply{200, {{"logged_out", true}}};
  });
}

}  // namespace zelmora::api
