#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kxsim {

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  std::string text;  // a string's bytes (escapes resolved, \u as UTF-8), a number's digits, "true"/"false"
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in file order
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// Parses one JSON document; false with a reason (and its byte offset) in `error`. Bytes that
// are not escapes are taken as they stand, so string values may hold any 8-bit text.
bool ParseJson(std::string_view text, JsonValue& value, std::string& error);

}  // namespace kxsim
