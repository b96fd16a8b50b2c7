#pragma once
// Building the library tables of the sandbox.

#include <cstddef>
#include <lua.hpp>

namespace vexa_script::lib {

struct LibraryFunction {
  const char* name;
  lua_CFunction function;
};

// Records the name of the library function at `index` (a C function), which
// its argument errors give when the call site cannot name it: a call straight
// from pcall or a tail call.
void name_library_function(lua_State* state, int index, const char* name);

// Pushes a new table holding the functions.
template <size_t count>
void push_library(lua_State* state, const LibraryFunction (&functions)[count]) {
  lua_createtable(state, 0, static_cast<int>(count));
  for (const LibraryFunction& entry : functions) {
    lua_pushcfunction(state, entry.function);
    name_library_function(state, -1, entry.name);
    lua_setfield(state, -2, entry.name);
  }
}

// The libraries of the sandbox. Each stores its table (or, for base, its
// functions) in the state's globals; the machine's setup freezes them after.
void open_base(lua_State* state);
void open_string(lua_State* state);
void open_table(lua_State* state);
void open_math(lua_State* state);
void open_utf8(lua_State* state);
void open_bit32(lua_State* state);
void open_buffer(lua_State* state);
void open_vector(lua_State* state);

}  // namespace vexa_script::lib
