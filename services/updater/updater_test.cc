// The updater family against a loopback release server: feed answers, signature checks of
// packages signed by the minisign tool itself, and the hand-over to a stand-in installer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "services/common/test_server.h"
#include "services/updater/feed.h"
#include "services/updater/updater_family.h"
#include "services/updater/zip.h"

namespace zelmora::updater {
namespace {

namespace fs = std::filesystem;
using bridge::Reply;
using namespace std::chrono_literals;

// Holds the key pairs by name: sign reads <key>.sec from here, and test_key reads test-key.pub.
const fs::path kKeys = ZELMORA_UPDATER_TEST_KEYS;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test, not as an exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream is closed at the end of the statement, so the data is in the file before
// the server or a tool is asked to read it.
void write_file(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}
// Packs three bytes into 24 bits and cuts them into four 6-bit digits, padding a short last group
// with '='. For "hello" the last group is "lo", n is 0x6C6F00, and the digits 27, 6 and 60 give
// "bG8=".
std::string base64(const std::string& data) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    // The cast to an unsigned byte matters: where char is signed, a byte such as 0xFF would be
    // sign-extended and n >> 18 would index past the 64 digits.
    std::uint32_t n = std::uint8_t(data[i]) << 16;
    if (i + 1 < data.size()) n |= std::uint8_t(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= std::uint8_t(data[i + 2]);
    out += digits[n >> 18];
    out += digits[(n >> 12) & 63];
    out += i + 1 < data.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? digits[n & 63] : '=';
  }
  return out;
}
// Answers the raw status of std::system, not an exit code, so callers compare it with 0 and read
// nothing else from it.
int run(const std::string& command) { return std::system(command.c_str()); }

// Collects what the family sends through a channel.
struct RecordingChannel : bridge::Channel {
  // Guards messages while a worker thread sends. The tests read messages and ended without it,
  // which works because they do so after the reply has arrived through the future, and the family
  // ends the channel before it replies.
  std::mutex mutex;
  std::vector<bridge::Json> messages;
  bool ended = false;
  void send(bridge::Json m) override {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(m));
  }
  void end() override { ended = true; }
};

// Keeps one folder, release server and signed package for the whole suite, and gives every test
// its own resource table. Tests write their feeds and packages into root_, which the server serves
// under /files/, then run commands through call, which turns the asynchronous answer into a return
// value.
class UpdaterTest : public testing::Test {
 protected:
  // Runs once before the first test of a suite. InstallTest inherits it and so gets a folder and
  // server of its own; the static members can be reused because one suite is torn down before the
  // next is set up.
  static void SetUpTestSuite() {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/zelmora-updater-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    server_ = services::TestServer::start(ZELMORA_UPDATER_TEST_SERVER, {root_.string()});
    ASSERT_FALSE(server_.base.empty()) << "test server did not start";
    base_ = server_.base;

    // A package of a few hundred kilobytes, so that it arrives in many chunks.
    std::mt19937 random(7);
    package_.resize(300'000);
    // The fixed seed above gives the same bytes on each run, so a failure can be repeated.
    for (auto& c : package_) c = static_cast<char>(random());
    write_file(root_ / "package.deb", package_);
    // The tool signs the file on disk, so this has to come after the package is written.
    signature_ = sign("package.deb", "test-key");
  }
  static void TearDownTestSuite() {
    server_.stop();
    fs::remove_all(root_);
  }

  // The Base64 of the .minisig file the minisign tool makes for file with key.
  static std::string sign(const std::string& file, const std::string& key, bool legacy = false) {
    // File, key and kind are all part of the name, so signatures of one package by different keys
    // do not overwrite each other. Tests also open "package.deb.test-key.minisig" directly, so a
    // change of this pattern has to be made there too.
    fs::path sig = root_ / (file + "." + key + (legacy ? ".legacy" : "") + ".minisig");
    std::string command = "minisign -S -q -s '" + (kKeys / (key + ".sec")).string() + "' -m '" +
                          (root_ / file).string() + "' -x '" + sig.string() + "'" +
                          (legacy ? " -l" : "") + " -t 'zelmora 0.2.0' >/dev/null";
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(run(command), 0) << command;
    return base64(read_file(sig));
  }

  static std::string test_key() { return base64(read_file(kKeys / "test-key.pub")); }

  // A feed served as /files/<name>.json; answers its address.
  std::string serve_feed(const std::string& name, const std::string& body) {
    // A feed of the same name is overwritten, so a test can serve case after case at one address
    // as long as each check has answered before the next is written.
    write_file(root_ / (name + ".json"), body);
    return base_ + "/files/" + name + ".json";
  }
  // The url and signature are taken as they come: tests that only run check pass dummies such as
  // "u" and "s", since check reports neither and leaves their use to the download.
  bridge::Json feed(const std::string& version, const std::string& url,
                    const std::string& signature, const std::string& key = "linux-x86_64-deb") {
    return {{"version", version},
            {"notes", "Faster bills"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{key, {{"url", url}, {"signature", signature}}}}}};
  }

