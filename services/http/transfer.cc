/*
 * Runs an HTTP request on a detached thread and hands its response out in pieces. The curl
 * callbacks fill a bounded queue on that thread while read() empties it, and whichever side comes
 * second completes the answer through take_ready_read, which needs mutex_ held. Responders are
 * moved out under the lock but called after it is released, so a handler may call back into the
 * Transfer. Redirects are followed in run's own loop, with a new curl handle for each hop.
 */
#include "services/http/transfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <thread>

namespace zelmora::http {

namespace {

// Tested before a chunk is added, so the queue can pass 1,048,576 bytes by the size of one curl
// write.
constexpr std::size_t kMaxBuffered = 1 << 20;  // the sender waits beyond this
constexpr std::size_t kMaxChunk = 512 * 1024;  // bytes answered by one read at most
constexpr long kDefaultRedirectLimit = 20;

// Other 3xx codes, such as 304, are not followed and reach the page as ordinary responses.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Text of nothing but blanks gives an empty string. For "  a b\r\n" start is 2 and end is 4, so
// three characters remain: "a b".
std::string trim(std::string s) {
  auto start = s.find_first_not_of(" \t\r\n");
  auto end = s.find_last_not_of(" \t\r\n");
  return start == std::string::npos ? std::string() : s.substr(start, end - start + 1);
}

}  // namespace

// State of one curl_easy_perform: the current response's head and where its body goes.
struct CurlCallbacks {
  explicit CurlCallbacks(Transfer* t) : transfer(t) {}
  Transfer* transfer;
  long status = 0;
  std::string status_text;
  Headers headers;
  std::string location;
  // Decided at the end of a header block, before the body arrives, so that on_body knows what to
  // do with it.
  bool follow = false;        // the current response is a redirect to follow: drop its body
  bool headers_done = false;  // the final response's headers were answered
  long redirect_limit = 0;
  // The URL of the current hop; the page receives it as the final URL of the response.
  std::string url;

  // libcurl calls this once for each header line, including the status line and the blank line
  // that ends a block. One transfer can bring several blocks, so a status line discards what the
  // one before it left.
  static size_t on_header(char* data, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<CurlCallbacks*>(self_ptr);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      // "HTTP/1.1 200 OK": a new response head begins.
      self->headers.clear();
      self->location.clear();
      auto first = line.find(' ');
      auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
      // In "HTTP/1.1 200 OK" the spaces are at 8 and 12, giving 200 and "OK". Without a second
      // space the status text is empty.
      self->status = first == std::string::npos ? 0 : std::atol(line.c_str() + first + 1);
      self->status_text = second == std::string::npos ? "" : trim(line.substr(second + 1));
    } else if (line == "\r\n" || line == "\n") {
      // An interim response such as 100 is followed by the real one, so it is not answered. 101 is
      // excepted because no further header block follows it.
      if (self->status >= 100 && self->status < 200 && self->status != 101) return size * count;
      // With a limit of 0, or without a Location, the redirect itself is answered to the page,
      // body included.
      self->follow =
          self->redirect_limit > 0 && is_redirect(self->status) && !self->location.empty();
      if (!self->follow) {
        self->headers_done = true;
        self->transfer->answer_headers(self->status, self->status_text, self->url, self->headers);
      }
    } else {
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        if (strcasecmp(name.c_str(), "Location") == 0) self->location = value;
        self->headers.emplace_back(std::move(name), std::move(value));
      }
    }
    return size * count;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<CurlCallbacks*>(self_ptr);
    const size_t n = size * count;
    if (self->follow || n == 0) return n;
    Transfer& t = *self->transfer;
    bridge::Respond ready;
    bridge::Reply reply = bridge::Reply::value(nullptr);
    {
      std::unique_lock lock(t.mutex_);
      // Waiting here holds up libcurl's reading, so a page that reads slowly bounds the memory
      // used. Either a read that frees space or abort() ends the wait.
      t.space_cv_.wait(lock, [&] { return t.buffered_ < kMaxBuffered || t.aborted_; });
      // Returning fewer bytes than were offered makes curl_easy_perform stop with an error; run
      // then finds aborted_ set.
      if (t.aborted_) return 0;
      t.chunks_.emplace_back(reinterpret_cast<std::uint8_t*>(data),
                             reinterpret_cast<std::uint8_t*>(data) + n);
      t.buffered_ += n;
      ready = t.take_ready_read(reply);
    }
    if (ready) ready(std::move(reply));
    return n;
  }

  // Lets abort() end a transfer while no body data arrives, for example during connecting; a
  // non-zero return stops libcurl.
  static int on_progress(void* self_ptr, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlCallbacks*>(self_ptr)->transfer->aborted_ ? 1 : 0;
  }
};

