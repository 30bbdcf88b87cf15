/*
 * Drives the http command family from outside, one command at a time as the bridge would, against
 * a python server on the loopback address. Most tests prepare a request with fetch, send it with
 * fetch_send and then drain the body with fetch_read_body; the ids each command answers are looked
 * up in the fixture's resource table by the next one. Calls that have to block while another
 * command runs go to a second thread through start and are collected with Pending::get. Expected
 * error texts are compared in full, so rewording one in the services breaks these tests.
 */
#include "services/http/http_family.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <thread>

#include "services/common/test_call.h"
#include "services/common/test_server.h"

namespace zelmora::http {
namespace {

using bridge::Bytes;
using bridge::Json;
using bridge::Reply;
using namespace std::chrono_literals;

// The loopback test server, one per test suite.
Json pairs(std::initializer_list<std::pair<std::string, std::string>> list) {
  // Starting from an array keeps an empty list as [] instead of null. Each entry becomes a
  // two-element array, the [name, value] form that parse_client_config demands.
  Json out = Json::array();
  for (const auto& [name, value] : list) out.push_back({name, value});
  return out;
}

// googletest builds a new fixture object for each test, so scope_, resources_ and family_ start
// fresh and a test may clear scope_ freely. Only the static server_ and base_ are shared across
// the suite.
class HttpFamilyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = services::TestServer::start(ZELMORA_HTTP_TEST_SERVER);
    ASSERT_FALSE(server_.base.empty()) << "test server did not start";
    base_ = server_.base;
  }
  static void TearDownTestSuite() { server_.stop(); }

  // Passing the same resources_ table each time is what lets a rid from one call be found by the
  // next. The wait is bounded by answer_of's default of 10 seconds, after which the reply is the
  // error "no answer".
  Reply call(const std::string& name, Json args) {
    bridge::Call c;
    c.command = "plugin:http|" + name;
    c.name = name;
    c.args = std::move(args);
    c.origin = "zelmora://localhost";
    c.scope = scope_;
    c.resources = &resources_;
    return services::answer_of(family_, c);
  }
  Json config(const std::string& url, Json extra = Json::object()) {
    Json c = {{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"data", nullptr}};
    // update replaces whole top-level keys: an extra "headers" list takes the place of the empty
    // one, and "method" overrides GET.
    c.update(extra);
    return c;
  }
  // Starts a call on another thread; the reply is read with .get().
  struct Pending {
    // get may be called once, since a second join would throw. It must also run before the object
    // is destroyed, because destroying a joinable std::thread terminates the process. The join
    // makes the other thread's write to reply visible here.
    std::thread thread;
    std::optional<Reply> reply;
    Reply get() {
      thread.join();
      return *reply;
    }
  };
  std::unique_ptr<Pending> start(const std::string& name, Json args) {
    auto p = std::make_unique<Pending>();
    // The thread writes through a raw pointer to the heap object, which stays put when the
    // unique_ptr is returned. name and args are copied because the thread can outlive this
    // function's parameters.
    p->thread = std::thread([this, raw = p.get(), name, args] { raw->reply = call(name, args); });
    return p;
  }
  // fetch then fetch_send; the send's reply.
  Reply send(const Json& client_config) {
    // A refusal by fetch is returned as it is, so callers see one reply whichever step failed.
    Reply prepared = call("fetch", {{"clientConfig", client_config}});
    if (prepared.is_error()) return prepared;
    return call("fetch_send", {{"rid", prepared.json()}});
  }
  // The last byte of each chunk is a flag, not content: 0 means more may follow, 1 means the end.
  // The end flag is expected alone in its chunk, so the loop strips one byte from each earlier
  // chunk and returns on {1}.
  Bytes read_all(std::uint32_t rid) {
    Bytes body;
    for (;;) {
      Reply chunk = call("fetch_read_body", {{"rid", rid}});
      if (chunk.is_error()) {
        ADD_FAILURE() << chunk.error_text();
        return body;
      }
      Bytes bytes = chunk.raw();
      EXPECT_FALSE(bytes.empty());
      if (bytes.back() == 1) {
        EXPECT_EQ(bytes.size(), 1u);
        return body;
      }
      body.insert(body.end(), bytes.begin(), bytes.end() - 1);
    }
  }
  static std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }
  // Names match without regard to case and the first match wins. The "(none)" text lets a test
  // assert that a header is absent with a plain comparison.
  static std::string header(const Json& pairs, const std::string& name) {
    for (const auto& p : pairs)
      if (strcasecmp(p[0].get<std::string>().c_str(), name.c_str()) == 0) return p[1];
    return "(none)";
  }

  static inline services::TestServer server_;
  static inline std::string base_;
  // The port is a wildcard because the server reports its own port at start.
  std::vector<std::string> scope_ = {"http://127.0.0.1:*"};
  bridge::ResourceTable resources_;
  bridge::Family family_ = http_family();
};

