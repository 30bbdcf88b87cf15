// Trusting a server's own certificate, against the real zelmora-server started with --tls auto:
// the typed refusal before trust carries what the server printed, a pinned certificate is
// accepted, a replaced one is refused, a damaged pin file trusts nothing; and no byte of a
// request reaches a server whose certificate failed the check.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/tests/harness.h"
#include "services/common/test_call.h"
#include "services/http/http_family.h"

namespace zelmora::http {
namespace {

using bridge::Json;
using bridge::Reply;
using namespace std::chrono_literals;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Finds the banner line that starts with the prefix and returns the rest. Without such a line the
// result is empty, which the length assertions in the tests catch.
std::string printed_fingerprint(const testing::ServerProcess& server) {
  const std::string prefix = "TLS certificate SHA-256 fingerprint: ";
  for (const auto& line : server.banner())
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return "";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the text is on file before the next
// call reads it. The folder must already exist.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::trunc) << text;
}

// Gives each test its own folder, pin store and command family. The requests pass through the
// family's commands as the page's would, so the tests cover the path from the arguments down to
// the handshake.
class ServerTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::make_temp_dir();
    // The "data" folder is not created here, so the first successful trust also shows that save
    // creates it.
    pins_ =
        std::make_shared<PinStore>(std::filesystem::path(dir_) / "data" / "pinned-servers.json");
    // Stands in for the web view: it collects each host and PEM that the family reports. The lock
    // allows the callback to run on a thread other than the test's.
    family_ = http_family({pins_, [this](const std::string& host, const std::string& pem) {
                             std::lock_guard lock(trusted_mutex_);
                             trusted_.emplace_back(host, pem);
                           }});
  }
  void TearDown() override { testing::run_command({"rm", "-rf", dir_}); }

  // Every call shares resources_, because the id answered by one command is looked up by the next:
  // fetch answers the id that fetch_send takes, and fetch_send the one that fetch_read_body takes.
  Reply call(const std::string& name, Json args) {
    bridge::Call c;
    c.command = "plugin:http|" + name;
    c.name = name;
    c.args = std::move(args);
    c.origin = "zelmora://localhost";
    c.scope = {"https://127.0.0.1:*"};
    c.resources = &resources_;
    return services::answer_of(family_, c, 20s);
  }
  // A request as the client sends it after login: a token and a body. Its status and body, or
  // the failure's text.
  std::string fetch(const std::string& url, const std::string& method = "GET") {
    // The body travels as a JSON array of byte numbers; a GET carries null instead.
    Json body = Json::array();
    for (char c : std::string(R"({"note":"secret-body"})")) body.push_back(static_cast<int>(c));
    Json config = {
        {"method", method},
        {"url", url},
        {"headers", Json::array({Json::array({"Authorization", "Bearer secret-token"})})},
        {"data", method == "GET" ? Json() : body}};
    Reply prepared = call("fetch", {{"clientConfig", config}});
    if (prepared.is_error()) return prepared.error_text();
    Reply sent = call("fetch_send", {{"rid", prepared.json()}});
    if (sent.is_error()) return sent.error_text();
    std::string text = std::to_string(sent.json()["status"].get<int>()) + " ";
    // Reads until the end marker. The last byte of each answer is a flag, 0 after data and 1 at
    // the end, so it is stripped before the text is appended. An error in mid-body is added to the
    // text read so far and makes the comparison fail visibly.
    for (;;) {
      Reply chunk = call("fetch_read_body", {{"rid", sent.json()["rid"]}});
      if (chunk.is_error()) return text + chunk.error_text();
      const auto& bytes = chunk.raw();
      if (bytes.back() == 1) return text;
      text.append(bytes.begin(), bytes.end() - 1);
    }
  }
  // Like trust below, folds the reply into one string, so that success and the exact refusal text
  // can be checked by the same comparison.
  std::string check(const std::string& url) {
    Reply r = call("check_certificate", {{"address", url}});
    return r.is_error() ? r.error_text() : "trusted";
  }
  std::string trust(const std::string& url, const std::string& fingerprint) {
    Reply r = call("trust_certificate", {{"address", url}, {"fingerprint", fingerprint}});
    return r.is_error() ? r.error_text() : "pinned";
  }

