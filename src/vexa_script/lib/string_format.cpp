/*
 * Implements string.format by copying literal runs of the format into a Lua buffer and handling
 * each '%' item in turn. scan_spec copies and checks the flags, width and precision, and then a
 * length modifier or conversion letter is appended. Numeric items are rendered with snprintf into
 * a fixed local array before being added, while %q, %s and %* write straight into the buffer. Each
 * item consumes the next argument, and output size is charged to the allocation budget as it
 * grows.
 */
#include "vexa_script/lib/string_format.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/to_text.hpp"
#include "vexa_script/lib/work_budget.hpp"

namespace vexa_script::lib {
namespace {

constexpr const char* format_flags = "-+ #0";
// Room for "%-+ #0" plus two digits of width, '.', two digits of precision,
// the length modifier "ll" and the conversion.
constexpr size_t max_spec = 16;
// The widest item: %99.99f of the largest double.
constexpr size_t max_item = 512;

// Copies one conversion spec ("%-5.2f" without the conversion letter's "ll")
// into `spec` and answers the position of the conversion letter.
const char* scan_spec(lua_State* state, const char* at, char* spec) {
  const char* start = at;
  while (*at != '\0' && std::strchr(format_flags, *at) != nullptr) ++at;
  // More than five flag bytes is an error. Width and precision each take at most two digits, and a
  // third digit raises the error below. For "-5.2f", spec becomes "%-5.2" and the result points at
  // 'f'.
  if (static_cast<size_t>(at - start) > std::strlen(format_flags)) {
    luaL_error(state, "invalid format (repeated flags)");
  }
  if (std::isdigit(static_cast<unsigned char>(*at))) ++at;
  if (std::isdigit(static_cast<unsigned char>(*at))) ++at;
  if (*at == '.') {
    ++at;
    if (std::isdigit(static_cast<unsigned char>(*at))) ++at;
    if (std::isdigit(static_cast<unsigned char>(*at))) ++at;
  }
  if (std::isdigit(static_cast<unsigned char>(*at))) {
    luaL_error(state, "invalid format (width or precision too long)");
  }
  spec[0] = '%';
  std::memcpy(spec + 1, start, static_cast<size_t>(at - start));
  spec[at - start + 1] = '\0';
  return at;
}

void append_length_modifier(char* spec, char conversion) {
  // spec has room for this: scan_spec writes at most 1 + 5 + 2 + 1 + 2 = 11 bytes, and "ll", the
  // conversion and the terminator add four more.
  const size_t length = std::strlen(spec);
  spec[length] = 'l';
  spec[length + 1] = 'l';
  spec[length + 2] = conversion;
  spec[length + 3] = '\0';
}

void append_conversion(char* spec, char conversion) {
  const size_t length = std::strlen(spec);
  spec[length] = conversion;
  spec[length + 1] = '\0';
}

long long saturate_to_long_long(double value) {
  // NaN becomes 0, and values outside the 64-bit range clamp to its ends, so the cast below is
  // always in range. The upper bound as a double is 2^63, so 2^63 itself clamps.
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<long long>(value);
}

void add_quoted(lua_State* state, luaL_Buffer& buffer, int argument) {
  size_t length = 0;
  const char* text = check_string(state, argument, &length);
  charge_allocation(state, length);
  luaL_addchar(&buffer, '"');
  for (size_t i = 0; i < length; ++i) {
    // A quote, backslash or newline gets a backslash before it, and the newline stays a real
    // newline. A carriage return and a zero byte are written as escape sequences.
    switch (text[i]) {
      case '"':
      case '\\':
      case '\n':
        luaL_addchar(&buffer, '\\');
        luaL_addchar(&buffer, text[i]);
        break;
      case '\r':
        luaL_addlstring(&buffer, "\\r", 2);
        break;
      case '\0':
        luaL_addlstring(&buffer, "\\000", 4);
        break;
      default:
        luaL_addchar(&buffer, text[i]);
        break;
    }
  }
  luaL_addchar(&buffer, '"');
}

// %s takes strings and numbers only, as Luau's does; it is written byte for
// byte (zero bytes included) with the conversion's precision and width applied.
void add_padded_text(lua_State* state, luaL_Buffer& buffer, int argument, const char* spec) {
  size_t length = 0;
  const char* text = check_string(state, argument, &length);
  const char* at = spec + 1;
  bool left_aligned = false;
  // The flags, width and precision are read back out of spec; only '-' matters here.
  for (; *at != '\0' && std::strchr(format_flags, *at) != nullptr; ++at) left_aligned |= *at == '-';
  size_t width = 0;
  for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) width = width * 10 + static_cast<size_t>(*at - '0');
  if (*at == '.') {
    size_t precision = 0;
    for (++at; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
      precision = precision * 10 + static_cast<size_t>(*at - '0');
    }
    // Precision truncates: "%-5.2s" of "hello" gives "he" followed by three spaces.
    if (precision < length) length = precision;
  }
  charge_allocation(state, std::max(length, width));
  const size_t padding = width > length ? width - length : 0;
  if (!left_aligned) {
    for (size_t i = 0; i < padding; ++i) luaL_addchar(&buffer, ' ');
  }
  luaL_addlstring(&buffer, text, length);
  if (left_aligned) {
    for (size_t i = 0; i < padding; ++i) luaL_addchar(&buffer, ' ');
  }
}

}  // namespace

