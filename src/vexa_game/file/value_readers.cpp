/*
 * Reads the scalar value types of the game file straight from the JSON text. Each reader first
 * skips blanks and fails at the end of the text, then checks the first character so that a wrong
 * type is reported before any token is read. It then reads the token through JsonReader and checks
 * it against the range of the target type. A reader returns false once the failure has been
 * reported through the reader. narrow_to_float turns a parsed double into a float without leaving
 * the float range.
 */
#include "vexa_game/file/value_readers.hpp"

#include <cmath>
#include <limits>

namespace vexa_game::file {

namespace {

// A JSON number can only begin with a minus sign or a digit, so any other first character is
// reported as a wrong type.
bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

}  // namespace

float narrow_to_float(double value) {
  // Halfway between the largest float and the next power of two: from here on
  // round-to-nearest gives infinity.
  constexpr double overflow_threshold = 0x1.ffffffp127;
  // The negated comparison also sends NaN down this path, since every comparison with NaN is
  // false.
  if (!(std::fabs(value) < overflow_threshold)) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // Multiplying the sign into infinity keeps the sign of the double: -1e300 becomes negative
    // infinity and 1e300 positive infinity.
    return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(std::signbit(value) ? -1 : 1));
  }
  return static_cast<float>(value);
}

bool read_value(JsonReader& reader, std::uint32_t& out) {
  if (!value_is_due(reader)) return false;
  if (!starts_number(reader.peek())) return reader.fail_invalid_type("u32");
  JsonNumber number;
  if (!reader.read_number(number)) return false;
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      // 4294967295 is kept and 4294967296 is refused with an invalid-value message.
      if (number.unsigned_value > std::numeric_limits<std::uint32_t>::max()) {
        return reader.fail_at_read(invalid_value_message(describe_unsigned(number.unsigned_value), "u32"));
      }
      out = static_cast<std::uint32_t>(number.unsigned_value);
      return true;
    case JsonNumber::Kind::signed_integer:
      // Any number of the signed kind is refused for a u32.
      return reader.fail_at_read(invalid_value_message(describe_signed(number.signed_value), "u32"));
    case JsonNumber::Kind::floating:
      // A floating number is a type error, not a range error, even when its value is whole.
      return reader.fail_at_read(invalid_type_message(describe_float(number.float_value), "u32"));
  }
  return false;
}

bool read_value(JsonReader& reader, std::int32_t& out) {
  if (!value_is_due(reader)) return false;
  if (!starts_number(reader.peek())) return reader.fail_invalid_type("i32");
  JsonNumber number;
  if (!reader.read_number(number)) return false;
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      // 2147483647 is the largest unsigned value accepted.
      if (number.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return reader.fail_at_read(invalid_value_message(describe_unsigned(number.unsigned_value), "i32"));
      }
      out = static_cast<std::int32_t>(number.unsigned_value);
      return true;
    case JsonNumber::Kind::signed_integer:
      // Only the lower bound is checked for this kind: -2147483648 passes and -2147483649 is
      // refused.
      if (number.signed_value < std::numeric_limits<std::int32_t>::min()) {
        return reader.fail_at_read(invalid_value_message(describe_signed(number.signed_value), "i32"));
      }
      out = static_cast<std::int32_t>(number.signed_value);
      return true;
    case JsonNumber::Kind::floating:
      return reader.fail_at_read(invalid_type_message(describe_float(number.float_value), "i32"));
  }
  return false;
}

bool read_value(JsonReader& reader, float& out) {
  if (!value_is_due(reader)) return false;
  if (!starts_number(reader.peek())) return reader.fail_invalid_type("f32");
  JsonNumber number;
  if (!reader.read_number(number)) return false;
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      // Integers above 2^24 may not fit exactly; 16777217, for example, has no exact float.
      out = static_cast<float>(number.unsigned_value);
      break;
    case JsonNumber::Kind::signed_integer:
      out = static_cast<float>(number.signed_value);
      break;
    case JsonNumber::Kind::floating:
      out = narrow_to_float(number.float_value);
      break;
  }
  // All three kinds succeed, since narrow_to_float turns overflowing doubles into infinities
  // rather than failing.
  return true;
}

bool read_value(JsonReader& reader, bool& out) {
  if (!value_is_due(reader)) return false;
  const int c = reader.peek();
  if (c == 't' || c == 'f') {
    // The first letter is consumed here because read_literal_rest is handed only the remaining
    // letters; a misspelt literal fails there.
    reader.advance();
    if (!reader.read_literal_rest(c == 't' ? "rue" : "alse")) return false;
    out = c == 't';
    return true;
  }
  // A number, string, null or anything else gives the invalid-type message "a boolean".
  return reader.fail_invalid_type("a boolean");
}

bool read_value(JsonReader& reader, std::string& out) {
  if (!value_is_due(reader)) return false;
  if (reader.peek() != '"') return reader.fail_invalid_type("a string");
  std::string_view text;
  // read_string fills `text`, and when the string has escapes it also writes the unescaped text
  // into `out`.
  if (!reader.read_string(text, out)) return false;
  // Without escapes the view points into the text; with them it is `out` already.
  if (text.data() != out.data()) out.assign(text);
  return true;
}

}  // namespace vexa_game::file
