#pragma once
// Request bodies read into typed inputs through one declarative table per input. Each row names a
// JSON member, its kind, whether it is required, its bounds, and the member of the input it
// fills; an absent (missing or null) optional member leaves the input's value as it was, so the
// input's own initialisers are the defaults (or, for an update, the current values). Every
// refusal is a 400 whose text reads "<field>: <reason>", with the path of a nested value
// ("items[2].quantity: must be a whole number from 1 to 10000").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/src/domain/result.h"

namespace zelmora::api {

using nlohmann::json;

enum class Kind {
  kText,    // a string (a number is taken as its digits), trimmed, at most max_len bytes
  kChoice,  // text that must be one of `choices`
  kWhole,   // an integer (integral number or numeric text) from min to max
  kId,      // a positive integer
  kMoney,   // rupees (number or numeric text), at least 0 and below ten crore, kept as paise
  kNumber,  // a number (or numeric text), at least 0 and below 10^9, kept as it is
  kFlag,    // true/false, 1/0 or "1"/"0"
};

// The bounds and kind of one member, without its target. Made by the builders below, e.g.
// whole("quantity", 1, 10000) or money("unit_price").required().alias("price").
struct FieldRule {
  std::string_view name;
  Kind kind = Kind::kText;
  bool is_required = false;       // absent is refused; required text must not be empty either
  bool is_not_empty = false;      // text given as "" is refused
  std::int64_t min = 0, max = 0;  // kWhole
  std::size_t max_len = 500;      // kText, kChoice
  std::vector<std::string_view> choices;  // kChoice
  std::string_view alias_name;            // another name read when `name` is absent

  FieldRule required() const {
    FieldRule r = *this;
    r.is_required = true;
    return r;
  }
  FieldRule not_empty() const {
    FieldRule r = *this;
    r.is_not_empty = true;
    return r;
  }
  FieldRule alias(std::string_view other) const {
    FieldRule r = *this;
    r.alias_name = other;
    return r;
  }
};

FieldRule text(std::string_view name, std::size_t max_len = 500);
FieldRule choice(std::string_view name, std::vector<std::string_view> choices,
                 std::size_t max_len = 32);
FieldRule whole(std::string_view name, std::int64_t min, std::int64_t max);
FieldRule id(std::string_view name);
FieldRule money(std::string_view name);
FieldRule number(std::string_view name);
FieldRule flag(std::string_view name);

// One parsed member: text, an integer (kWhole, kId, kMoney in paise), a number or a flag.
using FieldValue = std::variant<std::string, std::int64_t, double, bool>;

// The value of `rule`'s member of `obj`, nullopt when absent and not required, or the refusal.
Result<std::optional<FieldValue>> read_field(const json& obj, const FieldRule& rule,
                                             std::string_view path = {});

// True when `obj` has the member with a non-null value.
bool given(const json& obj, std::string_view name);

// The value of `name` in a query string ("from=2026-08-01&to=2026-08-31"), %XX and "+"
// decoded; empty when absent.
std::string query_value(std::string_view query, std::string_view name);
// The positive integer `name` of a query string, nullopt when absent; a 400 naming it otherwise.
Result<std::optional<std::int64_t>> query_id(std::string_view query, std::string_view name);

// A refusal of the value at `path` ("items[0].addons[1]") or of member `name` below it.
Error field_error(std::string_view path, std::string_view name, std::string_view reason);

// A buyer's GSTIN (15 characters, its state code, PAN pattern and check character) when given,
// and a place of supply (a two-digit GST state code) when given; a 400 naming the field.
Status check_buyer(const std::string& gstin, const std::string& place_of_supply);

template <typename T>
using Target = std::variant<std::string T::*, std::int64_t T::*, std::optional<std::int64_t> T::*,
                            double T::*, bool T::*>;

template <typename T>
struct Field {
  FieldRule rule;
  Target<T> to;
};

// Reads every field of `table` from the object `obj` into `out`; `path` prefixes refusals.
template <typename T>
Status read_fields(const json& obj, std::span<const Field<T>> table, T& out,
                   std::string_view path = {}) {
  if (!obj.is_object()) {
    if (path.empty()) return Error::invalid("Request body must be a JSON object");
    return field_error(path, {}, "must be an object");
  }
  for (const auto& f : table) {
    ZM_TRY(value, read_field(obj, f.rule, path));
    if (!value) continue;
    bool fits = std::visit(
        [&](auto member) {
          using M = std::remove_reference_t<decltype(out.*member)>;
          using V =
              std::conditional_t<std::is_same_v<M, std::optional<std::int64_t>>, std::int64_t, M>;
          if (!std::holds_alternative<V>(*value)) return false;
          out.*member = std::get<V>(std::move(*value));
          return true;
        },
        f.to);
    // A table whose kind does not fit its member is a bug of this server, not of the request.
    if (!fits)
      return Error::internal("Field table: " + std::string(f.rule.name) + " has a wrong kind");
  }
  return ok_status();
}

template <typename T, std::size_t N>
Status read_fields(const json& obj, const Field<T> (&table)[N], T& out,
                   std::string_view path = {}) {
  return read_fields(obj, std::span<const Field<T>>(table, N), out, path);
}

}  // namespace zelmora::api
