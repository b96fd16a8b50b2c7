#pragma once
// Read-only ("frozen") tables on Lua 5.1.
//
// Lua 5.1 calls __newindex only for absent keys, so a table is frozen in place by
// moving its contents into a hidden table and leaving the original empty, with a
// metatable whose __index is the hidden table (plain reads stay in the VM, no C
// call) and whose __newindex raises "attempt to modify a readonly table". Every
// other metamethod of the table's own metatable is copied onto that metatable, and
// misses in the hidden table continue through the own __index (a function one is
// called with the frozen table as self), so classes still work. The metamethods
// are taken when the table is frozen: later changes to its own metatable are not
// seen by the frozen table.
// Measured with luau_frontend_bench (Release): routing every table store through
// a C write helper costs about 2.5x a plain store, on every table of every script;
// this layout costs nothing on writes to unfrozen tables and about 1.7x on reads
// of frozen ones (one extra __index hop), hence this layout.
//
// The cost: raw primitives of the Lua 5.1 library (next, rawget, rawlen via #,
// ipairs, unpack, table.*, getmetatable, setmetatable, rawset) see an empty table.
// The library must route them through the see-through functions below:
//   next / pairs    -> `contents` then iterate that table
//   ipairs / unpack -> `contents`
//   rawget          -> `contents` then lua_rawget
//   rawset, setmetatable, table.insert/remove/sort on a frozen table -> raise with
//                      `raise_readonly`
//   #               -> emitted code already calls the length helper, which sees through
//   getmetatable    -> `own_metatable`
//   rawequal        -> unchanged (identity is kept)
//   table.freeze    -> `freeze`; table.isfrozen -> `is_frozen`; table.clone of a frozen
//                      table copies `contents` and gives an unfrozen copy

#include <lua.hpp>

namespace vexa_script::runtime {

// Luau's message for any write to a frozen table.
inline constexpr const char* readonly_message = "attempt to modify a readonly table";

// Freezes the table at `index` in place. Freezing a frozen table does nothing.
// The table must not be in the middle of a traversal by the caller.
void freeze(lua_State* L, int index);

bool is_frozen(lua_State* L, int index);

// Pushes the table whose contents reads should see: the hidden table of a frozen
// table, the table itself otherwise. The value at `index` must be a table.
void push_contents(lua_State* L, int index);

// Pushes the metatable the author gave the table (nil when none); for a frozen
// table that is the metatable it had before freezing, not the internal one.
// Returns false (and pushes nothing) when there is none, like lua_getmetatable.
bool push_own_metatable(lua_State* L, int index);

// Raises Luau's readonly error at the caller's line.
[[noreturn]] void raise_readonly(lua_State* L);

}  // namespace vexa_script::runtime
