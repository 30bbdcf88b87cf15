/*
 * Finds the route for a method and path by comparing segments. Adding a route appends it to one
 * list and files its position in one of two indexes, depending on whether an {id} sits among its
 * first two segments. A lookup merges the candidates of both indexes by position and returns the
 * first that agrees in path and method. Positions stay valid because routes are only appended.
 */
#include "server/src/http/router.h"

#include <cstdlib>

namespace zelmora::http {

namespace {

// Empty segments are dropped: "/a//b/" gives "a" and "b", and "/" gives none.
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
  // Fifteen digits stay far below the 64-bit maximum, so the conversion below cannot overflow.
  if (s.empty() || s.size() > 15) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  out = std::atoll(s.c_str());
  return out > 0;
}

// The index key of a path's segments: their number and the first two of them.
std::string prefix_key(const std::vector<std::string>& segs) {
  // "/orders/5/items" gives "3/orders/5".
  std::string key = std::to_string(segs.size());
  for (std::size_t i = 0; i < segs.size() && i < 2; ++i) key += "/" + segs[i];
  return key;
}

// Needs r.segments to be as long as segs, which both indexes ensure by keying on the count. After
// a false result `found` may hold some ids; the next call clears it.
bool matches(const Route& r, const std::vector<std::string>& segs,
             std::vector<std::int64_t>& found) {
  found.clear();
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (r.segments[i] == "{id}") {
      std::int64_t id = 0;
      if (!parse_id(segs[i], id)) return false;
      found.push_back(id);
    } else if (r.segments[i] != segs[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

void Router::index_last() {
  std::size_t at = routes_.size() - 1;
  const auto& segs = routes_[at].segments;
  bool open = false;
  for (std::size_t i = 0; i < segs.size() && i < 2; ++i) open = open || segs[i] == "{id}";
  // A literal "{id}" in a key would never equal the number in a request's path, so such routes are
  // filed by length alone.
  if (open) {
    open_prefix_[segs.size()].push_back(at);
  } else {
    by_prefix_[prefix_key(segs)].push_back(at);
  }
}

void Router::add(const std::string& method, const std::string& pattern, RouteFn fn,
                 bool authenticated) {
  Route r;
  r.method = method;
  r.pattern = pattern;
  r.segments = split(pattern);
  r.authenticated = authenticated;
  r.fn = std::move(fn);
  routes_.push_back(std::move(r));
  // Reads the last route, so it must follow the push_back.
  index_last();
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
  static const std::vector<std::size_t> kNone;
  auto exact = by_prefix_.find(prefix_key(segs));
  auto open = open_prefix_.find(segs.size());
  const auto& a = exact == by_prefix_.end() ? kNone : exact->second;
  const auto& b = open == open_prefix_.end() ? kNone : open->second;
  // Both lists ascend: walk them together so the first route added still wins.
  std::vector<std::int64_t> found;
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    // Takes the smaller position of the two lists: {0, 4} and {2} are tried as 0, 2, 4. The size
    // tests come first so that neither list is read past its end.
    std::size_t at = j == b.size() || (i < a.size() && a[i] < b[j]) ? a[i++] : b[j++];
    const Route& r = routes_[at];
    if (!matches(r, segs, found)) continue;
    // Stays true when only the method differs, which lets the caller tell a wrong method from an
    // unknown path. `ids` is written only on a full match.
    path_known = true;
    if (r.method == method) {
      ids = std::move(found);
      return &r;
    }
  }
  return nullptr;
}

}  // namespace zelmora::http
