// zelmora-server: serve | init | seed-demo.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "server/src/app/app.h"
#include "server/src/crypto/secrets.h"
#include "server/src/domain/business_day.h"
#include "server/src/domain/validation.h"
#include "server/src/http/config.h"
#include "server/src/http/listener.h"
#include "server/src/http/tls.h"
#include "server/src/store/demo_seed.h"
#include "server/src/store/migrations.h"
#include "server/src/store/stores.h"
#include "server/src/store/system_clock.h"

using namespace zelmora;

namespace {

// Printed to standard error with exit code 2 when the command is absent, unknown or cannot be
// parsed. Failures inside a known command go through fail() and exit with 1.
const char* kUsage =
    "usage:\n"
    "  zelmora-server serve --listen HOST:PORT --db URL [--allow-origin ORIGIN]... "
    "[--order-days N] [--quiet] [--dev]\n"
    "      [--max-connections N] [--header-timeout-ms N] [--body-timeout-ms N]\n"
    "      [--idle-timeout-ms N] [--hash-concurrency N]\n"
    "      [--session-idle-hours N (default 12)] [--session-max-hours N (default 72)]\n"
    "      [--discount-threshold-percent N (default 10)] [--idle-lock-minutes N (default 5)]\n"
    "  --dev also admits the client's development server, http://localhost:1420\n"
    "      [--tls auto | --tls-cert FILE --tls-key FILE] [--handshake-timeout-ms N] "
    "[--insecure-lan]\n"
    "  zelmora-server init --db URL --workspace NAME --business-name TEXT --admin-email EMAIL "
    "[--admin-password-file FILE]\n"
    "      [--legal-name TEXT] [--outlet-name TEXT] [--address TEXT] [--city TEXT] "
    "[--state TEXT]\n"
    "      [--state-code NN] [--postal-code TEXT] [--gstin GSTIN] [--fssai NUMBER] "
    "[--phone TEXT]\n"
    "      [--timezone IANA-NAME] [--day-cutoff-hour 0-23]\n"
    "  zelmora-server seed-demo --db URL --workspace NAME\n"
    "  zelmora-server migrate --db URL [--up-to-version N]\n"
    "  --up-to-version stops at schema version N, as an older build left the database "
    "(for upgrade tests)\n"
    "URL is sqlite:PATH (default sqlite:zelmora.db) or postgresql://...\n";

// `one` holds the options that take a value, keyed without their dashes, and each command looks up
// the names it knows. --allow-origin may be repeated, so its values are collected in `origins`.
struct Args {
  std::map<std::string, std::string> one;
  std::vector<std::string> origins;
  bool quiet = false;
  bool dev = false;
  bool insecure_lan = false;
};

bool parse(int argc, char** argv, Args& a) {
  // Options start at 2, after the program's name and the command.
  for (int i = 2; i < argc; ++i) {
    std::string k = argv[i];
    if (k == "--quiet" || k == "--dev") {
      (k == "--quiet" ? a.quiet : a.dev) = true;
      continue;
    }
    if (k == "--insecure-lan") {
      a.insecure_lan = true;
      continue;
    }
    // Refuses a word without leading dashes and an option that ends the line without its value.
    // The value itself is taken as it comes, even if it starts with dashes.
    if (k.rfind("--", 0) != 0 || i + 1 >= argc) return false;
    std::string v = argv[++i];
    if (k == "--allow-origin") {
      a.origins.push_back(v);
    } else {
      // "--listen" is stored as "listen". An option given twice keeps its last value.
      a.one[k.substr(2)] = v;
    }
  }
  return true;
}

// Returns the exit code, so a command can end with `return fail(...)`.
int fail(const std::string& msg) {
  std::fprintf(stderr, "zelmora-server: %s\n", msg.c_str());
  return 1;
}

// At namespace scope, so it outlives the stores and the App that are handed it.
const store::SystemClock kClock;

// The commands and read_tls share this default, so --tls auto puts its files beside the database
// that is really opened.
std::string database_url(const Args& a) {
  auto it = a.one.find("db");
  return it == a.one.end() ? "sqlite:zelmora.db" : it->second;
}

// The migrated database named by --db.
Result<std::unique_ptr<store::Database>> open_store(const Args& a) {
  auto db = store::open_database(database_url(a));
  if (!db) return db.error();
  // Migrating here means serve, init and seed-demo work on the current schema. The migrate command
  // opens the database itself because it may have to stop earlier.
  auto st = store::migrate(**db);
  if (!st) return st.error();
  return std::move(db.value());
}

// Upper case is refused, so init lowers the name before calling this. The test for an empty name
// also has to come first for front() and back() to be valid.
bool valid_workspace(const std::string& w) {
  if (w.empty() || w.size() > 63) return false;
  for (char c : w) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return w.front() != '-' && w.back() != '-';
}

// The transport's limits and the session and hashing settings from the command line; defaults
// where an option is absent. False when an option is not a positive whole number.
bool read_limits(const Args& a, http::ListenerOptions& o, http::Config& config) {
  using ms = std::chrono::milliseconds;
  // 12 hours become 43,200,000 ms. Even the largest value accepted below, ten million hours, fits
  // a long long.
  constexpr long long kHourMs = 3600LL * 1000;
  // Pairs each option with the setter for its field. The setters capture `o` and `config` by
  // reference and run only after the value has passed the checks in the loop.
  const std::pair<const char*, std::function<void(long long)>> kOptions[] = {
      {"max-connections", [&](long long v) { o.max_connections = static_cast<std::size_t>(v); }},
      {"header-timeout-ms", [&](long long v) { o.header_timeout = ms(v); }},
      {"body-timeout-ms", [&](long long v) { o.body_timeout = ms(v); }},
      {"idle-timeout-ms", [&](long long v) { o.idle_timeout = ms(v); }},
      {"hash-concurrency",
       [&](long long v) { config.hash_concurrency = static_cast<std::size_t>(v); }},
      {"session-idle-hours", [&](long long v) { config.session_idle_ms = v * kHourMs; }},
      {"session-max-hours", [&](long long v) { config.session_max_ms = v * kHourMs; }},
      {"handshake-timeout-ms", [&](long long v) { o.handshake_timeout = ms(v); }},
      {"discount-threshold-percent",
       [&](long long v) {
         // Capped before the cast: 250 becomes 100. Zero never gets here, since the loop refuses
         // values below 1.
         config.discount_threshold_percent = static_cast<int>(std::min(v, 100LL));
       }},
      {"idle-lock-minutes",
       [&](long long v) { config.idle_lock_minutes = static_cast<int>(std::min(v, 1440LL)); }},
  };
  for (const auto& [name, set] : kOptions) {
    auto it = a.one.find(name);
    if (it == a.one.end()) continue;
    char* end = nullptr;
    long long v = std::strtoll(it->second.c_str(), &end, 10);
    // A trailing character such as the 's' of "30s" leaves `end` short of the terminator and is
    // refused. strtoll saturates on overflow, so a huge number fails the upper bound. Options
    // earlier in the table may already be set when a later one fails, so the caller must not go on
    // with either struct after false.
    if (it->second.empty() || *end != '\0' || v < 1 || v > 10'000'000) return false;
    set(v);
  }
  return true;
}

// The listener's TLS from serve's options: --tls auto (a self-signed pair made beside the SQLite
// database on first start), or --tls-cert with --tls-key. Plain HTTP is refused on any address
// but loopback unless --insecure-lan is given. Sets the files in `o` and answers the
// certificate's fingerprint, or "" for plain HTTP.
Result<std::string> read_tls(const Args& a, const std::string& host, http::ListenerOptions& o) {
  // An absent option and one given as an empty string look the same from here on.
  auto opt = [&](const char* name) {
    auto it = a.one.find(name);
    return it == a.one.end() ? std::string() : it->second;
  };
  std::string mode = opt("tls"), cert = opt("tls-cert"), key = opt("tls-key");
  if (!mode.empty() && mode != "auto") {
    return Error::invalid("--tls takes only \"auto\"; give your own certificate with --tls-cert");
  }
  if (!mode.empty() && !(cert.empty() && key.empty())) {
    return Error::invalid("give either --tls auto or --tls-cert and --tls-key, not both");
  }
  // The two sides differ exactly when one of the pair is given without the other.
  if (cert.empty() != key.empty()) return Error::invalid("--tls-cert and --tls-key go together");
  if (mode == "auto") {
    std::string url = database_url(a);
    if (url.rfind("sqlite:", 0) != 0) {
      return Error::invalid(
          "--tls auto keeps its certificate beside an SQLite database; with PostgreSQL give "
          "--tls-cert FILE --tls-key FILE");
    }
    // Drops the 7 characters of "sqlite:" and keeps the directory: "sqlite:zelmora.db" gives ".",
    // "sqlite:/z.db" gives "/", and "sqlite:/var/lib/z.db" gives "/var/lib". The root needs its
    // own case because cutting at slash 0 would leave an empty name.
    std::string path = url.substr(7);
    auto slash = path.rfind('/');
    ZM_TRY(files, http::ensure_self_signed(slash == std::string::npos ? "."
                                           : slash == 0               ? "/"
                                                                      : path.substr(0, slash)));
    cert = files.certificate;
    key = files.key;
  }
  // With --tls auto `cert` has been filled in above, so an empty one means that no TLS was asked
  // for. The loopback test takes addresses only, so the host "localhost" also needs TLS or
  // --insecure-lan.
  if (cert.empty()) {
    if (http::is_loopback_address(host) || a.insecure_lan) return std::string();
    return Error::invalid("refusing plain HTTP on " + host +
                          ": terminals on a network need TLS. Give --tls auto (a self-signed "
                          "certificate) or --tls-cert FILE --tls-key FILE, or --insecure-lan "
                          "to serve plain HTTP anyway");
  }
  o.tls_certificate_file = cert;
  o.tls_key_file = key;
  // Reading the fingerprint also makes a missing or non-PEM certificate file fail at start, before
  // the listener opens. The key file is not read here.
  return http::certificate_fingerprint(cert);
}

// A signal handler receives no context, so the listener is reached through this pointer. It is
// null until serve has a bound listener.
http::Listener* g_listener = nullptr;
void on_signal(int) {
  if (g_listener) g_listener->stop();
}

int serve(const Args& a) {
  auto listen = a.one.count("listen") ? a.one.at("listen") : "127.0.0.1:8787";
  // The last colon splits host from port, so the colons inside "[::1]:8787" stay with the host.
  auto colon = listen.rfind(':');
  if (colon == std::string::npos) return fail("--listen must be HOST:PORT");
  std::string host = listen.substr(0, colon);
  // "[::1]" becomes "::1", the form that address parsing accepts. The size test leaves a bare "[]"
  // alone.
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  int port = std::atoi(listen.c_str() + colon + 1);
  // Port 0 is allowed: the system then picks a free port, and the real one is printed below.
  if (port < 0 || port > 65535) return fail("--listen port must be 0 to 65535");
  http::Config config;
  if (a.dev) {
    for (const auto& o : http::kDevelopmentOrigins) config.allowed_origins.push_back(o);
  }
  for (const auto& o : a.origins) config.allowed_origins.push_back(o);
  if (a.one.count("order-days"))
    config.order_days = std::max(1, std::atoi(a.one.at("order-days").c_str()));
  // Settings are gathered in `config` and `limits` first; the App and the listener are built from
  // them only once they are complete.
  config.log_requests = !a.quiet;
  http::ListenerOptions limits;
  limits.max_body = config.max_body;
  if (!read_limits(a, limits, config)) {
    return fail(
        "limits (--max-connections, --*-timeout-ms, --hash-concurrency, --session-*-hours) must "
        "be positive whole numbers");
  }
  // Runs before the database is opened, so refused transport options neither create nor migrate
  // one.
  auto fingerprint = read_tls(a, host, limits);
  if (!fingerprint) return fail(fingerprint.error().message);
  auto st = open_store(a);
  if (!st) return fail(st.error().message);
  store::Stores stores(**st, kClock);
  app::App app(stores, kClock, config);
  // A failed route check ends the start before any port is bound.
  if (auto st = app.check_routes(); !st) return fail(st.error().message);
  // Has to come before the listener is built, because the listener is given `limits` in its
  // constructor.
  app.limit_bodies(limits);
  // The handler refers to `app` without owning it. Both live in this function, which ends the
  // process without unwinding, so `app` is there for as long as requests are handled.
  http::Listener listener(host, static_cast<std::uint16_t>(port), limits,
                          [&app](const http::Request& r) { return app.handle(r); });
  // Opening is separate from run() so that a bind error can still be reported and the port printed
  // below is one already bound.
  auto bound = listener.open();
  if (!bound) return fail(bound.error().message);
  if (!fingerprint->empty()) {
    std::printf("TLS certificate: %s\nTLS certificate SHA-256 fingerprint: %s\n",
                limits.tls_certificate_file.c_str(), fingerprint->c_str());
  }
  // The bound port on its own line, so a parent that asked for port 0 can read it.
  std::printf("listening on %s:%u\n", host.c_str(), static_cast<unsigned>(*bound));
  // Standard output is fully buffered when it is a pipe, so without this a parent waiting for the
  // port would see nothing.
  std::fflush(stdout);
  // Set before the handlers are installed, so a signal that reaches on_signal finds the listener.
  g_listener = &listener;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // Writing to a connection its peer has closed raises SIGPIPE, which by default ends the process.
  // Ignored, the write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  listener.run();
  // Connection threads may still hold the store; every acknowledged write is already durable,
  // so leave without running destructors under them.
  std::fflush(stderr);
  // _Exit does not flush stdio buffers, hence the flush just above. It does not return, so this
  // function needs no return value after it.
  std::_Exit(0);
}

// The business's and outlet's identity from init's options, or the message refusing one.
Result<store::OutletIdentity> read_identity(const Args& a) {
  store::OutletIdentity id;
  // Keeps an absent option (nullopt) apart from one given empty, a difference the checks below
  // rely on.
  auto opt = [&](const char* name) -> std::optional<std::string> {
    auto it = a.one.find(name);
    if (it == a.one.end()) return std::nullopt;
    return domain::trim(it->second);
  };
  id.legal_name = opt("legal-name");
  id.outlet_name = opt("outlet-name");
  id.address_line1 = opt("address");
  id.city = opt("city");
  id.state = opt("state");
  id.state_code = opt("state-code");
  id.postal_code = opt("postal-code");
  id.gstin = opt("gstin");
  id.fssai_number = opt("fssai");
  id.phone = opt("phone");
  // The single --phone option fills both the outlet's number and the business's.
  id.business_phone = id.phone;
  id.timezone = opt("timezone");
  // Raised before validation, so a GSTIN typed in lower case is accepted and kept in upper case.
  if (id.gstin) *id.gstin = domain::upper(*id.gstin);
  if (id.state_code && !domain::is_valid_state_code(*id.state_code)) {
    return Error::invalid("--state-code must be a two-digit GST state code such as 29");
  }
  if (id.gstin && !id.gstin->empty()) {
    if (!domain::is_valid_gstin(*id.gstin)) return Error::invalid("--gstin is not a GSTIN");
    // A GSTIN starts with its state code. One starting with 29 sets the code to "29" when
    // --state-code is absent and is refused beside --state-code 27.
    std::string state = id.gstin->substr(0, 2);
    if (id.state_code && *id.state_code != state) {
      return Error::invalid("--gstin belongs to state code " + state + ", not " + *id.state_code);
    }
    id.state_code = state;
  }
  // An empty value skips the check and is passed on as given.
  if (id.fssai_number && !id.fssai_number->empty() &&
      !domain::is_valid_fssai_number(*id.fssai_number)) {
    return Error::invalid("--fssai must be the licence's 14 digits");
  }
  if (id.timezone && !domain::zone_offset_minutes(*id.timezone)) {
    return Error::invalid("--timezone " + *id.timezone + " is not a time zone this server knows");
  }
  if (auto h = opt("day-cutoff-hour")) {
    char* end = nullptr;
    long v = std::strtol(h->c_str(), &end, 10);
    // Zero is valid here, unlike in read_limits, because the day may end at midnight. The test for
    // an empty text is needed since strtol reads it as 0 without leaving a stray character.
    if (h->empty() || *end != '\0' || v < 0 || v > 23) {
      return Error::invalid("--day-cutoff-hour must be a whole hour from 0 to 23");
    }
    id.day_cutoff_hour = v;
  }
  return id;
}

// Checks the options and the password before it opens the database, so a mistyped command creates
// nothing. The password is then hashed, the workspace created, and the identity stored under the
// ids that creation returned.
int init(const Args& a) {
  for (const char* k : {"workspace", "business-name", "admin-email"}) {
    if (!a.one.count(k)) return fail(std::string("init needs --") + k);
  }
  // seed-demo lowers the name in the same way, so "Cafe" and "cafe" mean one workspace to both
  // commands.
  std::string ws = domain::lower(a.one.at("workspace"));
  if (!valid_workspace(ws)) {
    return fail("--workspace must be 1 to 63 letters, digits or '-' (not at either end)");
  }
  std::string email = domain::lower(domain::trim(a.one.at("admin-email")));
  if (!domain::is_valid_email(email)) return fail("--admin-email is not an e-mail address");
  auto identity = read_identity(a);
  if (!identity) return fail(identity.error().message);
  std::string password;
  bool generated = false;
  if (a.one.count("admin-password-file")) {
    std::ifstream f(a.one.at("admin-password-file"));
    if (!f) return fail("cannot read " + a.one.at("admin-password-file"));
    // Only the first line counts, without its newline. An empty file leaves the password empty,
    // and the length check refuses it.
    std::getline(f, password);
    if (password.size() < 8) return fail("the admin password must have at least 8 characters");
  } else {
    password = crypto::random_password();
    // Remembered so that the password is shown at the end. One read from a file is not echoed.
    generated = true;
  }
  auto st = open_store(a);
  if (!st) return fail(st.error().message);
  auto hash = crypto::hash_password(password);
  if (!hash) return fail(hash.error().message);
  auto ws_made = store::AuthStore(**st, kClock)
                     .create_workspace({ws, a.one.at("business-name"), email, *hash});
  if (!ws_made) return fail(ws_made.error().message);
  auto named = store::OutletStore(**st, kClock)
                   .set_identity(ws_made->business_id, ws_made->location_id, *identity);
  if (!named) return fail(named.error().message);
  std::printf("workspace %s created (business %lld, outlet %lld), admin %s\n", ws.c_str(),
              static_cast<long long>(ws_made->business_id),
              static_cast<long long>(ws_made->location_id), email.c_str());
  // Printed only after every step has succeeded. The store is given only the hash, so this is the
  // one place where the generated password is shown.
  if (generated) std::printf("admin password: %s\n", password.c_str());
  return 0;
}

int seed(const Args& a) {
  if (!a.one.count("workspace")) return fail("seed-demo needs --workspace");
  auto st = open_store(a);
  if (!st) return fail(st.error().message);
  auto id = store::AuthStore(**st, kClock).business_by_slug(domain::lower(a.one.at("workspace")));
  if (!id) return fail(id.error().message);
  // There are two levels here: `id` fails when the lookup itself fails, while `*id` is empty when
  // no workspace has that name.
  if (!*id) return fail("workspace " + a.one.at("workspace") + " does not exist");
  auto done = store::DemoSeed(**st, kClock).run(**id);
  if (!done) return fail(done.error().message);
  std::printf("demo menu, tables and customers loaded into %s\n", a.one.at("workspace").c_str());
  return 0;
}

// Brings the database to this build's schema, or only to --up-to-version.
int migrate(const Args& a) {
  // The newest version is both the default target and the upper bound for --up-to-version.
  int up_to = store::latest_schema_version();
  if (auto it = a.one.find("up-to-version"); it != a.one.end()) {
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // The range is checked while the number is still a long, so the cast to int below cannot lose
    // anything.
    if (it->second.empty() || *end != '\0' || v < 1 || v > up_to) {
      return fail("--up-to-version must be a schema version from 1 to " + std::to_string(up_to));
    }
    up_to = static_cast<int>(v);
  }
  // Does not use open_store, which would bring the schema to the newest version whatever was asked
  // for.
  auto db = store::open_database(database_url(a));
  if (!db) return fail(db.error().message);
  auto st = store::migrate(**db, up_to);
  if (!st) return fail(st.error().message);
  std::printf("schema at version %d\n", up_to);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Comes before any command runs, because init generates and hashes passwords through the crypto
  // module.
  if (!crypto::init_crypto()) return fail("libsodium failed to initialise");
  std::string cmd = argv[1];
  Args a;
  if (!parse(argc, argv, a)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (cmd == "serve") return serve(a);
  if (cmd == "init") return init(a);
  if (cmd == "seed-demo") return seed(a);
  if (cmd == "migrate") return migrate(a);
  std::fputs(kUsage, stderr);
  return 2;
}
