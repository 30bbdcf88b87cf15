/*
 * Starts and stops real processes for the tests and speaks HTTP to them over loopback.
 * two_tenant_server() ties the parts together: it picks a database, fills it with
 * init_two_workspaces(), starts a ServerProcess on it and logs in to both workspaces, and a static
 * map keeps the result for later callers. Processes are owned by objects whose destructors stop
 * them, so the order of destruction matters: server first, then the PostgreSQL cluster, then the
 * directory holding their files. Set-up failures mostly surface as exceptions, but PostgresCluster
 * reports its own through ok().
 */
#include "server/tests/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zelmora::testing {

namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

// The content of a gzip body; "" when it is not valid gzip.
std::string gunzip(const std::string& packed) {
  // Adding 16 to the window bits of 15 tells zlib to expect a gzip header and trailer rather than
  // a zlib one.
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return "";
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zs.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char chunk[1 << 16];
  int rc = Z_OK;
  // Z_OK means there may be more to unpack. A truncated or empty body ends the loop with
  // Z_BUF_ERROR once no progress is possible, so it returns "" below instead of a partial text.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - zs.avail_out);
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : "";
}

}  // namespace

// Opens a new connection for each call and throws when connecting, writing or reading fails; an
// HTTP error status is returned, not thrown.
HttpResult http_call(unsigned short port, const std::string& method, const std::string& path,
                     const std::string& body, const std::map<std::string, std::string>& headers) {
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  bhttp::request<bhttp::string_body> req{bhttp::string_to_verb(method), path, 11};
  req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& [k, v] : headers) req.set(k, v);
  req.body() = body;
  // Derives Content-Length from the body, so it has to come after the body is set and before the
  // write.
  req.prepare_payload();
  bhttp::write(socket, req);
  beast::flat_buffer buf;
  bhttp::response_parser<bhttp::string_body> parser;
  // Raises Beast's default limit for a response body to 64 MiB; a larger answer makes the read
  // throw.
  parser.body_limit(64 << 20);
  bhttp::read(socket, buf, parser);
  auto& res = parser.get();
  HttpResult out;
  out.status = static_cast<int>(res.result_int());
  for (const auto& f : res) {
    std::string n(f.name_string());
    // Header names are case-insensitive, so they are stored in lower case for lookups such as
    // "retry-after". If a name is repeated, the last value wins.
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers[n] = std::string(f.value());
  }
  auto coding = out.headers.find("content-encoding");
  bool gzipped = coding != out.headers.end() && coding->second == "gzip";
  out.text = gzipped ? gunzip(res.body()) : res.body();
  // With exceptions off, text that is not JSON gives a discarded value, so callers can still look
  // at the status and the text.
  out.body = json::parse(out.text, nullptr, false);
  beast::error_code ec;
  // The error code is taken and ignored because the server may already have closed the connection.
  socket.shutdown(tcp::socket::shutdown_both, ec);
  return out;
}

std::string server_binary() {
  // Read on each call, so a test can change ZELMORA_BUILD between two server starts. The fallback
  // "build" is relative to the working directory.
  const char* b = std::getenv("ZELMORA_BUILD");
  return std::string(b ? b : "build") + "/server/zelmora-server";
}

std::string make_temp_dir() {
  // mkdtemp writes the final name into this array, so it has to be writable; the return statement
  // copies it into a string.
  char tmpl[] = "/tmp/zelmora-server-test-XXXXXX";
  char* d = mkdtemp(tmpl);
  if (!d) throw std::runtime_error("mkdtemp failed");
  return d;
}

