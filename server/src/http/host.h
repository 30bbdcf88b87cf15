#pragma once
// The workspace a request's Host header names.
#include <string>

namespace zelmora::http {

// "<name>-api.<domain>" names <name>; loopback and IP addresses name none; any other host names
// the workspace it is mapped to as a custom domain.
struct HostWorkspace {
  std::string slug;         // from "<name>-api."
  std::string custom_host;  // a host to look up among custom domains
};
HostWorkspace workspace_of_host(const std::string& host_header);

}  // namespace zelmora::http
