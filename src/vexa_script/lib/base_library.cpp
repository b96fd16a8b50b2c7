// The base library as Luau's sandbox offers it: no load, loadstring, dofile,
// getfenv, setfenv, collectgarbage, newproxy or require. Raw access and
// iteration see through frozen tables; pcall and xpcall never swallow the step
// limit, so a script cannot keep running past its budget.

#include <cstdlib>
#include <cstring>

#include "vexa_core/log.hpp"
#include "vexa_core/text/code_points.hpp"
#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/lib/metatables.hpp"
#include "vexa_script/lib/table_access.hpp"
#include "vexa_script/lib/to_text.hpp"
#include "vexa_script/lib/work_budget.hpp"
#include "vexa_script/runtime/nested_calls.hpp"
#include "vexa_script/runtime/readonly.hpp"
// gcinfo, pcall and print read and reset the machine's record and budget (shim).
#include "vexa_script/shim/script_record.hpp"
#include "vexa_script/shim/step_counter.hpp"

namespace vexa_script::lib {
namespace {

// A print line is cut here (in bytes, between characters): scripts must not flood the log.
constexpr size_t max_print_line = 1000;

int base_assert(lua_State* state) {
  check_any(state, 1);
  if (lua_toboolean(state, 1)) return lua_gettop(state);
  if (lua_isnoneornil(state, 2)) return luaL_error(state, "assertion failed!");
  // A text message gets the caller's position, as error() gives it.
  if (lua_type(state, 2) == LUA_TSTRING) return luaL_error(state, "%s", lua_tostring(state, 2));
  lua_settop(state, 2);
  return lua_error(state);
}

int base_error(lua_State* state) {
  const int level = optional_integer(state, 2, 1);
  lua_settop(state, 1);
  if (lua_type(state, 1) == LUA_TSTRING && level > 0) {
    luaL_where(state, level);
    lua_pushvalue(state, 1);
    lua_concat(state, 2);
  }
  return lua_error(state);
}

int base_gcinfo(lua_State* state) {
  lua_pushinteger(state, static_cast<lua_Integer>(shim::record_of(state).memory_used / 1024));
  return 1;
}

// A protected metatable answers its __metatable field, read raw (a frozen
// metatable's field sits in its contents).
bool push_protection(lua_State* state, int metatable) {
  runtime::push_contents(state, metatable);
  lua_pushliteral(state, "__metatable");
  lua_rawget(state, -2);
  lua_remove(state, -2);
  if (!lua_isnil(state, -1)) return true;
  lua_pop(state, 1);
  return false;
}

int base_getmetatable(lua_State* state) {
  check_any(state, 1);
  const bool found =
      lua_type(state, 1) == LUA_TTABLE ? push_script_metatable(state, 1) : lua_getmetatable(state, 1) != 0;
  if (!found) {
    lua_pushnil(state);
    return 1;
  }
  push_protection(state, lua_gettop(state));
  return 1;
}

int base_setmetatable(lua_State* state) {
  check_table(state, 1);
  const int type = lua_type(state, 2);
  if (type != LUA_TNIL && type != LUA_TTABLE) type_error(state, 2, "nil or table");
  if (runtime::is_frozen(state, 1)) runtime::raise_readonly(state);
  lua_settop(state, 2);
  if (push_script_metatable(state, 1)) {
    if (push_protection(state, 3)) luaL_error(state, "cannot change a protected metatable");
    lua_pop(state, 1);
  }
  install_metatable(state, 1, 2);
  lua_settop(state, 1);
  return 1;
}

int base_next(lua_State* state) {
  check_table(state, 1);
  lua_settop(state, 2);
  runtime::push_contents(state, 1);
  lua_insert(state, 2);
  if (lua_next(state, 2) != 0) return 2;
  lua_pushnil(state);
  return 1;
}

int base_pairs(lua_State* state) {
  check_table(state, 1);
  lua_pushvalue(state, lua_upvalueindex(1));  // next
  lua_pushvalue(state, 1);
  lua_pushnil(state);
  return 3;
}

int ipairs_step(lua_State* state) {
  check_table(state, 1);  // scripts may call the iterator directly
  const int index = saturate_to_int(lua_tonumber(state, 2)) + (lua_tonumber(state, 2) < INT32_MAX ? 1 : 0);
  runtime::push_contents(state, 1);
  lua_pushinteger(state, index);
  lua_rawgeti(state, -2, index);
  if (lua_isnil(state, -1)) return 0;
  return 2;
}

int base_ipairs(lua_State* state) {
  check_table(state, 1);
  lua_pushcfunction(state, ipairs_step);
  lua_pushvalue(state, 1);
  lua_pushinteger(state, 0);
  return 3;
}

// Unwinding a caught error costs the VM about as much as this many steps of
// an empty loop (measured, Release: a loop of pcall(error) against the empty
// loop), so a loop of caught failures pays for them.
constexpr uint64_t steps_per_caught_error = 100;

// A protected call that failed because the run is over its step budget is
// not the script's to handle: the error travels on.
// It is raised afresh: an error inside a message handler reaches here as
// "error in error handling" instead. Any other failure is paid for here,
// before the script gets it.
// A memory refusal the script caught no longer decides the run's outcome, and
// leaves the script room to handle it.
void propagate_if_over_budget(lua_State* state, int status) {
  if (status == 0) return;
  if (shim::over_step_limit(state)) shim::count_steps(state, 0);
  VexaScript& record = shim::record_of(state);
  if (record.memory_refused) shim::grant_caught_memory_reserve(state);
  record.memory_refused = false;
  shim::count_steps(state, steps_per_caught_error);
}

int base_pcall(lua_State* state) {
  check_any(state, 1);
  const int depth = runtime::nested_call_depth(state);
  runtime::enter_nested_call(state);
  const int status = lua_pcall(state, lua_gettop(state) - 1, LUA_MULTRET, 0);
  runtime::restore_nested_call_depth(state, depth);
  propagate_if_over_budget(state, status);
  lua_pushboolean(state, status == 0);
  lua_insert(state, 1);
  return lua_gettop(state);
}

// The message handler around the script's own. The VM calls handlers before it
// unwinds; for the step-limit error the script's handler must not run then:
// every step it took would raise again inside the handler.
int guarded_handler(lua_State* state) {
  if (shim::over_step_limit(state)) return 1;
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  runtime::call_nested(state, lua_gettop(state) - 1, 1);
  return 1;
}

int base_xpcall(lua_State* state) {
  check_any(state, 1);
  if (lua_type(state, 2) != LUA_TFUNCTION) type_error(state, 2, "function");
  // Stack: f, handler, args... -> guarded handler, f, args...
  lua_pushvalue(state, 2);
  lua_pushcclosure(state, guarded_handler, 1);
  lua_insert(state, 1);
  lua_remove(state, 3);
  const int depth = runtime::nested_call_depth(state);
  runtime::enter_nested_call(state);
  const int status = lua_pcall(state, lua_gettop(state) - 2, LUA_MULTRET, 1);
  runtime::restore_nested_call_depth(state, depth);
  propagate_if_over_budget(state, status);
  // A handler that failed (overflowing the stack the error already filled, say)
  // leaves no message of its own.
  if (status == LUA_ERRERR) {
    lua_settop(state, 1);
    lua_pushliteral(state, "error in error handling");
  }
  lua_pushboolean(state, status == 0);
  lua_replace(state, 1);
  return lua_gettop(state);
}

int base_print(lua_State* state) {
  // Past its budget print writes nothing and costs nothing more: an untrusted
  // script cannot fill the log however often it prints.
  VexaScript& record = shim::record_of(state);
  if (record.print_budget == 0) return 0;
  --record.print_budget;
  const int count = lua_gettop(state);
  luaL_Buffer buffer;
  luaL_buffinit(state, &buffer);
  for (int i = 1; i <= count; ++i) {
    if (i > 1) luaL_addchar(&buffer, '\t');
    size_t length = 0;
    push_text(state, i, &length);
    charge_allocation(state, length);
    luaL_addvalue(&buffer);
  }
  luaL_pushresult(&buffer);
  size_t length = 0;
  const char* line = lua_tolstring(state, -1, &length);
  // Nothing below raises a Lua error, so C++ objects may live here; nothing may
  // throw through the VM's C frames either.
  try {
    const auto kept = vexa_core::text::first_bytes(std::string_view(line, length), max_print_line);
    vexa_core::log::logger("vexa_script::print")->debug("{}", kept);
  } catch (...) {
  }
  return 0;
}

int base_rawequal(lua_State* state) {
  check_any(state, 1);
  check_any(state, 2);
  lua_pushboolean(state, lua_rawequal(state, 1, 2));
  return 1;
}

int base_rawget(lua_State* state) {
  check_table(state, 1);
  check_any(state, 2);
  lua_settop(state, 2);
  runtime::push_contents(state, 1);
  lua_insert(state, 2);
  lua_rawget(state, 2);
  return 1;
}

int base_rawset(lua_State* state) {
  check_table(state, 1);
  check_any(state, 2);
  check_any(state, 3);
  if (runtime::is_frozen(state, 1)) runtime::raise_readonly(state);
  lua_settop(state, 3);
  lua_rawset(state, 1);
  return 1;
}

int base_rawlen(lua_State* state) {
  const int type = lua_type(state, 1);
  if (type == LUA_TTABLE) {
    lua_pushinteger(state, static_cast<lua_Integer>(raw_length(state, 1)));
  } else if (type == LUA_TSTRING) {
    lua_pushinteger(state, static_cast<lua_Integer>(lua_objlen(state, 1)));
  } else {
    argument_error(state, 1, "table or string expected");
  }
  return 1;
}

int base_select(lua_State* state) {
  const int count = lua_gettop(state);
  if (lua_type(state, 1) == LUA_TSTRING && *lua_tostring(state, 1) == '#') {
    lua_pushinteger(state, count - 1);
    return 1;
  }
  int index = check_integer(state, 1);
  if (index < 0) {
    index = count + index;
  } else if (index > count) {
    index = count;
  }
  if (index < 1) argument_error(state, 1, "index out of range");
  return count - index;
}

// The VM also reads binary ("0b101"), which Luau's tonumber refuses.
bool is_binary_text(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TSTRING) return false;
  const char* text = lua_tostring(state, index);
  while (*text != '\0' && std::strchr(" \f\n\r\t\v", *text) != nullptr) ++text;
  if (*text == '-' || *text == '+') ++text;
  return text[0] == '0' && (text[1] == 'b' || text[1] == 'B');
}

int base_tonumber(lua_State* state) {
  // Base 10 reads numbers the way the language does (fractions, exponents, hex).
  const bool standard = lua_isnoneornil(state, 2) || (lua_isnumber(state, 2) && lua_tonumber(state, 2) == 10);
  if (standard) {
    check_any(state, 1);
    if (lua_type(state, 1) == LUA_TNUMBER ||
        (lua_type(state, 1) == LUA_TSTRING && lua_isnumber(state, 1) && !is_binary_text(state, 1))) {
      lua_pushnumber(state, lua_tonumber(state, 1));
    } else {
      lua_pushnil(state);
    }
    return 1;
  }
  const int base = check_integer(state, 2);
  if (base < 2 || base > 36) argument_error(state, 2, "base out of range");
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  while (length > 0 && std::strchr(" \f\n\r\t\v", *text) != nullptr && *text != '\0') {
    ++text;
    --length;
  }
  const bool negative = length > 0 && *text == '-';
  if (negative) {
    ++text;
    --length;
  }
  double value = 0;
  size_t digits = 0;
  while (digits < length) {
    const char c = text[digits];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'z' ? c - 'a' + 10
                : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                       : 99;
    if (digit >= base) break;
    value = value * base + digit;
    ++digits;
  }
  size_t rest = digits;
  while (rest < length && std::strchr(" \f\n\r\t\v", text[rest]) != nullptr && text[rest] != '\0') ++rest;
  if (digits == 0 || rest != length) {
    lua_pushnil(state);
  } else {
    lua_pushnumber(state, negative ? -value : value);
  }
  return 1;
}

int base_tostring(lua_State* state) {
  check_any(state, 1);
  push_text(state, 1, nullptr);
  return 1;
}

int base_type(lua_State* state) {
  check_any(state, 1);
  lua_pushstring(state, type_name(state, 1));
  return 1;
}

constexpr LibraryFunction base_functions[] = {
    {"assert", base_assert},     {"error", base_error},
    {"gcinfo", base_gcinfo},     {"getmetatable", base_getmetatable},
    {"ipairs", base_ipairs},     {"next", base_next},
    {"pcall", base_pcall},       {"print", base_print},
    {"rawequal", base_rawequal}, {"rawget", base_rawget},
    {"rawlen", base_rawlen},     {"rawset", base_rawset},
    {"select", base_select},     {"setmetatable", base_setmetatable},
    {"tonumber", base_tonumber}, {"tostring", base_tostring},
    {"type", base_type},         {"typeof", base_type},
    {"unpack", unpack_values},   {"xpcall", base_xpcall},
};

}  // namespace

void open_base(lua_State* state) {
  for (const LibraryFunction& entry : base_functions) {
    lua_pushcfunction(state, entry.function);
    name_library_function(state, -1, entry.name);
    lua_setfield(state, LUA_GLOBALSINDEX, entry.name);
  }
  // pairs hands out the library's own next.
  lua_getfield(state, LUA_GLOBALSINDEX, "next");
  lua_pushcclosure(state, base_pairs, 1);
  name_library_function(state, -1, "pairs");
  lua_setfield(state, LUA_GLOBALSINDEX, "pairs");
  lua_pushvalue(state, LUA_GLOBALSINDEX);
  lua_setfield(state, LUA_GLOBALSINDEX, "_G");
  lua_pushliteral(state, "Luau");
  lua_setfield(state, LUA_GLOBALSINDEX, "_VERSION");
}

}  // namespace vexa_script::lib
