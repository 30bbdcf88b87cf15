#pragma once
// A create guarded by an Idempotency-Key: the same key from the same user and outlet in the same
// scope answers the first result; a different request under a used key is a conflict.
#include <cstdint>
#include <string>

namespace zelmora::domain {

struct Idempotency {
  std::string key;
  std::string request_hash;  // of the method, path and body, to tell a retry from a reuse
  std::int64_t user_id = 0;  // who sent it; the outlet is the request's tenant
};

}  // namespace zelmora::domain
