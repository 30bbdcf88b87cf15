#pragma once
// gzip for large shared answers. A shared answer text is built once and sent many times, so its
// compressed form is kept beside it and made again only when the text changes.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zelmora::http {

// True when an Accept-Encoding header value admits gzip (a "gzip" coding whose q is not 0).
bool accepts_gzip(const std::string& accept_encoding);

// `text` compressed as one gzip member (RFC 1952); empty when zlib fails.
std::string gzip(const std::string& text);

class GzipMemo {
 public:
  // gzip(head + *text + tail), made once per distinct `text` while that text is alive.
  // Thread-safe. Empty when compression failed (send the text as it is then).
  std::shared_ptr<const std::string> get(const std::shared_ptr<const std::string>& text,
                                         const std::string& head, const std::string& tail);

 private:
  struct Entry {
    std::weak_ptr<const std::string> text;
    std::shared_ptr<const std::string> packed;
  };
  std::mutex mu_;
  std::unordered_map<const std::string*, Entry> entries_;
};

}  // namespace zelmora::http
