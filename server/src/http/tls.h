#pragma once
// The listener's certificate: a pair of PEM files given by the operator, or one the server makes
// for itself on a restaurant's network, where terminals pin it by its fingerprint.
#include <string>

#include "server/src/domain/result.h"

namespace zelmora::http {

struct TlsFiles {
  std::string certificate;  // PEM: the server's certificate, then any intermediates
  std::string key;          // PEM: its private key
};

// The self-signed pair "zelmora-tls.crt" and "zelmora-tls.key" in `dir`: reused when both
// files exist, made otherwise (an ECDSA P-256 key, valid for ten years, naming this machine's
// host name, "<host>.local", localhost and its IPv4 addresses). The key is readable by its owner
// only; each file appears whole or not at all. An error says which file could not be written.
Result<TlsFiles> ensure_self_signed(const std::string& dir);

// The SHA-256 fingerprint of the first certificate in a PEM file, as 32 upper-case hexadecimal
// pairs joined by ':' (the form `openssl x509 -fingerprint -sha256` prints).
Result<std::string> certificate_fingerprint(const std::string& pem_file);

// Whether `ip` is a loopback address (127.0.0.0/8 or ::1); false for anything else, including
// text that is not an address.
bool is_loopback_address(const std::string& ip);

}  // namespace zelmora::http
