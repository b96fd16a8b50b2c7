#pragma once
// Values across the C boundary: VexaValue records onto the Lua stack, and the
// C function behind every host global.

#include <lua.hpp>

#include "vexa_script/shim/vexa_script.h"

namespace vexa_script::shim {

// Most arguments a host function takes.
inline constexpr int max_host_arguments = 8;

// Pushes one value; lists become array tables (and may nest).
void push_value(lua_State* state, const VexaValue& value);

// The host trampoline; its single upvalue is the host function's index.
int host_function(lua_State* state);

}  // namespace vexa_script::shim
