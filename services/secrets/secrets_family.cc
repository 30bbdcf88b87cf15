/*
 * Keeps named secrets in one of two stores, the Secret Service through libsecret or a JSON file,
 * behind the get, set and delete commands. Each command checks its arguments, locks the shared
 * Secrets object, asks it for the backend and turns the backend's result into a reply. The store
 * is chosen by the first command that gets that far and then kept for the life of the family.
 */
#include "services/secrets/secrets_family.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "services/common/file_io.h"
#include "services/common/result.h"

namespace zelmora::secrets {
namespace {

using bridge::Call;
using bridge::Json;
using bridge::Reply;
using bridge::Respond;
using services::Result;
using services::Status;

// Longest wait for the reply to NameHasOwner; the command that triggers the probe holds the
// family's lock meanwhile.
constexpr int kProbeTimeoutMs = 500;

// Where the secrets live. Implementations are called one at a time (under the family's lock).
class Backend {
 public:
  virtual ~Backend() = default;
  // Two layers: a failed Result means the store could not be read, while an ok one holding nullopt
  // means it has no such key.
  virtual Result<std::optional<std::string>> get(const std::string& key) = 0;
  virtual Status set(const std::string& key, const std::string& value) = 0;
  // Removing a key that is not stored succeeds in both backends.
  virtual Status remove(const std::string& key) = 0;
};

// Items are found again by schema name and the "key" attribute, so changing either hides what is
// already stored. The zeroed attributes after the first end the list.
const SecretSchema* schema() {
  static const SecretSchema kSchema = [] {
    SecretSchema schema{};
    schema.name = "com.quorvane.zelmora.Secret";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
  }();
  return &kSchema;
}

// Takes ownership: the message is copied before the error is freed, so callers must not touch the
// error afterwards.
std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return "Secret Service: " + text;
}

class SecretServiceBackend : public Backend {
 public:
  Result<std::optional<std::string>> get(const std::string& key) override {
    GError* error = nullptr;
    // Null comes back both for a failure and for an unknown key, so error has to be looked at
    // before value. The last nullptr ends the attribute list.
    gchar* value =
        secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) return Result<std::optional<std::string>>::fail(take_error(error));
    if (!value) return Result<std::optional<std::string>>::ok(std::nullopt);
    std::string out = value;
    // libsecret's own free function is required here, as the value may lie in its non-pageable
    // memory.
    secret_password_free(value);
    return Result<std::optional<std::string>>::ok(std::move(out));
  }
  Status set(const std::string& key, const std::string& value) override {
    GError* error = nullptr;
    const std::string label = "ZelMora " + key;
    // An item with the same key attribute is replaced, so a second set does not leave a duplicate.
    // The label is only for display.
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                               nullptr, &error, "key", key.c_str(), nullptr);
    return error ? Status::fail(take_error(error)) : services::ok_status();
  }
  Status remove(const std::string& key) override {
    GError* error = nullptr;
    // The call's FALSE also covers "nothing matched", so only error tells a real failure.
    secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    return error ? Status::fail(take_error(error)) : services::ok_status();
  }
};

// One JSON object of key → value in a file of mode 0600, rewritten atomically.
class FileBackend : public Backend {
 public:
  explicit FileBackend(std::filesystem::path path) : path_(std::move(path)) {}

  Result<std::optional<std::string>> get(const std::string& key) override {
    auto doc = load();
    if (!doc) return Result<std::optional<std::string>>::fail(doc.error());
    auto it = doc->find(key);
    // A value that is not a string, as in {"k": 5}, reads as absent.
    if (it == doc->end() || !it->is_string())
      return Result<std::optional<std::string>>::ok(std::nullopt);
    return Result<std::optional<std::string>>::ok(it->get<std::string>());
  }
  Status set(const std::string& key, const std::string& value) override {
    auto doc = load();
    // Stopping here keeps a file that could not be read from being overwritten with this one key.
    if (!doc) return Status::fail(doc.error());
    (*doc)[key] = value;
    return save(*doc);
  }
  Status remove(const std::string& key) override {
    auto doc = load();
    if (!doc) return Status::fail(doc.error());
    // Nothing was erased, so the file is neither rewritten nor created.
    if (doc->erase(key) == 0) return services::ok_status();
    return save(*doc);
  }

 private:
  // A missing or damaged file holds no secrets.
  Result<Json> load() {
    auto content = services::read_whole_file(path_);
    if (!content) return Result<Json>::fail("Failed to read secrets file: " + content.error());
    if (!*content) return Result<Json>::ok(Json::object());
    // With exceptions off, bad input gives a discarded value, which is not an object. Text like
    // [1,2] parses but also ends up as {}, and the next set then replaces the whole file.
    auto doc = Json::parse(**content, nullptr, false);
    return Result<Json>::ok(doc.is_object() ? std::move(doc) : Json::object());
  }
  Status save(const Json& doc) {
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) return Status::fail("Failed to create secrets directory: " + ec.message());
    auto written = services::write_file_atomically(path_, doc.dump(), 0600);
    if (!written) return Status::fail("Failed to write secrets file: " + written.error());
    return services::ok_status();
  }
  std::filesystem::path path_;
};

