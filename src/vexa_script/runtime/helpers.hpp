#pragma once
// The runtime helpers that code emitted by the Luau front end calls, and the one
// function that installs them on a state.

#include <cstdint>
#include <lua.hpp>

#include "vexa_script/runtime/steps.hpp"

namespace vexa_script::runtime {

// Charges work done by a helper (bytes copied) to the running call's budget; it
// may raise a Lua error. A machine passes one so that concatenating huge texts
// in a loop cannot run unbounded; plain states pass none.
using WorkCharge = void (*)(lua_State* L, std::uint64_t units);

// Installs the vector metatable and the helper table on `L`: the helper table is
// frozen and stored both in the registry and as the global named
// `runtime_global` of L's globals table, which emitted chunks read once on their
// first line. A sandbox that gives chunks another globals table must make that
// global reachable from it (`push_runtime_table` pushes it).
// `steps` (null for none) is how emitted chunks' step counters reach a machine;
// it must outlive the state.
// Call it before loading any chunk and before freezing the globals.
void install(lua_State* L, WorkCharge charge = nullptr, const StepCounting* steps = nullptr);

// Pushes the helper table installed by `install` (nil before).
void push_runtime_table(lua_State* L);

// The helpers' C functions, exposed for the libraries that need the same meaning:
// `tostring` and string.format("%s") write values as `write_value` does.
int concat(lua_State* L);
int interpolate(lua_State* L);
int length(lua_State* L);
int floor_divide(lua_State* L);
int iterate(lua_State* L);

// Appends the text tostring gives for the value at `index` (Luau number texts,
// "vector" values as "x, y, z", __tostring honoured) to the buffer.
void write_value(lua_State* L, int index, luaL_Buffer* buffer);

}  // namespace vexa_script::runtime
