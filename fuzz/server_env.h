#pragma once
// A whole server in this process for the fuzz targets: a temporary SQLite file with one
// workspace and its demo data, the request pipeline, and a signed-in session of its owner.
#include <string>

#include "server/src/app/app.h"
#include "server/src/http/listener.h"

namespace zelmora::fuzz {

struct ServerEnv {
  app::App* app;
  std::string token;
  std::string business_id;
  std::string location_id;
};

// Built once per process; aborts when the set-up fails (a broken target must not look clean).
ServerEnv& server_env();

// Aborts unless a JSON answer (not compressed) is a well-formed JSON text: an answer that echoes
// bytes it was sent must still be valid JSON and UTF-8.
void check_answer(const http::Response& response);

}  // namespace zelmora::fuzz
