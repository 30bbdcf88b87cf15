#include "server/src/domain/validation.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zelmora::domain {

namespace {

constexpr double kMaxMoney = 1e9;

std::string field(const char* key) { return std::string("Field '") + key + "'"; }

std::optional<double> as_number(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    std::string s = trim(v.get<std::string>());
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end && *end == '\0') return d;
  }
  return std::nullopt;
}

bool absent(const json& obj, const char* key) {
  return !obj.is_object() || !obj.contains(key) || obj.at(key).is_null();
}

}  // namespace

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string slugify(const std::string& name) {
  std::string out;
  bool in_run = false;
  for (unsigned char c : lower(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
      in_run = false;
    } else if (!in_run) {
      out += '-';
      in_run = true;
    }
  }
  return out;
}

std::string phone_digits(const std::string& phone) {
  std::string d;
  for (unsigned char c : phone) {
    if (std::isdigit(c)) d += static_cast<char>(c);
  }
  return d;
}

std::string phone_key(const std::string& phone) {
  std::string d = phone_digits(phone);
  return d.size() > 10 ? d.substr(d.size() - 10) : d;
}

bool is_valid_email(const std::string& email) {
  auto at = email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= email.size()) return false;
  if (email.find('@', at + 1) != std::string::npos || email.size() > 254) return false;
  for (unsigned char c : email) {
    if (std::isspace(c) || std::iscntrl(c)) return false;
  }
  return email.find('.', at) != std::string::npos;
}

Status require_object(const json& body) {
  if (!body.is_object()) return Error::invalid("Request body must be a JSON object");
  return ok_status();
}

Result<std::int64_t> require_id(const json& obj, const char* key) {
  if (absent(obj, key)) return Error::invalid(field(key) + " is required");
  auto n = as_number(obj.at(key));
  if (!n || !std::isfinite(*n) || *n != std::floor(*n) || *n < 1 || *n > 9e15) {
    return Error::invalid(field(key) + " must be a positive integer");
  }
  return static_cast<std::int64_t>(*n);
}

Result<std::optional<std::int64_t>> optional_id(const json& obj, const char* key) {
  if (absent(obj, key)) return std::optional<std::int64_t>{};
  ZM_TRY(id, require_id(obj, key));
  return std::optional<std::int64_t>{id};
}

Result<std::int64_t> optional_int(const json& obj, const char* key, std::int64_t fallback,
                                  std::int64_t min, std::int64_t max) {
  if (absent(obj, key)) return fallback;
  auto n = as_number(obj.at(key));
  if (!n || !std::isfinite(*n) || *n != std::floor(*n) || *n < static_cast<double>(min) ||
      *n > static_cast<double>(max)) {
    return Error::invalid(field(key) + " must be a whole number from " + std::to_string(min) +
                          " to " + std::to_string(max));
  }
  return static_cast<std::int64_t>(*n);
}

Result<double> require_money(const json& obj, const char* key) {
  if (absent(obj, key)) return Error::invalid(field(key) + " is required");
  auto n = as_number(obj.at(key));
  if (!n || !std::isfinite(*n) || *n < 0 || *n >= kMaxMoney) {
    return Error::invalid(field(key) + " must be an amount of at least 0");
  }
  return *n;
}

Result<double> optional_money(const json& obj, const char* key, double fallback) {
  if (absent(obj, key)) return fallback;
  return require_money(obj, key);
}

Result<std::string> require_text(const json& obj, const char* key, std::size_t max_len) {
  if (absent(obj, key)) return Error::invalid(field(key) + " is required");
  ZM_TRY(s, optional_text(obj, key, "", max_len));
  if (s.empty()) return Error::invalid(field(key) + " must not be empty");
  return s;
}

Result<std::string> optional_text(const json& obj, const char* key, std::string fallback,
                                  std::size_t max_len) {
  if (absent(obj, key)) return fallback;
  const json& v = obj.at(key);
  std::string s;
  if (v.is_string()) {
    s = trim(v.get<std::string>());
  } else if (v.is_number()) {
    s = v.dump();
  } else {
    return Error::invalid(field(key) + " must be text");
  }
  if (s.size() > max_len) {
    return Error::invalid(field(key) + " is longer than " + std::to_string(max_len) +
                          " characters");
  }
  return s;
}

Result<bool> optional_flag(const json& obj, const char* key, bool fallback) {
  if (absent(obj, key)) return fallback;
  const json& v = obj.at(key);
  if (v.is_boolean()) return v.get<bool>();
  auto n = as_number(v);
  if (n && (*n == 0 || *n == 1)) return *n == 1;
  return Error::invalid(field(key) + " must be true or false");
}

}  // namespace zelmora::domain
