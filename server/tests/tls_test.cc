// The real server over TLS: the certificate it makes for itself, what it answers a client that
// speaks plain HTTP to it, and the listener's deadlines and cap holding for TLS connections.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <thread>

#include "server/tests/harness.h"

namespace zelmora::testing {
namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

std::string hex_fingerprint(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  X509_digest(cert, EVP_sha256(), md, &n);
  std::string out;
  char pair[4];
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(pair, sizeof pair, i ? ":%02X" : "%02X", md[i]);
    out += pair;
  }
  return out;
}

// A TLS client that trusts any certificate and reports the one it was shown, as a terminal
// does before its owner has compared fingerprints.
class TlsClient {
 public:
  explicit TlsClient(unsigned short port) {
    ctx_.set_verify_mode(ssl::verify_none);
    stream_.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }
  // False with the reason in `error` when the handshake fails.
  bool handshake() {
    boost::system::error_code ec;
    stream_.handshake(ssl::stream_base::client, ec);
    error = ec.message();
    if (ec) return false;
    X509* cert = SSL_get1_peer_certificate(stream_.native_handle());
    if (cert) fingerprint = hex_fingerprint(cert);
    X509_free(cert);
    return true;
  }
  // One GET on the open connection; its status and body.
  std::pair<int, std::string> get(const std::string& path) {
    send(path);
    return receive();
  }
  // A GET sent without waiting for the answer (one TLS record each).
  void send(const std::string& path) {
    bhttp::request<bhttp::empty_body> req{bhttp::verb::get, path, 11};
    req.set(bhttp::field::host, "127.0.0.1");
    bhttp::write(stream_, req);
  }
  std::pair<int, std::string> receive() {
    bhttp::response<bhttp::string_body> res;
    bhttp::read(stream_, buf_, res);
    return {static_cast<int>(res.result_int()), res.body()};
  }

  std::string fingerprint, error;

 private:
  asio::io_context io_;
  ssl::context ctx_{ssl::context::tls_client};
  ssl::stream<tcp::socket> stream_{io_, ctx_};
  boost::beast::flat_buffer buf_;
};

// The health check over TLS, retried for a while: a worker freed by a closed connection may
// take a moment to take the next one.
int health(unsigned short port) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    try {
      TlsClient c(port);
      if (c.handshake()) return c.get("/healthz").first;
    } catch (const std::exception&) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

// Reads from a connected socket until the server closes it; false if it stays open `limit`.
bool closed_by_server(int fd, std::chrono::seconds limit) {
  timeval tv{static_cast<time_t>(limit.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
  }
}

std::string fingerprint_line(const ServerProcess& s) {
  const std::string prefix = "TLS certificate SHA-256 fingerprint: ";
  for (const auto& line : s.banner()) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "";
}

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = make_temp_dir();
    url_ = "sqlite:" + tmp_ + "/till.db";
  }
  void TearDown() override { run_command({"rm", "-rf", tmp_}); }
  std::string tmp_, url_;
};

TEST_F(TlsTest, AutoMakesOneCertificateBesideTheDatabaseAndServesHttpsWithIt) {
  std::string printed;
  {
    ServerProcess server(url_, {"--tls", "auto"});
    printed = fingerprint_line(server);
    ASSERT_EQ(printed.size(), 95u) << "32 hex pairs joined by ':'";
    TlsClient c(server.port());
    ASSERT_TRUE(c.handshake()) << c.error;
    EXPECT_EQ(c.fingerprint, printed) << "what the terminal sees is what the server printed";
    EXPECT_EQ(c.get("/healthz"), (std::pair<int, std::string>{200, R"({"data":{"status":"ok"}})"}));
  }
  struct stat key {};
  ASSERT_EQ(stat((tmp_ + "/zelmora-tls.key").c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  std::string cli;
  ASSERT_EQ(run_command({"openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in",
                         tmp_ + "/zelmora-tls.crt"},
                        &cli),
            0);
  EXPECT_NE(cli.find("=" + printed), std::string::npos) << cli;
  // A standard client that trusts the file verifies the server by its address: the certificate
  // names 127.0.0.1 and can be a trust anchor.
  std::string body;
  {
    ServerProcess server(url_, {"--tls", "auto"});
    std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/healthz";
    EXPECT_EQ(run_command({"curl", "-sS", "--cacert", tmp_ + "/zelmora-tls.crt", url}, &body), 0)
        << body;
    EXPECT_NE(run_command({"curl", "-sS", url}, &body), 0) << "self-signed: not trusted by default";
  }

  // Every later start keeps the certificate the terminals have pinned.
  ServerProcess again(url_, {"--tls", "auto"});
  EXPECT_EQ(fingerprint_line(again), printed);
  TlsClient c(again.port());
  ASSERT_TRUE(c.handshake()) << c.error;
  EXPECT_EQ(c.fingerprint, printed);
}

TEST_F(TlsTest, PlainHttpToATlsPortIsToldToUseHttpsAndTheServerCarriesOn) {
  ServerProcess server(url_, {"--tls", "auto"});
  auto r = http_call(server.port(), "GET", "/healthz");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body["message"], "This server speaks HTTPS: use an https:// address");
  EXPECT_EQ(health(server.port()), 200);
}

// Requests sent back to back arrive together: the second waits decrypted or still encrypted in
// the TLS layer, where polling the socket cannot see it, and must be answered all the same.
TEST_F(TlsTest, RequestsSentBackToBackOnOneConnectionAreAllAnswered) {
  ServerProcess server(url_, {"--tls", "auto", "--idle-timeout-ms", "60000"});
  TlsClient c(server.port());
  ASSERT_TRUE(c.handshake()) << c.error;
  for (int i = 0; i < 3; ++i) c.send("/healthz");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.receive().first, 200);
}