TEST_F(HttpFamilyTest, SendsTheRequestWithTheBridgeHeaders) {
  Reply sent = send(
      config(base_ + "/echo?x=1",
             {{"method", "POST"}, {"headers", pairs({{"X-Custom", "a"}, {"Range", "bytes=0-"}})}}));
  ASSERT_FALSE(sent.is_error()) << sent.error_text();
  const Json& answer = sent.json();
  EXPECT_EQ(answer["status"], 200);
  EXPECT_EQ(answer["statusText"], "OK");
  EXPECT_EQ(answer["url"], base_ + "/echo?x=1");
  EXPECT_EQ(header(answer["headers"], "X-Test"), "yes");
  Json echo = Json::parse(text(read_all(answer["rid"])));
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(header(echo["headers"], "Content-Length"), "0");
  EXPECT_EQ(header(echo["headers"], "X-Custom"), "a");
  EXPECT_EQ(header(echo["headers"], "Accept-Encoding"), "identity");
  EXPECT_EQ(header(echo["headers"], "User-Agent"), "zelmora-http/0.1.1");
  EXPECT_EQ(header(echo["headers"], "Origin"), "zelmora://localhost");
  // libcurl can add a Content-Type of its own to a POST; this checks that none reaches the server
  // unless the page set it.
  EXPECT_EQ(header(echo["headers"], "Content-Type"), "(none)");
  // The body id ended with its last chunk.
  EXPECT_TRUE(call("fetch_read_body", {{"rid", answer["rid"]}}).is_error());
}

TEST_F(HttpFamilyTest, SendsBodiesAndTheGivenUserAgent) {
  Reply sent =
      send(config(base_ + "/echo",
                  {{"method", "PUT"},
                   {"headers", pairs({{"User-Agent", "mine"}, {"Content-Type", "text/plain"}})},
                   {"data", {104, 105, 0, 255}}}));
  ASSERT_FALSE(sent.is_error()) << sent.error_text();
  Json echo = Json::parse(text(read_all(sent.json()["rid"])));
  EXPECT_EQ(echo["method"], "PUT");
  // Four bytes were sent, but the expected text has five: h, i, NUL, and the two UTF-8 bytes of
  // U+00FF. The explicit length keeps the NUL from ending the string early.
  EXPECT_EQ(echo["body"], std::string("hi\0\xc3\xbf", 5));  // latin-1 echo of 0xFF
  EXPECT_EQ(header(echo["headers"], "User-Agent"), "mine");
  EXPECT_EQ(header(echo["headers"], "Content-Length"), "4");
}

// An HTTP error status such as 404 is still a successful send; only its status tells the page.
TEST_F(HttpFamilyTest, EmptyBodiesEndOnTheFirstRead) {
  for (const char* path : {"/status/204", "/empty", "/status/404"}) {
    Reply sent = send(config(base_ + path));
    ASSERT_FALSE(sent.is_error()) << path << ": " << sent.error_text();
    Reply chunk = call("fetch_read_body", {{"rid", sent.json()["rid"]}});
    ASSERT_TRUE(chunk.is_bytes()) << path;
    EXPECT_EQ(chunk.raw(), Bytes{1}) << path;
  }
}

