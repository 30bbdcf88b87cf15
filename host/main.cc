// Process entry of the desktop host: registers the command families in their fixed order,
// installs the own-command handler, builds the application context on a thread with a deep
// stack, then runs the window and its event loop.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/assets/asset_table.h"
#include "host/bridge/dispatcher.h"
#include "host/bridge/own_commands.h"
#include "host/bridge/permissions.h"
#include "host/config/identity.h"
#include "host/config/update_settings.h"
#include "host/platform/host.h"
#include "services/cache/cache_family.h"
#include "services/http/http_family.h"
#include "services/opener/opener_family.h"
#include "services/process/process_family.h"
#include "services/updater/feed.h"
#include "services/updater/updater_family.h"
#ifdef ZELMORA_HAVE_SECRETS
#include "services/secrets/secrets_family.h"
#endif

namespace {

using namespace zelmora;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "zelmora: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

bridge::PermissionSet permission_set() {
#ifdef ZELMORA_TEST_HOST
  return bridge::test_host_permissions();
#else
  return bridge::product_permissions();
#endif
}

constexpr char kUsage[] = "usage: %s [--automation] [--print-to-pdf DIR] [--report-startup]\n";

constexpr char kHelp[] =
    "ZelMora %s: the restaurant point-of-sale desktop program.\n"
    "\n"
    "Usage: zelmora [OPTION]...\n"
    "\n"
    "Opens the ZelMora window. Sign in with your workspace, e-mail and password; the server\n"
    "is zelmora-server, on this machine or on the restaurant's network.\n"
    "\n"
    "Options:\n"
    "  --print-to-pdf DIR  print documents silently to PDF files in DIR\n"
    "  --report-startup    write a line to standard error when the first page has loaded\n"
    "  --automation        let WebKitWebDriver drive the window (tests)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Data (local storage, disk cache) lives in $XDG_DATA_HOME/com.quorvane.zelmora.\n"
    "Updates: user menu, Check for Updates.\n";

// The updater's settings in this build. The test variant takes the feed address and the
// installer command from the command line (--update-feed URL, --update-installer PROGRAM) and
// checks packages with the test fixtures' key; those options are removed from args.
updater::UpdaterConfig updater_config([[maybe_unused]] std::vector<char*>& args) {
  updater::UpdaterConfig config{{config::kUpdateFeed},
                                config::kUpdatePublicKey,
                                config::kVersion,
                                updater::default_target_keys(),
                                updater::system_installer()};
#ifdef ZELMORA_TEST_HOST
  config.public_key = config::kTestUpdatePublicKey;
  for (auto it = args.begin() + 1; it != args.end();) {
    std::string arg = *it;
    if ((arg == "--update-feed" || arg == "--update-installer") && it + 1 != args.end()) {
      if (arg == "--update-feed")
        config.endpoints = {*(it + 1)};
      else
        config.installer = {*(it + 1)};
      it = args.erase(it, it + 2);
    } else {
      ++it;
    }
  }
#endif
  return config;
}

// The program's file as it is now on disk. After an update has replaced the file,
// /proc/self/exe still names the old, deleted one: starting that would run the old version.
std::string installed_program() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "/proc/self/exe";
  std::string path(buffer, static_cast<std::size_t>(length));
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.ends_with(deleted))
    path.resize(path.size() - deleted.size());
  return path;
}

// What the builder collects before the context exists.
struct Builder {
  std::vector<bridge::Family> families;
  bridge::Handler own;
};

// The compiled-in application context: configuration, permission tables, asset table.
struct Context {
  std::unique_ptr<bridge::Dispatcher> dispatcher;
  std::span<const assets::AssetEntry> assets;
};

struct ContextJob {
  Builder* builder;
  std::optional<Context> context;
  std::string error;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    Context context;
    context.dispatcher = std::make_unique<bridge::Dispatcher>(permission_set());
    for (auto& family : job->builder->families) context.dispatcher->add_family(std::move(family));
    context.dispatcher->set_own_handler(std::move(job->builder->own));
    context.assets = assets::embedded_assets();
    job->context = std::move(context);
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(kHelp, config::kVersion);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("zelmora %s\n", config::kVersion);
      return 0;
    }
  }
  std::vector<char*> args(argv, argv + argc);
  updater::UpdaterConfig updates = updater_config(args);
  platform::Options options;
  if (auto error = platform::parse_options(static_cast<int>(args.size()), args.data(), options)) {
    std::fprintf(stderr, "zelmora: %s\n", error->c_str());
    std::fprintf(stderr, kUsage, argv[0]);
    return 2;
  }

  Builder builder;
  builder.families.push_back(process::process_family({platform::quit, platform::restart}));
  builder.families.push_back(updater::updater_family(std::move(updates)));
  builder.families.push_back(cache::cache_family());
  builder.families.push_back(opener::opener_family());
  // The owner's trusted server certificates: the http family keeps and checks them, and the web
  // view, which carries the back-end traffic, accepts exactly those.
  auto pins = std::make_shared<http::PinStore>(http::PinStore::default_file());
  for (const auto& [address, pin] : pins->all())
    options.trusted_certificates.emplace_back(http::tls_host(address), pin.certificate);
  builder.families.push_back(http::http_family({pins, platform::trust_certificate}));
#ifdef ZELMORA_HAVE_SECRETS
  builder.families.push_back(secrets::secrets_family());
#endif
  builder.own = bridge::own_commands(platform::request_print);

  ContextJob job{&builder, std::nullopt, ""};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 ||
      pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024) != 0 ||
      pthread_create(&thread, &attributes, build_context, &job) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  if (!job.context) fatal("the application context failed during creation: " + job.error);

  platform::RunResult result =
      platform::run(*job.context->dispatcher, job.context->assets, options);
  if (result.error) fatal("running the application failed: " + *result.error);
  if (result.restart) {
    execv(installed_program().c_str(), argv);
    fatal("running the application failed: cannot restart: " + std::string(strerror(errno)));
  }
  return result.exit_code;
}
