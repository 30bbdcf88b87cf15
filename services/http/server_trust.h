// Trust in the TLS certificate of a server the system does not vouch for: the owner compares
// the fingerprint the window shows with the one the server printed, and the host then pins
// that certificate for that address. One file per user keeps the pins.
//
// What is pinned is the whole certificate (SHA-256 of its DER), not only its public key: the
// fingerprint the owner compared is the certificate's, so any other certificate for the address
// is refused, even one made later with the same key. The check runs inside the TLS handshake
// (OpenSSL's certificate-verification hook of the connection libcurl sets up), so nothing of
// the request, and no bearer token, is sent to a server whose certificate failed it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "services/common/result.h"

typedef void CURL;

namespace zelmora::http {

using services::Result;
using services::Status;

// "AB:CD:…": the SHA-256 of a DER certificate as 32 upper-case hex pairs, the form the server
// prints at start.
std::string certificate_fingerprint(const unsigned char* der, std::size_t size);

// "host:port" of an https:// URL (port 443 made explicit); empty for any other URL. The
// address a pin belongs to and the one the texts show.
std::string tls_address(const std::string& url);

// The host name of an address from tls_address, without port or IPv6 brackets.
std::string tls_host(const std::string& address);

// The typed failures of a connection whose certificate is not trusted. The page recognises
// the first by its fixed start and reads the fingerprint from its end.
std::string untrusted_text(const std::string& address, const std::string& fingerprint);
std::string changed_text(const std::string& address, const std::string& trusted,
                         const std::string& now);

struct Pin {
  std::string fingerprint;
  std::string certificate;  // PEM, handed to the web view so that its own requests accept it
};

// The pin file: {"servers": {"host:port": {"fingerprint": …, "certificate": PEM}}}. Read anew
// on every lookup (it is small and another window may have written it). A file that cannot be
// read or parsed, and any entry whose certificate does not have its fingerprint, count as no
// pin: the owner is asked again, never trusted by mistake. Thread-safe.
class PinStore {
 public:
  explicit PinStore(std::filesystem::path file) : file_(std::move(file)) {}
  // $XDG_DATA_HOME/com.quorvane.zelmora/pinned-servers.json; empty when no data folder is known.
  static std::filesystem::path default_file();

  std::map<std::string, Pin> all() const;
  std::optional<Pin> find(const std::string& address) const;
  // Adds or replaces the pin of address with an atomic rewrite of the file.
  Status save(const std::string& address, const Pin& pin);

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
};

// The certificate check of one https connection. Set up on a curl handle before it connects;
// read after it has (or has not).
class TlsCheck {
 public:
  enum class Mode {
    kSystemOrPin,  // the system's trust, or the address's pin when it has one
    kShowAny,      // accept any certificate and only record it (nothing is sent but a handshake)
  };
  TlsCheck(Mode mode, std::optional<Pin> pin) : mode_(mode), pin_(std::move(pin)) {}

  void apply(CURL* curl);
  // The typed failure for a connection that failed on its certificate (untrusted_text or
  // changed_text); empty when the failure was something else.
  std::string trust_error(const std::string& address, int curl_code) const;

  // The certificate the server showed; empty before a handshake got that far.
  const std::string& presented_fingerprint() const { return presented_; }
  const std::string& presented_certificate() const { return presented_pem_; }

 private:
  friend struct TlsCallbacks;

  Mode mode_;
  std::optional<Pin> pin_;
  std::string presented_, presented_pem_;
};

// Completes a TLS handshake with the server of an https URL and sends nothing else. With
// kSystemOrPin: nothing when the server passes the check, else the typed failure or the
// connection's error. With kShowAny: the certificate shown (fingerprint and PEM).
Result<Pin> handshake(const std::string& url, TlsCheck::Mode mode, const PinStore& pins,
                      long connect_timeout_ms = 10000);

}  // namespace zelmora::http
