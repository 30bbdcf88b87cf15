/*
 * Turns loosely typed JSON members and query text into checked values, or into a refusal that
 * names the field. A builder such as whole() makes a rule, read_field picks which name of the
 * object to read, and parse converts the value by the rule's kind. query_id wraps its text in a
 * one-member object and goes the same way, so an id in a URL obeys the same limits as one in a
 * body. No state is kept between calls, but rules hold views, so the names and choices given to a
 * builder must outlive the rule.
 */
#include "server/src/api/fields.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

constexpr double kMaxAmount = 1e9;

// Digits with an optional sign and decimal point ("12", "-3.50", ".5"): the only texts taken as
// numbers, so hexadecimal, exponents, "inf" and "nan" are not.
bool is_decimal_text(const std::string& s) {
  // Only one leading sign is skipped; a second one, as in "--5", meets the loop and is refused.
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digits = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // At least one digit is needed, so "", "-" and "." are refused although no character in them is
  // wrong.
  return digits;
}

// Text is trimmed first, so " 12 " gives 12. A very long run of digits can still overflow strtod
// to infinity, which is why parse tests isfinite on the result.
std::optional<double> as_number(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    std::string s = domain::trim(v.get<std::string>());
    if (!is_decimal_text(s)) return std::nullopt;
    return std::strtod(s.c_str(), nullptr);
  }
  return std::nullopt;
}

// Puts "or" before the last choice only: three choices read "a, b or c", two read "a or b", and
// one stands alone.
std::string joined(const std::vector<std::string_view>& choices) {
  std::string out;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) out += i + 1 == choices.size() ? " or " : ", ";
    out += choices[i];
  }
  return out;
}

Result<FieldValue> parse(const json& v, const FieldRule& rule, std::string_view path) {
  auto refuse = [&](const std::string& reason) { return field_error(path, rule.name, reason); };
  switch (rule.kind) {
    case Kind::kText:
    case Kind::kChoice: {
      std::string s;
      if (v.is_string()) {
        s = domain::trim(v.get<std::string>());
      } else if (v.is_number()) {
        // A number is written back as its JSON text, so 42 becomes "42" and then meets the same
        // length and choice checks as a string.
        s = v.dump();
      } else {
        return refuse("must be text");
      }
      // The length is taken after trimming, so spaces around the text do not count against the
      // limit.
      if (s.size() > rule.max_len) {
        return refuse("is longer than " + std::to_string(rule.max_len) + " characters");
      }
      // Optional text may be empty. An optional choice given as "" passes here but is still
      // refused below unless "" is one of its choices.
      if (s.empty() && (rule.is_required || rule.is_not_empty)) return refuse("must not be empty");
      if (rule.kind == Kind::kChoice) {
        bool known = false;
        for (auto c : rule.choices) known = known || c == s;
        if (!known) return refuse("must be " + joined(rule.choices));
      }
      return FieldValue{std::move(s)};
    }
    case Kind::kWhole:
    case Kind::kId: {
      auto n = as_number(v);
      double lo = rule.kind == Kind::kId ? 1 : static_cast<double>(rule.min);
      // 9e15 lies just under 2^53, so each whole number up to it is exact as a double and the cast
      // to int64 below loses nothing.
      double hi = rule.kind == Kind::kId ? 9e15 : static_cast<double>(rule.max);
      // The missing value is tested first because the other tests dereference n. 5.0 and "5" pass
      // as 5, while 5.5 differs from its floor and is refused.
      if (!n || !std::isfinite(*n) || *n != std::floor(*n) || *n < lo || *n > hi) {
        if (rule.kind == Kind::kId) return refuse("must be a positive integer");
        return refuse("must be a whole number from " + std::to_string(rule.min) + " to " +
                      std::to_string(rule.max));
      }
      return FieldValue{static_cast<std::int64_t>(*n)};
    }
    case Kind::kMoney:
    case Kind::kNumber: {
      auto n = as_number(v);
      // The upper bound is exclusive: 999999999 passes and 1000000000 is refused, with the same
      // text as a negative amount.
      if (!n || !std::isfinite(*n) || *n < 0 || *n >= kMaxAmount) {
        return refuse(rule.kind == Kind::kMoney ? "must be an amount of at least 0"
                                                : "must be a number of at least 0");
      }
      if (rule.kind == Kind::kNumber) return FieldValue{*n};
      // Rupees on the 0.01 grid only: a fraction of a paisa would make lines that do not add up.
      if (domain::round_money(*n) != *n) return refuse("must be whole paise (at most 2 decimals)");
      return FieldValue{domain::to_paise(*n)};
    }
    case Kind::kFlag: {
      // JSON booleans must be taken here, since as_number gives nothing for them. The text "true"
      // is not accepted, but "1" and "0" are.
      if (v.is_boolean()) return FieldValue{v.get<bool>()};
      auto n = as_number(v);
      if (n && (*n == 0 || *n == 1)) return FieldValue{*n == 1};
      return refuse("must be true or false");
    }
  }
  return refuse("has an unknown kind");
}

}  // namespace

