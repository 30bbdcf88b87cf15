#pragma once
// Password hashing (Argon2id), random tokens and SHA-256, all through libsodium.
#include <string>

#include "server/src/domain/result.h"

namespace zelmora::crypto {

// Must be called once before any other function here.
bool init_crypto();
Result<std::string> hash_password(const std::string& password);
bool verify_password(const std::string& hash, const std::string& password);
// A POS PIN's Argon2id hash, checked with verify_password.
Result<std::string> hash_pin(const std::string& pin);
// 32 random bytes as 64 hex digits.
std::string random_token();
// A password of 20 characters from an alphabet without look-alikes.
std::string random_password();
std::string sha256_hex(const std::string& data);

}  // namespace zelmora::crypto
