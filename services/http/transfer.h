// One request in flight: runs libcurl on its own thread, answers fetch_send when the final
// response's headers are in, and buffers the body for fetch_read_body pulls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "services/http/request.h"
#include "services/http/server_trust.h"

namespace zelmora::http {

class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  // Starts sending config on a new thread. on_headers is answered exactly once: with the
  // fetch_send answer (the body registered in resources) or with the failure's text. An https
  // server must pass the system's trust or its pin in pins (TlsCheck); when it does not, the
  // failure is the typed untrusted or changed text and nothing of the request was sent.
  static std::shared_ptr<Transfer> start(RequestConfig config, std::vector<std::string> scope,
                                         std::shared_ptr<const PinStore> pins,
                                         bridge::ResourceTable* resources,
                                         bridge::Respond on_headers);
  // A finished transfer answering a locally decoded response (data: URLs).
  static std::shared_ptr<Transfer> local(const std::string& url, LocalResponse response,
                                         bridge::ResourceTable* resources,
                                         bridge::Respond on_headers);

  // Answers the next chunk (bytes + flag 0), the end (the byte 1), or the body's failure.
  // At most one read is outstanding; a second one is refused.
  void read(bridge::Respond respond);
  // Stops the request or the body; later reads fail with "Request canceled".
  void abort();

 private:
  Transfer() = default;
  void run(RequestConfig config, std::vector<std::string> scope, const PinStore* pins);
  void answer_headers(long status, const std::string& status_text, const std::string& url,
                      const Headers& headers);
  void fail(const std::string& error);
  // Hands buffered data to a waiting reader. Caller holds mutex_; answers after unlocking.
  bridge::Respond take_ready_read(bridge::Reply& reply);

  friend struct CurlCallbacks;

  std::uint32_t body_rid_ = 0;

  bridge::ResourceTable* resources_ = nullptr;
  std::mutex mutex_;
  std::condition_variable space_cv_;
  bridge::Respond on_headers_;  // empty once answered
  bridge::Respond pending_read_;
  std::deque<Bytes> chunks_;
  std::size_t buffered_ = 0;
  bool finished_ = false;
  std::string error_;  // failure after the headers were answered
  std::atomic<bool> aborted_{false};
};

// The resource behind a body id.
struct ResponseBody : bridge::Resource {
  explicit ResponseBody(std::shared_ptr<Transfer> t) : transfer(std::move(t)) {}
  std::shared_ptr<Transfer> transfer;
};

}  // namespace zelmora::http
