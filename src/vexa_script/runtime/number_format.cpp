/*
 * Writes doubles in Luau's shortest round-trip text. `std::to_chars` in scientific form gives the
 * shortest digits and the exponent. Trailing zeros are stripped, and the text is then laid out in
 * fixed or scientific form by where the decimal point falls. `push_number_text` runs it on a stack
 * buffer and pushes the result.
 */
#include "vexa_script/runtime/number_format.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vexa_script::runtime {

namespace {

// Luau switches to scientific notation outside this range of decimal-point
// positions, counted from the first significant digit.
constexpr int lowest_fixed_point = -5;
// With dot = exponent + 1: 1e20 has dot 21 and prints as 21 digits, 1e21 gives "1e+21"; 1e-6 has
// dot -5 and gives "0.000001", 1e-7 gives "1e-07".
constexpr int highest_fixed_point = 21;

}  // namespace

std::string_view format_number(double value, char* out) {
  char* cursor = out;
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);
    return {out, 3};
  }
  // Uses signbit rather than `< 0`, so negative zero writes "-0" and negative infinity "-inf".
  if (std::signbit(value)) *cursor++ = '-';
  if (std::isinf(value)) {
    std::memcpy(cursor, "inf", 3);
    return {out, static_cast<std::size_t>(cursor + 3 - out)};
  }
  if (value == 0) {
    *cursor++ = '0';
    return {out, static_cast<std::size_t>(cursor - out)};
  }

  // Shortest round-trip digits in scientific form: "d.ddddde±xx".
  char scientific[40];
  // With no precision, this gives the shortest digits that read back exactly. For example, 1234.5
  // gives "1.2345e+03".
  auto [end, error] =
      std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value), std::chars_format::scientific);
  assert(error == std::errc{});
  char digits[20];
  int digit_count = 0;
  const char* p = scientific;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[digit_count++] = *p;
  }
  int exponent = 0;
  // Steps past 'e' and any '+', which from_chars does not accept; a '-' is parsed as the sign.
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
  while (digit_count > 1 && digits[digit_count - 1] == '0') --digit_count;

  // 1234.5: digits "12345", exponent 3, dot 4 gives "1234.5"; 0.00015: exponent -4, dot -3 gives
  // "0." then three zeros then "15".
  const int dot = exponent + 1;  // digits before the decimal point
  if (dot >= lowest_fixed_point && dot <= highest_fixed_point) {
    if (dot <= 0) {
      *cursor++ = '0';
      *cursor++ = '.';
      for (int i = 0; i < -dot; ++i) *cursor++ = '0';
      std::memcpy(cursor, digits, digit_count);
      cursor += digit_count;
    } else if (dot >= digit_count) {
      std::memcpy(cursor, digits, digit_count);
      cursor += digit_count;
      for (int i = digit_count; i < dot; ++i) *cursor++ = '0';
    } else {
      std::memcpy(cursor, digits, dot);
      cursor += dot;
      *cursor++ = '.';
      std::memcpy(cursor, digits + dot, digit_count - dot);
      cursor += digit_count - dot;
    }
  } else {
    *cursor++ = digits[0];
    if (digit_count > 1) {
      *cursor++ = '.';
      std::memcpy(cursor, digits + 1, digit_count - 1);
      cursor += digit_count - 1;
    }
    *cursor++ = 'e';
    *cursor++ = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    // Double exponents reach 308, so three digits are possible; at least two are always written
    // ("e-07").
    if (magnitude >= 100) {
      *cursor++ = static_cast<char>('0' + magnitude / 100);
      magnitude %= 100;
    }
    *cursor++ = static_cast<char>('0' + magnitude / 10);
    *cursor++ = static_cast<char>('0' + magnitude % 10);
  }
  assert(static_cast<std::size_t>(cursor - out) <= max_number_text);
  return {out, static_cast<std::size_t>(cursor - out)};
}

void push_number_text(lua_State* L, double value) {
  char buffer[max_number_text];
  const std::string_view text = format_number(value, buffer);
  lua_pushlstring(L, text.data(), text.size());
}

}  // namespace vexa_script::runtime
