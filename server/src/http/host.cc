/*
 * Reduces a Host header to a workspace slug, a custom domain to look up, or neither, by cutting
 * the port and then testing the name's shape.
 */
#include "server/src/http/host.h"

#include <cctype>

#include "server/src/domain/validation.h"

namespace zelmora::http {

namespace {

bool is_ip_or_local(const std::string& host) {
  if (host == "localhost" || host.empty() || host.front() == '[') return true;
  for (char c : host) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return false;
  }
  return true;
}

}  // namespace

HostWorkspace workspace_of_host(const std::string& host_header) {
  std::string host = domain::lower(domain::trim(host_header));
  if (!host.empty() && host.front() != '[') {
    // A bracketed IPv6 address skips this, since its own colons would be taken for the port's.
    if (auto colon = host.rfind(':'); colon != std::string::npos) host = host.substr(0, colon);
  }
  if (is_ip_or_local(host)) return {};
  auto dot = host.find('.');
  if (dot == std::string::npos) return {};
  std::string first = host.substr(0, dot);
  // "shop-api.example.com:8443" gives the slug "shop"; a bare "-api" label fails the size test and
  // stays a custom host.
  if (first.size() > 4 && first.compare(first.size() - 4, 4, "-api") == 0) {
    return {first.substr(0, first.size() - 4), ""};
  }
  // "api.<domain>" is the shared production host or a custom domain; an unmapped one names none.
  return {"", host};
}

}  // namespace zelmora::http
