// The helpers emitted code calls. Each is one C call, so the front end emits them
// only where Lua 5.1's own operator means something else than Luau's.
#include "vexa_script/runtime/helpers.hpp"

#include <cmath>
#include <string>

#include "vexa_script/runtime/builtins.hpp"
#include "vexa_script/runtime/helper_names.hpp"
#include "vexa_script/runtime/nested_calls.hpp"
#include "vexa_script/runtime/number_format.hpp"
#include "vexa_script/runtime/readonly.hpp"
#include "vexa_script/runtime/step_helpers.hpp"
#include "vexa_script/runtime/vector.hpp"

namespace vexa_script::runtime {

namespace {

constexpr char runtime_registry_key = 0;

// Userdata of the libraries (buffers) name their type with a "__type" field
// of their hidden metatable, so the helpers' messages say "buffer" where the
// VM would say "userdata".
const char* value_type_name(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
    lua_pushliteral(L, "__type");
    lua_rawget(L, -2);
    // The text stays alive in the metatable after the pop.
    const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 2);
    if (name != nullptr) return name;
  }
  return type_name(L, index);
}

bool is_string_or_number(lua_State* L, int index) {
  const int type = lua_type(L, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

void add_string_or_number(lua_State* L, int index, luaL_Buffer* buffer) {
  if (lua_type(L, index) == LUA_TNUMBER) {
    char text[max_number_text];
    const auto written = format_number(lua_tonumber(L, index), text);
    luaL_addlstring(buffer, written.data(), written.size());
  } else {
    size_t size = 0;
    const char* bytes = lua_tolstring(L, index, &size);
    luaL_addlstring(buffer, bytes, size);
  }
}

// The generic-for step over a table. Scripts can reach it (the helper table is a
// global), so it checks what it is given.
int table_next(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);
  if (lua_next(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

// The step over a frozen table: it walks the hidden contents held as its upvalue
// and ignores the state, which is the frozen table itself, so the hidden table
// never reaches script code.
int frozen_next(lua_State* L) {
  lua_settop(L, 2);
  if (lua_next(L, lua_upvalueindex(1))) return 2;
  lua_pushnil(L);
  return 1;
}

// luaL_callmeta, counted as a nested call.
bool call_metamethod(lua_State* L, int index, const char* event) {
  index = index > 0 ? index : lua_gettop(L) + index + 1;
  if (!luaL_getmetafield(L, index, event)) return false;
  lua_pushvalue(L, index);
  call_nested(L, 1, 1);
  return true;
}

}  // namespace

void write_value(lua_State* L, int index, luaL_Buffer* buffer) {
  if (is_string_or_number(L, index)) {
    add_string_or_number(L, index, buffer);
    return;
  }
  // luaL_Buffer keeps pieces on the stack: work above them and add the result last.
  if (call_metamethod(L, index, "__tostring")) {
    if (lua_type(L, -1) == LUA_TNUMBER) {
      push_number_text(L, lua_tonumber(L, -1));
      lua_remove(L, -2);
    } else if (lua_type(L, -1) != LUA_TSTRING) {
      luaL_error(L, "'__tostring' must return a string");
    }
    luaL_addvalue(buffer);
    return;
  }
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      luaL_addstring(buffer, "nil");
      break;
    case LUA_TBOOLEAN:
      luaL_addstring(buffer, lua_toboolean(L, index) ? "true" : "false");
      break;
    default: {
      lua_pushfstring(L, "%s: %p", value_type_name(L, index), lua_topointer(L, index));
      luaL_addvalue(buffer);
      break;
    }
  }
}

namespace {

// The work charge rides as the first upvalue of the helpers that copy texts;
// called without it (as a plain C function) they charge nothing.
void charge_work(lua_State* L, std::uint64_t units) {
  const auto charge = reinterpret_cast<WorkCharge>(lua_touserdata(L, lua_upvalueindex(1)));
  if (charge != nullptr && units > 0) charge(L, units);
}

}  // namespace

int concat(lua_State* L) {
  // Like the VM's own concatenation: from the right, runs of strings and numbers
  // are joined at once, anything else goes pairwise through __concat.
  int top = lua_gettop(L);
  if (top == 0) {
    // Emitted code always passes two or more; a script reaching the helper
    // table by name must not make it return a slot it does not own.
    lua_pushliteral(L, "");
    return 1;
  }
  while (top > 1) {
    if (is_string_or_number(L, top) && is_string_or_number(L, top - 1)) {
      int first = top - 1;
      while (first > 1 && is_string_or_number(L, first - 1)) --first;
      // Paid before copying, so an oversized join is refused rather than built.
      std::uint64_t bytes = 0;
      for (int i = first; i <= top; ++i) bytes += lua_type(L, i) == LUA_TSTRING ? lua_objlen(L, i) : 1;
      charge_work(L, bytes);
      luaL_Buffer buffer;
      luaL_buffinit(L, &buffer);
      for (int i = first; i <= top; ++i) add_string_or_number(L, i, &buffer);
      luaL_pushresult(&buffer);
      lua_replace(L, first);
      lua_settop(L, first);
      top = first;
      continue;
    }
    if (!luaL_getmetafield(L, top - 1, "__concat") && !luaL_getmetafield(L, top, "__concat")) {
      luaL_error(L, "attempt to concatenate %s with %s", value_type_name(L, top - 1), value_type_name(L, top));
    }
    lua_pushvalue(L, top - 1);
    lua_pushvalue(L, top);
    call_nested(L, 2, 1);
    lua_replace(L, top - 1);
    lua_settop(L, top - 1);
    --top;
  }
  if (top == 1 && lua_type(L, 1) == LUA_TNUMBER) push_number_text(L, lua_tonumber(L, 1));
  return 1;
}

int interpolate(lua_State* L) {
  const int count = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  // Each text is paid for before it is copied, so a join of huge texts stops
  // at the step limit instead of after building the result.
  for (int i = 1; i <= count; ++i) {
    charge_work(L, lua_type(L, i) == LUA_TSTRING ? lua_objlen(L, i) : 1);
    write_value(L, i, &buffer);
  }
  luaL_pushresult(&buffer);
  return 1;
}

namespace {

// The answer of a __len metamethod must be a number, as Luau requires.
int checked_length_result(lua_State* L) {
  if (lua_type(L, -1) != LUA_TNUMBER) luaL_error(L, "'__len' must return a number");
  return 1;
}

}  // namespace

int length(lua_State* L) {
  switch (lua_type(L, 1)) {
    case LUA_TSTRING:
      lua_pushnumber(L, static_cast<lua_Number>(lua_objlen(L, 1)));
      return 1;
    case LUA_TTABLE:
      if (call_metamethod(L, 1, "__len")) return checked_length_result(L);
      push_contents(L, 1);
      lua_pushnumber(L, static_cast<lua_Number>(lua_objlen(L, -1)));
      return 1;
    default:
      if (call_metamethod(L, 1, "__len")) return checked_length_result(L);
      luaL_error(L, "attempt to get length of a %s value", value_type_name(L, 1));
      return 0;
  }
}

int floor_divide(lua_State* L) {
  lua_settop(L, 2);
  if (lua_isnumber(L, 1) && lua_isnumber(L, 2)) {
    lua_pushnumber(L, std::floor(lua_tonumber(L, 1) / lua_tonumber(L, 2)));
    return 1;
  }
  const auto left = to_vector(L, 1);
  const auto right = to_vector(L, 2);
  const bool left_number = lua_type(L, 1) == LUA_TNUMBER;
  const bool right_number = lua_type(L, 2) == LUA_TNUMBER;
  if ((left || right) && (left || left_number) && (right || right_number)) {
    const float s = to_component(left_number ? lua_tonumber(L, 1) : lua_tonumber(L, 2));
    const Vector a = left ? *left : Vector{s, s, s};
    const Vector b = right ? *right : Vector{s, s, s};
    push_vector(L, std::floor(a.x / b.x), std::floor(a.y / b.y), std::floor(a.z / b.z));
    return 1;
  }
  // A vector next to a table still gives the table's __idiv its turn.
  if (luaL_getmetafield(L, 1, "__idiv") || luaL_getmetafield(L, 2, "__idiv")) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    call_nested(L, 2, 1);
    return 1;
  }
  const char* left_name = value_type_name(L, 1);
  const char* right_name = value_type_name(L, 2);
  if (left_name == right_name) luaL_error(L, "attempt to perform arithmetic (idiv) on %s", left_name);
  luaL_error(L, "attempt to perform arithmetic (idiv) on %s and %s", left_name, right_name);
  return 0;
}

int iterate(lua_State* L) {
  lua_settop(L, 3);
  if (lua_isfunction(L, 1)) return 3;
  if (is_vector(L, 1)) luaL_error(L, "attempt to iterate over a vector value");
  if (luaL_getmetafield(L, 1, "__iter")) {
    lua_pushvalue(L, 1);
    call_nested(L, 1, 3);
    return 3;
  }
  // A callable table stays an iterator function, as it was before generalised
  // iteration existed.
  if (luaL_getmetafield(L, 1, "__call")) {
    lua_pop(L, 1);
    return 3;
  }
  if (lua_istable(L, 1)) {
    if (is_frozen(L, 1)) {
      push_contents(L, 1);
      lua_pushcclosure(L, frozen_next, 1);
    } else if (lua_isfunction(L, lua_upvalueindex(2))) {
      // The VM's own next: the compiler records it, where a C step would end the trace.
      lua_pushvalue(L, lua_upvalueindex(2));
    } else {
      lua_pushcfunction(L, table_next);
    }
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
  }
  luaL_error(L, "attempt to iterate over a %s value", value_type_name(L, 1));
  return 0;
}

namespace {

// relayout(table, length): a copy of a constructed table whose array part is
// exactly 1..length, every other entry in its hash part, so that the VM's `#`
// answers `length` (a border the list helpers below chose, as Luau would).
int relayout_list(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const double wanted = luaL_checknumber(L, 2);
  // Scripts can reach the helper by name: the length is checked and the copy paid for.
  if (!(wanted >= 0 && wanted <= (1 << 26)) || std::floor(wanted) != wanted) luaL_error(L, "invalid list size");
  const int count = static_cast<int>(wanted);
  lua_settop(L, 2);
  const auto listed = [&](int key) {
    if (lua_type(L, key) != LUA_TNUMBER) return false;
    const double k = lua_tonumber(L, key);
    return k >= 1 && k <= count && std::floor(k) == k;
  };
  // The other entries get their room up front: a hash part that had to grow
  // would be resized with the whole table, which moves list items again.
  int others = 0;
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    lua_pop(L, 1);
    if (!listed(-1)) ++others;
  }
  charge_work(L, (static_cast<std::uint64_t>(count) + others) * 8);
  lua_createtable(L, count, others);
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 1, i);
    lua_rawseti(L, 3, i);
  }
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    if (listed(-2)) {
      lua_pop(L, 1);
      continue;
    }
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, 3);
  }
  return 1;
}

