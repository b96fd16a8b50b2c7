/*
 * Sets and reads table metatables so that a frozen metatable acts through its contents table while
 * scripts still see the frozen table. The registry holds a lazily built shared weak-keys metatable
 * and a weak map from each unfrozen metatable to a weak set of the tables using it. A contents
 * table's own metatable holds a link back to its frozen owner. keep_users_of_frozen must run once
 * a metatable is frozen, so that its recorded users move onto the contents.
 */
#include "vexa_script/lib/metatables.hpp"

#include "vexa_script/lib/work_budget.hpp"
#include "vexa_script/runtime/readonly.hpp"

namespace vexa_script::lib {
namespace {

// Light-userdata keys: scripts cannot make them, so they cannot forge them.
constexpr char owner_key = 0;        // in a contents table's metatable: the frozen table
constexpr char users_key = 0;        // registry: weak map metatable -> set of its users
constexpr char weak_keys_key = 0;    // registry: the shared {__mode = "k"} metatable

void push_key(lua_State* state, const char& key) { lua_pushlightuserdata(state, const_cast<char*>(&key)); }

// Leaves exactly one table on the stack. On first use it creates the table and registers it, so
// later calls reuse it.
void push_weak_keys_metatable(lua_State* state) {
  push_key(state, weak_keys_key);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  lua_createtable(state, 0, 1);
  lua_pushliteral(state, "k");
  lua_setfield(state, -2, "__mode");
  push_key(state, weak_keys_key);
  lua_pushvalue(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

void push_new_weak_table(lua_State* state) {
  lua_newtable(state);
  push_weak_keys_metatable(state);
  lua_setmetatable(state, -2);
}

void push_users_map(lua_State* state) {
  push_key(state, users_key);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  push_new_weak_table(state);
  push_key(state, users_key);
  lua_pushvalue(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

// Remembers the table at `table` as a user of the metatable at `metatable`.
void note_user(lua_State* state, int table, int metatable) {
  // Stack-neutral: pushes the users map and this metatable's set, creating the set on first use,
  // and pops both at the end.
  push_users_map(state);
  lua_pushvalue(state, metatable);
  lua_rawget(state, -2);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    push_new_weak_table(state);
    lua_pushvalue(state, metatable);
    lua_pushvalue(state, -2);
    lua_rawset(state, -4);
  }
  lua_pushvalue(state, table);
  lua_pushboolean(state, 1);
  lua_rawset(state, -3);
  lua_pop(state, 2);
}

// Makes the contents of the frozen table at `frozen` lead back to it.
void link_contents_to_owner(lua_State* state, int frozen, int contents) {
  // Either branch leaves the contents' metatable on top for the rawset below.
  if (!lua_getmetatable(state, contents)) {
    lua_createtable(state, 0, 1);
    lua_pushvalue(state, -1);
    lua_setmetatable(state, contents);
  }
  push_key(state, owner_key);
  lua_pushvalue(state, frozen);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

int absolute(lua_State* state, int index) { return index > 0 ? index : lua_gettop(state) + index + 1; }

}  // namespace

void install_metatable(lua_State* state, int table, int metatable) {
  // Made absolute because every push below would shift a relative index.
  table = absolute(state, table);
  metatable = absolute(state, metatable);
  if (!lua_istable(state, metatable)) {
    lua_pushnil(state);
    lua_setmetatable(state, table);
    return;
  }
  // A frozen metatable gets no users set; the table receives the contents, where the VM finds the
  // metamethods.
  if (runtime::is_frozen(state, metatable)) {
    runtime::push_contents(state, metatable);
    const int contents = lua_gettop(state);
    link_contents_to_owner(state, metatable, contents);
    lua_setmetatable(state, table);
    return;
  }
  note_user(state, table, metatable);
  lua_pushvalue(state, metatable);
  lua_setmetatable(state, table);
}

bool push_script_metatable(lua_State* state, int table) {
  table = absolute(state, table);
  if (!runtime::push_own_metatable(state, table)) return false;
  if (!lua_getmetatable(state, -1)) return true;
  push_key(state, owner_key);
  lua_rawget(state, -2);
  // The stack is metatable, its metatable, owner. The owner replaces the first and the middle one
  // is popped, so exactly one value stays pushed.
  if (lua_istable(state, -1)) {
    lua_replace(state, -3);
    lua_pop(state, 1);
    return true;
  }
  lua_pop(state, 2);
  return true;
}

void keep_users_of_frozen(lua_State* state, int index) {
  index = absolute(state, index);
  push_users_map(state);
  const int users_map = lua_gettop(state);
  lua_pushvalue(state, index);
  lua_rawget(state, users_map);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 2);
    return;
  }
  const int users = lua_gettop(state);
  runtime::push_contents(state, index);
  const int contents = lua_gettop(state);
  link_contents_to_owner(state, index, contents);
  WorkMeter meter;
  lua_pushnil(state);
  while (lua_next(state, users) != 0) {
    meter.tick(state);
    lua_pop(state, 1);
    // A user that has since taken another metatable keeps it.
    if (lua_getmetatable(state, -1)) {
      if (lua_rawequal(state, -1, index)) {
        lua_pushvalue(state, contents);
        lua_setmetatable(state, -3);
      }
      lua_pop(state, 1);
    }
  }
  lua_pushvalue(state, index);
  lua_pushnil(state);
  lua_rawset(state, users_map);
  // Drops the map, the set and the contents pushed above.
  lua_settop(state, users_map - 1);
}

}  // namespace vexa_script::lib
