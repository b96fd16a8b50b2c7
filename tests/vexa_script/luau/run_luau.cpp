/*
 * Runs one Luau chunk for the tests on a fresh Lua state and reports how far it got. run_luau
 * opens the standard libraries and calls runtime::install. It then defines print, tostring, vec,
 * typeof and freeze as C functions that format or build values through the runtime helpers. print
 * holds a pointer to result.output as its upvalue, so printed lines collect in the result the
 * caller receives. load compiles the source; compiled and ran record each stage that succeeded,
 * and error keeps the load or runtime message.
 */
#include "run_luau.hpp"

#include <memory>

#include "vexa_script/luau/compile.hpp"
#include "vexa_script/runtime/helpers.hpp"
#include "vexa_script/runtime/readonly.hpp"
#include "vexa_script/runtime/vector.hpp"

namespace vexa_script::luau::testing {

namespace {

// Joins the arguments with tabs and ends with a newline, so print(1, nil) appends "1\tnil\n" and
// print() appends just "\n".
int capture_print(lua_State* L) {
  const int count = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (int i = 1; i <= count; ++i) {
    if (i > 1) luaL_addchar(&buffer, '\t');
    runtime::write_value(L, i, &buffer);
  }
  luaL_addchar(&buffer, '\n');
  luaL_pushresult(&buffer);
  auto* output = static_cast<std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
  size_t size = 0;
  // The explicit length keeps embedded zero bytes that a C-string append would cut off.
  const char* text = lua_tolstring(L, -1, &size);
  output->append(text, size);
  return 0;
}

// What the library's tostring does on the real machine: Luau's texts.
int luau_tostring(lua_State* L) {
  // tostring() with no argument raises an error instead of formatting nil.
  luaL_checkany(L, 1);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  runtime::write_value(L, 1, &buffer);
  luaL_pushresult(&buffer);
  return 1;
}

// vec(x, y) gets z = 0 from luaL_optnumber, and a non-number x or y raises an argument error.
int luau_vector(lua_State* L) {
  runtime::push_vector(L, runtime::to_component(luaL_checknumber(L, 1)), runtime::to_component(luaL_checknumber(L, 2)),
                       runtime::to_component(luaL_optnumber(L, 3, 0)));
  return 1;
}

int luau_type(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushstring(L, runtime::type_name(L, 1));
  return 1;
}

// Only tables are accepted. settop(1) drops anything runtime::freeze left above the argument, so
// the value at index 1 is returned.
int luau_freeze(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  runtime::freeze(L, 1);
  lua_settop(L, 1);
  return 1;
}

}  // namespace

RunResult run_luau(std::string_view source, std::string_view chunk_name) {
  RunResult result;
  // lua_close runs on every return path, including both early error returns.
  std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), lua_close);
  lua_State* L = state.get();
  luaL_openlibs(L);
  runtime::install(L);
  lua_pushlightuserdata(L, &result.output);
  lua_pushcclosure(L, capture_print, 1);
  // These globals are set after runtime::install, so they replace any of the same name set
  // earlier.
  lua_setglobal(L, "print");
  lua_pushcfunction(L, luau_tostring);
  lua_setglobal(L, "tostring");
  lua_pushcfunction(L, luau_vector);
  lua_setglobal(L, "vec");
  lua_pushcfunction(L, luau_type);
  lua_setglobal(L, "typeof");
  lua_pushcfunction(L, luau_freeze);
  lua_setglobal(L, "freeze");

  auto loaded = load(L, source, chunk_name);
  if (!loaded) {
    result.error = loaded.error().text;
    return result;
  }
  result.compiled = true;
  // No message handler is given, so error holds the bare message with its "test:N:" prefix and no
  // traceback. lua_tostring yields null for error objects that are neither strings nor numbers,
  // hence the placeholder.
  if (lua_pcall(L, 0, 0, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    result.error = message ? message : "(error object is not a string)";
    return result;
  }
  result.ran = true;
  return result;
}

}  // namespace vexa_script::luau::testing
