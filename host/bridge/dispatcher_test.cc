/*
 * Sends whole calls through a Dispatcher, from command name, JSON arguments and page address to
 * the reply, and compares the exact texts. The fixture joins the product permission set to the
 * opener family and the own commands, but hands them lambdas that record launches and prints in
 * its fields. Tests set those fields before a call and read them after it. Channels are covered
 * twice: once by resolving references inside a handler, and once by driving an IndexedChannel
 * without a dispatcher.
 */
#include "host/bridge/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/bridge/own_commands.h"
#include "services/opener/opener_family.h"

namespace zelmora::bridge {
namespace {

// The origin of this address is the one product_permissions admits, so a call that names no page
// passes the origin check.
constexpr char kPage[] = "zelmora://localhost/index.html";

// The lambdas registered in the constructor capture this, so a fixture must stay where it was
// built: a copy's dispatcher would still write into the original's fields.
struct Fixture {
  std::vector<std::vector<std::string>> launched;
  std::optional<std::string> print_error;
  int prints = 0;
  std::optional<PrintPage> print_page;
  // Declared last and so destroyed first, while the fields its handlers refer to still exist.
  Dispatcher dispatcher{product_permissions()};

  Fixture() {
    dispatcher.add_family(opener::opener_family([this](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      // An empty optional tells the opener that the launch succeeded, and the call then answers
      // null.
      return std::optional<std::string>();
    }));
    // The permission set must admit the name: with a family it doesn't list, the call would be
    // refused before the throwing handler ran.
    Family faulty{"cache", {}};
    faulty.commands["stats"] = [](const Call&, Respond) { throw std::runtime_error("boom"); };
    dispatcher.add_family(faulty);
    dispatcher.set_own_handler(
        own_commands([this](WebViewHandle, std::optional<PrintPage> page, PrintDone done) {
          // Counts only requests that got past the permission and argument checks. The done call
          // below runs before this lambda returns, as call() needs.
          ++prints;
          print_page = page;
          done(print_error);
        }));
  }

