/*
 * Decides whether a client takes gzip, compresses text, and remembers compressed forms for as long
 * as their source texts are alive. The memo is keyed by the address of the shared text and guarded
 * by a mutex, which is not held during compression.
 */
#include "server/src/http/compression.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>

namespace zelmora::http {

bool accepts_gzip(const std::string& accept_encoding) {
  std::size_t start = 0;
  // An end at the size moves start one past it, which finishes the loop after the last item.
  while (start <= accept_encoding.size()) {
    std::size_t end = accept_encoding.find(',', start);
    if (end == std::string::npos) end = accept_encoding.size();
    std::string item = accept_encoding.substr(start, end - start);
    std::string coding, params;
    auto semi = item.find(';');
    coding = item.substr(0, semi);
    if (semi != std::string::npos) params = item.substr(semi + 1);
    std::string name;
    for (char c : coding) {
      if (!std::isspace(static_cast<unsigned char>(c))) {
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    if (name == "gzip" || name == "x-gzip") {
      auto q = params.find("q=");
      if (q == std::string::npos) return true;
      // The first gzip entry decides: "gzip;q=0" is a refusal, "gzip;q=0.5" an acceptance.
      return std::strtod(params.c_str() + q + 2, nullptr) > 0;
    }
    start = end + 1;
  }
  return false;
}

std::string gzip(const std::string& text) {
  z_stream zs{};
  // 15 window bits + 16 selects the gzip wrapper; level 1 keeps a rebuild cheap and still
  // shrinks JSON several times.
  if (deflateInit2(&zs, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out;
  // Room for the worst case lets a single deflate call with Z_FINISH complete the stream.
  out.resize(deflateBound(&zs, text.size()));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  // Empty means failure, since a finished gzip stream has at least its header.
  if (rc != Z_STREAM_END) return {};
  return out;
}

std::shared_ptr<const std::string> GzipMemo::get(const std::shared_ptr<const std::string>& text,
                                                 const std::string& head, const std::string& tail) {
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(text.get());
    // The address alone is not enough, as another string may later occupy it; the weak pointer
    // must still lead to this very text.
    if (it != entries_.end() && it->second.text.lock() == text) return it->second.packed;
  }
  // Two threads may both compress the same text here; the later one replaces the entry. The head
  // and tail are not in the key, so a text needs the same pair each time.
  std::string packed = gzip(head + *text + tail);
  // A failure is not remembered, so the next call tries again.
  if (packed.empty()) return nullptr;
  auto shared = std::make_shared<const std::string>(std::move(packed));
  std::lock_guard lock(mu_);
  // Forget the forms of texts nobody holds any more (the store replaced them).
  for (auto it = entries_.begin(); it != entries_.end();) {
    it = it->second.text.expired() ? entries_.erase(it) : std::next(it);
  }
  entries_[text.get()] = {text, shared};
  return shared;
}

}  // namespace zelmora::http