// The constructors whose length can differ from Luau's: a literal nil among
// the list items, or a call or `...` as the last item, whose values may hold
// nils. Luau sizes the array part by the list items (a trailing call's values
// all counted, and at least one slot for it), and its `#` of the new table is
// the last slot when that is not nil (searching on into the hash part when
// there is one), else the border its branchless binary search meets. The VM
// sizes and searches otherwise, so where the two borders differ the table is
// laid out anew with the array part ending at Luau's (relayout_list).
// In Lua, so that the usual case (no hole) stays in a trace.
//   sized_list(t, size, keyed): `size` list items, `keyed` when the
//     constructor also has keyed entries (which may give it a hash part);
//   count_values(...): wraps a trailing call or `...` and notes how many
//     values it gave;
//   sized_multret(t, items, keyed): `items` list items, the last of them the
//     call or `...` just noted.
constexpr const char* list_source = R"(
local select, floor, relayout = ...
local noted = 0
local function luau_length(t, size, keyed)
    if t[size] ~= nil then
        if not keyed then return size end
        local i, j = size, size + 1
        while t[j] ~= nil do
            i = j
            j = j * 2
            if j > 2147483647 then
                i = 1
                while t[i] ~= nil do i = i + 1 end
                return i - 1
            end
        end
        while j - i > 1 do
            local m = floor((i + j) / 2)
            if t[m] == nil then j = m else i = m end
        end
        return i
    end
    local base, rest = 0, size
    while rest > 1 do
        local half = floor(rest / 2)
        if t[base + half + 1] ~= nil then base = base + half end
        rest = rest - half
    end
    if t[base + 1] ~= nil then return base + 1 end
    return base
