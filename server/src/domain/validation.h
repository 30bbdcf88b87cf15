#pragma once
// Checks and normal forms of text the server is given: e-mail addresses, phone numbers, names.
#include <string>

namespace zelmora::domain {

bool is_valid_email(const std::string& email);
std::string phone_digits(const std::string& phone);
// The digits that identify a phone: the last ten, so "+91 98765 43210" matches "9876543210".
std::string phone_key(const std::string& phone);
std::string trim(const std::string& s);
std::string lower(std::string s);
// Lower case, every run of characters other than a-z and 0-9 becomes one "-".
std::string slugify(const std::string& name);

}  // namespace zelmora::domain
