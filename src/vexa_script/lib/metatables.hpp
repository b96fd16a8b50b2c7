#pragma once
// Metatables as scripts set and read them, on frozen tables that are empty
// shells (see runtime/readonly.hpp).
//
// The VM reads metamethods raw from a metatable, so a frozen metatable is
// installed as its contents table; getmetatable leads back to the frozen table
// through a reference kept in the contents' own metatable. That is a plain
// cycle, which the collector frees as a whole (a weak map from contents to
// frozen table would pin both: Lua 5.1 weak keys are not ephemerons).
//
// Freezing a table that is already some tables' metatable must not strip their
// metamethods, so every table given an unfrozen metatable is remembered in a
// weak set of that metatable's users, and freezing re-points the users to the
// contents. The sets hold neither users nor metatables alive.

#include <lua.hpp>

namespace vexa_script::lib {

// Sets the metatable of the table at `table` to the value at `metatable` (a
// table or nil), as setmetatable does after its checks.
void install_metatable(lua_State* state, int table, int metatable);

// Pushes the metatable a script sees for the table at `table` (before any
// __metatable field is considered), or returns false and pushes nothing.
bool push_script_metatable(lua_State* state, int table);

// Once the table at `index` has been frozen: its users keep its metamethods.
void keep_users_of_frozen(lua_State* state, int index);

}  // namespace vexa_script::lib