// /redirect/3 leads through /redirect/2 and /redirect/1 to /echo, three hops. A limit of 0 hands
// back the 302 itself, while a limit of 2 is used up on reaching /redirect/1, whose further
// redirect is the error.
TEST_F(HttpFamilyTest, FollowsRedirectsWithinTheLimitAndScope) {
  Reply followed = send(config(base_ + "/redirect/3"));
  ASSERT_FALSE(followed.is_error()) << followed.error_text();
  EXPECT_EQ(followed.json()["url"], base_ + "/echo");
  EXPECT_EQ(followed.json()["status"], 200);

  Reply none = send(config(base_ + "/redirect/3", {{"maxRedirections", 0}}));
  ASSERT_FALSE(none.is_error()) << none.error_text();
  EXPECT_EQ(none.json()["status"], 302);
  EXPECT_EQ(none.json()["url"], base_ + "/redirect/3");

  Reply two = send(config(base_ + "/redirect/3", {{"maxRedirections", 2}}));
  ASSERT_TRUE(two.is_error());
  EXPECT_EQ(two.error_text(), "too many redirects: " + base_ + "/redirect/1");

  std::string outside = "http://localhost:1/echo";
  Reply escaped = send(config(base_ + "/to?url=" + outside));
  ASSERT_TRUE(escaped.is_error());
  EXPECT_EQ(escaped.error_text(), "url not allowed on the configured scope: " + outside);
}

TEST_F(HttpFamilyTest, RefusesWithTheDocumentedTexts) {
  struct Case {
    Json config;
    std::string error;
  } cases[] = {
      {config("ftp://127.0.0.1/x"), "scheme ftp not supported"},
      {config("file:///etc/passwd"), "scheme file not supported"},
      {config("http://example.com/"),
       "url not allowed on the configured scope: http://example.com/"},
      {config("http://127.0.0.1:1@example.com/"),
       "url not allowed on the configured scope: http://127.0.0.1:1@example.com/"},
      {config(base_ + "/echo", {{"danger", {{"acceptInvalidCerts", true}}}}),
       "dangerous settings used but are not enabled"},
      {config("data:text/plain"), "failed to process data url"},
      {config("data:;base64,@@@"), "failed to decode data url into bytes"},
      {config(base_ + "/echo", {{"headers", pairs({{"X-A", "1\r\nX-Injected: 1"}})}}),
       "invalid args `clientConfig` for command `fetch`: expected valid header names and values"},
  };
  for (const auto& c : cases) {
    Reply r = call("fetch", {{"clientConfig", c.config}});
    ASSERT_TRUE(r.is_error()) << c.config.dump();
    EXPECT_EQ(r.error_text(), c.error);
  }
  EXPECT_EQ(call("fetch", Json::object()).error_text(),
            "command fetch missing required key clientConfig");
  scope_.clear();  // no allow-list: nothing is allowed
  EXPECT_EQ(call("fetch", {{"clientConfig", config(base_ + "/echo")}}).error_text(),
            "url not allowed on the configured scope: " + base_ + "/echo");
}

// The second case lacks its padding and still decodes; in the third, %20 becomes a space while the
// incomplete %2 stays as written.
TEST_F(HttpFamilyTest, DecodesDataUrlsLocally) {
  struct Case {
    std::string url, body, type;
  } cases[] = {
      {"data:text/plain;base64,aGVsbG8=", "hello", "text/plain"},
      {"data:;base64,aGVsbG8", "hello", "text/plain;charset=US-ASCII"},
      {"data:,a%20b%2", "a b%2", "text/plain;charset=US-ASCII"},
      {"data:application/json,", "", "application/json"},
  };
  scope_.clear();  // data: URLs need no allow-list
  for (const auto& c : cases) {
    Reply sent = send(config(c.url));
    ASSERT_FALSE(sent.is_error()) << c.url << ": " << sent.error_text();
    EXPECT_EQ(sent.json()["status"], 200);
    EXPECT_EQ(sent.json()["url"], c.url);
    EXPECT_EQ(header(sent.json()["headers"], "content-type"), c.type);
    EXPECT_EQ(text(read_all(sent.json()["rid"])), c.body) << c.url;
  }
}

