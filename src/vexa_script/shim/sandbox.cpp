#include "vexa_script/shim/sandbox.hpp"

#include <iterator>

// The sandbox opens the libraries and gives the runtime helpers the libraries' memory charge.
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/lib/work_budget.hpp"
#include "vexa_script/runtime/helper_names.hpp"
#include "vexa_script/runtime/compiled_libraries.hpp"
#include "vexa_script/runtime/helpers.hpp"
#include "vexa_script/runtime/readonly.hpp"
#include "vexa_script/runtime/vector.hpp"
#include "vexa_script/shim/step_counter.hpp"
#include "vexa_script/shim/text_orderings.hpp"
#include "vexa_script/shim/value_bridge.hpp"

namespace vexa_script::shim {
namespace {

// The registry key of the metatable every chunk's global table carries.
constexpr char chunk_metatable_key = 0;

constexpr const char* library_names[] = {"string", "table", "math", "utf8", "bit32", "buffer", "vector"};

// Machine code lives outside the allocator (the compiler maps it itself), so
// its total per machine is capped here; trace records go through the allocator
// and count against the memory limit. The jit module is opened only to set
// these and is then dropped from the globals: scripts never see it, nor ffi.
constexpr const char* compiler_limits[] = {"maxtrace=1000", "maxrecord=4000", "maxside=100",
                                           "sizemcode=64",  "maxmcode=1024"};

void limit_compiler(lua_State* state) {
  lua_pushcfunction(state, luaopen_jit);
  lua_call(state, 0, 0);
  lua_getfield(state, LUA_GLOBALSINDEX, LUA_JITLIBNAME);
  lua_getfield(state, -1, "opt");
  lua_getfield(state, -1, "start");
  for (const char* limit : compiler_limits) lua_pushstring(state, limit);
  lua_call(state, static_cast<int>(std::size(compiler_limits)), 0);
  lua_pop(state, 2);
  lua_pushnil(state);
  lua_setfield(state, LUA_GLOBALSINDEX, LUA_JITLIBNAME);
}

void lock_string_metatable(lua_State* state) {
  // getmetatable("") answers a frozen stand-in, so the real one stays out of reach.
  lua_pushliteral(state, "");
  lua_getmetatable(state, -1);
  lua_createtable(state, 0, 1);
  lua_getfield(state, -2, "__index");
  lua_setfield(state, -2, "__index");
  runtime::freeze(state, -1);
  lua_setfield(state, -2, "__metatable");
  lua_pop(state, 2);
}

}  // namespace

int setup_sandbox(lua_State* state) {
  const auto& arguments = *static_cast<const SetupArguments*>(lua_touserdata(state, 1));
  lua_settop(state, 0);
  if (!texts_laid_out_as_expected(state)) return luaL_error(state, "unexpected VM value layout");
  limit_compiler(state);
  // Joining texts pays for the bytes it makes, like the library's copies do.
  // Emitted step counters call in through machine_step_counting.
  runtime::install(
      state, [](lua_State* L, std::uint64_t bytes) { lib::charge_allocation(L, bytes); }, &machine_step_counting);
  lib::open_base(state);
  lib::open_math(state);
  lua_getfield(state, LUA_GLOBALSINDEX, "math");
  runtime::compile_math_library(state, -1);
  lua_pop(state, 1);
  lib::open_string(state);
  lua_getfield(state, LUA_GLOBALSINDEX, "string");
  runtime::compile_string_library(state, -1);
  lua_pop(state, 1);
  lib::open_table(state);
  lib::open_utf8(state);
  lib::open_bit32(state);
  lua_getfield(state, LUA_GLOBALSINDEX, "bit32");
  runtime::compile_bit32_library(state, -1);
  lua_pop(state, 1);
  lib::open_buffer(state);
  lib::open_vector(state);
  lua_getfield(state, LUA_GLOBALSINDEX, "vector");
  runtime::compile_vector_library(state, -1);
  lua_pop(state, 1);

  for (uint64_t i = 0; i < arguments.name_count; ++i) {
    lua_pushinteger(state, static_cast<lua_Integer>(i));
    lua_pushcclosure(state, host_function, 1);
    lua_setfield(state, LUA_GLOBALSINDEX, arguments.names[i]);
  }

  for (const char* name : library_names) {
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    // A host function may have taken a library's name; functions need no freezing.
    if (lua_istable(state, -1)) runtime::freeze(state, -1);
    lua_pop(state, 1);
  }
  lock_string_metatable(state);

  // The runtime helpers are for emitted code only: each chunk gets them as a
  // global of its own (author code cannot name them), never through _G.
  lua_pushnil(state);
  lua_setfield(state, LUA_GLOBALSINDEX, runtime::runtime_global);

  lua_pushvalue(state, LUA_GLOBALSINDEX);
  runtime::freeze(state, -1);
  // Chunk globals read straight from the frozen globals' contents: one hop less.
  lua_createtable(state, 0, 2);
  runtime::push_contents(state, -2);
  lua_setfield(state, -2, "__index");
  lua_pushboolean(state, 0);
  lua_setfield(state, -2, "__metatable");
  lua_pushlightuserdata(state, const_cast<char*>(&chunk_metatable_key));
  lua_insert(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
  lua_pop(state, 1);
  return 0;
}

void sandbox_thread(lua_State* state, lua_State* thread) {
  lua_newtable(state);
  lua_pushlightuserdata(state, const_cast<char*>(&chunk_metatable_key));
  lua_rawget(state, LUA_REGISTRYINDEX);
  lua_setmetatable(state, -2);
  runtime::push_runtime_table(state);
  lua_setfield(state, -2, runtime::runtime_global);
  lua_xmove(state, thread, 1);
  lua_replace(thread, LUA_GLOBALSINDEX);
}

}  // namespace vexa_script::shim
