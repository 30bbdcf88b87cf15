#include "server/src/crypto/secrets.h"

#include <sodium.h>

namespace zelmora::crypto {

namespace {
std::string hex(const unsigned char* p, std::size_t n) {
  std::string out(n * 2, '\0');
  sodium_bin2hex(out.data(), out.size() + 1, p, n);
  return out;
}
}  // namespace

bool init_crypto() { return sodium_init() >= 0; }

Result<std::string> hash_password(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return Error::internal("Out of memory while hashing the password");
  }
  return std::string(out);
}

// A PIN has at most a million values, so no hash cost keeps a stolen hash from being searched
// for long; what protects a PIN is the lock after five wrong tries and that hashes never leave
// the server. The hash only keeps the PIN out of backups and database views in plain text, so a
// light Argon2id (2 passes over 8 MiB, a few milliseconds) suffices, and it keeps cheap what
// hashes many PINs in one request: the uniqueness check against every colleague of an outlet
// and the search for the manager whose PIN approves an override.
Result<std::string> hash_pin(const std::string& pin) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, pin.data(), pin.size(), 2, 8u << 20,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return Error::internal("Out of memory while hashing the PIN");
  }
  return std::string(out);
}

bool verify_password(const std::string& hash, const std::string& password) {
  if (hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string random_token() {
  unsigned char buf[32];
  randombytes_buf(buf, sizeof buf);
  return hex(buf, sizeof buf);
}

std::string random_password() {
  static const char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string out;
  for (int i = 0; i < 20; ++i) out += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return out;
}

std::string sha256_hex(const std::string& data) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return hex(h, sizeof h);
}

}  // namespace zelmora::crypto
