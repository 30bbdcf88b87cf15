// Process entry of the desktop host: registers the command families in their fixed order,
// installs the own-command handler, builds the application context on a thread with a deep
// stack, then runs the window and its event loop.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/assets/asset_table.h"
#include "host/bridge/dispatcher.h"
#include "host/bridge/own_commands.h"
#include "host/bridge/permissions.h"
#include "host/platform/host.h"
#include "services/cache/cache_family.h"
#include "services/http/http_family.h"
#include "services/opener/opener_family.h"
#include "services/process/process_family.h"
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
  platform::Options options;
  if (auto error = platform::parse_options(argc, argv, options)) {
    std::fprintf(stderr,
                 "zelmora: %s\nusage: %s [--automation] [--print-to-pdf DIR] [--report-startup]\n",
                 error->c_str(), argv[0]);
    return 2;
  }

  Builder builder;
  builder.families.push_back(process::process_family({platform::quit, platform::restart}));
  builder.families.push_back(updater::updater_family());
  builder.families.push_back(cache::cache_family());
  builder.families.push_back(opener::opener_family());
  builder.families.push_back(http::http_family());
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
    execv("/proc/self/exe", argv);
    fatal("running the application failed: cannot restart: " + std::string(strerror(errno)));
  }
  return result.exit_code;
}
