#include "server/src/http/router.h"

#include <cstdlib>

namespace zelmora::http {

namespace {

std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j;
  }
  return out;
}

bool parse_id(const std::string& s, std::int64_t& out) {
  if (s.empty() || s.size() > 15) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  out = std::atoll(s.c_str());
  return out > 0;
}

}  // namespace

void Router::add(const std::string& method, const std::string& pattern, RouteFn fn,
                 bool authenticated) {
  Route r;
  r.method = method;
  r.pattern = pattern;
  r.segments = split(pattern);
  r.authenticated = authenticated;
  r.fn = std::move(fn);
  routes_.push_back(std::move(r));
}

void Router::widen_json_body(const std::string& method, const std::string& pattern,
                             std::size_t max_bytes) {
  for (auto& r : routes_) {
    if (r.method == method && r.pattern == pattern) r.json_body = max_bytes;
  }
}

void Router::add_raw(const std::string& method, const std::string& pattern, std::size_t max_bytes,
                     std::string too_large_message, RouteFn fn) {
  add(method, pattern, std::move(fn));
  Route& r = routes_.back();
  r.raw_body = max_bytes;
  r.too_large_message = std::move(too_large_message);
}

const Route* Router::match(const std::string& method, const std::string& path,
                           std::vector<std::int64_t>& ids, bool& path_known) const {
  auto segs = split(path);
  path_known = false;
  std::vector<std::int64_t> found;
  for (const auto& r : routes_) {
    if (r.segments.size() != segs.size()) continue;
    found.clear();
    bool same = true;
    for (std::size_t i = 0; i < segs.size() && same; ++i) {
      if (r.segments[i] == "{id}") {
        std::int64_t id = 0;
        same = parse_id(segs[i], id);
        found.push_back(id);
      } else {
        same = r.segments[i] == segs[i];
      }
    }
    if (!same) continue;
    path_known = true;
    if (r.method == method) {
      ids = std::move(found);
      return &r;
    }
  }
  return nullptr;
}

}  // namespace zelmora::http
