/*
 * Implements the libraries' argument checks and their Luau-worded errors. name_library_function
 * records library functions in a registry table keyed by the address of function_names_key.
 * argument_error uses that table when the VM's debug info gives no name, and it renumbers
 * arguments for method calls. The check helpers accept what the VM's arithmetic and string
 * coercion accept; anything else raises through type_error, which never returns.
 */
#include "vexa_script/lib/arguments.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "vexa_script/lib/buffer_value.hpp"
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/runtime/number_format.hpp"
#include "vexa_script/runtime/vector.hpp"

namespace vexa_script::lib {

const char* type_name(lua_State* state, int index) {
  // Buffers are userdata, so they are told apart first; every other type takes the runtime's name.
  if (lua_type(state, index) == LUA_TUSERDATA && is_buffer(state, index)) return "buffer";
  return runtime::type_name(state, index);
}

namespace {

// Registry key of the table library function -> name.
constexpr char function_names_key = 0;

// The recorded name of the running C function, or null.
const char* recorded_name(lua_State* state, lua_Debug& frame) {
  // Room for the table, the running function pushed by "f", and the name looked up with it.
  if (!lua_checkstack(state, 3)) return nullptr;
  lua_pushlightuserdata(state, const_cast<char*>(&function_names_key));
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return nullptr;
  }
  // "f" pushes the function of frame 0, and that function keys the lookup in the table.
  lua_getinfo(state, "f", &frame);
  lua_rawget(state, -2);
  // The name stays alive in the registry's table after the pop.
  const char* name = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
  lua_pop(state, 2);
  return name;
}

}  // namespace

void name_library_function(lua_State* state, int index, const char* name) {
  // Made absolute before the pushes below move the top: index -1 with 5 slots becomes 5.
  if (index < 0) index = lua_gettop(state) + index + 1;
  lua_pushlightuserdata(state, const_cast<char*>(&function_names_key));
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    // The table is created on first use and stored under the key; it stays on the stack for the
    // set below.
    lua_newtable(state);
    lua_pushlightuserdata(state, const_cast<char*>(&function_names_key));
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
  }
  lua_pushvalue(state, index);
  lua_pushstring(state, name);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

void argument_error(lua_State* state, int argument, const char* message) {
  lua_Debug frame;
  if (!lua_getstack(state, 0, &frame)) {
    // With no active frame the message names no function; luaL_error does not return.
    luaL_error(state, "invalid argument #%d (%s)", argument, message);
  }
  lua_getinfo(state, "n", &frame);
  if (frame.name == nullptr) frame.name = recorded_name(state, frame);
  // In a method call self is argument 1, so the numbers shift down by one: obj:f(x) reports x as
  // #1, and a bad self gets its own wording.
  if (frame.namewhat != nullptr && std::strcmp(frame.namewhat, "method") == 0) {
    --argument;
    if (argument == 0) {
      luaL_error(state, "calling '%s' on bad self (%s)", frame.name, message);
    }
  }
  luaL_error(state, "invalid argument #%d to '%s' (%s)", argument, frame.name != nullptr ? frame.name : "?", message);
  __builtin_unreachable();
}

void type_error(lua_State* state, int argument, const char* expected) {
  // LUA_TNONE means the index is past the top, so the wording is "no value" rather than nil.
  const char* got = lua_type(state, argument) == LUA_TNONE ? "no value" : type_name(state, argument);
  // Pushed on the Lua stack, so the text stays alive while argument_error raises.
  const char* message = lua_pushfstring(state, "%s expected, got %s", expected, got);
  argument_error(state, argument, message);
}

double check_number(lua_State* state, int argument) {
  if (lua_type(state, argument) == LUA_TNUMBER) return lua_tonumber(state, argument);
  // lua_isnumber accepts numeric strings, so "12" gives 12 while "12a" falls through to the error.
  if (lua_type(state, argument) == LUA_TSTRING && lua_isnumber(state, argument)) {
    return lua_tonumber(state, argument);
  }
  type_error(state, argument, "number");
}

double optional_number(lua_State* state, int argument, double fallback) {
  return lua_isnoneornil(state, argument) ? fallback : check_number(state, argument);
}

float to_float(double value) {
  // A finite value beyond FLT_MAX, such as 1e39, becomes an infinity; infinities and NaN pass
  // through the cast unchanged.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return value > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(value);
}

int32_t saturate_to_int(double value) {
  if (std::isnan(value)) return 0;
  // The bounds are compared as doubles before the cast: 3e9 gives INT32_MAX, -3e9 gives INT32_MIN,
  // and 2.7 truncates to 2.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int check_integer(lua_State* state, int argument) { return saturate_to_int(check_number(state, argument)); }

int optional_integer(lua_State* state, int argument, int fallback) {
  return lua_isnoneornil(state, argument) ? fallback : check_integer(state, argument);
}

const char* check_string(lua_State* state, int argument, size_t* length) {
  const int type = lua_type(state, argument);
  if (type == LUA_TSTRING) return lua_tolstring(state, argument, length);
  if (type == LUA_TNUMBER) {
    // The number is replaced in its slot by its text, so the returned pointer stays valid while
    // the argument stays on the stack, and later reads of it see a string.
    runtime::push_number_text(state, lua_tonumber(state, argument));
    lua_replace(state, argument);
    return lua_tolstring(state, argument, length);
  }
  type_error(state, argument, "string");
}

const char* optional_string(lua_State* state, int argument, const char* fallback, size_t* length) {
  if (lua_isnoneornil(state, argument)) {
    // The fallback's length comes from strlen, so the fallback must be NUL-terminated.
    if (length != nullptr) *length = std::strlen(fallback);
    return fallback;
  }
  return check_string(state, argument, length);
}

void check_table(lua_State* state, int argument) {
  if (lua_type(state, argument) != LUA_TTABLE) type_error(state, argument, "table");
}

void check_any(lua_State* state, int argument) {
  // Only a missing argument fails; an explicit nil passes.
  if (lua_type(state, argument) == LUA_TNONE) argument_error(state, argument, "value expected");
}

}  // namespace vexa_script::lib
