// The helpers are reachable by scripts that find the helper table by name, so
// they must answer any arguments safely.
#include "vexa_script/runtime/helpers.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa_script::runtime {
namespace {

// Each helper in __vx_rt is called with no arguments, nil or the wrong types. The result must be
// either a returned value or a Lua error that luaL_dostring reports as a nonzero status, with the
// message left on the stack.
TEST(Helpers, AnyArgumentsGiveAValueOrAnError) {
  std::unique_ptr<lua_State, decltype(&lua_close)> owner(luaL_newstate(), lua_close);
  lua_State* L = owner.get();
  luaL_openlibs(L);
  install(L);
  struct Case {
    const char* name;
    const char* code;
    const char* result;  // tostring of the first result exactly, or the error's tail
    bool fails;
  };
  // As these rows use it, iterate returns a step function and a state. A function argument comes
  // back unchanged. A table's step checks that its first argument is a table and hands the key to
  // next, so a key the table lacks gives next's error.
  const Case cases[] = {
      {"concat of nothing", "return __vx_rt.concat()", "", false},
      {"concat of one number", "return __vx_rt.concat(0.1 + 0.2)", "0.30000000000000004", false},
      {"concat of nil", "return __vx_rt.concat(nil, 'a')", "attempt to concatenate nil with string", true},
      {"interpolate of nothing", "return __vx_rt.interpolate()", "", false},
      {"length of nothing", "return __vx_rt.length()", "attempt to get length of a no value value", true},
      {"floor division of nothing", "return __vx_rt.floor_divide()", "attempt to perform arithmetic (idiv) on nil",
       true},
      {"iterate of nothing", "return __vx_rt.iterate()", "attempt to iterate over a nil value", true},
      {"iterate of a function passes it on", "return __vx_rt.iterate(print) == print", "true", false},
      {"table step called with a number", "local step = __vx_rt.iterate({1, 2}) return step(5, 'x')",
       "(table expected, got number)", true},
      {"table step called with nothing", "local step = __vx_rt.iterate({1, 2}) return step()",
       "(table expected, got no value)", true},
      {"table step with a key the table lacks", "local step, t = __vx_rt.iterate({1, 2}) return step(t, 'x')",
       "invalid key to 'next'", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = luaL_dostring(L, c.code);
    EXPECT_EQ(status != 0, c.fails);
    // lua_tostring gives NULL for booleans, so they are spelled out by hand. A nil result or an
    // empty stack also gives NULL and becomes "(none)".
    const std::string text = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                  : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "(none)");
    if (c.fails) {
      // Errors are matched by their tail because the message begins with the chunk position.
      EXPECT_TRUE(text.ends_with(c.result)) << text;
    } else {
      EXPECT_EQ(text, c.result);
    }
    // Empties the stack so that the next case reads its own result at -1.
    lua_settop(L, 0);
  }
}

}  // namespace
}  // namespace vexa_script::runtime
