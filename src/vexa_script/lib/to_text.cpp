/*
 * Converts any value to text and leaves exactly one string on the stack. A __tostring metamethod
 * wins when present and may answer a string or a number. Otherwise the text is chosen by the
 * value's type.
 */
#include "vexa_script/lib/to_text.hpp"

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/runtime/nested_calls.hpp"
#include "vexa_script/runtime/number_format.hpp"
#include "vexa_script/runtime/readonly.hpp"

namespace vexa_script::lib {
namespace {

// Pushes the __tostring metamethod of the value, or answers false.
bool push_tostring_method(lua_State* state, int index) {
  // Tables get their metatable through runtime::push_own_metatable and other values through
  // lua_getmetatable. Only a true answer lets the raw lookup below read the metatable at -2.
  const bool has_metatable = lua_type(state, index) == LUA_TTABLE ? runtime::push_own_metatable(state, index)
                                                                  : lua_getmetatable(state, index) != 0;
  if (!has_metatable) return false;
  // Read raw, as the VM reads metamethods: a metatable's own __index must not run here.
  lua_pushliteral(state, "__tostring");
  lua_rawget(state, -2);
  // This drops the metatable, so a found method is the only value left pushed.
  lua_remove(state, -2);
  if (lua_isnil(state, -1)) {
    lua_pop(state, 1);
    return false;
  }
  return true;
}

}  // namespace

const char* push_text(lua_State* state, int index, size_t* length) {
  // Later pushes would shift a relative index, so it is made absolute first. For example, -1 with
  // a top of 3 becomes 3.
  index = index > 0 ? index : lua_gettop(state) + index + 1;
  if (push_tostring_method(state, index)) {
    lua_pushvalue(state, index);
    runtime::call_nested(state, 1, 1);
    // A number answer is written as tostring writes numbers.
    if (lua_type(state, -1) == LUA_TNUMBER) {
      runtime::push_number_text(state, lua_tonumber(state, -1));
      // This removes the number answer under its formatted text, so one value stays pushed.
      lua_remove(state, -2);
    } else if (lua_type(state, -1) != LUA_TSTRING) {
      luaL_error(state, "'__tostring' must return a string");
    }
    return lua_tolstring(state, -1, length);
  }
  switch (lua_type(state, index)) {
    case LUA_TNUMBER:
      runtime::push_number_text(state, lua_tonumber(state, index));
      break;
    case LUA_TSTRING:
      lua_pushvalue(state, index);
      break;
    case LUA_TBOOLEAN:
      lua_pushstring(state, lua_toboolean(state, index) ? "true" : "false");
      break;
    case LUA_TNIL:
      lua_pushliteral(state, "nil");
      break;
    default:
      // Tables, functions and the remaining types print as their type name and address.
      lua_pushfstring(state, "%s: %p", type_name(state, index), lua_topointer(state, index));
      break;
  }
  return lua_tolstring(state, -1, length);
}

}  // namespace vexa_script::lib