// The thread holds its own references to the Transfer and the pins, so both last until run returns
// even if the caller drops its own. resources is kept as a plain pointer, and the table must
// outlive the transfer.
std::shared_ptr<Transfer> Transfer::start(RequestConfig config, std::vector<std::string> scope,
                                          std::shared_ptr<const PinStore> pins,
                                          bridge::ResourceTable* resources,
                                          bridge::Respond on_headers) {
  std::shared_ptr<Transfer> transfer(new Transfer());
  transfer->resources_ = resources;
  transfer->on_headers_ = std::move(on_headers);
  std::thread([transfer, config = std::move(config), scope = std::move(scope),
               pins = std::move(pins)]() mutable {
    transfer->run(std::move(config), std::move(scope), pins.get());
  }).detach();
  return transfer;
}

std::shared_ptr<Transfer> Transfer::local(const std::string& url, LocalResponse response,
                                          bridge::ResourceTable* resources,
                                          bridge::Respond on_headers) {
  std::shared_ptr<Transfer> transfer(new Transfer());
  transfer->resources_ = resources;
  transfer->on_headers_ = std::move(on_headers);
  // An empty body is not queued, so the first read gets the end marker at once instead of an empty
  // data chunk.
  if (!response.body.empty()) {
    transfer->buffered_ = response.body.size();
    transfer->chunks_.push_back(std::move(response.body));
  }
  // Set before the headers are answered: a read that follows finds the body complete and never
  // waits, as no thread would wake it.
  transfer->finished_ = true;
  transfer->answer_headers(200, "OK", url, {{"content-type", response.content_type}});
  return transfer;
}

// Answers at most once: the responder is taken out under the lock, and a later call finds none and
// returns. The body id is registered before the reply goes out, so the page can use it
// immediately.
void Transfer::answer_headers(long status, const std::string& status_text, const std::string& url,
                              const Headers& headers) {
  bridge::Respond respond;
  {
    std::lock_guard lock(mutex_);
    respond = std::move(on_headers_);
    on_headers_ = nullptr;
    if (!respond) return;
    body_rid_ = resources_->add(std::make_shared<ResponseBody>(shared_from_this()));
  }
  Json pairs = Json::array();
  for (const auto& [name, value] : headers) pairs.push_back({name, value});
  respond(bridge::Reply::value({{"status", status},
                                {"statusText", status_text},
                                {"url", url},
                                {"headers", std::move(pairs)},
                                {"rid", body_rid_}}));
}

// Before the headers were answered, the error goes to whoever waits for them. Afterwards it is
// kept for the reader, who first receives the queued bytes and then the error. The first error
// stays.
void Transfer::fail(const std::string& error) {
  bridge::Respond headers_respond;
  bridge::Respond ready;
  bridge::Reply reply = bridge::Reply::value(nullptr);
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    if (on_headers_) {
      headers_respond = std::move(on_headers_);
      on_headers_ = nullptr;
    } else if (error_.empty()) {
      error_ = error;
    }
    ready = take_ready_read(reply);
  }
  if (headers_respond) headers_respond(bridge::Reply::error(error));
  if (ready) ready(std::move(reply));
}

