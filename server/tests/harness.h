#pragma once
// Test harness: runs the real zelmora-server binary on a free port over a temporary SQLite file
// or a throw-away PostgreSQL cluster, and talks HTTP to it.
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelmora::testing {

using nlohmann::json;

struct HttpResult {
  int status = 0;
  json body;
  std::string text;                            // the body as sent, gzip undone
  std::map<std::string, std::string> headers;  // lower-case names
};

HttpResult http_call(unsigned short port, const std::string& method, const std::string& path,
                     const std::string& body = "",
                     const std::map<std::string, std::string>& headers = {});

std::string server_binary();
std::string make_temp_dir();
int run_command(const std::vector<std::string>& argv, std::string* out = nullptr);

// A throw-away PostgreSQL 15 cluster, owned by the postgres user when running as root.
class PostgresCluster {
 public:
  PostgresCluster();
  ~PostgresCluster();
  bool ok() const { return ok_; }
  // A new empty database in the cluster; its connection URL.
  std::string create_database(const std::string& name);

 private:
  std::string dir_, socket_dir_;
  int port_ = 0;
  bool ok_ = false;
  std::vector<std::string> as_owner(std::vector<std::string> argv) const;
};

// One server process over one database URL.
class ServerProcess {
 public:
  explicit ServerProcess(std::string db_url, std::vector<std::string> extra = {});
  ~ServerProcess();
  void start();
  void stop();   // SIGTERM and wait
  void kill9();  // SIGKILL and wait
  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& db_url() const { return db_url_; }
  // The lines the server printed before "listening on": its TLS certificate and fingerprint.
  const std::vector<std::string>& banner() const { return banner_; }

 private:
  std::string db_url_;
  std::vector<std::string> extra_, banner_;
  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

// A logged-in client of one workspace.
struct Session {
  unsigned short port = 0;
  std::string token;
  std::int64_t business_id = 0, location_id = 0;
  std::map<std::string, std::string> headers() const;
  HttpResult get(const std::string& path) const;
  HttpResult post(const std::string& path, const json& body,
                  std::map<std::string, std::string> extra = {}) const;
  HttpResult put(const std::string& path, const json& body,
                 std::map<std::string, std::string> extra = {}) const;
  HttpResult del(const std::string& path) const;
};

// Creates workspaces "alpha" and "beta" (both seeded), admin passwords "alpha-secret-1" and
// "beta-secret-1", on `db_url`.
void init_two_workspaces(const std::string& db_url, const std::string& tmp);
Session login(unsigned short port, const std::string& email, const std::string& password);

// One server over the two workspaces of init_two_workspaces, both logged in, for the store kind
// "sqlite" or "postgres" (a throw-away cluster) and a database name. Made by the first call for
// that pair and kept, so that the cases of a parameterised suite share it, until
// stop_two_tenant_servers(). Throws when it cannot be started.
struct TwoTenantServer {
  std::string tmp = make_temp_dir();
  std::unique_ptr<PostgresCluster> pg;
  std::unique_ptr<ServerProcess> server;
  Session alpha, beta;
  ~TwoTenantServer();
};
TwoTenantServer& two_tenant_server(const std::string& kind, const std::string& db_name);
void stop_two_tenant_servers();

}  // namespace zelmora::testing
