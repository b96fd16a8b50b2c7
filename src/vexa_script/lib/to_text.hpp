#pragma once
// Luau's conversion of any value to text, shared by tostring, print and
// string.format's %s and %*.

#include <cstddef>
#include <lua.hpp>

namespace vexa_script::lib {

// Pushes the text of the value at `index` (a __tostring metamethod is called and
// must answer a string) and returns it.
const char* push_text(lua_State* state, int index, size_t* length);

}  // namespace vexa_script::lib