namespace {
FieldRule rule_of(std::string_view name, Kind kind) {
  FieldRule r;
  r.name = name;
  r.kind = kind;
  return r;
}
}  // namespace

FieldRule text(std::string_view name, std::size_t max_len) {
  FieldRule r = rule_of(name, Kind::kText);
  r.max_len = max_len;
  return r;
}

FieldRule choice(std::string_view name, std::vector<std::string_view> choices,
                 std::size_t max_len) {
  FieldRule r = rule_of(name, Kind::kChoice);
  r.choices = std::move(choices);
  r.max_len = max_len;
  return r;
}

FieldRule whole(std::string_view name, std::int64_t min, std::int64_t max) {
  FieldRule r = rule_of(name, Kind::kWhole);
  r.min = min;
  r.max = max;
  return r;
}

FieldRule id(std::string_view name) { return rule_of(name, Kind::kId); }
FieldRule money(std::string_view name) { return rule_of(name, Kind::kMoney); }
FieldRule number(std::string_view name) { return rule_of(name, Kind::kNumber); }
FieldRule flag(std::string_view name) { return rule_of(name, Kind::kFlag); }

// A member set to null counts as absent, so a client can send null for an optional field without a
// refusal.
bool given(const json& obj, std::string_view name) {
  if (!obj.is_object()) return false;
  auto it = obj.find(name);
  return it != obj.end() && !it->is_null();
}

// With path "items[2]" and name "quantity" the text starts "items[2].quantity: ". An empty name
// refuses the value at the path itself, and an empty path leaves the name alone without a dot.
Error field_error(std::string_view path, std::string_view name, std::string_view reason) {
  std::string where(path);
  if (!name.empty()) {
    if (!where.empty()) where += '.';
    where += name;
  }
  return Error::invalid(where + ": " + std::string(reason));
}

Result<std::optional<FieldValue>> read_field(const json& obj, const FieldRule& rule,
                                             std::string_view path) {
  std::string_view name = rule.name;
  // The main name wins when both are present; the alias is read only if the main one is missing or
  // null. Refusals still use the main name, even for a value read through the alias.
  if (!given(obj, name) && !rule.alias_name.empty() && given(obj, rule.alias_name)) {
    name = rule.alias_name;
  }
  if (!given(obj, name)) {
    if (rule.is_required) return field_error(path, rule.name, "is required");
    return std::optional<FieldValue>{};
  }
  // at() cannot throw here, because given() has just found this name in the object.
  ZM_TRY(value, parse(obj.at(std::string(name)), rule, path));
  return std::optional<FieldValue>{std::move(value)};
}

// Empty arguments are skipped, so both fields are optional. The GSTIN is upper-cased only for the
// test; a caller that stores it must upper-case it too.
Status check_buyer(const std::string& gstin, const std::string& place_of_supply) {
  if (!gstin.empty() && !domain::is_valid_gstin_with_check(domain::upper(gstin))) {
    return field_error({}, "customer_gstin", "is not a valid GSTIN");
  }
  if (!place_of_supply.empty() && !domain::is_valid_state_code(place_of_supply)) {
    return field_error({}, "place_of_supply", "must be a two-digit GST state code such as 29");
  }
  return ok_status();
}

std::string query_value(std::string_view query, std::string_view name) {
  std::size_t p = 0;
  // After the last part p becomes size + 1, which ends the loop; an empty query makes one pass
  // over an empty part.
  while (p <= query.size()) {
    std::size_t end = query.find('&', p);
    if (end == std::string_view::npos) end = query.size();
    std::string_view part = query.substr(p, end - p);
    // The strict size test keeps part[name.size()] in range. The name is compared undecoded, and
    // the first match wins.
    if (part.size() > name.size() && part.substr(0, name.size()) == name &&
        part[name.size()] == '=') {
      std::string out;
      for (std::size_t j = name.size() + 1; j < part.size(); ++j) {
        char c = part[j];
        if (c == '+') {
          // "%41" becomes "A"; a "%" without two hex digits after it is kept as it stands.
          out += ' ';
        } else if (c == '%' && j + 2 < part.size() && std::isxdigit(part[j + 1]) &&
                   std::isxdigit(part[j + 2])) {
          out += static_cast<char>(std::stoi(std::string(part.substr(j + 1, 2)), nullptr, 16));
          j += 2;
        } else {
          out += c;
        }
      }
      return out;
    }
    p = end + 1;
  }
  return {};
}

Result<std::optional<std::int64_t>> query_id(std::string_view query, std::string_view name) {
  std::string v = query_value(query, name);
  // "name=" with nothing after it is treated like a missing name, not as a bad id.
  if (v.empty()) return std::optional<std::int64_t>{};
  auto r = read_field(json{{std::string(name), v}}, id(name));
  if (!r) return r.error();
  // The outer dereference opens the Result and the inner one the optional. The optional is filled
  // because v is not empty, and an id is held as int64.
  return std::optional<std::int64_t>(std::get<std::int64_t>(**r));
}

}  // namespace zelmora::api
