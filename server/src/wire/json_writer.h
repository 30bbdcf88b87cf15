#pragma once
// Writes JSON text straight into a string, for answers too large to build as a tree first.
// Numbers and strings come out as nlohmann::json's dump() writes them, so the two can be mixed
// and compared.
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmora::wire {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // The name of the next member of the open object.
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::int64_t v);
  JsonWriter& value(double v);  // NaN and infinities write null
  JsonWriter& value(std::string_view v);
  JsonWriter& value(const char* v) { return value(std::string_view(v)); }
  JsonWriter& null();
  // A value that is already JSON text.
  JsonWriter& raw(std::string_view json_text);

  // key(name).value(v) in one call.
  template <typename T>
  JsonWriter& field(std::string_view name, const T& v) {
    return key(name).value(v);
  }

 private:
  void separate();
  std::string& out_;
  bool need_comma_ = false;
};

// `s` as a quoted JSON string with nlohmann::json's escapes.
void append_json_string(std::string& out, std::string_view s);

}  // namespace zelmora::wire
