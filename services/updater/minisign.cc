/*
 * Checks a package against a minisign signature and public key, each given as a Base64-wrapped
 * text file. verify_minisign decodes the key, splits the signature file into lines and compares
 * key ids. It then verifies two Ed25519 signatures: one over the package's hash, one over that
 * signature plus the trusted comment. The result is ok only when both hold; a failure on the way
 * returns at once with a message.
 */
#include "services/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <vector>

namespace zelmora::updater {
namespace {

using services::Status;

constexpr std::size_t kKeyIdSize = 8;
// With 32-byte Ed25519 keys and 64-byte signatures, the records below are 2 + 8 + 32 = 42 and 2 +
// 8 + 64 = 74 bytes long.
constexpr std::size_t kAlgorithmSize = 2;
// Algorithm "Ed" then key id then the Ed25519 public key.
constexpr std::size_t kPublicKeySize = kAlgorithmSize + kKeyIdSize + crypto_sign_PUBLICKEYBYTES;
// Algorithm ("Ed" legacy, "ED" prehashed) then key id then the Ed25519 signature.
constexpr std::size_t kSignatureSize = kAlgorithmSize + kKeyIdSize + crypto_sign_BYTES;
constexpr char kTrustedPrefix[] = "trusted comment: ";

const char kUndecodableSignature[] =
    "The signature could not be decoded: it must be the Base64-encoded contents of the .sig file "
    "made for the package";
const char kVerificationFailed[] = "The signature verification failed";

std::optional<std::vector<std::uint8_t>> base64_decode(const std::string& text) {
  // Four characters carry three bytes, and the extra 3 covers an incomplete last group. A
  // 56-character key line gets 45 bytes of room for its 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Whitespace around the text (a trailing line break) is tolerated, nothing else.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The lines of a text file, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line break adds no empty line: "a\nb\n" gives two lines.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct PublicKey {
  std::array<std::uint8_t, kKeyIdSize> key_id;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key;
};

std::optional<PublicKey> parse_public_key(const std::string& public_key_base64) {
  auto file = base64_decode(public_key_base64);
  if (!file) return std::nullopt;
  auto lines = lines_of(std::string(file->begin(), file->end()));
  // An untrusted comment line, then the key; a bare key line is accepted too.
  if (lines.empty()) return std::nullopt;
  // This is a second layer of Base64: the first wrapped the whole file, this one the key line
  // within it.
  auto raw = base64_decode(lines.size() >= 2 ? lines[1] : lines[0]);
  if (!raw || raw->size() != kPublicKeySize || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::nullopt;
  PublicKey key;
  // The size check above keeps both copies in range: bytes 2 to 9 are the key id, 10 to 41 the
  // key.
  std::copy_n(raw->begin() + kAlgorithmSize, kKeyIdSize, key.key_id.begin());
  std::copy_n(raw->begin() + kAlgorithmSize + kKeyIdSize, key.key.size(), key.key.begin());
  return key;
}

}  // namespace

Status verify_minisign(std::span<const std::uint8_t> data, const std::string& signature_base64,
                       const std::string& public_key_base64) {
  // sodium_init returns 1 when it has already run, so only a negative value is a failure and
  // calling it on each check is fine.
  if (sodium_init() < 0) return Status::fail("The signature could not be checked: no crypto");
  if (public_key_base64.empty())
    return Status::fail("This build has no release key, so no package can be verified");
  auto key = parse_public_key(public_key_base64);
  if (!key) return Status::fail("The public key of this build is not a valid minisign key");

  auto file = base64_decode(signature_base64);
  if (!file) return Status::fail(kUndecodableSignature);
  auto lines = lines_of(std::string(file->begin(), file->end()));
  if (lines.size() < 4 || lines[2].rfind(kTrustedPrefix, 0) != 0)
    return Status::fail(kUndecodableSignature);
  auto signature = base64_decode(lines[1]);
  auto global_signature = base64_decode(lines[3]);
  if (!signature || signature->size() != kSignatureSize || !global_signature ||
      global_signature->size() != crypto_sign_BYTES)
    return Status::fail(kUndecodableSignature);

  const std::uint8_t* algorithm = signature->data();
  if (algorithm[0] != 'E' || (algorithm[1] != 'D' && algorithm[1] != 'd'))
    return Status::fail("The signature uses an unknown algorithm");
  // The legacy form signs the raw data instead of its hash. It is recognised only to get a message
  // of its own.
  if (algorithm[1] == 'd')
    return Status::fail("Legacy signatures are not accepted: sign the package prehashed");
  // The id is only a label. A match proves nothing by itself, but a mismatch gives a clearer
  // message than a failed verification would.
  if (!std::equal(key->key_id.begin(), key->key_id.end(), signature->begin() + kAlgorithmSize))
    return Status::fail("The signature was created with a different key than the one provided");

  const std::uint8_t* ed25519 = signature->data() + kAlgorithmSize + kKeyIdSize;
  // The signature covers the 64-byte BLAKE2b digest. The length is part of that hash's setup, so a
  // shorter buffer would give a different digest, not a truncated one.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
  crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  if (crypto_sign_verify_detached(ed25519, digest.data(), digest.size(), key->key.data()) != 0)
    return Status::fail(kVerificationFailed);

  // The trusted comment is signed together with the signature, so neither can be swapped.
  const std::string comment = lines[2].substr(sizeof kTrustedPrefix - 1);
  // The signed message is the 64 signature bytes directly followed by the comment, without its
  // prefix or line end. Adding a separator or keeping the prefix would make valid files fail.
  std::vector<std::uint8_t> signed_comment(ed25519, ed25519 + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global_signature->data(), signed_comment.data(),
                                  signed_comment.size(), key->key.data()) != 0)
    return Status::fail("The signature verification failed: the trusted comment was altered");
  return services::ok_status();
}

}  // namespace zelmora::updater
