// A value or an error text: the error-as-value return type of the native services.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zelmora::services {

template <class T>
class Result {
 public:
  static Result ok(T value) { return Result(std::move(value), {}); }
  static Result fail(std::string error) { return Result(std::nullopt, std::move(error)); }

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  Result(std::optional<T> value, std::string error)
      : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::string error_;
};

// Result of an operation that answers nothing on success.
struct Done {};
using Status = Result<Done>;
inline Status ok_status() { return Status::ok(Done{}); }

}  // namespace zelmora::services
