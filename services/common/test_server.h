// For tests: a loopback HTTP server script (run with python3) that prints its port on its first
// line of output and serves until it is killed.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zelmora::services {

struct TestServer {
  pid_t pid = 0;
  std::string base;  // "http://127.0.0.1:<port>", empty when the server did not start

  // Starts python3 script with args.
  static TestServer start(const std::string& script, const std::vector<std::string>& args = {}) {
    TestServer server;
    int out[2];
    if (::pipe(out) != 0) return server;
    server.pid = ::fork();
    if (server.pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(script.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execvp("python3", argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    char line[32] = {};
    FILE* in = ::fdopen(out[0], "r");
    if (std::fgets(line, sizeof line, in) != nullptr)
      server.base = "http://127.0.0.1:" + std::to_string(std::atoi(line));
    std::fclose(in);
    return server;
  }

  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
  }
};

}  // namespace zelmora::services
