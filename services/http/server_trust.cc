/*
 * Turns a server's certificate into a fingerprint, keeps the pins in a JSON file and hooks a
 * certificate check into the TLS handshake that libcurl runs. tls_address builds the key under
 * which a pin is looked up, so a pin must be saved under an address in that same form.
 * TlsCheck::apply has to run on the curl handle before curl_easy_perform; the verify hook then
 * records the shown certificate in the TlsCheck, and trust_error reads that record afterwards to
 * word a refusal. handshake goes through this sequence without writing a request.
 */
#include "services/http/server_trust.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "services/common/file_io.h"

namespace zelmora::http {

namespace {

using Json = nlohmann::json;

// The free function is a template argument, so the smart pointers carry no function pointer of
// their own. It must return void: BIO_free_all fits, while BIO_free returns int and would not
// match.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

std::string fingerprint_of(X509* cert) {
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the DER buffer itself, so it must be released with
  // OPENSSL_free below.
  int size = i2d_X509(cert, &der);
  if (size <= 0) return "";
  std::string out = certificate_fingerprint(der, static_cast<std::size_t>(size));
  OPENSSL_free(der);
  return out;
}

std::string pem_of(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return "";
  char* data = nullptr;
  // data points into memory that the BIO owns; the returned string copies it before bio is
  // destroyed.
  long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : "";
}

// The fingerprint of the first certificate in pem; empty when pem holds none.
std::string fingerprint_of_pem(const std::string& pem) {
  // The BIO reads pem's own memory without copying it, so pem must stay unchanged while bio is in
  // use.
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return "";
  X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  return cert ? fingerprint_of(cert.get()) : "";
}

// The file's JSON object, or an empty object when it is missing or damaged.
Json read_pin_file(const std::filesystem::path& file) {
  auto text = services::read_whole_file(file);
  // Both layers, the read's result and the value inside it, must be present before **text can be
  // read.
  if (!text || !text->has_value()) return Json::object();
  // With exceptions off, a parse error yields a discarded value. is_object() is false for it, so
  // damaged text ends as an empty object just as a JSON array does.
  Json doc = Json::parse(**text, nullptr, /*allow_exceptions=*/false);
  return doc.is_object() ? doc : Json::object();
}

}  // namespace

std::string certificate_fingerprint(const unsigned char* der, std::size_t size) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(der, size, md, &n, EVP_sha256(), nullptr) != 1) return "";
  std::string out;
  // Room for a colon, two hex digits and the closing zero. The first pair has no colon, so the 32
  // bytes of a SHA-256 give 32 * 2 + 31 = 95 characters.
  char pair[4];
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(pair, sizeof pair, i ? ":%02X" : "%02X", md[i]);
    out += pair;
  }
  return out;
}

std::string tls_address(const std::string& url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return "";
  std::string lower(url);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.compare(0, kScheme.size(), kScheme) != 0) return "";
  // When no "/", "?" or "#" follows, find_first_of returns npos; the subtraction still leaves a
  // huge count, and substr stops at the end of the string.
  std::string authority =
      lower.substr(kScheme.size(), lower.find_first_of("/?#", kScheme.size()) - kScheme.size());
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (authority.empty() || authority.front() == ':') return "";
  // The colons inside an IPv6 literal are no port separator. In "[::1]" the last colon is at 2 and
  // the bracket at 4, so there is no port and ":443" is added; in "[::1]:8787" the colon comes
  // after the bracket.
  const auto bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  const bool has_port =
      colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
  if (!has_port) return authority + ":443";
  if (colon + 1 == authority.size()) return authority + "443";
  return authority;
}

// Expects the port to be present, as tls_address guarantees: the last colon cuts it off, so
// "[::1]:8787" becomes "[::1]" and then "::1".
std::string tls_host(const std::string& address) {
  std::string host = address.substr(0, address.rfind(':'));
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  return host;
}

std::string untrusted_text(const std::string& address, const std::string& fingerprint) {
  return "untrusted certificate: " + address + " " + fingerprint;
}

std::string changed_text(const std::string& address, const std::string& trusted,
                         const std::string& now) {
  return "The certificate of " + address + " has changed (trusted " + trusted + ", now " + now +
         ")";
}

// An empty path is a valid state of the store: all() then finds no pins and save() fails with a
// message.
std::filesystem::path PinStore::default_file() {
  auto dir = services::app_data_dir();
  return dir ? *dir / "pinned-servers.json" : std::filesystem::path();
}

// An unusable entry is skipped by itself; the other pins in the file still count.
std::map<std::string, Pin> PinStore::all() const {
  std::map<std::string, Pin> pins;
  if (file_.empty()) return pins;
  std::lock_guard lock(mutex_);
  Json doc = read_pin_file(file_);
  auto servers = doc.find("servers");
  if (servers == doc.end() || !servers->is_object()) return pins;
  for (const auto& [address, entry] : servers->items()) {
    if (!entry.is_object()) continue;
    auto fingerprint = entry.find("fingerprint");
    auto certificate = entry.find("certificate");
    if (fingerprint == entry.end() || !fingerprint->is_string() || certificate == entry.end() ||
        !certificate->is_string())
      continue;
    Pin pin{fingerprint->get<std::string>(), certificate->get<std::string>()};
    // A pin is believed only when its certificate really has the fingerprint shown.
    if (pin.fingerprint.empty() || fingerprint_of_pem(pin.certificate) != pin.fingerprint) continue;
    pins.emplace(address, std::move(pin));
  }
  return pins;
}

