#pragma once
// Table helpers shared by the base and table libraries.

#include <cstdint>
#include <lua.hpp>

namespace vexa_script::lib {

// The border (#t without __len) of the table at `index`, seeing through a frozen table.
int64_t raw_length(lua_State* state, int index);

int table_sort(lua_State* state);
// table.unpack, also the base library's unpack.
int unpack_values(lua_State* state);

}  // namespace vexa_script::lib
