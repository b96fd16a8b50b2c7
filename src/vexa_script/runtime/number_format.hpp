#pragma once
// Numbers as Luau writes them: the shortest digits that read back to the same
// double, fixed notation while the decimal point sits within 21 digits before or 5
// zeros after the digits, scientific ("1e+22", "1.5e-07") otherwise; "inf", "-inf",
// "nan", "-0". Lua 5.1 would print "%.14g", which loses digits (0.1 + 0.2).

#include <cstddef>
#include <lua.hpp>
#include <string_view>

namespace vexa_script::runtime {

// Longest text format_number writes ("-1.2345678901234567e-308" and the like).
inline constexpr std::size_t max_number_text = 32;

// Writes the text into `out` (at least max_number_text bytes) and returns it.
std::string_view format_number(double value, char* out);

// Pushes the Luau text of a number.
void push_number_text(lua_State* L, double value);

}  // namespace vexa_script::runtime