  // The running version is 0.1.1, which the feed versions in the tests are chosen around. The
  // default installer is the command "false", so a test that reached an installer without asking
  // for one would get a failure.
  bridge::Family family(std::vector<std::string> endpoints,
                        std::vector<std::string> installer = {"false"}) {
    return updater_family(UpdaterConfig{std::move(endpoints),
                                        test_key(),
                                        "0.1.1",
                                        {"linux-x86_64-deb", "linux-x86_64"},
                                        std::move(installer)});
  }

  // Runs one command and waits for its answer. Only the reference "__CHANNEL__:1" resolves to the
  // given channel; without a channel it resolves to null, which the family answers as an invalid
  // onEvent.
  Reply call(bridge::Family& f, const std::string& name, bridge::Json args,
             std::shared_ptr<RecordingChannel> channel = nullptr) {
    bridge::Call c;
    c.command = "plugin:updater|" + name;
    c.name = name;
    c.args = std::move(args);
    c.resources = &resources_;
    c.channel = [channel](const std::string& ref) -> std::shared_ptr<bridge::Channel> {
      return ref == "__CHANNEL__:1" ? channel : nullptr;
    };
    // Shared because a promise cannot be copied while the family copies the respond callback into
    // its thread. It also keeps the promise valid for an answer that comes after the wait below
    // has given up.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    f.commands.at(name)(c, [promise](Reply r) { promise->set_value(std::move(r)); });
    if (future.wait_for(20s) != std::future_status::ready) {
      ADD_FAILURE() << name << " did not answer";
      return Reply::error("no answer");
    }
    return future.get();
  }

  // check, then download through a recording channel; answers the download's reply.
  Reply check_and_download(const bridge::Json& feed_json,
                           std::shared_ptr<RecordingChannel> channel) {
    auto f = family({serve_feed("feed", feed_json.dump())});
    // The id that check answers lives in resources_, so it is still valid for the download that
    // follows in the same test.
    Reply checked = call(f, "check", bridge::Json::object());
    if (checked.is_error() || !checked.json().is_object()) {
      ADD_FAILURE() << "check found no update";
      return checked;
    }
    return call(f, "download", {{"rid", checked.json()["rid"]}, {"onEvent", "__CHANNEL__:1"}},
                channel);
  }

  static inline fs::path root_;
  static inline services::TestServer server_;
  static inline std::string base_;
  static inline std::string package_;
  static inline std::string signature_;
  // gtest builds a new fixture object for each test, so ids from one test are unknown in the next.
  bridge::ResourceTable resources_;
};

