/*
 * Performs one HTTP GET on the calling thread with a fresh libcurl handle. http_get sets the
 * options and blocks in curl_easy_perform, which calls on_write for each piece of the body.
 * Transfer carries the handle, the sink and the result between the two. The sink's callbacks
 * therefore run inside http_get, before it returns.
 */
#include "services/updater/fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zelmora::updater {
namespace {

constexpr char kUserAgent[] = "zelmora-updater/1";

struct Transfer {
  CURL* curl = nullptr;
  const BodySink* sink = nullptr;
  GetResult result;
  bool started = false;

  // The sink sees only a successful answer's body; the status is known once the body flows.
  bool streaming() {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return sink && status >= 200 && status < 300;
  }
  // Reached before each chunk and once more after the transfer; the flag lets on_start run only
  // once. Needs a sink, which streaming() has confirmed for both callers.
  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // curl reports -1 for an unknown length, which becomes nullopt; 0 is passed on as a real
    // length.
    sink->on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::span<const std::uint8_t> chunk(reinterpret_cast<const std::uint8_t*>(data), size * count);
  if (!t->sink) {
    t->result.body.insert(t->result.body.end(), chunk.begin(), chunk.end());
  } else if (t->streaming()) {
    t->start();
    t->sink->on_chunk(chunk);
  }
  // The full size is returned even for a dropped body, since curl takes a different count as a
  // write error and aborts the transfer.
  return size * count;
}

}  // namespace

services::Result<GetResult> http_get(const std::string& url, const GetOptions& options,
                                     const BodySink* sink) {
  using R = services::Result<GetResult>;
  static std::once_flag curl_ready;
  // The global setup must happen once, before the first handle is made; call_once makes concurrent
  // first requests wait for it.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return R::fail("cannot start an HTTP request");
  Transfer t;
  t.curl = curl.get();
  t.sink = sink;
  curl_slist* list = nullptr;
  list = curl_slist_append(list, ("Accept: " + options.accept).c_str());
  for (const auto& [name, value] : options.headers)
    list = curl_slist_append(list, (name + ": " + value).c_str());
  // curl keeps only the pointer to the header list, so the list must live until the transfer has
  // ended.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(list,
                                                                          curl_slist_free_all);
  curl_easy_setopt(t.curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(t.curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(t.curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(t.curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(t.curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(t.curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(t.curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for timeouts, which would be unsuitable with several threads.
  curl_easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(t.curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A transfer that stalls for a minute is given up rather than left hanging.
  curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_TIME, 60L);
  if (options.timeout_ms) curl_easy_setopt(t.curl, CURLOPT_TIMEOUT_MS, *options.timeout_ms);
  if (!options.proxy.empty()) curl_easy_setopt(t.curl, CURLOPT_PROXY, options.proxy.c_str());
  curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(t.curl);
  // Chunks already given to the sink are not taken back, so its owner must treat them as
  // incomplete when this fails.
  if (rc != CURLE_OK) return R::fail(curl_easy_strerror(rc));
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.result.status);
  if (t.streaming()) t.start();  // an empty body still announces itself
  return R::ok(std::move(t.result));
}

}  // namespace zelmora::updater
