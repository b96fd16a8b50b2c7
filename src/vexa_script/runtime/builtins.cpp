/*
 * Pushes the VM's own base globals table or math library, opening both on a separate thread with a
 * fresh globals table when _LOADED lacks math or _G.
 */
#include "vexa_script/runtime/builtins.hpp"

namespace vexa_script::runtime {

void push_math_builtins(lua_State* L) {
  // push_builtins leaves _G pushed and ensures math is loaded; popping it and reading _LOADED.math
  // leaves only math.
  push_builtins(L);
  lua_pop(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(L, -1, "math");
  lua_remove(L, -2);
}

void push_builtins(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "math");
    const bool opened = lua_istable(L, -1);
    lua_pop(L, 1);
    lua_getfield(L, -1, "_G");
    lua_remove(L, -2);
    if (opened && lua_istable(L, -1)) return;
  }
  lua_pop(L, 1);
  lua_State* opener = lua_newthread(L);
  lua_newtable(L);
  lua_xmove(L, opener, 1);
  lua_replace(opener, LUA_GLOBALSINDEX);
  lua_pushcfunction(opener, luaopen_base);
  lua_call(opener, 0, 0);
  lua_pushcfunction(opener, luaopen_math);
  lua_call(opener, 0, 0);
  lua_pop(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(L, -1, "_G");
  lua_remove(L, -2);
}

}  // namespace vexa_script::runtime
