/*
 * Makes, stores and describes the listener's certificate with OpenSSL. ensure_self_signed reuses a
 * pair of files or generates a key, signs a certificate with it and writes both to disk;
 * certificate_fingerprint reads a PEM file back and hashes its certificate. OpenSSL objects and
 * open files are held by unique_ptr aliases, so early returns release them. Failures travel as
 * Result or Status values, with OpenSSL's own reason added where it can explain them.
 */
#include "server/src/http/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/ip/address.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace zelmora::http {

namespace {

// 315,360,000 seconds; leap days are not counted, and the value fits a 32-bit long.
constexpr long kValidSeconds = 10L * 365 * 24 * 3600;

// The free function is a template argument, so the deleter holds no state and each alias can be
// built from a bare pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

// fclose returns an int, while Deleter takes a function returning void, hence this wrapper.
void close_file(FILE* f) { std::fclose(f); }
using FilePtr = std::unique_ptr<FILE, Deleter<FILE, close_file>>;

// OpenSSL's reason for the last failure, or `fallback` when it recorded none.
std::string openssl_reason(const char* fallback) {
  unsigned long e = ERR_get_error();
  // ERR_get_error removes only the earliest queued error. Clearing the rest keeps a later failure
  // from reporting a stale reason.
  ERR_clear_error();
  if (e == 0) return fallback;
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The names a terminal may use for this machine, as a subjectAltName value. Only names made of
// letters, digits, '.' and '-' are listed: anything else would break the value's syntax.
std::string alternative_names() {
  std::string names = "DNS:localhost,IP:127.0.0.1,IP:::1";
  // The zeroed buffer and the size one short of it keep the name terminated even when gethostname
  // truncates it.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
    std::string h = host;
    bool plain =
        h.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
        std::string::npos;
    if (plain && h != "localhost") {
      names += ",DNS:" + h;
      // A host named "till" is listed as "till" and "till.local"; "till.shop" is listed only as it
      // stands.
      if (h.find('.') == std::string::npos) names += ",DNS:" + h + ".local";
    }
  }
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      // An interface without an address has a null ifa_addr, so that test must come before the
      // family is read.
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      auto* in = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
      if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
      if (std::string(text).rfind("127.", 0) == 0) continue;
      names += ",IP:" + std::string(text);
    }
    ::freeifaddrs(list);
  }
  return names;
}

bool add_extension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  // X509_add_ext stores a copy, so `ext` still owns its extension and frees it. Position -1
  // appends.
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

Result<X509Ptr> make_certificate(EVP_PKEY* key) {
  X509Ptr cert(X509_new());
  BnPtr serial(BN_new());
  if (!cert || !serial) return Error::internal("Out of memory making the TLS certificate");
  // Version 2 is how X.509 encodes v3, which extensions need. The serial is a random 127-bit
  // number, so it is positive. Validity starts an hour in the past so that a terminal whose clock
  // runs slightly behind does not see a certificate from the future.
  bool ok = X509_set_version(cert.get(), 2) == 1 && BN_rand(serial.get(), 127, 0, 0) == 1 &&
            BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) &&
            X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds) &&
            X509_set_pubkey(cert.get(), key) == 1;
  X509_NAME* name = X509_get_subject_name(cert.get());
  const auto* common_name = reinterpret_cast<const unsigned char*>("ZelMora server");
  // The chain stops at the first failure. The issuer equals the subject, as self-signing requires,
  // and signing comes last because the signature covers every field and extension set before it.
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, common_name, -1, -1, 0) == 1 &&
       X509_set_issuer_name(cert.get(), name) == 1 &&
       add_extension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
       add_extension(cert.get(), NID_key_usage, "critical,digitalSignature") &&
       add_extension(cert.get(), NID_ext_key_usage, "serverAuth") &&
       add_extension(cert.get(), NID_subject_alt_name, alternative_names()) &&
       X509_sign(cert.get(), key, EVP_sha256()) > 0;
  if (!ok) return Error::internal("Cannot make the TLS certificate: " + openssl_reason("failed"));
  return cert;
}

// Writes `path` through a temporary file renamed into place, so a crash leaves the old file or
// the new one, never a part.
Status write_pem(const std::string& path, mode_t mode, const std::function<bool(FILE*)>& write) {
  std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  // O_EXCL fails if the name exists, so a leftover from an interrupted write is unlinked first.
  // The mode applies from creation, so the key is never on disk with wider permissions, even
  // briefly; the umask can only narrow them.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return Error::internal("Cannot write " + path + ": " + std::strerror(errno));
  // On success the stream owns fd and closes it; only when fdopen fails must fd be closed by hand.
  FilePtr f(::fdopen(fd, "w"));
  if (!f) {
    ::close(fd);
    return Error::internal("Cannot write " + path + ": " + std::strerror(errno));
  }
  // fflush hands the stream's buffer to the kernel and fsync puts it on disk. Both must succeed
  // before the rename, or a power cut could leave the final name on incomplete data.
  bool ok = write(f.get()) && std::fflush(f.get()) == 0 && ::fsync(fd) == 0;
  f.reset();
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return Error::internal("Cannot write " + path);
  }
  return ok_status();
}

}  // namespace

Result<TlsFiles> ensure_self_signed(const std::string& dir) {
  TlsFiles files{dir + "/zelmora-tls.crt", dir + "/zelmora-tls.key"};
  // When either file is missing both are made anew, so a lone key left by a crash between the two
  // writes is replaced. The new certificate has a new fingerprint, which terminals must then pin.
  if (exists(files.certificate) && exists(files.key)) return files;
  PkeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return Error::internal("Cannot make a TLS key: " + openssl_reason("failed"));
  ZM_TRY(cert, make_certificate(key.get()));
  // The key first: a certificate on disk always has its key beside it.
  ZM_CHECK(write_pem(files.key, 0600, [&](FILE* f) {
    return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  }));
  // The certificate is public, as each TLS client receives it, so others may read this file.
  ZM_CHECK(write_pem(files.certificate, 0644,
                     [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; }));
  return files;
}

Result<std::string> certificate_fingerprint(const std::string& pem_file) {
  FilePtr f(std::fopen(pem_file.c_str(), "r"));
  if (!f) return Error::invalid("Cannot read " + pem_file + ": " + std::strerror(errno));
  X509Ptr cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
  if (!cert) {
    // The message below does not use OpenSSL's reason, so it is dropped here rather than left for
    // a later failure.
    ERR_clear_error();
    return Error::invalid(pem_file + " holds no PEM certificate");
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (X509_digest(cert.get(), EVP_sha256(), md, &n) != 1) {
    return Error::internal("Cannot hash " + pem_file + ": " + openssl_reason("failed"));
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    // The byte 0xAF becomes "AF". SHA-256 gives 32 bytes, so the text is 32 pairs and 31 colons,
    // 95 characters.
    if (i > 0) out += ':';
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

bool is_loopback_address(const std::string& ip) {
  boost::system::error_code ec;
  // The overload with an error code does not throw on text that is no address. Names are not
  // resolved, so "localhost" gives false.
  auto address = boost::asio::ip::make_address(ip, ec);
  return !ec && address.is_loopback();
}

}  // namespace zelmora::http
