#pragma once
// Library functions the compiler can see through. A call of a C function ends
// a compiled trace, so the hottest math, bit32 and string functions get a Lua front
// that answers the common case with the VM's own built-ins (where their
// results are Luau's) and hands every other call to the library's C function
// of the same name, which keeps its results and its error texts.

#include <lua.hpp>

namespace vexa_script::runtime {

// Each replaces fields of the library table at `library`, before it is frozen.
void compile_math_library(lua_State* L, int library);
void compile_bit32_library(lua_State* L, int library);
void compile_string_library(lua_State* L, int library);

}  // namespace vexa_script::runtime
