#pragma once
// Checks and normal forms of text the server is given: e-mail addresses, phone numbers, names.
#include <string>
#include <string_view>

namespace zelmora::domain {

bool is_valid_email(const std::string& email);
std::string phone_digits(const std::string& phone);
// The digits that identify a phone: the last ten, so "+91 98765 43210" matches "9876543210".
std::string phone_key(const std::string& phone);
std::string trim(const std::string& s);
std::string lower(std::string s);
std::string upper(std::string s);
// Lower case, every run of characters other than a-z and 0-9 becomes one "-".
std::string slugify(const std::string& name);

// A GST state code: two digits, 01 to 38 or 97 (other territory).
bool is_valid_state_code(const std::string& code);
// A GSTIN: 15 characters, the state code, a PAN (5 letters, 4 digits, a letter), the entity
// number, "Z" and a check character; letters in upper case.
bool is_valid_gstin(const std::string& gstin);
// The check character of a GSTIN's first 14 characters (upper-case letters and digits): each
// character's value (0-9, A=10 … Z=35) times 1 and 2 alternately, the quotient and remainder of
// each product by 36 summed, and the character whose value brings the sum to a multiple of 36.
// '\0' when a character is outside 0-9 and A-Z.
char gstin_check_character(std::string_view first14);
// is_valid_gstin, and its last character is the check character of the others: the GSTIN a
// buyer or an e-commerce operator is named by on a tax document.
bool is_valid_gstin_with_check(const std::string& gstin);
// An FSSAI licence number: 14 digits.
bool is_valid_fssai_number(const std::string& number);
// An IFSC: 4 letters (the bank), "0", then 6 letters or digits (the branch); upper case.
bool is_valid_ifsc(const std::string& ifsc);
// A bank account number: 9 to 18 digits.
bool is_valid_account_number(const std::string& number);
// An account number as answers show it: "XXXX" and its last four digits.
std::string masked_account_number(const std::string& number);

}  // namespace zelmora::domain
