#pragma once

#include <lua.hpp>

namespace vexa_script::lib {

// string.format with Luau's conversions (including %* for any value). Widths
// and precisions have at most two digits, so one item never grows unbounded.
int string_format(lua_State* state);

}  // namespace vexa_script::lib