  // The database lies in the test's folder, where the server's certificate and key files are found
  // too; TearDown removes them together.
  std::string db() const { return "sqlite:" + dir_ + "/till.db"; }

  std::string dir_;
  std::shared_ptr<PinStore> pins_;
  bridge::Family family_;
  bridge::ResourceTable resources_;
  std::mutex trusted_mutex_;
  std::vector<std::pair<std::string, std::string>> trusted_;
};

// In the form that fetch returns: the status, a space, then the whole body.
const char kHealthy[] = R"(200 {"data":{"status":"ok"}})";

// Follows one address through its states: unknown, trusted with a wrong fingerprint, pinned, shown
// with a new certificate, and pinned again.
TEST_F(ServerTrustTest, UntrustedUntilPinnedThenAReplacedCertificateIsRefused) {
  auto server =
      std::make_unique<testing::ServerProcess>(db(), std::vector<std::string>{"--tls", "auto"});
  const std::string printed = printed_fingerprint(*server);
  // 95 characters is a full fingerprint. Stopping here keeps a missing banner line from turning
  // the later comparisons into matches against an empty text.
  ASSERT_EQ(printed.size(), 95u);
  const unsigned short port = server->port();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const std::string base = "https://" + address;

  // First contact: refused with the fingerprint the server printed, by requests and the check.
  EXPECT_EQ(fetch(base + "/healthz"), untrusted_text(address, printed));
  // A POST with token and body must be refused with the same text as the plain GET.
  EXPECT_EQ(fetch(base + "/v2/auth/login", "POST"), untrusted_text(address, printed));
  EXPECT_EQ(check(base), untrusted_text(address, printed));
  // Spells the text out once, since the other expectations build it with the function under test
  // and would not notice a changed wording.
  EXPECT_EQ(untrusted_text(address, printed), "untrusted certificate: " + address + " " + printed);

  // Trusting a fingerprint other than the one shown pins nothing.
  const std::string other(95, 'A');
  // The made-up value has the right length but no colons, so it cannot equal a real fingerprint.
  // The refusal names it as the trusted one and the server's as the current one.
  EXPECT_EQ(trust(base, other), changed_text(address, other, printed));
  EXPECT_FALSE(std::filesystem::exists(pins_->file()));

  // The path is left out of the pin's address, so trusting base + "/v2" also covers "/healthz"
  // below.
  ASSERT_EQ(trust(base + "/v2", printed), "pinned");
  EXPECT_NE(read_file(pins_->file()).find(printed), std::string::npos);
  {
    std::lock_guard lock(trusted_mutex_);
    // Exactly one report: the refused attempt above must not have reached the web view. The host
    // comes without its port.
    ASSERT_EQ(trusted_.size(), 1u);
    EXPECT_EQ(trusted_[0].first, "127.0.0.1");
    EXPECT_NE(trusted_[0].second.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
  }
  EXPECT_EQ(fetch(base + "/healthz"), kHealthy);
  EXPECT_EQ(check(base), "trusted");
  // The pin is the address's, port included.
  EXPECT_FALSE(pins_->find("127.0.0.1:" + std::to_string(port == 1 ? 2 : 1)));

  // The server starts again on the same port with a new certificate.
  server.reset();
  // With both files removed the server makes a new certificate; the ASSERT_NE below confirms that
  // it did.
  std::filesystem::remove(dir_ + "/zelmora-tls.crt");
  std::filesystem::remove(dir_ + "/zelmora-tls.key");
  server = std::make_unique<testing::ServerProcess>(
      db(), std::vector<std::string>{"--tls", "auto", "--listen", address});
  const std::string replaced = printed_fingerprint(*server);
  ASSERT_EQ(replaced.size(), 95u);
  ASSERT_NE(replaced, printed);
  const std::string refusal = changed_text(address, printed, replaced);
  EXPECT_EQ(refusal, "The certificate of " + address + " has changed (trusted " + printed +
                         ", now " + replaced + ")");
  EXPECT_EQ(fetch(base + "/healthz"), refusal);
  EXPECT_EQ(fetch(base + "/v2/auth/login", "POST"), refusal);
  EXPECT_EQ(check(base), refusal);

  // The owner may trust the new one after comparing it.
  ASSERT_EQ(trust(base, replaced), "pinned");
  EXPECT_EQ(fetch(base + "/healthz"), kHealthy);
}

// Puts damaged contents in place of a good pin file. The expected text is the untrusted one, not
// the changed one, which shows that no part of the damaged pin was used.
TEST_F(ServerTrustTest, ADamagedPinFileTrustsNothingAndIsReplacedByTheNextTrust) {
  testing::ServerProcess server(db(), {"--tls", "auto"});
  const std::string printed = printed_fingerprint(server);
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  const std::string base = "https://" + address;
  ASSERT_EQ(trust(base, printed), "pinned");
  const std::string good = read_file(pins_->file());
  // Kept so that the wrong_type case has a genuine certificate and fails only on the type of its
  // fingerprint.
  const std::string pem = pins_->find(address)->certificate;

  // The fingerprint is the right one, but "junk" holds no certificate to compute it from, so the
  // entry must be skipped.
  Json forged = {{"servers", {{address, {{"fingerprint", printed}, {"certificate", "junk"}}}}}};
  Json other_pem = {{"servers", {{address, {{"fingerprint", printed}, {"certificate", ""}}}}}};
  Json wrong_type = {{"servers", {{address, {{"fingerprint", 7}, {"certificate", pem}}}}}};
  // Covers text that does not parse, such as half of a good file, valid JSON of the wrong shape,
  // such as an array, and entries that are well placed but do not hold together.
  for (const std::string& damaged :
       {std::string(""), std::string("{\"servers\": {"), good.substr(0, good.size() / 2),
        std::string("[]"), std::string(R"({"servers": 5})"), forged.dump(), other_pem.dump(),
        wrong_type.dump(), std::string(1000, '\0')}) {
    // The family stays the same throughout; the new contents take effect because the store reads
    // the file on each lookup.
    write_file(pins_->file(), damaged);
    EXPECT_EQ(fetch(base + "/healthz"), untrusted_text(address, printed)) << damaged;
    EXPECT_EQ(check(base), untrusted_text(address, printed)) << damaged;
  }
  // save starts from an empty object when the file does not parse, so trusting again repairs it
  // without deleting it first.
  ASSERT_EQ(trust(base, printed), "pinned");
  EXPECT_EQ(fetch(base + "/healthz"), kHealthy);
}

// A TLS listener that records every byte a client sends after a completed handshake.
class RecordingServer {
 public:
  // Port 0 lets the system choose a free port, which is then published in port. Listening starts
  // before the thread does, so a client may connect as soon as the constructor returns.
  RecordingServer(const std::string& cert, const std::string& key, int connections) {
    ctx_.use_certificate_chain_file(cert);
    ctx_.use_private_key_file(key, asio::ssl::context::pem);
    acceptor_.open(tcp::v4());
    acceptor_.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    acceptor_.listen();
    port = acceptor_.local_endpoint().port();
    thread_ = std::thread([this, connections] {
      // Serves one connection after another and ends after the given number, so the test must open
      // exactly that many or the join keeps waiting.
      for (int i = 0; i < connections; ++i) {
        asio::ssl::stream<tcp::socket> stream(io_, ctx_);
        boost::system::error_code ec;
        acceptor_.accept(stream.next_layer(), ec);
        if (ec) return;
        timeval tv{5, 0};
        setsockopt(stream.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        stream.handshake(asio::ssl::stream_base::server, ec);
        // The expected path: a client that refuses the certificate breaks off the handshake. The
        // connection still counts, and nothing is recorded for it.
        if (ec) continue;
        char buf[4096];
        // One read is enough, since a single byte already makes the record non-empty. On an error
        // n is 0 and nothing is added.
        std::size_t n = stream.read_some(asio::buffer(buf), ec);
        received_.append(buf, n);
      }
    });
  }
  // Destroying a joinable std::thread ends the program, so this covers a test that leaves before
  // finish(). After finish() the thread is no longer joinable.
  ~RecordingServer() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the expected connections; every byte received after a handshake.
  std::string finish() {
    // Once the thread is joined, received_ has no other user and can be read without a lock.
    thread_.join();
    return received_;
  }
  unsigned short port = 0;

 private:
  // io_ must be declared before acceptor_, which is built on it and has to be destroyed first.
  asio::io_context io_;
  asio::ssl::context ctx_{asio::ssl::context::tls_server};
  tcp::acceptor acceptor_{io_};
  std::thread thread_;
  std::string received_;
};

// Tries both ways to fail the check, no pin and a pin of another certificate, with a POST whose
// token and body would show up in the listener's record.
TEST_F(ServerTrustTest, NothingOfTheRequestReachesAServerThatFailedTheCheck) {
  // Two certificates: the one the listener shows and another one pinned for it later.
  for (const char* name : {"shown", "pinned"})
    ASSERT_EQ(testing::run_command({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                    "ec_paramgen_curve:P-256", "-nodes", "-days", "2", "-subj",
                                    "/CN=127.0.0.1", "-keyout", dir_ + "/" + name + ".key", "-out",
                                    dir_ + "/" + name + ".crt"}),
              0);
  // The 2 stands for the two fetch calls below, one connection each.
  RecordingServer listener(dir_ + "/shown.crt", dir_ + "/shown.key", 2);
  {
    const std::string address = "127.0.0.1:" + std::to_string(listener.port);
    // Untrusted: the POST with its token and body fails in the handshake.
    EXPECT_EQ(
        fetch("https://" + address + "/v2/orders", "POST").rfind("untrusted certificate: ", 0), 0u);
    // Pinned to another certificate: the same.
    std::string cli;
    // The openssl tool works out this fingerprint, which also checks certificate_fingerprint
    // against an independent result.
    ASSERT_EQ(testing::run_command({"openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in",
                                    dir_ + "/pinned.crt"},
                                   &cli),
              0);
    // The tool prints a label, "=", and then the fingerprint; taking 95 characters leaves out the
    // line end.
    const std::string pinned = cli.substr(cli.find('=') + 1, 95);
    ASSERT_TRUE(pins_->save(address, Pin{pinned, read_file(dir_ + "/pinned.crt")}));
    // If the store rejected this pin, the next fetch would fail as untrusted and the pinned case
    // would go untested.
    ASSERT_TRUE(pins_->find(address)) << "a well-formed pin of another certificate";
    EXPECT_EQ(fetch("https://" + address + "/v2/orders", "POST").rfind("The certificate of ", 0),
              0u);
  }
  // finish() returns only after both connections were handled, so an empty record covers the two
  // requests.
  EXPECT_EQ(listener.finish(), "") << "request bytes reached the server";
}

// The table covers letter case, a missing or empty port, user information and IPv6 brackets; other
// schemes and a URL without a host must give an empty address.
TEST(TlsAddress, HostAndPortOfHttpsUrlsOnly) {
  struct {
    const char* url;
    const char* address;
  } cases[] = {
      {"https://192.168.1.10:8787/v2/auth/login", "192.168.1.10:8787"},
      {"HTTPS://Till.LOCAL:8787", "till.local:8787"},
      {"https://pos.example.in", "pos.example.in:443"},
      {"https://pos.example.in:/x", "pos.example.in:443"},
      {"https://user:pw@10.0.0.2:9/x", "10.0.0.2:9"},
      {"https://[::1]:8787/v2", "[::1]:8787"},
      {"https://[::1]/", "[::1]:443"},
      {"http://192.168.1.10:8787", ""},
      {"https://", ""},
      {"ftp://x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tls_address(c.url), c.address) << c.url;
  EXPECT_EQ(tls_host("[::1]:8787"), "::1");
  EXPECT_EQ(tls_host("till.local:8787"), "till.local");
}

}  // namespace
}  // namespace zelmora::http
