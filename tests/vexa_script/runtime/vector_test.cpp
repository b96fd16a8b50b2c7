/*
 * Tests vector.hpp on a raw state with install run. It pushes a vector and reads it back, and
 * checks how doubles become float components. It checks that numbers, tables, nil and userdata of
 * Vector's size are not recognised as vectors. It checks the error texts of operations vectors do
 * not support, and that getmetatable does not return the vector metatable.
 */
#include "vexa_script/runtime/vector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "vexa_script/runtime/helpers.hpp"

namespace vexa_script::runtime {
namespace {

struct State {
  std::unique_ptr<lua_State, decltype(&lua_close)> owner{luaL_newstate(), lua_close};
  lua_State* L = owner.get();
  State() {
    luaL_openlibs(L);
    install(L);
  }
};

TEST(Vector, PushAndRead) {
  State s;
  push_vector(s.L, 1.5f, -2.0f, 3.25f);
  ASSERT_TRUE(is_vector(s.L, -1));
  const auto v = to_vector(s.L, -1);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->x, 1.5f);
  EXPECT_EQ(v->y, -2.0f);
  EXPECT_EQ(v->z, 3.25f);
  EXPECT_STREQ(type_name(s.L, -1), "vector");
}

// The largest float is 0x1.fffffep127, and the next step up would be 2^128, so their midpoint is
// 0x1.ffffffp127. 0x1.fffffe8p127 is a quarter step above the largest float and rounds down to it.
// The exact midpoint ties to even, and the largest float's mantissa is odd, so it rounds up to
// infinity.
TEST(Vector, ComponentsFromNumbersRoundOrSaturateToInfinity) {
  constexpr float huge = std::numeric_limits<float>::infinity();
  constexpr float largest = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    double value;
    float expected;
  };
  const Case cases[] = {
      {"exact", 1.5, 1.5f},
      {"rounded to nearest", 0.1, 0.1f},
      {"largest float", largest, largest},
      {"just above the largest rounds down", 0x1.fffffe8p127, largest},
      {"halfway past the largest overflows", 0x1.ffffffp127, huge},
      {"far beyond", 1e300, huge},
      {"far beyond, negative", -1e300, -huge},
      {"infinity", std::numeric_limits<double>::infinity(), huge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_component(c.value), c.expected);
  }
  // NaN is checked with isnan, because NaN never compares equal and would fail EXPECT_EQ.
  EXPECT_TRUE(std::isnan(to_component(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Vector, OtherValuesAreNotVectors) {
  State s;
  struct Case {
    const char* name;
    void (*push)(lua_State*);
    const char* type;
  };
  const Case cases[] = {
      {"number", [](lua_State* L) { lua_pushnumber(L, 1); }, "number"},
      {"table", [](lua_State* L) { lua_newtable(L); }, "table"},
      {"userdata of the same size", [](lua_State* L) { lua_newuserdata(L, sizeof(Vector)); }, "userdata"},
      {"nil", [](lua_State* L) { lua_pushnil(L); }, "nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.push(s.L);
    EXPECT_FALSE(is_vector(s.L, -1));
    EXPECT_FALSE(to_vector(s.L, -1).has_value());
    EXPECT_STREQ(type_name(s.L, -1), c.type);
    lua_pop(s.L, 1);
  }
}

// Messages are searched as substrings because Lua puts the chunk position in front. Arithmetic
// errors name both operand types in operand order.
TEST(Vector, ArithmeticErrorsNameBothTypes) {
  State s;
  push_vector(s.L, 1, 2, 3);
  lua_setglobal(s.L, "v");
  struct Case {
    const char* name;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"vector plus number", "return v + 1", "attempt to perform arithmetic (add) on vector and number"},
      {"table minus vector", "return {} - v", "attempt to perform arithmetic (sub) on table and vector"},
      {"unknown field", "return v.w", "attempt to index vector with 'w'"},
      {"field write", "v.x = 1", "attempt to write to constant location"},
      {"new field write", "v.w = 1", "attempt to write to constant location"},
      {"unknown field read", "return v.w", "attempt to index vector with 'w'"},
      {"length", "return #v", "attempt to get length of a vector value"},
      {"comparison", "return v < v", "attempt to compare vector < vector"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT stops the case on success, since there would then be no message to read.
    ASSERT_NE(luaL_dostring(s.L, c.code), 0);
    const std::string message = lua_tostring(s.L, -1);
    lua_pop(s.L, 1);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(Vector, MetatableIsHiddenFromScripts) {
  State s;
  push_vector(s.L, 0, 0, 0);
  lua_setglobal(s.L, "v");
  ASSERT_EQ(luaL_dostring(s.L, "return getmetatable(v)"), 0);
  // The script must see the boolean false, not a table and not nil.
  EXPECT_TRUE(lua_isboolean(s.L, -1) && !lua_toboolean(s.L, -1));
}

}  // namespace
}  // namespace vexa_script::runtime