  // Calls synchronously-answering handlers and returns the one reply.
  Reply call(const std::string& command, Json args = Json::object(),
             const std::string& page = kPage) {
    // The reply callback refers to these locals, so a handler that answered after dispatch
    // returned would write to dead variables. Only handlers that answer at once can be tested this
    // way.
    std::optional<Reply> reply;
    int answers = 0;
    dispatcher.dispatch(Request{command, std::move(args), page, {}}, [&](Reply r) {
      ++answers;
      reply = std::move(r);
    });
    // Catches both a missing and a repeated answer. With none, the fallback error below lets the
    // test go on instead of reading an empty optional.
    EXPECT_EQ(answers, 1) << command;
    return reply ? *reply : Reply::error("no answer");
  }
};

// A value is dumped as JSON, so a string keeps its quotes, while an error text comes out bare; the
// expected texts can thus tell "boom" the error from "boom" the value. A bytes reply would throw
// in json().
std::string text(const Reply& r) { return r.is_error() ? r.error_text() : r.json().dump(); }

// The rows separate refusal from absence: http|fetch is not in the permission set and is "not
// allowed", while menu|append is in it but has no handler and is "not found".
TEST(Dispatcher, AnswersWithTheExactTexts) {
  Fixture f;
  struct {
    const char* command;
    Json args;
    std::string expected;
  } cases[] = {
      {"greet", {{"name", "Asha"}}, "\"Hello, Asha! You've been greeted from C++!\""},
      {"greet", Json::object(), "command greet missing required key name"},
      {"greet", {{"name", 5}}, "invalid args `name` for command `greet`: expected a string"},
      {"frobnicate", Json::object(), "Command frobnicate not found"},
      {"plugin:http|fetch", Json::object(), "Command plugin:http|fetch not allowed by ACL"},
      {"plugin:webview|print", Json::object(), "Command plugin:webview|print not allowed by ACL"},
      {"plugin:nothing|here", Json::object(), "Command plugin:nothing|here not allowed by ACL"},
      // Admitted by the set but implemented by no family.
      {"plugin:menu|append", Json::object(), "Command plugin:menu|append not found"},
      {"plugin:cache", Json::object(), "Command plugin:cache not found"},
      {"plugin:app|version", Json::object(), "\"0.1.1\""},
      {"plugin:app|name", Json::object(), "\"zelmora\""},
      {"plugin:app|identifier", Json::object(), "\"com.quorvane.zelmora\""},
      {"plugin:resources|close", Json::object(), "command close missing required key rid"},
      {"plugin:resources|close", {{"rid", 99}}, "resource id 99 is invalid"},
      // A throwing handler still answers once, with a rejection.
      {"plugin:cache|stats", Json::object(), "boom"},
      {"plugin:opener|open_url",
       {{"url", "file:///etc/passwd"}},
       "Not allowed to open url file:///etc/passwd"},
      {"plugin:opener|open_url", Json::object(), "command open_url missing required key url"},
      {"plugin:opener|reveal_item_in_dir",
       {{"path", "relative/x"}},
       "path relative/x does not exist"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(f.call(c.command, c.args)), c.expected) << c.command;
  // Both the out-of-scope address and the nonexistent path must be turned down before the launcher
  // is reached.
  EXPECT_TRUE(f.launched.empty());
}

TEST(Dispatcher, ForeignOriginCanCallNothing) {
  Fixture f;
  // The first page has another scheme and host, the next two yield an empty origin, and the last
  // shares the scheme but not the host.
  for (const char* page : {"http://127.0.0.1:5555/", "about:blank", "", "zelmora://evil/"}) {
    EXPECT_EQ(text(f.call("greet", {{"name", "x"}}, page)), "Command greet not allowed by ACL");
    EXPECT_EQ(text(f.call("print_webview", {}, page)), "Command print_webview not allowed by ACL");
    EXPECT_EQ(text(f.call("plugin:app|version", {}, page)),
              "Command plugin:app|version not allowed by ACL");
  }
  // A refused print must never reach the requester, not merely answer with an error.
  EXPECT_EQ(f.prints, 0);
}

TEST(Dispatcher, PrintWebviewResolvesNullOrTheQueueError) {
  Fixture f;
  EXPECT_EQ(text(f.call("print_webview")), "null");
  f.print_error = "the web view is gone";
  EXPECT_EQ(text(f.call("print_webview")), "the web view is gone");
  // The failed print counts too, since its error came from the requester itself.
  EXPECT_EQ(f.prints, 2);
}

TEST(Dispatcher, PrintWebviewPassesThePaperOrRefusesAMalformedOne) {
  Fixture f;
  EXPECT_EQ(text(f.call("print_webview", {{"page", {{"width_mm", 58}, {"height_mm", 140.5}}}})),
            "null");
  ASSERT_TRUE(f.print_page);
  EXPECT_EQ(f.print_page->width_mm, 58);
  EXPECT_EQ(f.print_page->height_mm, 140.5);
  // The margin was left out of the call, so it falls back to 0.
  EXPECT_EQ(f.print_page->margin_mm, 0);
  // An explicit null means the same as no page at all: the requester runs and gets an empty
  // optional, which replaces the sheet recorded above.
  EXPECT_EQ(text(f.call("print_webview", {{"page", nullptr}})), "null");
  EXPECT_FALSE(f.print_page);

  const std::string refusal =
      "invalid args `page` for command `print_webview`: expected an object with width_mm and "
      "height_mm up to 5000 and a margin_mm leaving room to print";
  // In turn: not an object, no height, a width given as text, a zero width, a height above 5000, a
  // margin that uses up the width (2 × 40 = 80), and a negative margin.
  for (const Json& page :
       {Json("A4"), Json{{"width_mm", 80}}, Json{{"width_mm", "80"}},
        Json{{"width_mm", 0}, {"height_mm", 100}}, Json{{"width_mm", 80}, {"height_mm", 1e9}},
        Json{{"width_mm", 80}, {"height_mm", 100}, {"margin_mm", 40}},
        Json{{"width_mm", 80}, {"height_mm", 100}, {"margin_mm", -1}}}) {
    EXPECT_EQ(text(f.call("print_webview", {{"page", page}})), refusal) << page.dump();
  }
  // Only the two accepted calls printed; none of the malformed pages got through.
  EXPECT_EQ(f.prints, 2);
}

TEST(Dispatcher, OpenerLaunchesInScopeUrlsAndFolders) {
  Fixture f;
  EXPECT_EQ(text(f.call("plugin:opener|open_url", {{"url", "https://quorvane.com/"}})), "null");
  EXPECT_EQ(text(f.call("plugin:opener|reveal_item_in_dir", {{"path", "/etc/hostname"}})), "null");
  // Stops the test here on a wrong count, because the lines below index into the vector.
  ASSERT_EQ(f.launched.size(), 2u);
  EXPECT_EQ(f.launched[0], (std::vector<std::string>{"xdg-open", "https://quorvane.com/"}));
  // Revealing a file opens the folder that holds it, so /etc/hostname becomes /etc.
  EXPECT_EQ(f.launched[1], (std::vector<std::string>{"xdg-open", "/etc"}));
}

TEST(Dispatcher, ResourcesCloseInvalidatesTheId) {
  Fixture f;
  auto rid = f.dispatcher.resources().add(std::make_shared<Resource>());
  EXPECT_EQ(text(f.call("plugin:resources|close", {{"rid", rid}})), "null");
  EXPECT_FALSE(f.dispatcher.resources().get<Resource>(rid));
  // Closing twice is an error, not a silent success, because the first close took the object out
  // of the table.
  EXPECT_EQ(text(f.call("plugin:resources|close", {{"rid", rid}})),
            "resource id " + std::to_string(rid) + " is invalid");
}

TEST(Dispatcher, ChannelReferencesReachTheFactory) {
  Fixture f;
  std::vector<std::uint64_t> made;
  f.dispatcher.set_channel_factory([&](WebViewHandle, std::uint64_t id) {
    made.push_back(id);
    return std::make_shared<IndexedChannel>([](Json) {});
  });
  // Borrows a family and command that the product set admits, so that the probe handler is reached
  // through the normal permission check.
  Family probe{"updater", {}};
  probe.commands["check"] = [](const Call& call, Respond respond) {
    bool ok = call.channel("__CHANNEL__:42") != nullptr;
    // Malformed references must give null: a number that isn't one, a missing prefix, and a prefix
    // with nothing after it.
    bool bad = call.channel("__CHANNEL__:x") == nullptr && call.channel("42") == nullptr &&
               call.channel("__CHANNEL__:") == nullptr;
    respond(Reply::value(ok && bad));
  };
  f.dispatcher.add_family(probe);
  EXPECT_EQ(text(f.call("plugin:updater|check")), "true");
  // The factory ran once, with the parsed number; the malformed references never reached it.
  EXPECT_EQ(made, std::vector<std::uint64_t>{42});
}

// The end marker takes the next index, here 2 after messages 0 and 1. After it, a further send or
// end posts nothing, so three posts come from five calls.
TEST(IndexedChannel, NumbersMessagesAndEndsOnce) {
  std::vector<Json> posted;
  IndexedChannel channel([&](Json j) { posted.push_back(j); });
  channel.send("a");
  channel.send(Json{{"k", 1}});
  channel.end();
  channel.send("late");
  channel.end();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0], (Json{{"index", 0}, {"message", "a"}}));
  EXPECT_EQ(posted[1], (Json{{"index", 1}, {"message", {{"k", 1}}}}));
  EXPECT_EQ(posted[2], (Json{{"index", 2}, {"end", true}}));
}

}  // namespace
}  // namespace zelmora::bridge