int string_format(lua_State* state) {
  const int top = lua_gettop(state);
  size_t format_length = 0;
  const char* format = check_string(state, 1, &format_length);
  const char* end = format + format_length;
  // Every byte of the format is scanned and most are copied.
  charge_allocation(state, format_length);
  // Argument 1 is the format, so the first item's pre-increment below takes argument 2.
  int argument = 1;
  luaL_Buffer buffer;
  luaL_buffinit(state, &buffer);
  for (const char* at = format; at < end;) {
    if (*at != '%') {
      // Literal text is copied a run at a time.
      const auto* next = static_cast<const char*>(std::memchr(at, '%', static_cast<size_t>(end - at)));
      const char* run_end = next != nullptr ? next : end;
      luaL_addlstring(&buffer, at, static_cast<size_t>(run_end - at));
      at = run_end;
      continue;
    }
    // '%%' writes one '%' and takes no argument.
    if (*++at == '%') {
      luaL_addchar(&buffer, *at++);
      continue;
    }
    char spec[max_spec + 4];
    size_t text_length = 0;
    char item[max_item];
    if (++argument > top) luaL_error(state, "missing argument #%d", argument);
    at = scan_spec(state, at, spec);
    // The spec ran to the end of the format with no conversion letter.
    if (at >= end) luaL_error(state, "invalid format string to 'format'");
    const char conversion = *at++;
    // plain means no flags, width or precision were given, which %* requires.
    const bool plain = std::strlen(spec) == 1;
    int written = 0;
    switch (conversion) {
      case 'c':
        append_conversion(spec, 'c');
        written = std::snprintf(item, sizeof item, spec, check_integer(state, argument));
        break;
      case 'd':
      case 'i':
        append_length_modifier(spec, 'd');
        written = std::snprintf(item, sizeof item, spec, saturate_to_long_long(check_number(state, argument)));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        const double number = check_number(state, argument);
        // Negative numbers wrap through the signed saturation, so %x of -1 gives ffffffffffffffff.
        // Values of 2^64 and above give all ones, and NaN gives 0.
        const unsigned long long bits = number < 0 ? static_cast<unsigned long long>(saturate_to_long_long(number))
                                        : number >= 18446744073709551615.0
                                            ? UINT64_MAX
                                            : static_cast<unsigned long long>(std::isnan(number) ? 0 : number);
        append_length_modifier(spec, conversion);
        written = std::snprintf(item, sizeof item, spec, bits);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        append_conversion(spec, conversion);
        written = std::snprintf(item, sizeof item, spec, check_number(state, argument));
        break;
      case 'q':
        add_quoted(state, buffer, argument);
        // %q, %* and %s have written into the buffer themselves, so they skip the snprintf append
        // below.
        continue;
      case '*':
        if (!plain) luaL_error(state, "'%%*' does not take a form");
        push_text(state, argument, &text_length);
        charge_allocation(state, text_length);
        // luaL_addvalue appends the value on top of the stack and pops it.
        luaL_addvalue(&buffer);
        continue;
      case 's':
        add_padded_text(state, buffer, argument, spec);
        continue;
      default:
        luaL_error(state, "invalid option '%%%c' to 'format'", conversion);
    }
    // A negative snprintf result signals an error and adds nothing, as does empty output.
    if (written > 0) luaL_addlstring(&buffer, item, static_cast<size_t>(written));
  }
  luaL_pushresult(&buffer);
  return 1;
}

}  // namespace vexa_script::lib
