#pragma once
// Errors as values: every fallible operation of the server returns Result<T>. One error kind
// maps to one HTTP status in http/errors.cc.
#include <string>
#include <utility>
#include <variant>

namespace zelmora {

enum class ErrorKind {
  kInvalid,       // 400
  kUnauthorized,  // 401
  kForbidden,     // 403
  kNotFound,      // 404
  kConflict,      // 409
  kTooLarge,      // 413
  kUnsupported,   // 415
  kRateLimited,   // 429
  kInternal,      // 500
  kUnavailable,   // 503
};

struct Error {
  ErrorKind kind = ErrorKind::kInternal;
  std::string message;
  // Set by the stores when a unique constraint refused a row, so callers can tell a lost race
  // (idempotency key, phone number) from other failures.
  bool unique_violation = false;
  // Set by the stores when running the whole transaction again cures the failure: a statement
  // prepared on a connection before another server changed the schema it reads.
  bool retry = false;

  static Error invalid(std::string m) { return {ErrorKind::kInvalid, std::move(m)}; }
  static Error unauthorized(std::string m) { return {ErrorKind::kUnauthorized, std::move(m)}; }
  static Error forbidden(std::string m) { return {ErrorKind::kForbidden, std::move(m)}; }
  static Error not_found(std::string m) { return {ErrorKind::kNotFound, std::move(m)}; }
  static Error conflict(std::string m) { return {ErrorKind::kConflict, std::move(m)}; }
  static Error internal(std::string m) { return {ErrorKind::kInternal, std::move(m)}; }
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}  // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace zelmora

// Propagates an error from an expression returning Result<T>.
#define ZM_TRY(var, expr)                         \
  auto var##_result = (expr);                     \
  if (!var##_result) return var##_result.error(); \
  auto& var = var##_result.value()

#define ZM_CHECK(expr)                          \
  do {                                          \
    auto zm_status_ = (expr);                   \
    if (!zm_status_) return zm_status_.error(); \
  } while (0)
