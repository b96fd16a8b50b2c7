#pragma once
// Step counting for the step limit of the script machine.
//
// Emitted code contains no step counting of its own. The machine installs a Lua
// count hook that fires every `step_hook_interval` VM instructions and counts one
// step per firing; every loop iteration and call executes at least one
// instruction, so the count grows with both, and a loop without end is stopped.
// Measured with luau_frontend_bench (Release, tight numeric loop of 3 VM
// instructions per iteration, shared busy machine): the hook costs 1.5x to 1.7x
// the uncounted loop, an explicit C helper call per iteration 2.5x to 3.2x; so
// the hook is the mechanism.
//
// A step is therefore 8 Lua 5.1 instructions, not one Luau interrupt point: that
// loop counts 0.375 steps per iteration, `while true do end` 0.125, a loop with a
// typical game body (8 to 20 instructions) one to three. The hook may raise an
// error (Lua 5.1 allows lua_error in a count hook). Threads made with
// lua_newthread inherit the hook of the thread that makes them, so installing it
// on the main state before creating chunk threads covers them all.
// A hook error is an ordinary error to pcall: once the limit is passed, the
// library's pcall/xpcall must pass the step error on instead of returning it, or
// `while true do pcall(spin) end` could run forever with the hook always firing
// inside the protected call.

#include <lua.hpp>

namespace vexa_script::runtime {

inline constexpr int step_hook_interval = 8;

// Installs `hook` as the count hook of `L`.
inline void install_step_hook(lua_State* L, lua_Hook hook) { lua_sethook(L, hook, LUA_MASKCOUNT, step_hook_interval); }

}  // namespace vexa_script::runtime
