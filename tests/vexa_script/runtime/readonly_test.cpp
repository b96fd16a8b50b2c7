/*
 * Tests freeze, is_frozen and the read-through helpers on a fresh state that has the helper table
 * installed, with freeze and isfrozen exposed as script globals. Reads of frozen tables must see
 * their contents while every write fails with the readonly message. No script may reach the inner
 * contents through iteration state or __index. Own metatables and their __newindex must keep
 * working, the C helpers must find the contents and metatable, freezing twice must keep the data,
 * and __vx_rt itself must be frozen.
 */
#include "vexa_script/runtime/readonly.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vexa_script/runtime/helpers.hpp"

namespace vexa_script::runtime {
namespace {

// Each test builds its own State, so globals such as t and seen cannot carry over. owner closes
// the lua_State when the State is destroyed.
struct State {
  std::unique_ptr<lua_State, decltype(&lua_close)> owner{luaL_newstate(), lua_close};
  lua_State* L = owner.get();

  State() {
    luaL_openlibs(L);
    install(L);
    // After freeze runs on argument 1, settop(1) drops extra arguments and anything freeze left,
    // so the script gets back whatever value sits at index 1.
    lua_pushcfunction(L, [](lua_State* S) {
      freeze(S, 1);
      lua_settop(S, 1);
      return 1;
    });
    lua_setglobal(L, "freeze");
    lua_pushcfunction(L, [](lua_State* S) {
      lua_pushboolean(S, is_frozen(S, 1));
      return 1;
    });
    lua_setglobal(L, "isfrozen");
  }