end
local function sized_list(t, size, keyed)
    local length = luau_length(t, size, keyed)
    if #t == length then return t end
    return relayout(t, length)
end
local function count_values(...)
    noted = select("#", ...)
    return ...
end
local function sized_multret(t, items, keyed)
    local size = items - 1 + noted
    if size < items then size = items end
    return sized_list(t, size, keyed)
end
return sized_list, count_values, sized_multret
)";

// Pushes the three list helpers of list_source in their order.
void push_list_helpers(lua_State* L, WorkCharge charge) {
  if (luaL_loadstring(L, list_source) != 0) lua_error(L);
  push_builtins(L);
  lua_getfield(L, -1, "select");
  lua_replace(L, -2);
  push_math_builtins(L);
  lua_getfield(L, -1, "floor");
  lua_replace(L, -2);
  lua_pushlightuserdata(L, reinterpret_cast<void*>(charge));
  lua_pushcclosure(L, relayout_list, 1);
  lua_call(L, 3, 3);
}

}  // namespace

namespace {

// `#` on a table without a metatable or a string is the VM's own; anything
// else goes to the C helper. In Lua so that the common case stays in a trace.
constexpr const char* length_source = R"(
local type, getmetatable, length = ...
return function(...)
    local value = ...
    local kind = type(value)
    if kind == "string" or (kind == "table" and getmetatable(value) == nil) then return #value end
    return length(...)
end
)";

}  // namespace

