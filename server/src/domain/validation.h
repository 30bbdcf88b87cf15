#pragma once
// Reading fields of a JSON request body. Each reader names the field in its error so a bad
// request says exactly what to fix.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/src/domain/result.h"

namespace zelmora::domain {

using nlohmann::json;

// A JSON object body, or 400.
Status require_object(const json& body);

// Positive integer id: a JSON integer, an integral number or a decimal text.
Result<std::int64_t> require_id(const json& obj, const char* key);
// Absent or null gives nullopt; otherwise as require_id.
Result<std::optional<std::int64_t>> optional_id(const json& obj, const char* key);
// Integer in [min, max]; absent or null gives `fallback`.
Result<std::int64_t> optional_int(const json& obj, const char* key, std::int64_t fallback,
                                  std::int64_t min, std::int64_t max);
// Money: a finite number or numeric text, not negative, below ten crore rupees.
Result<double> require_money(const json& obj, const char* key);
Result<double> optional_money(const json& obj, const char* key, double fallback);
// Text trimmed of surrounding blanks; required ones must not be empty.
Result<std::string> require_text(const json& obj, const char* key, std::size_t max_len = 200);
Result<std::string> optional_text(const json& obj, const char* key, std::string fallback,
                                  std::size_t max_len = 500);
// 1/0, true/false, "1"/"0" as a flag; absent gives `fallback`.
Result<bool> optional_flag(const json& obj, const char* key, bool fallback);

bool is_valid_email(const std::string& email);
std::string phone_digits(const std::string& phone);
// The digits that identify a phone: the last ten, so "+91 98765 43210" matches "9876543210".
std::string phone_key(const std::string& phone);
std::string trim(const std::string& s);
std::string lower(std::string s);
// Lower case, every run of characters other than a-z and 0-9 becomes one "-".
std::string slugify(const std::string& name);

}  // namespace zelmora::domain
