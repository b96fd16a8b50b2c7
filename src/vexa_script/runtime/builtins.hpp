#pragma once
// The VM's own base and math functions (type, next, getmetatable, sqrt ...), for runtime code
// written in Lua that the compiler should see through. They are opened on a
// thread whose globals table is a fresh one, so none of them reaches the
// state's globals; the VM registers the table it filled as the loaded "_G"
// (the state's globals when a plain state opened the base library before).

#include <lua.hpp>

namespace vexa_script::runtime {

// Pushes the table of builtins.
void push_builtins(lua_State* L);

// Pushes the VM's own math library table.
void push_math_builtins(lua_State* L);

}  // namespace vexa_script::runtime
