#include "server/src/domain/validation.h"

#include <cctype>

namespace zelmora::domain {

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

}  // namespace zelmora::domain
