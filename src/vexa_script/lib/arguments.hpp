#pragma once
// Argument checks of the script libraries, with Luau's wording ("invalid
// argument #1 to 'rep' (number expected, got nil)"). Integers are Luau's 32-bit
// ones: out-of-range numbers saturate instead of a plain (undefined) cast.

#include <cstddef>
#include <cstdint>
#include <lua.hpp>

namespace vexa_script::lib {

// Luau's type name, also for vectors and buffers.
const char* type_name(lua_State* state, int index);

[[noreturn]] void argument_error(lua_State* state, int argument, const char* message);
[[noreturn]] void type_error(lua_State* state, int argument, const char* expected);

// Numbers and numeric strings, as the VM's arithmetic accepts them.
double check_number(lua_State* state, int argument);
double optional_number(lua_State* state, int argument, double fallback);

// Script vectors and buffers hold float32: doubles beyond its range become
// infinities instead of an undefined cast.
float to_float(double value);

// Truncates towards zero and saturates to the 32-bit range; NaN is 0.
int32_t saturate_to_int(double value);
int check_integer(lua_State* state, int argument);
int optional_integer(lua_State* state, int argument, int fallback);

// Strings and numbers (written the Luau way, replacing the argument in place).
const char* check_string(lua_State* state, int argument, size_t* length);
const char* optional_string(lua_State* state, int argument, const char* fallback, size_t* length);

void check_table(lua_State* state, int argument);
void check_any(lua_State* state, int argument);

// String positions of the string library: negative counts from the end.
inline int64_t relative_position(int64_t position, size_t length) {
  if (position >= 0) return position;
  if (static_cast<size_t>(-position) > length) return 0;
  return static_cast<int64_t>(length) + position + 1;
}

}  // namespace vexa_script::lib