// Call with mutex_ held. Returns the waiting responder with reply filled in, or null when nobody
// waits or there is nothing to say yet. Queued data is tested before the end state, so bytes that
// arrived before the end or an error are still delivered.
bridge::Respond Transfer::take_ready_read(bridge::Reply& reply) {
  if (!pending_read_) return nullptr;
  if (!chunks_.empty()) {
    Bytes out;
    // Joins whole chunks up to 524,288 bytes; 32 chunks of 16,384 bytes fill one answer exactly.
    while (!chunks_.empty() && out.size() + chunks_.front().size() <= kMaxChunk) {
      out.insert(out.end(), chunks_.front().begin(), chunks_.front().end());
      chunks_.pop_front();
    }
    if (out.empty()) {  // one chunk larger than kMaxChunk (only a local body)
      out = std::move(chunks_.front());
      chunks_.pop_front();
    }
    // Subtracted before the flag byte is added, because buffered_ counts body bytes only. The 0
    // marks data; the single byte 1 further down marks the end.
    buffered_ -= out.size();
    out.push_back(0);
    reply = bridge::Reply::bytes(std::move(out));
    space_cv_.notify_all();
  } else if (!finished_ && !aborted_) {
    return nullptr;  // wait for more data
  } else {
    if (aborted_)
      reply = bridge::Reply::error("Request canceled");
    else if (!error_.empty())
      reply = bridge::Reply::error(error_);
    else
      reply = bridge::Reply::bytes(Bytes{1});
    if (body_rid_) resources_->take(body_rid_);  // the body id ends with its last answer
  }
  auto respond = std::move(pending_read_);
  pending_read_ = nullptr;
  return respond;
}

// Allows one waiting read at a time; a second gets an error and leaves the first in place. If
// nothing is queued, the responder waits until the transfer thread or abort() completes it.
void Transfer::read(bridge::Respond respond) {
  bridge::Reply reply = bridge::Reply::value(nullptr);
  bridge::Respond ready;
  {
    std::lock_guard lock(mutex_);
    if (pending_read_) {
      reply = bridge::Reply::error("a read of this body is already in progress");
      ready = std::move(respond);
    } else {
      pending_read_ = std::move(respond);
      ready = take_ready_read(reply);
    }
  }
  if (ready) ready(std::move(reply));
}

// Drops queued data and answers a waiting read at once. A caller still waiting for the headers is
// answered by the transfer thread, when run sees aborted_ and calls fail.
void Transfer::abort() {
  bridge::Respond ready;
  bridge::Reply reply = bridge::Reply::value(nullptr);
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    chunks_.clear();
    buffered_ = 0;
    ready = take_ready_read(reply);
  }
  space_cv_.notify_all();
  if (ready) ready(std::move(reply));
}