// Goes through all(), so a pin found here has passed the fingerprint comparison. all() takes
// mutex_, which is not recursive, so this method must not hold it.
std::optional<Pin> PinStore::find(const std::string& address) const {
  auto pins = all();
  auto it = pins.find(address);
  if (it == pins.end()) return std::nullopt;
  return it->second;
}

Status PinStore::save(const std::string& address, const Pin& pin) {
  if (file_.empty()) return Status::fail("Failed to get app data directory");
  // The lock spans reading, changing and writing, so two threads saving through this store cannot
  // lose each other's entry.
  std::lock_guard lock(mutex_);
  Json doc = read_pin_file(file_);
  // Replaces a "servers" value of another type, such as the number 5, because indexing it by
  // address would throw.
  if (!doc.contains("servers") || !doc["servers"].is_object()) doc["servers"] = Json::object();
  doc["servers"][address] = {{"fingerprint", pin.fingerprint}, {"certificate", pin.certificate}};
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) return Status::fail("Failed to create app data directory: " + ec.message());
  return services::write_file_atomically(file_, doc.dump(2) + "\n");
}

// OpenSSL's hooks, with the TlsCheck as their argument.
struct TlsCallbacks {
  // Replaces OpenSSL's own chain check; 1 accepts and 0 refuses. The certificate is recorded
  // before the decision, so a refusal can still name it. The pin is tested first: once an address
  // has one, a different certificate is refused even if the system would vouch for it.
  static int verify(X509_STORE_CTX* store, void* arg) {
    auto* check = static_cast<TlsCheck*>(arg);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (!leaf) return 0;
    check->presented_ = fingerprint_of(leaf);
    check->presented_pem_ = pem_of(leaf);
    if (check->pin_) {
      if (check->presented_ == check->pin_->fingerprint) return 1;
      X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
      return 0;
    }
    if (check->mode_ == TlsCheck::Mode::kShowAny) return 1;
    // The ordinary chain check. Matching the host name remains libcurl's part, since apply leaves
    // its verification on in this case.
    return X509_verify_cert(store);
  }

  // libcurl calls this after applying its own TLS options to the context, so the verify mode set
  // here is the one that holds.
  static CURLcode ssl_context(CURL*, void* ssl_ctx, void* arg) {
    auto* check = static_cast<TlsCheck*>(arg);
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    SSL_CTX_set_cert_verify_callback(ctx, &TlsCallbacks::verify, check);
    // With a pin, libcurl's own verification is off; a failed check must still end the
    // handshake, before any byte of the request.
    if (check->pin_) SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return CURLE_OK;
  }
};

// Hands libcurl a plain pointer to this object, so the TlsCheck must stay alive and in place until
// the transfer has ended.
void TlsCheck::apply(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &TlsCallbacks::ssl_context);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
  // A resumed session shows no certificate: every connection must show it to be checked.
  curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (pin_ || mode_ == Mode::kShowAny) {
    // The pin stands for the address the owner typed, whatever names the certificate carries.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  }
}

// With a pin, only a differing fingerprint is a trust failure; when it matches, the connection
// failed for another reason.
std::string TlsCheck::trust_error(const std::string& address, int curl_code) const {
  if (presented_.empty()) return "";
  if (pin_)
    return presented_ == pin_->fingerprint ? ""
                                           : changed_text(address, pin_->fingerprint, presented_);
  // The certificate is also recorded when the check passes, so a later timeout would look alike
  // without the test of curl_code.
  if (mode_ == Mode::kSystemOrPin && curl_code == CURLE_PEER_FAILED_VERIFICATION)
    return untrusted_text(address, presented_);
  return "";
}

Result<Pin> handshake(const std::string& url, TlsCheck::Mode mode, const PinStore& pins,
                      long connect_timeout_ms) {
  const std::string address = tls_address(url);
  if (address.empty()) return Result<Pin>::fail("not an https:// address: " + url);
  // kShowAny ignores a stored pin, so the certificate shown now can be read even where another one
  // is pinned.
  TlsCheck check(mode, mode == TlsCheck::Mode::kShowAny ? std::nullopt : pins.find(address));
  CURL* curl = curl_easy_init();
  if (!curl) return Result<Pin>::fail("failed to create an HTTP client");
  char error_buffer[CURL_ERROR_SIZE] = {};
  const std::string target = "https://" + address + "/";
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // Connect and shake hands only: no request is written.
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
  check.apply(curl);
  CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    // The trust text takes precedence over libcurl's message, because callers recognise its fixed
    // wording.
    std::string typed = check.trust_error(address, code);
    if (!typed.empty()) return Result<Pin>::fail(typed);
    return Result<Pin>::fail(error_buffer[0] ? error_buffer : curl_easy_strerror(code));
  }
  return Result<Pin>::ok(Pin{check.presented_fingerprint(), check.presented_certificate()});
}

}  // namespace zelmora::http