TEST_F(HttpFamilyTest, CancelsBeforeAndDuringTheRequestAndTheBody) {
  // Before the send.
  Reply prepared = call("fetch", {{"clientConfig", config(base_ + "/echo")}});
  EXPECT_EQ(call("fetch_cancel", {{"rid", prepared.json()}}).json(), nullptr);
  EXPECT_EQ(call("fetch_send", {{"rid", prepared.json()}}).error_text(), "Request canceled");

  // While waiting for the answer's head.
  prepared = call("fetch", {{"clientConfig", config(base_ + "/hang")}});
  auto pending = start("fetch_send", {{"rid", prepared.json()}});
  // Gives the send time to reach the server. Were the cancel to come first, fetch_send would
  // answer the same text, but the abort of a running transfer would go untested.
  std::this_thread::sleep_for(200ms);
  call("fetch_cancel", {{"rid", prepared.json()}});
  Reply cancelled = pending->get();
  ASSERT_TRUE(cancelled.is_error());
  EXPECT_EQ(cancelled.error_text(), "Request canceled");

  // During the body, with a read waiting for more bytes.
  Reply sent = send(config(base_ + "/slow"));
  ASSERT_FALSE(sent.is_error()) << sent.error_text();
  std::uint32_t body = sent.json()["rid"];
  Reply first = call("fetch_read_body", {{"rid", body}});
  ASSERT_TRUE(first.is_bytes());
  EXPECT_EQ(text(first.raw()), std::string("first") + '\0');
  auto waiting = start("fetch_read_body", {{"rid", body}});
  // The read must be waiting before the cancel: fetch_cancel_body removes the id, and a later read
  // would answer that the id is invalid instead.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(call("fetch_cancel_body", {{"rid", body}}).json(), nullptr);
  EXPECT_EQ(waiting->get().error_text(), "Request canceled");
  EXPECT_TRUE(call("fetch_read_body", {{"rid", body}}).is_error());
  // Cancelling again, after the end, has no effect.
  EXPECT_EQ(call("fetch_cancel_body", {{"rid", body}}).json(), nullptr);
}

TEST_F(HttpFamilyTest, StreamsLargeBodiesWhileOtherRequestsAreInFlight) {
  // A send that stays open during the big transfers.
  Reply hang = call("fetch", {{"clientConfig", config(base_ + "/hang")}});
  auto hanging = start("fetch_send", {{"rid", hang.json()}});
  const std::size_t n = 3'000'000;
  Reply a = send(config(base_ + "/big?n=" + std::to_string(n)));
  // Sent before the first body is read, so both transfers are open together with the hanging one.
  Reply b = send(config(base_ + "/big?n=" + std::to_string(n / 3)));
  ASSERT_FALSE(a.is_error() || b.is_error());
  Bytes body_a = read_all(a.json()["rid"]);
  Bytes body_b = read_all(b.json()["rid"]);
  ASSERT_EQ(body_a.size(), n);
  ASSERT_EQ(body_b.size(), n / 3);
  // The step of 4099 is 16 * 256 + 3, so the expected value moves by 3 each time (0, 3, 6, ...),
  // which exposes blocks that were lost, repeated or swapped.
  for (std::size_t i = 0; i < n; i += 4099) ASSERT_EQ(body_a[i], i % 256) << i;
  call("fetch_cancel", {{"rid", hang.json()}});
  EXPECT_EQ(hanging->get().error_text(), "Request canceled");
}

}  // namespace
}  // namespace zelmora::http
