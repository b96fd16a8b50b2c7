// Frozen tables: contents moved into a hidden table, the emptied original keeps a
// metatable that reads through to it. See readonly.hpp for the layout.
#include "vexa_script/runtime/readonly.hpp"

#include <cassert>
#include <cstring>

#include "vexa_script/runtime/nested_calls.hpp"
namespace vexa_script::runtime {

namespace {

// Addresses used as light-userdata keys in the internal metatable; the values are
// never read. Light userdata cannot be made by scripts, so scripts cannot forge them.
constexpr char hidden_key = 0;
constexpr char own_metatable_key = 0;

void push_key(lua_State* L, const char& key) { lua_pushlightuserdata(L, const_cast<char*>(&key)); }

// Pushes the hidden table of a frozen table, or returns false (pushing nothing).
bool push_hidden(lua_State* L, int index) {
  if (!lua_istable(L, index) || !lua_getmetatable(L, index)) return false;
  push_key(L, hidden_key);
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    lua_remove(L, -2);
    return true;
  }
  lua_pop(L, 2);
  return false;
}

// __newindex of a frozen table. Like Luau, an absent key still goes to the own
// metatable's __newindex when there is one; any other write fails.
int frozen_newindex(lua_State* L) {
  // upvalue 1: hidden table; upvalue 2: own __newindex or nil
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  const bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (present || lua_isnil(L, lua_upvalueindex(2))) raise_readonly(L);
  if (lua_isfunction(L, lua_upvalueindex(2))) {
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    call_nested(L, 3, 0);
  } else {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    enter_nested_call(L);
    lua_settable(L, lua_upvalueindex(2));
    leave_nested_call(L);
  }
  return 0;
}

// __index of the hidden table when the own __index is a function: it must see the
// frozen table itself as `self`, not the hidden one.
int forward_index(lua_State* L) {
  // upvalue 1: the frozen table; upvalue 2: the own __index function
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 2);
  call_nested(L, 2, 1);
  return 1;
}

}  // namespace

void raise_readonly(lua_State* L) {
  luaL_error(L, "%s", readonly_message);
  __builtin_unreachable();
}

bool is_frozen(lua_State* L, int index) {
  if (!push_hidden(L, index)) return false;
  lua_pop(L, 1);
  return true;
}

void push_contents(lua_State* L, int index) {
  assert(lua_istable(L, index));
  if (!push_hidden(L, index)) lua_pushvalue(L, index);
}

bool push_own_metatable(lua_State* L, int index) {
  if (!lua_getmetatable(L, index)) return false;
  if (!lua_istable(L, index)) return true;
  push_key(L, hidden_key);
  lua_rawget(L, -2);
  const bool frozen = lua_istable(L, -1);
  lua_pop(L, 1);
  if (!frozen) return true;
  push_key(L, own_metatable_key);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

void freeze(lua_State* L, int index) {
  assert(lua_istable(L, index));
  index = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
  if (is_frozen(L, index)) return;
  luaL_checkstack(L, 8, "freezing a table");

  // Move every entry into the hidden table; clearing fields during a traversal is
  // allowed by next.
  lua_newtable(L);
  const int hidden = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, hidden);
    lua_pushvalue(L, -1);
    lua_pushnil(L);
    lua_rawset(L, index);
  }

  lua_newtable(L);
  const int internal = lua_gettop(L);
  const bool has_own = lua_getmetatable(L, index) != 0;
  if (!has_own) lua_pushnil(L);
  const int own = lua_gettop(L);
  // A table that is its own metatable has just had its metamethods moved into
  // the hidden table: read them from there.
  const int own_fields = has_own && lua_rawequal(L, own, index) ? hidden : own;
  if (has_own) {
    // Copy the metamethods so the VM finds them on the internal metatable.
    lua_pushnil(L);
    while (lua_next(L, own_fields) != 0) {
      const char* name = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : nullptr;
      const bool skip = name && (std::strcmp(name, "__index") == 0 || std::strcmp(name, "__newindex") == 0);
      if (skip) {
        lua_pop(L, 1);
      } else {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, internal);
      }
    }
    // Reads that miss the hidden table continue through the own __index: a
    // function is called with the frozen table, anything else (a table, a
    // userdata) is indexed as the VM would.
    lua_pushliteral(L, "__index");
    lua_rawget(L, own_fields);
    if (!lua_isnil(L, -1) && !lua_isfunction(L, -1)) {
      lua_createtable(L, 0, 1);
      lua_insert(L, -2);
      lua_setfield(L, -2, "__index");
      lua_setmetatable(L, hidden);
    } else if (!lua_isnil(L, -1)) {
      lua_createtable(L, 0, 1);
      lua_pushvalue(L, index);
      lua_pushvalue(L, -3);
      lua_pushcclosure(L, forward_index, 2);
      lua_setfield(L, -2, "__index");
      lua_setmetatable(L, hidden);
      lua_pop(L, 1);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pushvalue(L, hidden);
  lua_setfield(L, internal, "__index");
  lua_pushvalue(L, hidden);
  if (has_own) {
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, own_fields);
  } else {
    lua_pushnil(L);
  }
  lua_pushcclosure(L, frozen_newindex, 2);
  lua_setfield(L, internal, "__newindex");
  push_key(L, hidden_key);
  lua_pushvalue(L, hidden);
  lua_rawset(L, internal);
  push_key(L, own_metatable_key);
  lua_pushvalue(L, own);
  lua_rawset(L, internal);
  if (has_own) {
    // The raw getmetatable then answers the own metatable, and the internal one
    // cannot be swapped out by a library that forgot to see through.
    lua_pushliteral(L, "__metatable");
    lua_rawget(L, own_fields);
    const bool protected_already = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!protected_already) {
      lua_pushvalue(L, own);
      lua_setfield(L, internal, "__metatable");
    }
  }

  lua_pushvalue(L, internal);
  lua_setmetatable(L, index);
  lua_settop(L, hidden - 1);
}

}  // namespace vexa_script::runtime