void install(lua_State* L, WorkCharge charge, const StepCounting* steps) {
  register_vector_metatable(L);
  install_nested_call_counter(L);
  push_builtins(L);
  const int builtins = lua_gettop(L);
  lua_createtable(L, 0, static_cast<int>(Helper::count) + 2);
  // The vector helpers are Lua functions of the vector value (vector.hpp), the
  // list helpers Lua functions of list_source.
  const lua_CFunction functions[] = {concat, interpolate, length,  floor_divide, iterate,
                                     nullptr, nullptr, nullptr, nullptr,      nullptr};
  static_assert(std::size(functions) == static_cast<std::size_t>(Helper::count));
  const int helpers = lua_gettop(L);
  for (int i = 0; i < static_cast<int>(Helper::count); ++i) {
    const auto which = static_cast<Helper>(i);
    if (which == Helper::sized_list || which == Helper::count_values || which == Helper::sized_multret) continue;
    const auto field = helper_info[i].field;
    lua_pushlstring(L, field.data(), field.size());
    if (functions[i] == nullptr) {
      if (which == Helper::vector_round) push_component_rounding(L);
      else push_vector_constructor(L);
      lua_rawset(L, helpers);
      continue;
    }
    lua_pushlightuserdata(L, reinterpret_cast<void*>(charge));
    lua_getfield(L, builtins, "next");
    lua_pushcclosure(L, functions[i], 2);
    if (functions[i] == length) {
      const int c_length = lua_gettop(L);
      if (luaL_loadstring(L, length_source) != 0) lua_error(L);
      lua_getfield(L, builtins, "type");
      lua_getfield(L, builtins, "getmetatable");
      lua_pushvalue(L, c_length);
      lua_call(L, 3, 1);
      lua_replace(L, c_length);
    }
    lua_rawset(L, helpers);
  }
  push_list_helpers(L, charge);
  for (const Helper which : {Helper::sized_multret, Helper::count_values, Helper::sized_list}) {
    lua_setfield(L, helpers, std::string(info(which).field).c_str());
  }
  install_step_counting(L, steps);
  freeze(L, -1);
  lua_pushlightuserdata(L, const_cast<char*>(&runtime_registry_key));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_setfield(L, LUA_GLOBALSINDEX, runtime_global);
  lua_pop(L, 1);
}

void push_runtime_table(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&runtime_registry_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

}  // namespace vexa_script::runtime
