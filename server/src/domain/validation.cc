/*
 * Normalises text and checks the format of identifiers. The fixed-layout checks are built from
 * all_of, which tests a stretch of characters against one character class, and the stricter GSTIN
 * check runs the plain one before it computes the check character. Nothing is looked up: a valid
 * result speaks for the form of the text, not for the existence of what it names.
 */
#include "server/src/domain/validation.h"

#include <cctype>

namespace zelmora::domain {

// The two ends close in on each other, so text of nothing but whitespace gives an empty string.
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

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string slugify(const std::string& name) {
  std::string out;
  // True while inside a run of other characters, so only the first of them writes a dash. Runs at
  // the ends count too: "Tikka (Full)" becomes "tikka-full-".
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
  // Ten digits or fewer are returned as they are, so a short number only matches the same short
  // number.
  return d.size() > 10 ? d.substr(d.size() - 10) : d;
}

bool is_valid_email(const std::string& email) {
  auto at = email.find('@');
  // There must be at least one character on each side of the "@".
  if (at == std::string::npos || at == 0 || at + 1 >= email.size()) return false;
  if (email.find('@', at + 1) != std::string::npos || email.size() > 254) return false;
  for (unsigned char c : email) {
    if (std::isspace(c) || std::iscntrl(c)) return false;
  }
  // The search starts at the "@", so a dot in front of it does not count: "a.b@host" is refused.
  return email.find('.', at) != std::string::npos;
}

namespace {
bool all_of(const std::string& s, std::size_t from, std::size_t n, int (*is)(int)) {
  for (std::size_t i = from; i < from + n; ++i) {
    // Running past the end counts as a mismatch, so a range that does not fit is refused rather
    // than read.
    if (i >= s.size() || !is(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}
int is_decimal_digit(int c) { return std::isdigit(c); }
int is_upper(int c) { return std::isupper(c); }
int is_upper_or_digit(int c) { return is_decimal_digit(c) || is_upper(c); }
}  // namespace

bool is_valid_state_code(const std::string& code) {
  if (code.size() != 2 || !all_of(code, 0, 2, is_decimal_digit)) return false;
  int n = (code[0] - '0') * 10 + (code[1] - '0');
  return (n >= 1 && n <= 38) || n == 97;
}

bool is_valid_gstin(const std::string& g) {
  // The length test comes first and short-circuits, which keeps the direct indexing further on
  // within the string.
  return g.size() == 15 && is_valid_state_code(g.substr(0, 2)) && all_of(g, 2, 5, is_upper) &&
         all_of(g, 7, 4, is_decimal_digit) && all_of(g, 11, 1, is_upper) &&
         all_of(g, 12, 1, is_upper_or_digit) && g[12] != '0' && g[13] == 'Z' &&
         all_of(g, 14, 1, is_upper_or_digit);
}

char gstin_check_character(std::string_view first14) {
  static constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int sum = 0;
  for (std::size_t i = 0; i < first14.size(); ++i) {
    std::size_t value = kChars.find(first14[i]);
    if (value == std::string_view::npos) return '\0';
    int product = static_cast<int>(value) * (i % 2 ? 2 : 1);
    // A product can reach 70 (Z in a doubled place), which adds 70 / 36 + 70 % 36 = 1 + 34 = 35.
    sum += product / 36 + product % 36;
  }
  // The outer modulo turns 36 into 0 when the sum is already a multiple of 36. For the two
  // characters "1A" the sum is 1 + 20 = 21, so the result is value 15, "F".
  return kChars[(36 - sum % 36) % 36];
}

bool is_valid_gstin_with_check(const std::string& gstin) {
  // The format check must come first: it guarantees the 15 characters that the substring and the
  // index rely on.
  return is_valid_gstin(gstin) &&
         gstin_check_character(std::string_view(gstin).substr(0, 14)) == gstin[14];
}

bool is_valid_fssai_number(const std::string& number) {
  return number.size() == 14 && all_of(number, 0, 14, is_decimal_digit);
}

bool is_valid_ifsc(const std::string& ifsc) {
  return ifsc.size() == 11 && all_of(ifsc, 0, 4, is_upper) && ifsc[4] == '0' &&
         all_of(ifsc, 5, 6, is_upper_or_digit);
}

bool is_valid_account_number(const std::string& number) {
  return number.size() >= 9 && number.size() <= 18 &&
         all_of(number, 0, number.size(), is_decimal_digit);
}

std::string masked_account_number(const std::string& number) {
  return "XXXX" + (number.size() > 4 ? number.substr(number.size() - 4) : number);
}

}  // namespace zelmora::domain
