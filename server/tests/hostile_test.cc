// Hostile requests and load against the real server binary: each must be answered (or the
// connection closed) without ending the process, which then still answers its health check.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A connected loopback socket that closes itself; -1 when the connection failed.
class RawConnection {
 public:
  // Does not throw on failure: callers that care check fd(), and the test that floods the server
  // deliberately does not.
  explicit RawConnection(unsigned short port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Limits each blocking receive to 10 s, so a server that never answers cannot hang the test.
    timeval tv{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor twice, and the second close could hit one opened since.
  // Containers therefore hold these through unique_ptr.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool send_all(const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error; the default SIGPIPE would end the test process.
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Everything the server sends until it closes (or 10 s pass).
  std::string read_to_end() {
    // The time limit applies to each recv, so 10 s of silence ends the loop. The caller cannot
    // tell a timeout from a close; both return what has arrived so far.
    std::string out;
    char buf[16384];
    ssize_t n;
    while ((n = recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  // Whether the server has closed its side: true on end of stream or reset, false while open.
  bool closed_by_server() {
    char c;
    // Does not wait, but takes one byte off the stream if there is one, so the answer should have
    // been read before. EAGAIN means open with nothing to read.
    ssize_t n = recv(fd_, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct RawAnswer {
  int status = 0;  // 0: closed without an answer
  std::string head, body;
};

// Sends raw bytes, so a request may break the HTTP rules in ways a client library would not allow.
// It reads until the server closes, so a well-formed request should carry Connection: close;
// otherwise the call lasts until the server drops the idle connection or the receive times out.
RawAnswer exchange(unsigned short port, const std::string& request) {
  RawConnection c(port);
  RawAnswer a;
  // A request that could not be sent in full counts as status 0, without an attempt to read an
  // answer.
  if (c.fd() < 0 || !c.send_all(request)) return a;
  std::string all = c.read_to_end();
  auto end = all.find("\r\n\r\n");
  if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return a;
  // "HTTP/1.1 " is 9 characters long, so the number starts at offset 9: "HTTP/1.1 404 Not Found"
  // gives 404.
  a.status = std::atoi(all.c_str() + 9);
  a.head = all.substr(0, end);
  a.body = all.substr(end + 4);
  return a;
}

int health(unsigned short port) {
  try {
    return http_call(port, "GET", "/healthz").status;
  } catch (const std::exception&) {
    return 0;  // refused or reset: the process is gone
  }
}

// The health check, given up to `patience` to come back after connections were released.
int health_within(unsigned short port, std::chrono::seconds patience) {
  // The first check is made at once and then repeated every 50 ms; the last status seen is
  // returned, so a failure shows what the server said.
  auto until = Clock::now() + patience;
  int status = health(port);
  while (status != 200 && Clock::now() < until) {
    usleep(50000);
    status = health(port);
  }
  return status;
}

// Assembles the text by hand, so bytes that are not UTF-8 pass through unchanged. Each line in
// `extra_headers` has to end in \r\n, because the blank line that closes the header follows
// directly.
std::string json_request(const std::string& method, const std::string& path,
                         const std::string& body, const std::string& extra_headers = "") {
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + extra_headers + "\r\n" + body;
}

// The tests of this suite share one server and one database, so orders, logins and rows left by
// one test are visible to the next. A test that would lock out or exhaust the server needs a
// process of its own.
class HostileTest : public ::testing::Test {
 protected:
  // One server with short deadlines and one hash at a time, over two seeded workspaces.
  static void SetUpTestSuite() {
    // Held by pointers so that creation and removal happen in the suite's hooks and not during
    // static initialisation and destruction.
    tmp_ = new std::string(make_temp_dir());
    std::string url = "sqlite:" + *tmp_ + "/hostile.db";
    init_two_workspaces(url, *tmp_);
    // SlowAndIdleConnectionsAreClosed relies on the two timeouts, and
    // LoginStormIsCappedAndHealthStaysUp on the single hash. Raising these values means looking at
    // both tests.
    server_ = new ServerProcess(url, {"--header-timeout-ms", "500", "--idle-timeout-ms", "1000",
                                      "--hash-concurrency", "1"});
  }
  static void TearDownTestSuite() {
    // Deleting the server stops its process, which has to happen before the directory holding its
    // database is removed.
    delete server_;
    run_command({"rm", "-rf", *tmp_});
    delete tmp_;
  }
  static unsigned short port() { return server_->port(); }

  static std::string* tmp_;
  static ServerProcess* server_;
};

std::string* HostileTest::tmp_ = nullptr;
ServerProcess* HostileTest::server_ = nullptr;

TEST_F(HostileTest, EveryHostileRequestIsAnsweredAndTheServerLivesOn) {
  // The logout comes before the second login as the same user, so the cases have one dead token
  // and one live token for alpha.
  Session revoked = login(port(), "alpha@example.com", "alpha-secret-1");
  ASSERT_EQ(revoked.post("/v2/auth/logout", json::object()).status, 200);
  Session alpha = login(port(), "alpha@example.com", "alpha-secret-1");
  Session beta = login(port(), "beta@example.com", "beta-secret-1");
  // The token is put in unchanged, so it can hold bytes no real token has; `more` adds further
  // complete header lines.
  auto with_token = [](const std::string& method, const std::string& path, const std::string& token,
                       const std::string& more = "") {
    return json_request(method, path, "", "Authorization: Bearer " + token + "\r\n" + more);
  };
  const std::string deep_arrays(100000, '[');
  // The finished body has 100,000 openings of 5 bytes, one digit and 100,000 closings, or 600,001
  // bytes. It is expected to get 400 while the body of 1,572,864 spaces gets 413, so it has to
  // stay below the size limit to test depth.
  std::string deep_objects;
  for (int i = 0; i < 100000; ++i) deep_objects += "{\"a\":";
  struct Case {
    const char* name;
    std::string request;
    int status;
    const char* header;  // a header line the answer must carry, or ""
  };
  // The requests for particular hosts are spelled out because json_request() always writes Host:
  // 127.0.0.1. In the one with a body, Content-Length is fixed at 48, the exact length of its
  // JSON, and has to change with it.
  const Case cases[] = {
      {"byte that is not UTF-8 in the path",
       "GET /v2/\xff\xfe HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 404, ""},
      {"byte that is not UTF-8 in Origin",
       "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://\xc3\x28\r\n"
       "Connection: close\r\n\r\n",
       403, ""},
      {"byte that is not UTF-8 in a JSON string",
       json_request("POST", "/v2/auth/login",
                    "{\"email\":\"\xff@example.com\",\"password\":\"x\"}"),
       400, ""},
      {"arrays nested 100,000 deep", json_request("POST", "/v2/auth/login", deep_arrays), 400, ""},
      {"objects nested 100,000 deep",
       json_request("POST", "/v2/auth/login", deep_objects + "1" + std::string(100000, '}')), 400,
       ""},
      {"20 KB URL",
       "GET /healthz?q=" + std::string(20000, 'a') +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
       414, ""},
      {"64 KB header",
       "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + std::string(65536, 'a') +
           "\r\nConnection: close\r\n\r\n",
       431, ""},
      {"wrong method on a known path",
       "DELETE /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 405,
       "Allow: GET"},
      {"malformed request line", "NOT HTTP AT ALL\r\n\r\n", 400, ""},
      {"body over the limit", json_request("POST", "/v2/auth/login", std::string(1536 * 1024, ' ')),
       413, ""},
      {"a token never issued", with_token("GET", "/v2/menu", std::string(64, 'a')), 401, ""},
      {"a token revoked by logout", with_token("GET", "/v2/menu", revoked.token), 401, ""},
      {"logout with a revoked token", with_token("POST", "/v2/auth/logout", revoked.token), 401,
       ""},
      {"logout without a token", json_request("POST", "/v2/auth/logout", ""), 401, ""},
      {"a scheme other than Bearer",
       json_request("GET", "/v2/menu", "", "Authorization: Basic YWxwaGE6eA==\r\n"), 401, ""},
      {"a token with bytes that are not UTF-8", with_token("GET", "/v2/menu", "\xff\xfe\xfd"), 401,
       ""},
      {"another business's outlet",
       with_token("GET", "/v2/tables", alpha.token,
                  "X-Location-ID: " + std::to_string(beta.location_id) + "\r\n"),
       403, ""},
      {"an Idempotency-Key with a control byte",
       with_token("POST", "/v2/waitlist", alpha.token, "Idempotency-Key: a\x01b\r\n"), 400, ""},
      {"an e-mail that is not text",
       json_request("POST", "/v2/auth/login", R"({"email":["a@b.c"],"password":"x"})"), 400, ""},
      {"a host naming a workspace that does not exist",
       "POST /v2/auth/login HTTP/1.1\r\nHost: nowhere-api.zelmora.in\r\nConnection: close\r\n"
       "Content-Type: application/json\r\nContent-Length: 48\r\n\r\n"
       R"({"email":"alpha@example.com","password":"xxxxx"})",
       404, ""},
      {"a token shown to another workspace's host",
       "GET /v2/menu HTTP/1.1\r\nHost: beta-api.zelmora.in\r\nConnection: close\r\n"
       "Authorization: Bearer " +
           alpha.token + "\r\n\r\n",
       403, ""},
      {"the development origin on a server not started with --dev",
       "OPTIONS /v2/orders HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://localhost:1420\r\n"
       "Connection: close\r\n\r\n",
       403, ""},
  };
  for (const auto& c : cases) {
    // Each case gets a new connection, so one that the server drops has no effect on the next.
    RawAnswer a = exchange(port(), c.request);
    EXPECT_EQ(a.status, c.status) << c.name << ": " << a.head;
    // Answers other than 413 have to explain themselves in a JSON object with a text message; a
    // connection closed without an answer has no body to check.
    if (a.status != 0 && a.status != 413) {
      auto body = json::parse(a.body, nullptr, false);
      EXPECT_TRUE(body.is_object() && body["message"].is_string()) << c.name << ": " << a.body;
    }
    if (*c.header) {
      EXPECT_NE(a.head.find(c.header), std::string::npos) << c.name << ": " << a.head;
    }
    // A fatal assertion, so the run stops at the first request that took the server down and names
    // it.
    ASSERT_EQ(health(port()), 200) << "after: " << c.name;
  }
}

TEST_F(HostileTest, DepthLimitCountsOnlyBracketsOutsideStrings) {
  // True only when the refusal is about depth. Both the status and the message are compared, since
  // the login itself is expected to fail for other reasons.
  auto login_with = [&](const std::string& extra) {
    auto a = exchange(
        port(), json_request("POST", "/v2/auth/login",
                             "{\"email\":\"nobody@example.com\",\"password\":\"x\"" + extra + "}"));
    return a.status == 400 && a.body.find("deeper than 64") != std::string::npos;
  };
  // The body's object is the first level.
  EXPECT_FALSE(login_with(",\"x\":" + std::string(63, '[') + std::string(63, ']')));
  // One object and 64 arrays make 65 levels, one more than allowed; the 63 arrays above make
  // exactly 64.
  EXPECT_TRUE(login_with(",\"x\":" + std::string(64, '[') + std::string(64, ']')));
  // 500 brackets inside a string are plain characters and must not count.
  EXPECT_FALSE(login_with(",\"x\":\"" + std::string(500, '[') + "\""));
  // The string starts with an escaped quote. A scanner that ignored the backslash would think the
  // string had ended there and count the 500 braces.
  EXPECT_FALSE(login_with(",\"x\":\"\\\"" + std::string(500, '{') + "\""));
}

// The last case is expected to create an order, which shows that the rest of the body is
// acceptable and that the 400s come from the add-ons alone.
TEST_F(HostileTest, MalformedAddOnsFailTheRequestNotTheServer) {
  Session s = login(port(), "alpha@example.com", "alpha-secret-1");
  // A number where text is expected is read as its text, as in every text field.
  const struct {
    json addons;
    int status;
  } cases[] = {{json::array({1}), 400},
               {json::array({nullptr}), 400},
               {json::array({"cheese"}), 400},
               {json::array({{{"name", json::array()}}}), 400},
               {json::array({{{"name", 5}, {"price", 10}}}), 201}};
  for (const auto& c : cases) {
    json order = {
        {"order_type", "takeaway"},
        {"items",
         {{{"menu_item_id", 6}, {"quantity", 1}, {"unit_price", 280}, {"addons", c.addons}}}}};
    auto r = s.post("/v2/orders", order);
    EXPECT_EQ(r.status, c.status) << c.addons.dump();
    // Only refusals carry a message to check; the accepted order does not go through this test.
    if (c.status >= 400) {
      EXPECT_TRUE(r.body["message"].is_string()) << c.addons.dump();
    }
    ASSERT_EQ(health(port()), 200) << "after add-ons " << c.addons.dump();
  }
}

// The order and payment fields a till sends: every hostile value is a 400 with a message, nothing
// is charged, and the server lives on.
TEST_F(HostileTest, OrderAndPaymentFieldsRefuseHostileValues) {
  Session s = login(port(), "alpha@example.com", "alpha-secret-1");
  const json base = {{"order_type", "takeaway"},
                     {"items", {{{"menu_item_id", 6}, {"quantity", 1}, {"unit_price", 280}}}}};
  // Placing the base order first proves that it is valid, so each later 400 is due to the one
  // thing changed. It also gives the payment cases a real unpaid order to aim at.
  auto placed = s.post("/v2/orders", base);
  ASSERT_EQ(placed.status, 201) << placed.body.dump();
  const json order_id = placed.body["data"]["id"];
  // Works on a copy of the base order and overwrites or adds members in its only line; with()
  // below does the same at the top level.
  auto with_line = [&](json extra) {
    json body = base;
    body["items"][0].update(extra);
    return body;
  };
  auto with = [&](json extra) {
    json body = base;
    body.update(extra);
    return body;
  };
  // Starts from a plain card payment of 1 on the real order, so a case names just the members it
  // spoils.
  auto payment = [&](json extra) {
    json body = {{"order_id", order_id}, {"method", "card"}, {"amount", 1}};
    body.update(extra);
    return body;
  };
  // 100,000 digits, used both as a timestamp and as an address.
  const std::string huge(100'000, '9');
  // Several cases carry a value that some number parsers would accept, such as "0x118", "NaN" or
  // "2.8e2". Others are real numbers that do not fit the field: 280.001 has a third decimal, and
  // 1.5 is not a whole number of points.
  const struct {
    const char* path;
    json body;
  } cases[] = {
      {"/v2/orders", with({{"created_at", 12345}})},
      {"/v2/orders", with({{"created_at", {{"at", 1}}}})},
      {"/v2/orders", with({{"created_at", "9999-99-99T99:99:99Z"}})},
      {"/v2/orders", with({{"created_at", "2026-12-16T10:00:00+99:99"}})},
      {"/v2/orders", with({{"created_at", huge}})},
      {"/v2/orders", with({{"created_at", "-292277022657-01-27T08:29:52Z"}})},
      {"/v2/orders", with({{"customer_id", "abc"}})},
      {"/v2/orders", with({{"customer_id", -1}})},
      {"/v2/orders", with({{"customer_id", 1e300}})},
      {"/v2/orders", with({{"guest_count", 1e20}})},
      {"/v2/orders", with({{"table_id", "1; DROP TABLE orders"}})},
      {"/v2/orders", with({{"delivery_address", huge}})},
      {"/v2/orders", with({{"subtotal", "0x118"}})},
      {"/v2/orders", with({{"discount_amount", "NaN"}})},
      {"/v2/orders", with({{"charge_amount", 1e9}})},
      {"/v2/orders", with_line({{"unit_price", 280.001}})},
      {"/v2/orders", with_line({{"unit_price", "2.8e2"}})},
      {"/v2/orders", with_line({{"notes", json::array({1})}})},
      {"/v2/orders", with_line({{"selected_addons", {{{"name", "Dip"}, {"price", "0x10"}}}}})},
      {"/v2/orders", with_line({{"selected_addons", {{{"name", "Dip"}, {"price", 1e-9}}}}})},
      {"/v2/orders", with_line({{"selected_addons", {{{"name", "Dip"}, {"price", 99999999}}}}})},
      {"/v2/orders", with_line({{"quantity", 10000}, {"unit_price", 99999}})},
      {"/v2/orders/quote", with_line({{"unit_price", 280.001}})},
      {"/v2/orders/quote", with({{"subtotal", "0x118"}})},
      {"/v2/orders/quote", with({{"items", json::array()}})},
      {"/v2/orders/quote", with_line({{"quantity", 10000}, {"unit_price", 99999}})},
      {"/v2/payments", payment({{"amount", "0x10"}})},
      {"/v2/payments", payment({{"amount", "Infinity"}})},
      {"/v2/payments", payment({{"amount", 1e300}})},
      {"/v2/payments", payment({{"amount", 99999999}})},
      {"/v2/payments", payment({{"method", "cash"}, {"cash_tendered", -1}})},
      {"/v2/payments", payment({{"method", "cash"}, {"amount", 100}, {"cash_tendered", 50}})},
      {"/v2/payments", payment({{"method", "bitcoin"}})},
      {"/v2/payments", payment({{"card_last4", {{"x", 1}}}})},
      {"/v2/payments", payment({{"card_last4", "1"}})},
      {"/v2/payments", payment({{"loyalty_points_redeemed", 1e30}})},
      {"/v2/payments", payment({{"loyalty_points_redeemed", 1.5}})},
      {"/v2/payments", payment({{"loyalty_points_redeemed", 1}})},  // no customer
      {"/v2/payments", payment({{"order_id", 0}})},
  };
  for (const auto& c : cases) {
    // The body is cut to 120 characters so that a failure with a huge value stays readable.
    std::string what = std::string(c.path) + " " + c.body.dump().substr(0, 120);
    auto r = s.post(c.path, c.body);
    EXPECT_EQ(r.status, 400) << what << ": " << r.body.dump().substr(0, 200);
    EXPECT_TRUE(r.body["message"].is_string()) << what;
    ASSERT_EQ(health(port()), 200) << "after " << what;
  }
  // Reads the order back, since a 400 alone would not show that no payment had been recorded
  // before the refusal.
  json after = s.get("/v2/orders/" + order_id.dump()).body["data"]["order"];
  EXPECT_EQ(after["payment_status"], "unpaid");
  EXPECT_EQ(after["payments"].size(), 0u);
}

TEST_F(HostileTest, RefundAndInvoiceBodiesRefuseHostileValues) {
  Session s = login(port(), "alpha@example.com", "alpha-secret-1");
  auto placed = s.post("/v2/orders",
                       {{"order_type", "takeaway"},
                        {"items", {{{"menu_item_id", 6}, {"quantity", 2}, {"unit_price", 280}}}}});
  ASSERT_EQ(placed.status, 201) << placed.body.dump();
  const json order = placed.body["data"];
  // Pays the order in full, so the refund cases work on a paid order and cannot be refused merely
  // for lack of a payment.
  ASSERT_EQ(
      s.post("/v2/payments", {{"order_id", order["id"]}, {"amount", order["total_amount"]}}).status,
      201);
  const std::string refund = "/v2/orders/" + order["id"].dump() + "/refund";
  const json line = order["items"][0]["id"];
  const std::string huge(100'000, '9');
  // 501 entries that all name the same order line, each for a quantity of 1, while the order has 2
  // of it.
  json many_lines = json::array();
  for (int i = 0; i < 501; ++i) many_lines.push_back({{"order_item_id", line}, {"quantity", 1}});
  // In the case with two entries for one line, 2 and 1 add up to 3 of the 2 ordered, though each
  // alone would fit; the server has to sum by line. The refund of an order number that does not
  // exist is the only 404.
  const struct {
    std::string path;
    json body;
    int status;
  } cases[] = {
      {refund, {{"reason", "x"}, {"lines", "all"}}, 400},
      {refund, {{"reason", "x"}, {"lines", {{{"order_item_id", line}, {"quantity", 1e300}}}}}, 400},
      {refund, {{"reason", "x"}, {"lines", {{{"order_item_id", line}, {"quantity", -1}}}}}, 400},
      {refund,
       {{"reason", "x"},
        {"lines",
         {{{"order_item_id", line}, {"quantity", 2}}, {{"order_item_id", line}, {"quantity", 1}}}}},
       400},
      {refund,
       {{"reason", "x"}, {"lines", {{{"order_item_id", "1 OR 1=1"}, {"quantity", 1}}}}},
       400},
      {refund, {{"reason", "x"}, {"lines", {{{"order_item_id", huge}, {"quantity", 1}}}}}, 400},
      {refund, {{"reason", "x"}, {"lines", json::array({json::array({1})})}}, 400},
      {refund, {{"reason", "x"}, {"lines", many_lines}}, 400},
      {refund, {{"reason", huge}}, 400},
      {refund, {{"reason", {{"a", 1}}}}, 400},
      {"/v2/orders/999999999/refund", {{"reason", "x"}}, 404},
      {"/v2/invoices", {{"order_id", order["id"]}, {"customer_gstin", huge}}, 400},
      {"/v2/invoices",
       {{"order_id", order["id"]},
        {"customer_gstin", "27AABCS1234D1ZV"},
        {"place_of_supply", "2' OR '"}},
       400},
      {"/v2/invoices", {{"order_id", "abc"}}, 400},
      {"/v2/invoices", {{"order_id", -5}}, 400},
      {"/v2/invoices", {{"customer_gstin", "27AABCS1234D1ZV"}}, 400},
  };
  for (const auto& c : cases) {
    std::string what = c.path + " " + c.body.dump().substr(0, 120);
    auto r = s.post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << what << ": " << r.body.dump().substr(0, 200);
    EXPECT_TRUE(r.body["message"].is_string()) << what;
    ASSERT_EQ(health(port()), 200) << "after " << what;
  }
  // The status is still "paid" after all the refused refunds, so none of them took effect in part.
  json after = s.get("/v2/orders/" + order["id"].dump()).body["data"]["order"];
  EXPECT_EQ(after["payment_status"], "paid");
}

TEST_F(HostileTest, SlowAndIdleConnectionsAreClosed) {
  // Header lines trickled forever: closed once the header deadline (500 ms) has passed.
  RawConnection slow(port());
  // Leaves out the blank line that ends a header, so the server keeps waiting for more.
  ASSERT_TRUE(slow.send_all("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  bool closed = false;
  // A line arrives about every 100 ms, well within 500 ms of the last, so a timeout restarted by
  // each read would never fire. The test passes only if the deadline covers the header as a whole.
  for (auto until = Clock::now() + std::chrono::seconds(10); !closed && Clock::now() < until;) {
    usleep(100000);
    // Both signs are checked because the first send after the peer has closed can still succeed;
    // the failure shows up only later.
    closed = !slow.send_all("X-Slow: 1\r\n") || slow.closed_by_server();
  }
  EXPECT_TRUE(closed) << "a trickled header kept its connection for 10 s";

  // A kept-alive connection left idle: closed after the idle time (1 s).
  RawConnection idle(port());
  // Without Connection: close, HTTP/1.1 keeps the connection open after the answer.
  ASSERT_TRUE(idle.send_all("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  char buf[512];
  // The answer has to arrive first, so that the wait which follows measures idle time and not a
  // request still being served.
  ASSERT_GT(recv(idle.fd(), buf, sizeof buf, 0), 0);
  closed = false;
  for (auto until = Clock::now() + std::chrono::seconds(10); !closed && Clock::now() < until;) {
    usleep(100000);
    // Only looks and sends nothing, as new bytes would end the idleness being tested.
    closed = idle.closed_by_server();
  }
  EXPECT_TRUE(closed) << "an idle connection stayed open for 10 s";
  EXPECT_EQ(health(port()), 200);
}

TEST_F(HostileTest, LoginStormIsCappedAndHealthStaysUp) {
  // Holds the threads back until all 24 have been created, so that their logins arrive close
  // together and compete for the single hash.
  std::atomic<bool> go{false};
  std::atomic<int> ok{0}, busy{0}, other{0};
  // Starts true and is only ever set to false, so one 503 without the header is enough to fail the
  // test.
  std::atomic<bool> busy_has_retry_after{true};
  std::vector<std::thread> storm;
  for (int i = 0; i < 24; ++i) {
    storm.emplace_back([&] {
      while (!go) std::this_thread::yield();
      auto r =
          http_call(port(), "POST", "/v2/auth/login",
                    json{{"email", "alpha@example.com"}, {"password", "alpha-secret-1"}}.dump(),
                    {{"Content-Type", "application/json"}});
      if (r.status == 200) {
        ++ok;
      } else if (r.status == 503) {
        ++busy;
        // operator[] adds an empty value for a missing header, so this catches an absent header as
        // well as an empty one.
        if (r.headers["retry-after"].empty()) busy_has_retry_after = false;
      } else {
        ++other;
      }
    });
  }
  go = true;
  // Sent while the logins are under way: the health check must not have to wait behind the
  // hashing.
  EXPECT_EQ(health(port()), 200) << "during the storm";
  // The threads use the counters by reference, so they have to finish before the counts are read
  // and before the function returns.
  for (auto& t : storm) t.join();
  EXPECT_GT(ok, 0);
  EXPECT_GT(busy, 0) << "24 logins at once with one hash allowed were all served";
  EXPECT_TRUE(busy_has_retry_after);
  // An overloaded server may answer only 200 or 503; anything else, a lockout included, counts
  // here.
  EXPECT_EQ(other, 0);
  // A refused login must not hold its place in the queue: once the storm is over, the same user
  // gets in again.
  EXPECT_NO_THROW(login(port(), "alpha@example.com", "alpha-secret-1"));
}

// The menu and customer writes read typed inputs: every malformed body is a 4xx with a message,
// another business's rows answer 404 and stay as they were, and the server lives on.
TEST_F(HostileTest, MenuAndCustomerWritesRefuseHostileBodiesAndOtherBusinessesRows) {
  Session alpha = login(port(), "alpha@example.com", "alpha-secret-1");
  Session beta = login(port(), "beta@example.com", "beta-secret-1");
  // Returns the new id as text, ready to append to a path. It uses EXPECT because a fatal
  // GoogleTest assertion cannot be used in a function that returns a value.
  auto made = [](const HttpResult& r) {
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return std::to_string(r.body["data"]["id"].get<std::int64_t>());
  };
  // These rows belong to beta, while the requests below are sent as alpha.
  std::string cat = made(beta.post("/v2/menu/categories", {{"name", "Beta Soups"}}));
  std::string item =
      made(beta.post("/v2/menu/items",
                     {{"name", "Beta Shorba"}, {"category_id", std::stoll(cat)}, {"price", 90}}));
  std::string guest =
      made(beta.post("/v2/customers", {{"name", "Beta Guest"}, {"phone", "9876501234"}}));

  // 200 wrappings around an empty array make 201 levels, and the body's object adds one more, far
  // beyond the limit of 64.
  json deep = json::array();
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  const std::string huge(300'000, 'x');
  // The body is null for GET and DELETE, whose calls do not send it. Beta's category in alpha's
  // new item is a 400, as it is a bad value in the body, while beta's rows named in the path are a
  // 404.
  const struct {
    const char* method;
    std::string path;
    json body;
    int status;  // 0: any 4xx
  } cases[] = {
      {"POST", "/v2/menu/categories", json::object(), 400},
      {"POST", "/v2/menu/categories", {{"name", json::array()}}, 400},
      {"POST", "/v2/menu/categories", {{"name", huge}}, 0},
      {"POST", "/v2/menu/categories", {{"name", "Deep"}, {"x", deep}}, 400},
      {"POST", "/v2/menu/categories", json::array({1, 2}), 400},
      {"PUT", "/v2/menu/categories/" + cat, {{"name", "Taken"}}, 404},
      {"DELETE", "/v2/menu/categories/" + cat, nullptr, 404},
      {"POST", "/v2/menu/items", {{"price", 10}}, 400},
      {"POST", "/v2/menu/items", {{"name", "X"}, {"price", "0x10"}}, 400},
      {"POST", "/v2/menu/items", {{"name", "X"}, {"price", -1}}, 400},
      {"POST", "/v2/menu/items", {{"name", "X"}, {"price", 1e300}}, 400},
      {"POST", "/v2/menu/items", {{"name", "X"}, {"category_id", std::stoll(cat)}}, 400},
      {"POST", "/v2/menu/items", {{"name", "X"}, {"variants", json::array({1})}}, 400},
      {"PUT", "/v2/menu/items/" + item, {{"price", 1}}, 404},
      {"DELETE", "/v2/menu/items/" + item, nullptr, 404},
      {"POST", "/v2/customers", {{"name", json::object()}}, 400},
      {"POST", "/v2/customers", {{"name", "X"}, {"email", "not-an-email"}}, 400},
      {"POST", "/v2/customers", {{"name", huge}, {"phone", "9876500000"}}, 0},
      {"GET", "/v2/customers/" + guest, nullptr, 404},
  };
  for (const auto& c : cases) {
    std::string m = c.method;
    // Any method other than POST, PUT and GET is sent as DELETE, so a new kind of case needs its
    // own branch.
    HttpResult r = m == "POST"  ? alpha.post(c.path, c.body)
                   : m == "PUT" ? alpha.put(c.path, c.body)
                   : m == "GET" ? alpha.get(c.path)
                                : alpha.del(c.path);
    std::string what = m + " " + c.path + " " + c.body.dump().substr(0, 80);
    if (c.status != 0) {
      EXPECT_EQ(r.status, c.status) << what;
    } else {
      EXPECT_TRUE(r.status >= 400 && r.status < 500) << r.status << " " << what;
    }
    EXPECT_TRUE(r.body["message"].is_string()) << what;
    ASSERT_EQ(health(port()), 200) << "after " << what;
  }
  // The 404 alone would not prove that the row was left as it was: alpha tried to set this price
  // to 1, and it still has to be 90.
  EXPECT_EQ(beta.get("/v2/menu/items/" + item).body["data"]["price"], 90);
  EXPECT_EQ(beta.get("/v2/customers/" + guest).body["data"]["name"], "Beta Guest");
}

// Servers of their own.
TEST(HostileLimitsTest, FailedLoginsLockTheirAddressOutAcrossEMailsAndARestartKeepsIt) {
  std::string tmp = make_temp_dir();
  std::string url = "sqlite:" + tmp + "/lock.db";
  init_two_workspaces(url, tmp);
  ServerProcess server(url);
  // Asks for the port on each call, since it changes when the server is restarted below.
  auto try_login = [&](const std::string& email, const std::string& password) {
    return http_call(server.port(), "POST", "/v2/auth/login",
                     json{{"email", email}, {"password", password}}.dump(),
                     {{"Content-Type", "application/json"}})
        .status;
  };
  // Thirty e-mails tried once each from one address: none of them is locked by itself.
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(try_login("guess" + std::to_string(i) + "@example.com", "wrong"), 401) << i;
  }
  // The password is right and this e-mail has had no failure, so a 429 can only come from the lock
  // on the address.
  EXPECT_EQ(try_login("alpha@example.com", "alpha-secret-1"), 429);
  // Stop and start keep the database, so the lock survives only if it is stored there and not just
  // in memory.
  server.stop();
  server.start();
  EXPECT_EQ(try_login("alpha@example.com", "alpha-secret-1"), 429) << "a restart lifted it";
  EXPECT_EQ(health(server.port()), 200);
  server.stop();
  run_command({"rm", "-rf", tmp});
}

TEST(HostileLimitsTest, TheDevelopmentOriginIsAdmittedOnlyUnderDev) {
  std::string tmp = make_temp_dir();
  // No workspace is created: the preflight request is answered without one.
  ServerProcess server("sqlite:" + tmp + "/dev.db", {"--dev"});
  // The same origin is expected to get 403 from the shared server, which runs without --dev.
  auto pre =
      http_call(server.port(), "OPTIONS", "/v2/orders", "",
                {{"Origin", "http://localhost:1420"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(pre.status, 204);
  // The browser compares this header with the page's origin, so the value has to be the exact
  // origin that was sent.
  EXPECT_EQ(pre.headers["access-control-allow-origin"], "http://localhost:1420");
  server.stop();
  run_command({"rm", "-rf", tmp});
}

// An empty database is enough for the transport.
TEST(HostileLimitsTest, ConnectionsBeyondTheCapAre503) {
  std::string tmp = make_temp_dir();
  ServerProcess server("sqlite:" + tmp + "/cap.db", {"--max-connections", "4"});
  {
    // The inner scope closes the four connections at its end, which frees their places before the
    // last health check.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) {
      held.push_back(std::make_unique<RawConnection>(server.port()));
      // Each of the four has to be connected, or the next request would not be the one over the
      // cap.
      ASSERT_GE(held.back()->fd(), 0);
    }
    // The fifth connection gets a complete HTTP answer with a message and a time to retry, not
    // just a closed socket.
    auto r = http_call(server.port(), "GET", "/healthz");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.headers["retry-after"], "1");
    EXPECT_TRUE(r.body["message"].is_string());
  }
  // Polls for up to 10 s because the server may take a moment to notice that the held connections
  // are gone.
  EXPECT_EQ(health_within(server.port(), std::chrono::seconds(10)), 200);
  server.stop();
  run_command({"rm", "-rf", tmp});
}

TEST(HostileLimitsTest, RunningOutOfDescriptorsIsSurvived) {
  // The sanitizer runtime opens files of its own (it reads /proc/self/maps to check pointers), so
  // a sanitized server out of descriptors fails inside the runtime, not in our code: the sanitized
  // build runs this case on the plain build's server when it is given one.
  std::optional<std::string> build_dir;
#if ZELMORA_SANITIZED_SERVER
  const char* plain = std::getenv("ZELMORA_PLAIN_BUILD");
  // Ends the test here as skipped, before a directory or a server has been created.
  if (!plain || !*plain) GTEST_SKIP() << "needs a server built without sanitizers";
  build_dir = plain;
#endif
  std::string tmp = make_temp_dir();
  const char* env_build = std::getenv("ZELMORA_BUILD");
  std::string own_build = env_build ? env_build : "";
  // ServerProcess looks up the binary's path while it starts, so the variable has to point to the
  // other build only around the constructor.
  if (build_dir) setenv("ZELMORA_BUILD", build_dir->c_str(), 1);
  ServerProcess server("sqlite:" + tmp + "/fds.db");
  if (build_dir) setenv("ZELMORA_BUILD", own_build.c_str(), 1);
  // The server already runs; lower its limit so that accepting fails with EMFILE.
  ASSERT_EQ(run_command({"prlimit", "--pid", std::to_string(server.pid()), "--nofile=48:48"}), 0);
  {
    std::vector<std::unique_ptr<RawConnection>> held;
    // 80 connections against a limit of 48 descriptors. The kernel completes connections in the
    // listen queue before the server accepts them, so they can succeed on this side; whether each
    // did is not checked.
    for (int i = 0; i < 80; ++i) held.push_back(std::make_unique<RawConnection>(server.port()));
    // Gives the server time to run into the limit while the connections are still held.
    usleep(300000);
  }
  // The limit remains at 48, so recovery has to come from the server releasing the closed
  // connections and accepting again.
  EXPECT_EQ(health_within(server.port(), std::chrono::seconds(15)), 200);
  server.stop();
  run_command({"rm", "-rf", tmp});
}

}  // namespace
}  // namespace zelmora::testing
