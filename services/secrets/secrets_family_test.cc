// The secrets family on its two stores: the fallback file, and a real Secret Service
// (gnome-keyring on a private session bus of the test, with a throw-away keyring unlocked by a
// known password; nothing here reaches the developer's own bus or keyring).
#include "services/secrets/secrets_family.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace zelmora::secrets {
namespace {

namespace fs = std::filesystem;
using bridge::Json;
using bridge::Reply;

// A fresh folder per test and the family under test, called one command at a time.
class SecretsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zelmora-secrets-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Reply call(const std::string& name, Json args) {
    bridge::Call c;
    c.command = "plugin:secrets|" + name;
    c.name = name;
    c.args = std::move(args);
    std::optional<Reply> reply;
    family_.commands.at(name)(c, [&](Reply r) { reply = std::move(r); });
    EXPECT_TRUE(reply.has_value());
    return *reply;
  }

  fs::path secrets_file() const { return dir_ / "data" / "secrets.json"; }

  fs::path dir_;
  bridge::Family family_;
};

class SecretsFileTest : public SecretsTest {
 protected:
  void SetUp() override {
    SecretsTest::SetUp();
    family_ = secrets_family({dir_ / "data", false});
  }
};

TEST_F(SecretsFileTest, KeepsSecretsInAFileOnlyTheUserCanRead) {
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), nullptr);
  EXPECT_EQ(call("set", {{"key", "zelmora_auth_token"}, {"value", "t0ken"}}).json(), nullptr);
  EXPECT_EQ(call("set", {{"key", "other"}, {"value", "x"}}).json(), nullptr);
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), "t0ken");

  const fs::path file = secrets_file();
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(call("delete", {{"key", "zelmora_auth_token"}}).json(), nullptr);
  EXPECT_EQ(call("delete", {{"key", "never"}}).json(), nullptr);
  // A fresh family reads what the file holds.
  family_ = secrets_family({dir_ / "data", false});
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), nullptr);
  EXPECT_EQ(call("get", {{"key", "other"}}).json(), "x");
}

TEST_F(SecretsFileTest, DamagedFileHoldsNoSecretsAndIsReplaced) {
  fs::create_directories(dir_ / "data");
  std::ofstream(dir_ / "data" / "secrets.json") << "{not json";
  EXPECT_EQ(call("get", {{"key", "k"}}).json(), nullptr);
  EXPECT_EQ(call("set", {{"key", "k"}, {"value", "v"}}).json(), nullptr);
  EXPECT_EQ(call("get", {{"key", "k"}}).json(), "v");
}

TEST_F(SecretsFileTest, RejectsBadArguments) {
  EXPECT_EQ(call("get", Json::object()).error_text(), "command get missing required key key");
  EXPECT_EQ(call("set", {{"key", "k"}}).error_text(), "command set missing required key value");
  EXPECT_EQ(call("set", {{"key", "k"}, {"value", 5}}).error_text(),
            "invalid args `value` for command `set`: expected a string");
}

// The schema the family stores under; spelled out here so that a change to it, which would
// orphan the tokens earlier versions stored, fails this test.
const SecretSchema* stored_schema() {
  static const SecretSchema kSchema = [] {
    SecretSchema schema{};
    schema.name = "com.quorvane.zelmora.Secret";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
  }();
  return &kSchema;
}

class SecretServiceTest : public SecretsTest {
 protected:
  void SetUp() override {
    SecretsTest::SetUp();
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    start_bus();
  }