TEST_F(UpdaterTest, CheckAnswersNullAnUpdateOrTheFailureText) {
  const std::string url = base_ + "/files/package.deb";
  const std::string could_not_fetch = "Could not fetch a valid release JSON from the remote";
  struct Case {
    std::string label;
    std::vector<std::string> endpoints;  // "@body" is served as a feed file
    std::string body;
    std::string expected;  // "null", "update <version>" or the error text
  };
  // Two kinds of failure are told apart here. A body that is no usable feed, such as HTML or
  // version "1.2", counts as a failed endpoint and ends in could_not_fetch, while a valid feed
  // with a missing url, signature or target key is answered with its own text.
  std::vector<Case> cases = {
      {"204 is no update, not an error", {base_ + "/status/204"}, "", "null"},
      {"the same version is no update", {"@"}, feed("0.1.1", url, "s").dump(), "null"},
      {"an older version is no update", {"@"}, feed("0.1.0", url, "s").dump(), "null"},
      {"a pre-release of the current version is older",
       {"@"},
       feed("0.1.1-rc.1", url, "s").dump(),
       "null"},
      {"a newer version", {"@"}, feed("0.2.0", url, "s").dump(), "update 0.2.0"},
      {"the generic target key when the .deb one is absent",
       {"@"},
       feed("0.2.0", url + "?generic", "s", "linux-x86_64").dump(),
       "update 0.2.0"},
      {"the single-target form",
       {"@"},
       bridge::Json{{"version", "1.0.0"}, {"url", url}, {"signature", "s"}}.dump(),
       "update 1.0.0"},
      {"a failing endpoint is skipped",
       {base_ + "/status/500", "@"},
       feed("0.2.0", url, "s").dump(),
       "update 0.2.0"},
      {"neither target key",
       {"@"},
       feed("0.2.0", url, "s", "windows-x86_64").dump(),
       "None of the fallback platforms `[linux-x86_64-deb, linux-x86_64]` were found in the "
       "response `platforms` object"},
      {"no url",
       {"@"},
       bridge::Json{{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", {{"signature", "s"}}}}}}
           .dump(),
       "the `url` field was not set on the updater response"},
      {"no signature",
       {"@"},
       bridge::Json{{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", {{"url", url}}}}}}.dump(),
       "the `signature` field was not set on the updater response"},
      {"an unreadable pub_date",
       {"@"},
       [&] {
         // Starts from a good feed and spoils only the date, so no other field can be the cause of
         // the error.
         auto f = feed("0.2.0", url, "s");
         f["pub_date"] = "yesterday";
         return f.dump();
       }(),
       "invalid value for `pub_date`: yesterday is not an RFC 3339 date-time"},
      {"not JSON", {"@"}, "<html>maintenance</html>", could_not_fetch},
      {"a version that is not semantic", {"@"}, feed("1.2", url, "s").dump(), could_not_fetch},
      {"a 404 feed", {base_ + "/files/missing.json"}, "", could_not_fetch},
      {"an unreachable feed", {"http://127.0.0.1:9/latest.json"}, "", could_not_fetch},
      {"no endpoint", {}, "", "Updater does not have any endpoints set."},
  };
  // The loop variable is not const because an endpoint of exactly "@" is replaced by the address
  // of the served body. Other endpoints are used as they are, so one case can put a failing
  // address ahead of a good feed.
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (auto& e : c.endpoints)
      if (e == "@") e = serve_feed("case", c.body);
    auto f = family(c.endpoints);
    Reply reply = call(f, "check", bridge::Json::object());
    // Folds the three kinds of answer into one string, so that a single comparison covers them all
    // and a mismatch prints what really came back.
    std::string got = reply.is_error() ? reply.error_text()
                      : reply.json().is_null()
                          ? "null"
                          : "update " + reply.json()["version"].get<std::string>();
    if (got.starts_with("update")) {
      const auto& m = reply.json();
      EXPECT_EQ(m["currentVersion"], "0.1.1");
      // rawJson has to be the feed as served, so that a page can read fields the updater itself
      // does not use.
      EXPECT_EQ(m["rawJson"], bridge::Json::parse(c.body));
      EXPECT_TRUE(m["rid"].is_number_integer());
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(UpdaterTest, CheckAnswersTheReleaseMetadata) {
  auto f = family({serve_feed("meta", feed("0.2.0", "u", "s").dump())});
  Reply reply = call(f, "check", bridge::Json::object());
  ASSERT_FALSE(reply.is_error()) << reply.error_text();
  EXPECT_EQ(reply.json()["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(reply.json()["body"], "Faster bills");
}

// Events a download sent: Started first with the announced length, Progress chunks adding up
// to the package, Finished last, then the channel's end.
void expect_events(RecordingChannel& channel, const bridge::Json& length, std::size_t size) {
  // Has to be fatal: front() and back() below would be undefined on an empty list, which is what a
  // download that failed before its first event leaves.
  ASSERT_GE(channel.messages.size(), 3u);
  EXPECT_EQ(channel.messages.front(),
            (bridge::Json{{"event", "Started"}, {"data", {{"contentLength", length}}}}));
  EXPECT_EQ(channel.messages.back(), (bridge::Json{{"event", "Finished"}}));
  std::size_t received = 0;
  // Skips the first and last message, which were checked above. With five messages, indexes 1 to 3
  // have to be Progress.
  for (std::size_t i = 1; i + 1 < channel.messages.size(); ++i) {
    EXPECT_EQ(channel.messages[i]["event"], "Progress");
    received += channel.messages[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, size);
  EXPECT_GT(channel.messages.size(), 3u) << "a package this size arrives in several chunks";
  EXPECT_TRUE(channel.ended);
}

TEST_F(UpdaterTest, DownloadAcceptsOnlyAPrehashedSignatureOfTheConfiguredKey) {
  const std::string url = base_ + "/files/package.deb";
  // The signature file with its trusted comment line changed.
  std::string sig_file = read_file(root_ / "package.deb.test-key.minisig");
  std::string altered_comment = sig_file;
  // The leading newline keeps the search from matching inside "untrusted comment: ". The searched
  // text is 18 characters long, so the 7 replaced after it are the "zelmora" that sign put there
  // with -t.
  altered_comment.replace(altered_comment.find("\ntrusted comment: ") + 18, 7, "ZELMORA");
  std::string untrusted_altered = sig_file;
  // Changes the word in the untrusted comment line, which the signature does not cover, so this
  // file still has to be accepted.
  untrusted_altered.replace(untrusted_altered.find("signature from"), 9, "SIGNATURE");
  std::string tampered = package_;
  // Flips a single bit and keeps the length, so only the signature check can notice the
  // difference.
  tampered[1000] ^= 1;
  write_file(root_ / "tampered.deb", tampered);
  struct Case {
    std::string label;
    std::string url;
    std::string signature;
    std::string expected;  // "ok" or the error text
  };
  // The error texts show how far each case got: decoding comes before the kind and key are looked
  // at, and those before the signature itself. The altered trusted comment is reported apart from
  // altered data, and the 404 never reaches the verification.
  const std::vector<Case> cases = {
      {"a good package", url, signature_, "ok"},
      {"the untrusted comment is not signed", url, base64(untrusted_altered), "ok"},
      {"another key", url, sign("package.deb", "other-key"),
       "The signature was created with a different key than the one provided"},
      {"not Base64", url, "not base64!",
       "The signature could not be decoded: it must be the Base64-encoded contents of the .sig "
       "file made for the package"},
      {"Base64 of something else", url, base64("hello"),
       "The signature could not be decoded: it must be the Base64-encoded contents of the .sig "
       "file made for the package"},
      {"a legacy signature", url, sign("package.deb", "test-key", true),
       "Legacy signatures are not accepted: sign the package prehashed"},
      {"a tampered package", base_ + "/files/tampered.deb", signature_,
       "The signature verification failed"},
      {"a tampered trusted comment", url, base64(altered_comment),
       "The signature verification failed: the trusted comment was altered"},
      {"a missing package", base_ + "/files/missing.deb", signature_,
       "Download request failed with status: 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto channel = std::make_shared<RecordingChannel>();
    Reply reply = check_and_download(feed("0.2.0", c.url, c.signature), channel);
    EXPECT_EQ(reply.is_error() ? reply.error_text() : "ok", c.expected);
    if (c.expected == "ok") {
      EXPECT_TRUE(reply.json().is_number_integer());
    }
  }
}

TEST_F(UpdaterTest, DownloadEventsAnnounceTheLengthOrNullWithout) {
  // The two routes serve the same file, /files/ with its length announced and /stream/ without.
  // The second has to report contentLength as null, not as 0, while the chunks still add up to the
  // full size.
  for (const auto& [route, length] : {std::pair{"/files/", bridge::Json(package_.size())},
                                      std::pair{"/stream/", bridge::Json()}}) {
    SCOPED_TRACE(route);
    auto channel = std::make_shared<RecordingChannel>();
    Reply reply =
        check_and_download(feed("0.2.0", base_ + route + "package.deb", signature_), channel);
    ASSERT_FALSE(reply.is_error()) << reply.error_text();
    expect_events(*channel, length, package_.size());
  }
}

TEST_F(UpdaterTest, TheDebTargetKeyIsPreferredOverTheGenericOne) {
  bridge::Json both = feed("0.2.0", base_ + "/files/package.deb", signature_);
  // The generic entry points to a file that does not exist, so choosing it would show up as a
  // failed download.
  both["platforms"]["linux-x86_64"] = {{"url", base_ + "/files/missing.deb"},
                                       {"signature", signature_}};
  Reply reply = check_and_download(both, std::make_shared<RecordingChannel>());
  EXPECT_FALSE(reply.is_error()) << reply.error_text();
}

TEST_F(UpdaterTest, AcceptsTheFeedAndSignatureTheReleaseScriptWrites) {
  const fs::path tree = root_ / "deb-tree";
  fs::create_directories(tree / "DEBIAN");
  // A control file is all that dpkg-deb needs here to build a package, which gives the release
  // script a real .deb to read.
  write_file(tree / "DEBIAN" / "control",
             "Package: zelmora\nVersion: 0.3.0\nArchitecture: amd64\nMaintainer: t <t@t>\n"
             "Description: t\n");
  const fs::path deb = root_ / "zelmora_0.3.0_amd64.deb";
  ASSERT_EQ(run("dpkg-deb -b '" + tree.string() + "' '" + deb.string() + "' >/dev/null"), 0);
  write_file(root_ / "notes.txt", "Faster bills\n");
  // The script writes its output into root_, the folder the server serves, so the feed it makes is
  // then found at /files/latest.json and its --url has to match that route.
  ASSERT_EQ(run(std::string(ZELMORA_RELEASE_SCRIPT) + " '" + deb.string() + "' --key '" +
                (kKeys / "test-key.sec").string() + "' --url " + base_ + "/files/ --notes '" +
                (root_ / "notes.txt").string() + "' --out '" + root_.string() + "' >/dev/null"),
            0);

  auto f = family({base_ + "/files/latest.json"});
  Reply checked = call(f, "check", bridge::Json::object());
  ASSERT_FALSE(checked.is_error()) << checked.error_text();
  ASSERT_TRUE(checked.json().is_object());
  EXPECT_EQ(checked.json()["version"], "0.3.0");
  // The notes file ends in a newline but the answered body must not.
  EXPECT_EQ(checked.json()["body"], "Faster bills");
  // The script sets the date itself, so only its format can be checked.
  EXPECT_TRUE(is_rfc3339(checked.json()["date"].get<std::string>()));
  Reply downloaded =
      call(f, "download", {{"rid", checked.json()["rid"]}, {"onEvent", "__CHANNEL__:1"}},
           std::make_shared<RecordingChannel>());
  EXPECT_FALSE(downloaded.is_error()) << downloaded.error_text();
}

class InstallTest : public UpdaterTest {
 protected:
  // A stand-in installer: records its arguments and the package it was given, then exits with
  // the given status.
  std::vector<std::string> stand_in(int status) {
    fs::path script = root_ / "installer.sh";
    // The empty loop leaves the last argument in $last, which is the package path the family
    // appends. The script copies that file because the temporary folder it lies in is removed
    // after the installer ends.
    write_file(script,
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (root_ / "installer-args").string() +
                   "'\nfor last; do :; done\ncp \"$last\" '" + (root_ / "installed.deb").string() +
                   "'\nexit " + std::to_string(status) + "\n");
    fs::permissions(script, fs::perms::owner_all);
    fs::remove(root_ / "installer-args");
    fs::remove(root_ / "installed.deb");
    // The extra argument lets a test see that configured arguments are kept and come before the
    // package path.
    return {script.string(), "--stand-in"};
  }
  // check then download_and_install of the package served as file, signed by its signature.
  Reply update_with(const std::string& file, const std::string& signature,
                    std::vector<std::string> installer) {
    auto f = family({serve_feed("feed", feed("0.2.0", base_ + "/files/" + file, signature).dump())},
                    std::move(installer));
    Reply checked = call(f, "check", bridge::Json::object());
    EXPECT_TRUE(checked.json().is_object());
    auto channel = std::make_shared<RecordingChannel>();
    return call(f, "download_and_install",
                {{"rid", checked.json()["rid"]}, {"onEvent", "__CHANNEL__:1"}}, channel);
  }
};

TEST_F(InstallTest, HandsTheVerifiedPackageToTheInstallerAndWaitsForIt) {
  Reply reply = update_with("package.deb", signature_, stand_in(0));
  ASSERT_FALSE(reply.is_error()) << reply.error_text();
  std::string args = read_file(root_ / "installer-args");
  EXPECT_TRUE(args.starts_with("--stand-in\n/")) << args;
  EXPECT_TRUE(args.ends_with("/zelmora-0.2.0-installer.deb\n")) << args;
  EXPECT_EQ(read_file(root_ / "installed.deb"), package_);
  // The temporary folder is gone once the installer has ended.
  std::string path = args.substr(11, args.size() - 12);
  EXPECT_FALSE(fs::exists(path)) << path;
}

// The archive holds the signature file first, and its name contains ".deb" without ending in it.
// The test passes only if the entry is picked by its ending and not by its position. The signature
// checked is the one made over the archive, not over the .deb within.
TEST_F(InstallTest, UnpacksTheDebFromAZipArchive) {
  ASSERT_EQ(run("cd '" + root_.string() + "' && rm -f package.zip && zip -q package.zip " +
                "package.deb.test-key.minisig package.deb"),
            0);
  Reply reply = update_with("package.zip", sign("package.zip", "test-key"), stand_in(0));
  ASSERT_FALSE(reply.is_error()) << reply.error_text();
  EXPECT_EQ(read_file(root_ / "installed.deb"), package_);
}

TEST_F(InstallTest, ReportsAFailingInstallerAndNeverStartsOneForABadPackage) {
  Reply failed = update_with("package.deb", signature_, stand_in(3));
  EXPECT_EQ(failed.is_error() ? failed.error_text() : "",
            "the installer failed with exit status 3");

  // Calling stand_in again removes the installer-args that the failed run above left behind;
  // without that the last check would find the old file.
  auto installer = stand_in(0);
  Reply refused = update_with("package.deb", sign("package.deb", "other-key"), installer);
  EXPECT_TRUE(refused.is_error());
  EXPECT_FALSE(fs::exists(root_ / "installer-args"));
}

TEST_F(InstallTest, InstallNeedsADownloadedPackage) {
  auto f = family({serve_feed("feed", feed("0.2.0", "u", "s").dump())}, stand_in(0));
  Reply checked = call(f, "check", bridge::Json::object());
  auto rid = checked.json()["rid"];
  Reply reply = call(f, "install", {{"updateRid", rid}, {"bytesRid", 999}});
  EXPECT_EQ(reply.error_text(), "resource id 999 is invalid");
  // The id exists but belongs to an update, so the lookup has to go by type as well as by number.
  Reply swapped = call(f, "install", {{"updateRid", rid}, {"bytesRid", rid}});
  EXPECT_TRUE(swapped.is_error()) << "an update id is not a package";
}

TEST_F(UpdaterTest, ZipArchivesAreCheckedBeforeTheirPackageIsUsed) {
  // The rm comes first because zip adds to an archive that already exists instead of starting a
  // new one.
  auto zip = [&](const std::string& name, const std::string& options, const std::string& files) {
    EXPECT_EQ(run("cd '" + root_.string() + "' && rm -f " + name + " && zip -q " + options + " " +
                  name + " " + files),
              0);
    return read_file(root_ / name);
  };
  write_file(root_ / "readme.txt", "not a package");
  const std::string deflated = zip("deflated.zip", "", "readme.txt package.deb");
  std::string damaged = deflated;
  // The first "package.deb" in the archive is the name in the entry's own header, directly ahead
  // of its data, so 200 bytes further on lies within the 300,000-byte package.
  damaged[deflated.find("package.deb") + 200] ^= 0x55;  // inside the compressed data
  struct Case {
    std::string label;
    std::string archive;
    std::string expected;  // "package" or the error text
  };
  // Cutting the archive in half loses the directory that a ZIP keeps at its end. The last case is
  // nothing but the four-byte signature, enough for looks_like_zip, so extract_zip_entry has to
  // deal with it.
  const std::vector<Case> cases = {
      {"deflated", deflated, "package"},
      {"stored", zip("stored.zip", "-0", "package.deb readme.txt"), "package"},
      {"no .deb inside", zip("readme.zip", "", "readme.txt"), "the archive holds no .deb package"},
      {"cut short", deflated.substr(0, deflated.size() / 2), "the archive is damaged"},
      {"damaged data", damaged, "the archive is damaged"},
      {"not a ZIP at all", "PK\x03\x04", "the archive is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.archive.data()),
                                        c.archive.size());
    EXPECT_TRUE(looks_like_zip(bytes));
    auto entry = extract_zip_entry(bytes, ".deb");
    if (c.expected == "package") {
      ASSERT_TRUE(entry) << entry.error();
      EXPECT_EQ(entry->name, "package.deb");
      EXPECT_EQ(std::string(entry->data.begin(), entry->data.end()), package_);
    } else {
      EXPECT_EQ(entry ? "package" : entry.error(), c.expected);
    }
  }
}

TEST(SemVer, OrdersBySemanticVersionPrecedence) {
  // Each version is compared with its neighbour in both directions. The pairs cover the less
  // obvious rules: a numeric identifier sorts below a text one (alpha.1 before alpha.beta),
  // numbers compare by value (beta.2 before beta.11), and a pre-release comes before its release.
  const std::vector<std::string> ascending = {
      "0.1.0",        "0.1.1-alpha",   "0.1.1-alpha.1", "0.1.1-alpha.beta",
      "0.1.1-beta.2", "0.1.1-beta.11", "0.1.1-rc.1",    "0.1.1",
      "0.1.2",        "0.10.0",        "1.0.0+build.5"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto a = parse_semver(ascending[i]), b = parse_semver(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(compare_semver(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_semver(*b, *a), 0);
  }
  // Covers a missing part, a "v" prefix, leading zeros in the core and in a numeric pre-release
  // identifier, an empty pre-release, a part that is no number, and empty input.
  for (const char* bad : {"1.2", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.x", ""})
    EXPECT_FALSE(parse_semver(bad)) << bad;
}

}  // namespace
}  // namespace zelmora::updater