  // Runs Lua 5.1 text; returns "" or the error message.
  std::string run(const char* code) {
    if (luaL_dostring(L, code) == 0) return "";
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    return message;
  }
};

TEST(Readonly, ReadsSeeTheContentsWritesFail) {
  State s;
  ASSERT_EQ(s.run("t = freeze({1, 2, x = 'a', nested = {y = 1}})"), "");
  EXPECT_EQ(s.run("assert(t[1] == 1 and t[2] == 2 and t.x == 'a' and t.nested.y == 1)"), "");
  EXPECT_EQ(s.run("assert(isfrozen(t) and not isfrozen({}) and not isfrozen(t.nested))"), "");

  struct WriteCase {
    const char* name;
    const char* code;
  };
  const WriteCase writes[] = {
      {"existing field", "t.x = 'b'"},
      {"existing array slot", "t[1] = 5"},
      {"new field", "t.new = 1"},
      {"clearing a field", "t.x = nil"},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write.name);
    EXPECT_EQ(s.run(write.code), "[string \"" + std::string(write.code) + "\"]:1: attempt to modify a readonly table");
  }
  EXPECT_EQ(s.run("assert(t.x == 'a' and t.new == nil and t.nested.y == 1)"), "");
  // Only t is frozen; t.nested is a plain table and stays writable.
  EXPECT_EQ(s.run("t.nested.y = 2 assert(t.nested.y == 2)"), "") << "freezing is shallow";
}

TEST(Readonly, ContentsNeverReachScripts) {
  State s;
  // __index stores the self it is called with in the global seen. The cases compare seen with t by
  // rawequal, so that only the frozen table itself passes, never a table holding its contents.
  ASSERT_EQ(s.run(R"(
        t = freeze(setmetatable({1, 2, x = 3}, {__index = function(self, key) seen = self return nil end}))
    )"),
            "");
  struct Case {
    const char* name;
    const char* code;
  };
  const Case cases[] = {
      {"the iteration state is the frozen table", "local step, state = __vx_rt.iterate(t) assert(rawequal(state, t))"},
      {"the step ignores any other state",
       "local step = __vx_rt.iterate(t) local k, v = step(5, nil) assert(k ~= nil and v ~= nil)"},
      {"iteration sees every entry", "local n = 0 for _, v in __vx_rt.iterate(t) do n = n + v end assert(n == 6)"},
      {"a function __index gets the frozen table",
       "seen = nil local _ = t.missing assert(rawequal(seen, t) and isfrozen(seen))"},
      {"also through another table's __index",
       "seen = nil local o = setmetatable({}, {__index = t}) local _ = o.missing assert(rawequal(seen, t))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.run(c.code), "");
  }
  // Writing through the state returned by iterate must fail, as it is the frozen table.
  EXPECT_NE(s.run("local step, state = __vx_rt.iterate(t) state.x = 1"), "") << "the state must be read-only";
}

TEST(Readonly, ClassesKeepTheirMetatable) {
  State s;
  ASSERT_EQ(s.run(R"(
        Class = {}
        Class.__index = Class
        Class.__tostring = function(self) return 'obj' .. self.n end
        Class.__add = function(a, b) return a.n + b.n end
        function Class.get(self) return self.n end
        o = freeze(setmetatable({n = 3}, Class))
    )"),
            "");
  EXPECT_EQ(s.run("assert(o:get() == 3 and o + o == 6 and tostring(o) == 'obj3')"), "");
  EXPECT_EQ(s.run("assert(getmetatable(o) == Class)"), "") << "the raw getmetatable answers the own metatable";
}

// A write to a key absent from the frozen table reaches the table's own __newindex, which logs it.
// A write to a present key fails with the readonly error.
TEST(Readonly, AbsentKeysStillReachAnOwnNewindex) {
  State s;
  ASSERT_EQ(s.run(R"(
        log = {}
        p = freeze(setmetatable({present = 1}, {__newindex = function(t, k, v) log[k] = v end}))
    )"),
            "");
  EXPECT_EQ(s.run("p.absent = 5 assert(log.absent == 5)"), "");
  EXPECT_EQ(s.run("p.present = 2"), "[string \"p.present = 2\"]:1: attempt to modify a readonly table");
}

// Stack walk: t is at 1, push_contents puts its entry table at 2, and rawgeti puts t[2] = 20 at 3.
// Popping two leaves t on top for push_own_metatable, which pushes the {} set before freezing.
TEST(Readonly, SeeThroughPrimitives) {
  State s;
  ASSERT_EQ(s.run("t = freeze(setmetatable({10, 20, 30}, {}))"), "");
  lua_getglobal(s.L, "t");
  push_contents(s.L, -1);
  EXPECT_EQ(lua_objlen(s.L, -1), 3u);
  lua_rawgeti(s.L, -1, 2);
  EXPECT_EQ(lua_tonumber(s.L, -1), 20);
  lua_pop(s.L, 2);
  ASSERT_TRUE(push_own_metatable(s.L, -1));
  EXPECT_TRUE(lua_istable(s.L, -1));
  lua_pop(s.L, 2);

  ASSERT_EQ(s.run("u = freeze({})"), "");
  lua_getglobal(s.L, "u");
  // The lua_pop(2) that follows shows a false return pushes nothing. The contents of u are then a
  // different table from u, while a plain table is its own contents.
  EXPECT_FALSE(push_own_metatable(s.L, -1)) << "a frozen table without own metatable has none";
  push_contents(s.L, -1);
  EXPECT_FALSE(lua_rawequal(s.L, -1, -2));
  lua_pop(s.L, 2);

  lua_newtable(s.L);
  push_contents(s.L, -1);
  EXPECT_TRUE(lua_rawequal(s.L, -1, -2)) << "an unfrozen table is its own contents";
  lua_pop(s.L, 2);
}

TEST(Readonly, FreezingTwiceKeepsTheContents) {
  State s;
  EXPECT_EQ(s.run("t = freeze(freeze({a = 1})) assert(t.a == 1)"), "");
}

// The __vx_rt table that install sets up rejects writes, so scripts cannot swap out a helper.
TEST(Readonly, HelperTableIsFrozen) {
  State s;
  EXPECT_EQ(s.run("__vx_rt.concat = print"),
            "[string \"__vx_rt.concat = print\"]:1: attempt to modify a readonly table");
}

}  // namespace
}  // namespace vexa_script::runtime