  void TearDown() override {
    secret_service_disconnect();
    if (connection_) g_object_unref(connection_);
    for (GSubprocess* process : {keyring_, bus_}) {
      if (!process) continue;
      g_subprocess_send_signal(process, SIGTERM);
      g_subprocess_wait(process, nullptr, nullptr);
      g_object_unref(process);
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    SecretsTest::TearDown();
  }

  // A session bus with no service folder, so nothing is started on demand; its address becomes
  // this process's DBUS_SESSION_BUS_ADDRESS.
  void start_bus() {
    const fs::path config = dir_ / "bus.conf";
    std::ofstream(config)
        << "<busconfig><type>session</type><listen>unix:dir=" << dir_.string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
        << "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        << "<allow own=\"*\"/></policy>"
        << "</busconfig>";
    const std::string config_arg = "--config-file=" + config.string();
    GError* error = nullptr;
    bus_ = g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                          G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                            &error, "dbus-daemon", config_arg.c_str(), "--nofork",
                            "--print-address=1", nullptr);
    ASSERT_NE(bus_, nullptr) << (error ? error->message : "");
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(bus_));
    gchar* address = g_data_input_stream_read_line(out, nullptr, nullptr, nullptr);
    g_object_unref(out);
    ASSERT_NE(address, nullptr) << "dbus-daemon printed no address";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    g_free(address);
    // libsecret keeps the shared connection to this bus; it must not end the process when the
    // bus goes down in TearDown.
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(connection_, nullptr);
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
  }

  // Starts gnome-keyring-daemon on the private bus with its data under dir_, creating and
  // unlocking a login keyring with a known password; returns once it owns the service name.
  void start_keyring() {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDIN_PIPE);
    const std::string home = (dir_ / "home").string();
    g_subprocess_launcher_setenv(launcher, "HOME", home.c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", (home + "/config").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), TRUE);
    g_subprocess_launcher_unsetenv(launcher, "DISPLAY");
    GError* error = nullptr;
    keyring_ = g_subprocess_launcher_spawn(launcher, &error, "gnome-keyring-daemon", "--foreground",
                                           "--unlock", "--components=secrets", nullptr);
    g_object_unref(launcher);
    ASSERT_NE(keyring_, nullptr) << (error ? error->message : "") << " (scripts/install-deps "
                                 << "installs gnome-keyring)";
    GOutputStream* in = g_subprocess_get_stdin_pipe(keyring_);
    const char kPassword[] = "zelmora-test";
    ASSERT_TRUE(g_output_stream_write_all(in, kPassword, std::strlen(kPassword), nullptr, nullptr,
                                          nullptr));
    ASSERT_TRUE(g_output_stream_close(in, nullptr, nullptr));

    bool owned = false;
    // Start-up of the daemon, not a figure under test: the deadline only bounds a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!owned && std::chrono::steady_clock::now() < deadline) {
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) {
        gboolean has_owner = FALSE;
        g_variant_get(reply, "(b)", &has_owner);
        g_variant_unref(reply);
        owned = has_owner;
      }
      if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(owned) << "gnome-keyring-daemon did not take org.freedesktop.secrets";
  }

  // What the keyring itself holds under key, read without the family.
  std::optional<std::string> keyring_value(const std::string& key) {
    GError* error = nullptr;
    gchar* value =
        secret_password_lookup_sync(stored_schema(), nullptr, &error, "key", key.c_str(), nullptr);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    if (!value) return std::nullopt;
    std::string out = value;
    secret_password_free(value);
    return out;
  }

  GSubprocess* bus_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  GSubprocess* keyring_ = nullptr;
};

TEST_F(SecretServiceTest, KeepsSecretsInTheKeyringAndNeverInTheFile) {
  ASSERT_NO_FATAL_FAILURE(start_keyring());
  family_ = secrets_family({dir_ / "data", true});
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), nullptr);
  EXPECT_EQ(call("set", {{"key", "zelmora_auth_token"}, {"value", "t0ken"}}).json(), nullptr);
  EXPECT_EQ(call("set", {{"key", "other"}, {"value", "x"}}).json(), nullptr);
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), "t0ken");
  EXPECT_EQ(keyring_value("zelmora_auth_token"), "t0ken");

  // A fresh family, as after a restart, reads what the keyring holds.
  family_ = secrets_family({dir_ / "data", true});
  EXPECT_EQ(call("get", {{"key", "other"}}).json(), "x");
  EXPECT_EQ(call("delete", {{"key", "zelmora_auth_token"}}).json(), nullptr);
  EXPECT_EQ(call("delete", {{"key", "never"}}).json(), nullptr);
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), nullptr);
  EXPECT_EQ(keyring_value("zelmora_auth_token"), std::nullopt);
  EXPECT_EQ(keyring_value("other"), "x");

  EXPECT_FALSE(fs::exists(secrets_file()));
}

TEST_F(SecretServiceTest, ABusWithoutASecretServiceFallsBackToTheFile) {
  family_ = secrets_family({dir_ / "data", true});
  EXPECT_EQ(call("set", {{"key", "zelmora_auth_token"}, {"value", "t0ken"}}).json(), nullptr);
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), "t0ken");
  EXPECT_TRUE(fs::exists(secrets_file()));
}

}  // namespace
}  // namespace zelmora::secrets
