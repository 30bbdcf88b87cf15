#pragma once
// A cap on password hashes running at once. One hash takes about 200 ms of a core and 64 MiB,
// so a storm of logins (with known e-mails or not) would take every core and much memory; the
// gate lets `limit` hashes run, as many callers wait briefly for a slot, and the rest are
// refused at once, which the login answers with 503 and Retry-After. The application owns one and
// hands it to the routes that hash.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>

namespace zelmora::api {

class HashGate {
 public:
  // The right to run one hash; false when refused. Gives the slot back when destroyed.
  class [[nodiscard]] Pass {
   public:
    explicit Pass(HashGate* gate) : gate_(gate) {}
    Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
    Pass& operator=(Pass&&) = delete;
    ~Pass() {
      if (gate_) gate_->leave();
    }
    explicit operator bool() const { return gate_ != nullptr; }

   private:
    HashGate* gate_;
  };

  // `limit` 0 means the number of cores.
  explicit HashGate(std::size_t limit = 0,
                    std::chrono::milliseconds max_wait = std::chrono::milliseconds{1000})
      : limit_(limit != 0 ? limit : std::max(1u, std::thread::hardware_concurrency())),
        max_wait_(max_wait) {}

  // A slot now, or within the wait when no more than `limit` callers are already waiting.
  Pass enter() {
    std::unique_lock lock(mu_);
    if (running_ >= limit_) {
      if (waiting_ >= limit_) return Pass(nullptr);
      ++waiting_;
      bool freed = cv_.wait_for(lock, max_wait_, [this] { return running_ < limit_; });
      --waiting_;
      if (!freed) return Pass(nullptr);
    }
    ++running_;
    return Pass(this);
  }

 private:
  void leave() {
    {
      std::lock_guard lock(mu_);
      --running_;
    }
    cv_.notify_one();
  }

  std::mutex mu_;
  std::condition_variable cv_;
  const std::size_t limit_;
  const std::chrono::milliseconds max_wait_;
  std::size_t running_ = 0, waiting_ = 0;
};

}  // namespace zelmora::api
