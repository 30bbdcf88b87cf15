// The permission set: which family commands a page of which origin may call. Deny by default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelmora::bridge {

struct Permission {
  std::string family;
  std::vector<std::string> commands;
  std::vector<std::string> scope;  // URL patterns handed to the family; empty when unscoped
};

struct PermissionSet {
  std::string origin;  // the only origin whose pages may call anything
  std::vector<Permission> entries;
};

struct Admission {
  bool allowed = false;
  std::vector<std::string> scope;
};

// The product's set: the core families' defaults and the registered families' defaults; of the
// http family only the certificate-trust commands, for https addresses.
PermissionSet product_permissions();

// The product's set plus the whole http family, scoped to loopback addresses. Only for the
// test host that the http family's tests drive.
PermissionSet test_host_permissions();

// Whether set admits family|command for pages of origin.
Admission admit(const PermissionSet& set, std::string_view origin, std::string_view family,
                std::string_view command);

// "scheme://host[:port]" of url; empty when url has no scheme and host.
std::string origin_of(std::string_view url);

// The refusal text of a command the permission set does not admit.
std::string not_allowed_text(std::string_view command);

}  // namespace zelmora::bridge