// Returns the command's exit status, 127 when it could not be executed, or -1 when it was ended by
// a signal or no pipe could be made. Passing `out` collects stdout and stderr together.
int run_command(const std::vector<std::string>& argv, std::string* out) {
  if (!out) {
    // No pipe: a daemon started by the command (pg_ctl start) would hold it open forever.
    pid_t pid = fork();
    if (pid == 0) {
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      // _exit skips the static destructors and stdio flushing inherited from the test process;
      // with exit, the child could stop servers that its parent still uses.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent's copy of the write end has to go first, or the read below would never see the end
  // of the stream.
  close(pipefd[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  // Waiting comes after reading to the end: a child that fills the pipe would block for ever if
  // nobody drained it.
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// Binding to port 0 lets the kernel choose. The port is released again on return; the cluster does
// not listen on TCP and uses the number only to name its Unix socket.
int free_port() {
  boost::asio::io_context io;
  tcp::acceptor a(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}
const char* kPgBin = "/usr/lib/postgresql/15/bin/";
}  // namespace

std::vector<std::string> PostgresCluster::as_owner(std::vector<std::string> argv) const {
  // initdb and the PostgreSQL server refuse to run as root, so under root the command is handed to
  // the postgres user.
  if (geteuid() == 0) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
  return argv;
}

// Failures return early with ok_ still false instead of throwing, so the destructor still runs and
// removes the directory.
PostgresCluster::PostgresCluster() {
  dir_ = make_temp_dir();
  socket_dir_ = dir_;
  if (geteuid() == 0) {
    // mkdtemp creates the directory for its owner alone, so the postgres user could not write into
    // it without this.
    if (run_command({"chown", "postgres:postgres", dir_}) != 0) return;
  }
  port_ = free_port();
  std::string out;
  // Trust authentication is why the URL from create_database() carries no password.
  if (run_command(as_owner({std::string(kPgBin) + "initdb", "-D", dir_ + "/data", "-U", "postgres",
                            "-A", "trust", "--no-sync"}),
                  &out) != 0) {
    std::fprintf(stderr, "initdb failed: %s\n", out.c_str());
    return;
  }
  if (run_command(as_owner({std::string(kPgBin) + "pg_ctl", "-D", dir_ + "/data", "-w", "-l",
                            dir_ + "/log", "-o",
                            "-p " + std::to_string(port_) + " -k " + socket_dir_ +
                                " -c listen_addresses='' -c fsync=on",
                            "start"})) != 0) {
    std::fprintf(stderr, "pg_ctl start failed; see %s/log\n", dir_.c_str());
    return;
  }
  ok_ = true;
}

PostgresCluster::~PostgresCluster() {
  if (ok_) {
    // Immediate mode skips the clean shutdown, which is fine as the data is deleted next; -w waits
    // so that the files are no longer in use by then.
    run_command(as_owner(
        {std::string(kPgBin) + "pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"}));
  }
  run_command({"rm", "-rf", dir_});
}

std::string PostgresCluster::create_database(const std::string& name) {
  run_command(as_owner({std::string(kPgBin) + "createdb", "-h", socket_dir_, "-p",
                        std::to_string(port_), "-U", "postgres", name}));
  // The host part before the slash is empty and the socket directory goes into the query, because
  // a path with slashes cannot stand in the host's place.
  return "postgresql://postgres@/" + name + "?host=" + socket_dir_ +
         "&port=" + std::to_string(port_);
}

ServerProcess::ServerProcess(std::string db_url, std::vector<std::string> extra)
    : db_url_(std::move(db_url)), extra_(std::move(extra)) {
  start();
}

ServerProcess::~ServerProcess() { stop(); }

// Can be called again after stop() or kill9() to restart on the same database with the same
// options. The kernel picks a new port each time, so callers have to read port() again.
void ServerProcess::start() {
  int pipefd[2];
  if (pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    int devnull = open("/dev/null", O_WRONLY);
    // The server's stderr is discarded unless ZELMORA_TEST_LOG is set.
    if (!std::getenv("ZELMORA_TEST_LOG")) dup2(devnull, 2);
    std::vector<std::string> argv = {server_binary(), "serve", "--listen", "127.0.0.1:0",
                                     "--db",          db_url_, "--quiet"};
    argv.insert(argv.end(), extra_.begin(), extra_.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // Without this, a server that dies before printing its port would leave the loop below waiting
  // for ever.
  close(pipefd[1]);
  // What the server prints before the line naming its port (its TLS certificate) is kept.
  banner_.clear();
  std::string line;
  // Reads byte by byte up to the "listening on" line. `more` turns false at the end of the stream,
  // and a last unfinished line stays in `line` for the error message.
  for (bool more = true; more;) {
    line.clear();
    char c;
    while ((more = read(pipefd[0], &c, 1) == 1) && c != '\n') line += c;
    if (line.rfind("listening on", 0) == 0) break;
    if (more) banner_.push_back(line);
  }
  close(pipefd[0]);
  auto colon = line.rfind(':');
  if (line.rfind("listening on", 0) != 0 || colon == std::string::npos) {
    // Reaps the child before throwing: when start() is called from the constructor, the destructor
    // will not run.
    stop();
    throw std::runtime_error("server did not start: " + line);
  }
  port_ = static_cast<unsigned short>(std::atoi(line.c_str() + colon + 1));
}

// Does nothing when no process is held, so an explicit stop followed by the destructor is
// harmless. The loop polls 50 times, 20 ms apart, about one second in all, before it turns to
// SIGKILL.
void ServerProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // The listener stops accepting at once; give it a moment, then insist.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    usleep(20000);
  }
  kill9();
}

void ServerProcess::kill9() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Forgetting the pid after reaping keeps a later stop() from signalling a process that has since
  // been given the same number.
  pid_ = -1;
}

std::map<std::string, std::string> Session::headers() const {
  return {{"Authorization", "Bearer " + token},
          {"Content-Type", "application/json"},
          {"X-Business-ID", std::to_string(business_id)},
          {"X-Location-ID", std::to_string(location_id)}};
}

HttpResult Session::get(const std::string& path) const {
  return http_call(port, "GET", path, "", headers());
}
HttpResult Session::post(const std::string& path, const json& body,
                         std::map<std::string, std::string> extra) const {
  auto h = headers();
  // An entry in `extra` replaces the session's own header of the same name.
  for (auto& [k, v] : extra) h[k] = v;
  return http_call(port, "POST", path, body.dump(), h);
}
HttpResult Session::put(const std::string& path, const json& body,
                        std::map<std::string, std::string> extra) const {
  auto h = headers();
  for (auto& [k, v] : extra) h[k] = v;
  return http_call(port, "PUT", path, body.dump(), h);
}
HttpResult Session::del(const std::string& path) const {
  return http_call(port, "DELETE", path, "", headers());
}

void init_two_workspaces(const std::string& db_url, const std::string& tmp) {
  for (std::string ws : {"alpha", "beta"}) {
    std::string pw = tmp + "/" + ws + ".pw";
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the command reads it.
    std::ofstream(pw) << ws << "-secret-1\n";
    std::string out;
    std::vector<std::string> init = {server_binary(),
                                     "init",
                                     "--db",
                                     db_url,
                                     "--workspace",
                                     ws,
                                     "--business-name",
                                     ws + " bistro",
                                     "--admin-email",
                                     ws + "@example.com",
                                     "--admin-password-file",
                                     pw};
    // Beta is given its own identity, which the demo seed then keeps.
    if (ws == "beta") {
      for (std::string o : {"--legal-name", "Beta Foods LLP", "--outlet-name", "Beta Bandra",
                            "--address", "4 Hill Road", "--city", "Mumbai", "--state",
                            "Maharashtra", "--postal-code", "400050", "--gstin", "27aapfb1234c1z9",
                            "--fssai", "11522998000123", "--phone", "+91 22 2640 0000"}) {
        init.push_back(o);
      }
    }
    // Seeding runs only if init succeeded, so `out` holds the output of the step that failed.
    if (run_command(init, &out) != 0 ||
        run_command({server_binary(), "seed-demo", "--db", db_url, "--workspace", ws}, &out) != 0) {
      throw std::runtime_error("workspace set-up failed: " + out);
    }
  }
}

Session login(unsigned short port, const std::string& email, const std::string& password) {
  auto r = http_call(port, "POST", "/v2/auth/login",
                     json{{"email", email}, {"password", password}, {"business_id", 1}}.dump(),
                     {{"Content-Type", "application/json"}});
  if (r.status != 200) throw std::runtime_error("login failed: " + r.body.dump());
  const json& d = r.body["data"];
  // The session works in the first location the server lists for the business.
  return Session{port, d["access_token"], d["business"]["id"], d["locations"][0]["id"]};
}

TwoTenantServer::~TwoTenantServer() {
  // Members would be destroyed only after this body, so the processes are ended explicitly before
  // the directory with their files is removed.
  server.reset();
  pg.reset();
  run_command({"rm", "-rf", tmp});
}

namespace {
std::map<std::string, std::unique_ptr<TwoTenantServer>>& two_tenant_servers() {
  static std::map<std::string, std::unique_ptr<TwoTenantServer>> all;
  return all;
}
}  // namespace

TwoTenantServer& two_tenant_server(const std::string& kind, const std::string& db_name) {
  // A reference to the map's slot. If set-up throws, the slot stays empty and the next call tries
  // again; any kind but "postgres" means SQLite.
  std::unique_ptr<TwoTenantServer>& r = two_tenant_servers()[kind + "/" + db_name];
  if (r) return *r;
  auto made = std::make_unique<TwoTenantServer>();
  std::string url = "sqlite:" + made->tmp + "/" + db_name + ".db";
  if (kind == "postgres") {
    made->pg = std::make_unique<PostgresCluster>();
    if (!made->pg->ok()) throw std::runtime_error("could not start PostgreSQL");
    url = made->pg->create_database("zelmora_" + db_name);
  }
  init_two_workspaces(url, made->tmp);
  made->server = std::make_unique<ServerProcess>(url);
  made->alpha = login(made->server->port(), "alpha@example.com", "alpha-secret-1");
  made->beta = login(made->server->port(), "beta@example.com", "beta-secret-1");
  // Stored only once both logins have worked, so a later caller never gets a half-built server.
  r = std::move(made);
  return *r;
}

// Destroys the servers, so references obtained from two_tenant_server() are invalid afterwards.
void stop_two_tenant_servers() { two_tenant_servers().clear(); }

}  // namespace zelmora::testing
