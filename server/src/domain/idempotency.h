#pragma once
// A create guarded by an Idempotency-Key: the same key in the same scope answers the first
// result; a different request under a used key is a conflict.
#include <string>

namespace zelmora::domain {

struct Idempotency {
  std::string key;
  std::string request_hash;  // of the method, path and body, to tell a retry from a reuse
};

}  // namespace zelmora::domain
