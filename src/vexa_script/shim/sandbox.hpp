#pragma once
// The sandbox of a script machine: our libraries only, no loaders, no access to
// the environment, the shared globals and every library table frozen, the
// string metatable locked; each chunk gets a global table of its own that reads
// through to the shared globals.

#include <cstdint>
#include <lua.hpp>

namespace vexa_script::shim {

struct SetupArguments {
  const char* const* names;  // host function names; index = position
  uint64_t name_count;
};

// lua_CFunction for lua_cpcall; the light userdata argument is SetupArguments.
int setup_sandbox(lua_State* state);

// Gives the thread at the top of `state` its own global table reading through
// to the shared globals. Raises on memory errors.
void sandbox_thread(lua_State* state, lua_State* thread);

}  // namespace vexa_script::shim
