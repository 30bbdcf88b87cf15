#include "services/secrets/secrets_family.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

namespace zelmora::secrets {
namespace {

namespace fs = std::filesystem;
using bridge::Json;
using bridge::Reply;

class SecretsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zelmora-secrets-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    family_ = secrets_family({dir_ / "data", false});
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

  fs::path dir_;
  bridge::Family family_;
};

TEST_F(SecretsFileTest, KeepsSecretsInAFileOnlyTheUserCanRead) {
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), nullptr);
  EXPECT_EQ(call("set", {{"key", "zelmora_auth_token"}, {"value", "t0ken"}}).json(), nullptr);
  EXPECT_EQ(call("set", {{"key", "other"}, {"value", "x"}}).json(), nullptr);
  EXPECT_EQ(call("get", {{"key", "zelmora_auth_token"}}).json(), "t0ken");

  const fs::path file = dir_ / "data" / "secrets.json";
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

}  // namespace
}  // namespace zelmora::secrets