TEST_F(TlsTest, AStalledHandshakeIsClosedAtItsDeadlineWhileOthersAreServed) {
  // The header's deadline is far off: only the handshake's own can close these in time.
  ServerProcess server(
      url_, {"--tls", "auto", "--handshake-timeout-ms", "300", "--header-timeout-ms", "120000"});
  asio::io_context io;
  tcp::socket silent(io), partial(io);
  silent.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
  partial.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
  // The first bytes of a ClientHello, then nothing.
  const unsigned char hello_start[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01};
  asio::write(partial, asio::buffer(hello_start));
  EXPECT_EQ(health(server.port()), 200) << "stalled handshakes hold no one else up";
  EXPECT_TRUE(closed_by_server(silent.native_handle(), std::chrono::seconds(20)));
  EXPECT_TRUE(closed_by_server(partial.native_handle(), std::chrono::seconds(20)));
  EXPECT_EQ(health(server.port()), 200);
}

TEST_F(TlsTest, TheConnectionCapCountsTlsConnections) {
  ServerProcess server(url_, {"--tls", "auto", "--max-connections", "1"});
  {
    TlsClient holder(server.port());
    ASSERT_TRUE(holder.handshake()) << holder.error;
    ASSERT_EQ(holder.get("/healthz").first, 200);
    TlsClient refused(server.port());
    EXPECT_FALSE(refused.handshake()) << "one connection over the cap is closed";
  }
  EXPECT_EQ(health(server.port()), 200);
}

TEST_F(TlsTest, ServeRefusesPlainHttpOnTheNetworkAndUnusableCertificates) {
  // Two self-signed pairs, to give a certificate with the other's key.
  std::string other = tmp_ + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  { ServerProcess made(url_, {"--tls", "auto"}); }
  { ServerProcess made("sqlite:" + other + "/till.db", {"--tls", "auto"}); }
  const std::string cert = tmp_ + "/zelmora-tls.crt", foreign_key = other + "/zelmora-tls.key";

  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--listen", "0.0.0.0:0"},
       "refusing plain HTTP on 0.0.0.0: terminals on a network need TLS"},
      {{"--listen", "192.0.2.1:0"}, "refusing plain HTTP on 192.0.2.1"},
      {{"--tls", "on"}, "--tls takes only \"auto\""},
      {{"--tls-cert", cert}, "--tls-cert and --tls-key go together"},
      {{"--tls", "auto", "--tls-cert", cert, "--tls-key", foreign_key}, "not both"},
      {{"--tls-cert", tmp_ + "/missing.crt", "--tls-key", foreign_key},
       "Cannot read " + tmp_ + "/missing.crt: No such file or directory"},
      {{"--tls-cert", foreign_key, "--tls-key", foreign_key},
       foreign_key + " holds no PEM certificate"},
      {{"--tls-cert", cert, "--tls-key", foreign_key},
       "The TLS key " + foreign_key + " does not belong to the certificate " + cert},
      {{"--tls", "auto", "--db", "postgresql://nobody@/none"},
       "--tls auto keeps its certificate beside an SQLite database"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {server_binary(), "serve", "--listen",
                                     "127.0.0.1:0",   "--db",  url_};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out;
    EXPECT_EQ(run_command(argv, &out), 1) << c.says;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }

  // Plain HTTP on the network only when asked for by name.
  ServerProcess lan(url_, {"--listen", "0.0.0.0:0", "--insecure-lan"});
  EXPECT_EQ(http_call(lan.port(), "GET", "/healthz").status, 200);
}

}  // namespace
}  // namespace zelmora::testing