void Transfer::run(RequestConfig config, std::vector<std::string> scope, const PinStore* pins) {
  CurlCallbacks cb(this);
  cb.url = config.url;
  cb.redirect_limit = config.max_redirections.value_or(kDefaultRedirectLimit);
  long followed = 0;
  for (;;) {
    CURL* curl = curl_easy_init();
    if (!curl) return fail("failed to create an HTTP client");
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_slist* header_list = nullptr;
    // libcurl sends a header with an empty value only when it is written as "Name;"; written as
    // "Name:" it would remove the header.
    for (const auto& [name, value] : config.headers)
      header_list = curl_slist_append(header_list,
                                      (value.empty() ? name + ";" : name + ": " + value).c_str());
    // Stop libcurl from adding headers the page did not ask for.
    header_list = curl_slist_append(header_list, "Expect:");
    // libcurl adds a form content type to a request with POSTFIELDS; the entry without a value
    // suppresses it.
    if (!config.body.empty() && !find_header(config.headers, "Content-Type"))
      header_list = curl_slist_append(header_list, "Content-Type:");

    curl_easy_setopt(curl, CURLOPT_URL, cb.url.c_str());
    // CURLOPT_FOLLOWLOCATION stays unset, so a redirect ends the transfer and comes back to this
    // loop.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlCallbacks::on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &cb);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlCallbacks::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &cb);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cb);
    // libcurl calls the progress function only when this is 0; without it abort() could not
    // interrupt a silent connection.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // If the page names an encoding itself, libcurl does no decoding and the page gets the body as
    // it was sent.
    if (!find_header(config.headers, "Accept-Encoding"))
      curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    if (config.connect_timeout_ms)
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, *config.connect_timeout_ms);
    if (!config.proxy.empty()) curl_easy_setopt(curl, CURLOPT_PROXY, config.proxy.c_str());
    // NOBODY is needed for HEAD: with only the method name changed, libcurl would wait for a body
    // that never comes.
    if (config.method == "HEAD") {
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (config.method != "GET" || !config.body.empty()) {
      // POSTFIELDS turns the request into a POST, so a GET with a body needs its method named too.
      // A GET without one is libcurl's default.
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, config.method.c_str());
    }
    // The size is given because the body may contain zero bytes. POSTFIELDS does not copy, so
    // config.body must not change until the transfer has ended.
    if (!config.body.empty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(config.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, config.body.data());
    }

    // Checked on every hop: a redirect may lead to another server.
    const std::string address = tls_address(cb.url);
    // Lives until the end of this pass, since libcurl holds a pointer to it during the transfer
    // and trust_error reads it afterwards. It stays empty for http URLs.
    std::optional<TlsCheck> tls;
    if (!address.empty()) {
      tls.emplace(TlsCheck::Mode::kSystemOrPin, pins ? pins->find(address) : std::optional<Pin>());
      tls->apply(curl);
    }

    // The hop before left this true; unless reset, a response without a finished header block
    // would count as another redirect.
    cb.follow = false;
    CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(header_list);

    // Tested before code, because a cancelled transfer otherwise shows up as a write or callback
    // error of libcurl.
    if (aborted_) return fail("Request canceled");
    if (code != CURLE_OK) {
      if (std::string typed = tls ? tls->trust_error(address, code) : ""; !typed.empty())
        return fail(typed);
      return fail(error_buffer[0] ? error_buffer : curl_easy_strerror(code));
    }
    if (!cb.follow) {
      // Covers a transfer that succeeded without a completed header block, so the page still gets
      // its one answer.
      if (!cb.headers_done) answer_headers(cb.status, cb.status_text, cb.url, {});
      bridge::Respond ready;
      bridge::Reply reply = bridge::Reply::value(nullptr);
      {
        // A read may already be waiting with the queue empty; setting finished_ lets
        // take_ready_read give it the end marker.
        std::lock_guard lock(mutex_);
        finished_ = true;
        ready = take_ready_read(reply);
      }
      if (ready) ready(std::move(reply));
      return;
    }

    // Follow the redirect ourselves so that every hop is checked against the scope.
    if (followed == cb.redirect_limit) return fail("too many redirects: " + cb.url);
    ++followed;
    // Resolved against the current hop, so a relative Location after a change of server refers to
    // the new one.
    std::string next = resolve_url(cb.url, cb.location);
    if (next.empty() || !(url_scheme(next) == "http" || url_scheme(next) == "https"))
      return fail("invalid redirect location: " + cb.location);
    if (!url_in_scope(scope, next)) return fail("url not allowed on the configured scope: " + next);
    // 303 turns every method but HEAD into GET, while 301 and 302 do so only for POST: a PUT
    // answered with 302 is sent again as a PUT with its body. 307 and 308 keep method and body.
    if (cb.status == 303 ? config.method != "HEAD"
                         : (cb.status == 301 || cb.status == 302) && config.method == "POST") {
      config.method = "GET";
      config.body.clear();
      // These describe the body that was just dropped and would be wrong on the GET.
      for (const char* name : {"Content-Type", "Content-Length"})
        erase_header(config.headers, name);
    }
    // Credentials stay with the origin they were meant for.
    if (url_origin(next) != url_origin(cb.url)) {
      erase_header(config.headers, "Authorization");
      erase_header(config.headers, "Cookie");
    }
    // Replaced last, since both the resolving and the origin comparison need the old URL.
    cb.url = std::move(next);
  }
}

}  // namespace zelmora::http