// True when a Secret Service answers on the session bus within the time-out. Never starts a
// bus or a service of its own.
bool secret_service_running() {
  // Without an address there is no bus to ask, and looking no further avoids having GLib launch
  // one.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  GError* error = nullptr;
  // A private connection, separate from GLib's shared one, so it can be closed below. The
  // message-bus flag makes GLib send the Hello that a bus expects before other calls.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  // This asks the bus itself whether the name is owned; a call addressed to the service could
  // start it.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, &error);
  bool running = false;
  if (reply) {
    g_variant_get(reply, "(b)", &running);
    g_variant_unref(reply);
  }
  // A failed or late call leaves reply null and error set; the probe then says no and the file is
  // used.
  g_clear_error(&error);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return running;
}

// Chooses the backend on first use, so that start-up never waits for the bus.
class Secrets {
 public:
  explicit Secrets(SecretsOptions options) : options_(std::move(options)) {}

  // Call with mutex held. The pointer stays owned by backend_. A failure leaves backend_ empty, so
  // the next command tries again, but a choice once made stands: a Secret Service that appears
  // later is not picked up by this family.
  Result<Backend*> backend() {
    if (backend_) return Result<Backend*>::ok(backend_.get());
    if (options_.use_secret_service && secret_service_running()) {
      backend_ = std::make_unique<SecretServiceBackend>();
    } else {
      std::filesystem::path dir = options_.directory;
      if (dir.empty()) {
        auto resolved = services::app_data_dir();
        if (!resolved)
          return Result<Backend*>::fail("Failed to find the data folder: " + resolved.error());
        dir = *resolved;
      }
      backend_ = std::make_unique<FileBackend>(dir / "secrets.json");
    }
    return Result<Backend*>::ok(backend_.get());
  }
  std::mutex mutex;

 private:
  SecretsOptions options_;
  std::unique_ptr<Backend> backend_;
};

// On a bad argument this answers the call itself, so a caller that gets nullopt must return
// without responding. Unlike a missing key, a JSON null is reported as a wrong type.
std::optional<std::string> string_arg(const Call& call, const char* key, const Respond& respond) {
  auto it = call.args.find(key);
  if (it == call.args.end()) {
    respond(Reply::error(call.missing_key(key)));
    return std::nullopt;
  }
  if (!it->is_string()) {
    respond(Reply::error(call.invalid_key(key, "a string")));
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace

bridge::Family secrets_family(SecretsOptions options) {
  // The three commands share ownership, so the lock and the chosen backend live as long as any
  // copy of them.
  auto secrets = std::make_shared<Secrets>(std::move(options));
  bridge::Family family{"secrets", {}};
  family.commands["get"] = [secrets](const Call& call, Respond respond) {
    auto key = string_arg(call, "key", respond);
    if (!key) return;
    // Held until after the answer, so respond must not run another secrets command on the same
    // thread: the mutex is not recursive.
    std::lock_guard lock(secrets->mutex);
    auto backend = secrets->backend();
    if (!backend) return respond(Reply::error(backend.error()));
    auto value = (*backend)->get(*key);
    if (!value) return respond(Reply::error(value.error()));
    // The inner optional separates an unknown key, answered as null, from a stored empty string,
    // answered as "".
    respond(Reply::value(*value ? Json(**value) : Json(nullptr)));
  };
  family.commands["set"] = [secrets](const Call& call, Respond respond) {
    auto key = string_arg(call, "key", respond);
    if (!key) return;
    // Both arguments are checked before the lock, so a bad value leaves the store untouched and
    // does not trigger the probe.
    auto value = string_arg(call, "value", respond);
    if (!value) return;
    std::lock_guard lock(secrets->mutex);
    auto backend = secrets->backend();
    if (!backend) return respond(Reply::error(backend.error()));
    auto stored = (*backend)->set(*key, *value);
    respond(stored ? Reply::value(nullptr) : Reply::error(stored.error()));
  };
  family.commands["delete"] = [secrets](const Call& call, Respond respond) {
    auto key = string_arg(call, "key", respond);
    if (!key) return;
    std::lock_guard lock(secrets->mutex);
    auto backend = secrets->backend();
    if (!backend) return respond(Reply::error(backend.error()));
    auto removed = (*backend)->remove(*key);
    respond(removed ? Reply::value(nullptr) : Reply::error(removed.error()));
  };
  return family;
}

}  // namespace zelmora::secrets
