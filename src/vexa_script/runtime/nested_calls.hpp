#pragma once
// Script code that C code calls (a metamethod, a library callback, a protected
// call) runs nested on the C stack, which the VM does not bound: a script
// recursing through such a call would overflow the C stack and kill the
// process. Every such call is counted per state and refused past a depth with
// the error Luau gives for it, "C stack overflow", which scripts can catch.
//
// A raised error skips the decrements of the calls it unwinds, so whoever
// catches errors (pcall, xpcall, the machine's entry points) puts the depth
// back to what it was when its protected call began.

#include <lua.hpp>

namespace vexa_script::runtime {

// As in Luau; the crashes this prevents took thousands of levels.
inline constexpr int max_nested_calls = 200;

inline constexpr const char* nested_calls_message = "C stack overflow";

// Makes the state's counter; `install` calls it. States without one count nothing.
void install_nested_call_counter(lua_State* L);

// Counts one more nested call, raising past the limit. Pair with `leave_nested_call`.
void enter_nested_call(lua_State* L);
void leave_nested_call(lua_State* L);

// lua_call, counted.
void call_nested(lua_State* L, int arguments, int results);

// The depth now, and putting it back after a caught error.
int nested_call_depth(lua_State* L);
void restore_nested_call_depth(lua_State* L, int depth);

// Raises `message` with the position of the innermost script function
// running ("chunk:line: "), as the VM's own errors carry it.
[[noreturn]] void raise_at_script_position(lua_State* L, const char* message);

}  // namespace vexa_script::runtime
