// The table library with Luau's additions (create, find, clear, freeze,
// isfrozen, clone, move, pack, unpack). Reads see through frozen tables; any
// change to a frozen table fails as a write would. Work grows with table size,
// so loops pay for it in steps.

#include <cstdint>

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/lib/metatables.hpp"
#include "vexa_script/lib/table_access.hpp"
#include "vexa_script/lib/work_budget.hpp"
#include "vexa_script/runtime/nested_calls.hpp"
#include "vexa_script/runtime/number_format.hpp"
#include "vexa_script/runtime/readonly.hpp"

namespace vexa_script::lib {
namespace {

// The least a value slot of a table's array part takes in the VM.
constexpr uint64_t bytes_per_slot = 8;

// Every function that changes a table calls this first, so a frozen table fails the same way a
// normal write to it would.
void check_writable(lua_State* state, int argument) {
  check_table(state, argument);
  if (runtime::is_frozen(state, argument)) runtime::raise_readonly(state);
}

// The value to store is always the last argument, and it sits on top of the stack. For example,
// insert({a,b,c}, 2, x) gives last = 4, moves slot 3 to 4 and then 2 to 3, and stores x at 2. The
// moves go from the top down, so no element is overwritten before it has been moved.
int table_insert(lua_State* state) {
  check_writable(state, 1);
  const int64_t last = raw_length(state, 1) + 1;  // first free slot
  int64_t position = last;
  switch (lua_gettop(state)) {
    case 2:
      break;
    case 3: {
      // Outside 1..#t+1 the value is stored at that position, nothing moves.
      position = check_integer(state, 2);
      if (position < 1 || position > last) break;
      // One unit of work is charged per element that shifts; this is zero when appending at
      // position #t+1.
      charge_work(state, static_cast<uint64_t>(last - position));
      for (int64_t i = last; i > position; --i) {
        lua_rawgeti(state, 1, static_cast<int>(i - 1));
        lua_rawseti(state, 1, static_cast<int>(i));
      }
      break;
    }
    default:
      luaL_error(state, "wrong number of arguments to 'insert'");
  }
  // Copies the last argument so that lua_rawseti can pop the copy and leave the argument in place.
  lua_pushvalue(state, -1);
  lua_rawseti(state, 1, static_cast<int>(position));
  return 0;
}

// The position defaults to #t. On an empty table that default is 0, which falls outside the
// accepted range, so the call returns no values. remove(t, #t+1) reads nil, shifts nothing and
// returns that nil.
int table_remove(lua_State* state) {
  check_writable(state, 1);
  const int64_t size = raw_length(state, 1);
  const int64_t position = optional_integer(state, 2, static_cast<int>(size));
  // Outside 1..#t+1 there is nothing to remove.
  if (position < 1 || position > size + 1) return 0;
  // The removed value is pushed before any shifting, so the function returns it and the shifting
  // does not overwrite it.
  lua_rawgeti(state, 1, static_cast<int>(position));
  charge_work(state, static_cast<uint64_t>(size - position + 1));
  for (int64_t i = position; i < size; ++i) {
    lua_rawgeti(state, 1, static_cast<int>(i + 1));
    lua_rawseti(state, 1, static_cast<int>(i));
  }
  // The last slot is cleared only when an element was actually removed or shifted down into its
  // place.
  if (position <= size) {
    lua_pushnil(state);
    lua_rawseti(state, 1, static_cast<int>(size));
  }
  return 1;
}

// Numbers become text through the runtime's number formatting. Any other value that is not a
// string raises an error that names its index.
void add_concat_item(lua_State* state, luaL_Buffer& buffer, AllocationMeter& meter, WorkMeter& items, int contents,
                     int64_t index) {
  lua_rawgeti(state, contents, static_cast<int>(index));
  if (lua_type(state, -1) == LUA_TNUMBER) {
    runtime::push_number_text(state, lua_tonumber(state, -1));
    lua_remove(state, -2);
  } else if (lua_type(state, -1) != LUA_TSTRING) {
    luaL_error(state, "invalid value (at index %d) in table for 'concat'", static_cast<int>(index));
  }
  // Every item is work besides its bytes: empty strings cost too.
  items.tick(state);
  meter.add(state, static_cast<uint64_t>(lua_objlen(state, -1)));
  luaL_addvalue(&buffer);
}

// Here first and last are inclusive. When first > last, the result is the empty string. For
// example, concat({1,"a"}, "-") gives "1-a", because the separator is added only between items.
int table_concat(lua_State* state) {
  size_t separator_length = 0;
  check_table(state, 1);
  const char* separator = optional_string(state, 2, "", &separator_length);
  const int64_t first = optional_integer(state, 3, 1);
  const int64_t last = lua_isnoneornil(state, 4) ? raw_length(state, 1) : check_integer(state, 4);
  // Drops any extra arguments, so the contents pushed next land at a known index below the
  // buffer's stack use.
  lua_settop(state, 4);
  runtime::push_contents(state, 1);
  const int contents = lua_gettop(state);
  luaL_Buffer buffer;
  luaL_buffinit(state, &buffer);
  AllocationMeter meter;
  WorkMeter items;
  for (int64_t i = first; i <= last; ++i) {
    add_concat_item(state, buffer, meter, items, contents, i);
    if (i != last) {
      meter.add(state, separator_length);
      luaL_addlstring(&buffer, separator, separator_length);
    }
  }
  luaL_pushresult(&buffer);
  return 1;
}

// The table is made with room for count array items and the "n" field. It is then moved below the
// arguments, which fill it from the top down. For example, pack("a","b") stores t[2]="b", then
// t[1]="a", then n=2.
int table_pack(lua_State* state) {
  const int count = lua_gettop(state);
  lua_createtable(state, count, 1);
  lua_insert(state, 1);
  for (int i = count; i >= 1; --i) lua_rawseti(state, 1, i);
  lua_pushinteger(state, count);
  lua_setfield(state, 1, "n");
  return 1;
}

// Both bounds are inclusive. For example, unpack({10,20,30}, 2) gives count = 2 and returns 20 and
// 30.
int table_unpack(lua_State* state) {
  check_table(state, 1);
  const int64_t first = optional_integer(state, 2, 1);
  const int64_t last = lua_isnoneornil(state, 3) ? raw_length(state, 1) : check_integer(state, 3);
  if (first > last) return 0;
  const int64_t count = last - first + 1;
  // Checking against INT32_MAX keeps the int casts valid. The extra stack slot holds the contents
  // pushed below.
  if (count >= INT32_MAX || !lua_checkstack(state, static_cast<int>(count) + 1)) {
    luaL_error(state, "too many results to unpack");
  }
  // Every value takes a new stack slot, and the caller copies them again.
  charge_allocation(state, static_cast<uint64_t>(count) * bytes_per_slot);
  runtime::push_contents(state, 1);
  // The contents replace argument 1, so the reads below see through a frozen table.
  lua_replace(state, 1);
  for (int64_t i = first; i <= last; ++i) lua_rawgeti(state, 1, static_cast<int>(i));
  return static_cast<int>(count);
}

// Copies the inclusive range first..last of argument 1 to target onward in the destination. Only
// the destination must be writable. A frozen source is read through its contents.
int table_move(lua_State* state) {
  check_table(state, 1);
  const int64_t first = check_integer(state, 2);
  const int64_t last = check_integer(state, 3);
  const int64_t target = check_integer(state, 4);
  const int destination = lua_isnoneornil(state, 5) ? 1 : 5;
  check_writable(state, destination);
  if (last >= first) {
    // When first is not positive, the range must hold fewer than INT32_MAX elements. This keeps
    // count and the int casts in range.
    if (!(first > 0 || last < INT32_MAX + first)) argument_error(state, 3, "too many elements to move");
    const int64_t count = last - first;
    if (target > INT32_MAX - count) argument_error(state, 4, "destination wrap around");
    charge_work(state, static_cast<uint64_t>(count + 1));
    runtime::push_contents(state, 1);
    const int source = lua_gettop(state);
    // The copy runs backward only when the destination is argument 1 itself and target falls
    // inside first+1..last. For example, move(t,1,3,2) sets t[4]=t[3], then t[3]=t[2], then
    // t[2]=t[1], so every source element is read before it is overwritten.
    const bool overlapping_forward = target > last || target <= first || !lua_rawequal(state, 1, destination);
    for (int64_t i = 0; i <= count; ++i) {
      const int64_t step = overlapping_forward ? i : count - i;
      lua_rawgeti(state, source, static_cast<int>(first + step));
      lua_rawseti(state, destination, static_cast<int>(target + step));
    }
  }
  lua_pushvalue(state, destination);
  return 1;
}

// The VM refuses larger array parts with "table overflow".
constexpr int max_array_size = 1 << 26;

// For example, create(3, "x") charges 24 bytes and gives {"x","x","x"}. A nil or absent second
// argument leaves the slots empty.
int table_create(lua_State* state) {
  const int size = check_integer(state, 1);
  if (size < 0) argument_error(state, 1, "size out of range");
  const bool filled = !lua_isnoneornil(state, 2);
  // This fixes the fill value at index 2, so the new table is pushed above it.
  lua_settop(state, 2);
  // Beyond the VM's largest array part no machine could hold the table anyway.
  if (size > max_array_size) shim::require_memory(state, UINT64_MAX);
  // Slots cost as they are allocated, filled or not.
  charge_allocation(state, static_cast<uint64_t>(size) * bytes_per_slot);
  lua_createtable(state, size, 0);
  if (filled) {
    for (int i = 1; i <= size; ++i) {
      lua_pushvalue(state, 2);
      lua_rawseti(state, -2, i);
    }
  }
  return 1;
}

// The scan runs from init until the first nil slot, so it never reaches values that lie after a
// hole. For example, find({"a","b"}, "b") returns 2.
int table_find(lua_State* state) {
  check_table(state, 1);
  check_any(state, 2);
  const int init = optional_integer(state, 3, 1);
  if (init < 1) argument_error(state, 3, "index out of range");
  runtime::push_contents(state, 1);
  const int contents = lua_gettop(state);
  WorkMeter meter;
  for (int i = init; i < INT32_MAX; ++i) {
    meter.tick(state);
    lua_rawgeti(state, contents, i);
    if (lua_isnil(state, -1)) break;
    // lua_equal may run a script's __eq, so the comparison is counted as a nested call.
    runtime::enter_nested_call(state);
    const bool equal = lua_equal(state, -1, 2) != 0;
    runtime::leave_nested_call(state);
    if (equal) {  // __eq counts, as in Luau
      lua_pushinteger(state, i);
      return 1;
    }
    lua_pop(state, 1);
  }
  lua_pushnil(state);
  return 1;
}

// Removes every key while keeping the same table and its metatable. Setting the current key to nil
// during lua_next is allowed. The key copy left on the stack drives the next step.
int table_clear(lua_State* state) {
  check_writable(state, 1);
  WorkMeter meter;
  lua_pushnil(state);
  while (lua_next(state, 1) != 0) {
    meter.tick(state);
    lua_pop(state, 1);
    lua_pushvalue(state, -1);
    lua_pushnil(state);
    lua_rawset(state, 1);
  }
  return 0;
}

// Pops both the metatable and the field. The result is false when the table has no metatable of
// its own.
bool has_protected_metatable(lua_State* state, int index) {
  if (!runtime::push_own_metatable(state, index)) return false;
  lua_getfield(state, -1, "__metatable");
  const bool protected_metatable = !lua_isnil(state, -1);
  lua_pop(state, 2);
  return protected_metatable;
}

// Refuses tables that are already frozen and tables whose metatable has a __metatable field. On
// success it returns the same table.
int table_freeze(lua_State* state) {
  check_table(state, 1);
  if (runtime::is_frozen(state, 1)) argument_error(state, 1, "table is already frozen");
  if (has_protected_metatable(state, 1)) argument_error(state, 1, "table has a protected metatable");
  runtime::freeze(state, 1);
  keep_users_of_frozen(state, 1);
  lua_settop(state, 1);
  return 1;
}

int table_isfrozen(lua_State* state) {
  check_table(state, 1);
  lua_pushboolean(state, runtime::is_frozen(state, 1));
  return 1;
}

// The copy is shallow: nested tables stay shared. It reads through a frozen table's contents.
int table_clone(lua_State* state) {
  check_table(state, 1);
  if (has_protected_metatable(state, 1)) argument_error(state, 1, "table has a protected metatable");
  runtime::push_contents(state, 1);
  const int contents = lua_gettop(state);
  lua_newtable(state);
  const int copy = lua_gettop(state);
  WorkMeter meter;
  lua_pushnil(state);
  while (lua_next(state, contents) != 0) {
    meter.tick(state);
    // The stack goes from key, value to key, key copy, value. lua_rawset then consumes the copy
    // and the value, which leaves the key for lua_next.
    lua_pushvalue(state, -2);
    lua_insert(state, -2);
    lua_rawset(state, copy);
  }
  if (push_script_metatable(state, 1)) install_metatable(state, copy, -1);
  lua_settop(state, copy);
  return 1;
}

int table_getn(lua_State* state) {
  check_table(state, 1);
  lua_pushinteger(state, static_cast<lua_Integer>(raw_length(state, 1)));
  return 1;
}

int table_maxn(lua_State* state) {
  check_table(state, 1);
  runtime::push_contents(state, 1);
  const int contents = lua_gettop(state);
  double largest = 0;
  WorkMeter meter;
  lua_pushnil(state);
  while (lua_next(state, contents) != 0) {
    meter.tick(state);
    lua_pop(state, 1);
    if (lua_type(state, -1) == LUA_TNUMBER && lua_tonumber(state, -1) > largest) {
      largest = lua_tonumber(state, -1);
    }
  }
  lua_pushnumber(state, largest);
  return 1;
}

// Calls f(i, t[i]) for i from 1 to the length taken before the first call, so changes the callback
// makes to the length do not extend the loop. The first non-nil result stops the loop and is
// returned.
int table_foreachi(lua_State* state) {
  check_table(state, 1);
  if (lua_type(state, 2) != LUA_TFUNCTION) type_error(state, 2, "function");
  const int64_t size = raw_length(state, 1);
  runtime::push_contents(state, 1);
  const int contents = lua_gettop(state);
  // A C function as the callback runs no counted instructions: pay per item.
  WorkMeter meter;
  for (int64_t i = 1; i <= size; ++i) {
    meter.tick(state);
    lua_pushvalue(state, 2);
    lua_pushinteger(state, static_cast<lua_Integer>(i));
    lua_rawgeti(state, contents, static_cast<int>(i));
    runtime::call_nested(state, 2, 1);
    if (!lua_isnil(state, -1)) return 1;
    lua_pop(state, 1);
  }
  return 0;
}

int table_foreach(lua_State* state) {
  check_table(state, 1);
  if (lua_type(state, 2) != LUA_TFUNCTION) type_error(state, 2, "function");
  runtime::push_contents(state, 1);
  const int contents = lua_gettop(state);
  WorkMeter meter;  // as in foreachi
  lua_pushnil(state);
  while (lua_next(state, contents) != 0) {
    meter.tick(state);
    lua_pushvalue(state, 2);
    // With f pushed, the key is at -3. After the key copy is pushed, the value is at -3.
    lua_pushvalue(state, -3);
    lua_pushvalue(state, -3);
    runtime::call_nested(state, 2, 1);
    if (!lua_isnil(state, -1)) return 1;
    // Pops the result and the value, which leaves the key for lua_next.
    lua_pop(state, 2);
  }
  return 0;
}

constexpr LibraryFunction table_functions[] = {
    {"clear", table_clear},   {"clone", table_clone},     {"concat", table_concat},     {"create", table_create},
    {"find", table_find},     {"foreach", table_foreach}, {"foreachi", table_foreachi}, {"freeze", table_freeze},
    {"getn", table_getn},     {"insert", table_insert},   {"isfrozen", table_isfrozen}, {"maxn", table_maxn},
    {"move", table_move},     {"pack", table_pack},       {"remove", table_remove},     {"sort", table_sort},
    {"unpack", table_unpack},
};

}  // namespace

// Gives the base library's unpack the same implementation as table.unpack.
int unpack_values(lua_State* state) { return table_unpack(state); }

// Stores the library table built from table_functions as the global "table".
void open_table(lua_State* state) {
  push_library(state, table_functions);
  lua_setfield(state, LUA_GLOBALSINDEX, "table");
}

}  // namespace vexa_script::lib
