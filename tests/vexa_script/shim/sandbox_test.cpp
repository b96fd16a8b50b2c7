// Attempts to leave the sandbox, each with the error it must meet.

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::Harness;

// Each write to a frozen table is expected to fail with an error containing this text.
constexpr const char* readonly = "attempt to modify a readonly table";

TEST(Sandbox, RemovedGlobalsAreNil) {
  // Each run starts in a fresh harness, and every name listed must read as nil.
  Harness harness;
  EXPECT_EQ(harness.run("report(loadstring, load, dofile, loadfile, getfenv, setfenv, collectgarbage, newproxy)"),
            "nil | nil | nil | nil | nil | nil | nil | nil");
  EXPECT_EQ(harness.run("report(require, module, os, io, debug, package, coroutine, string.dump)"),
            "nil | nil | nil | nil | nil | nil | nil | nil");
  // The compiler's and the FFI's modules stay with the host.
  EXPECT_EQ(harness.run("report(jit, ffi, bit, _G.jit, _G.ffi, rawget(_G, 'ffi'))"),
            "nil | nil | nil | nil | nil | nil");
  // _G.string == string shows that _G is the table the globals are read from.
  EXPECT_EQ(harness.run("report(_VERSION, type(_G), _G.string == string, typeof(print))"),
            "Luau | table | true | function");
}

// The rows cover direct writes, raw writes, writes through table library functions, and metatable
// changes on frozen tables. They also include literals the compiler must reject. Strings and
// vectors fail with "attempt to index": assigning a field on a string fails, and a vector's
// getmetatable gives false, as ReadsSeeThroughFrozenTables checks.
TEST(Sandbox, EscapeAttempts) {
  struct Case {
    const char* name;
    const char* source;
    const char* error;  // expected in the error text
  } cases[] = {
      {"call loadstring", "loadstring('return 1')", "attempt to call"},
      {"assign a library field", "math.floor = nil", readonly},
      {"add a library field", "string.evil = 1", readonly},
      {"rawset a library", "rawset(math, 'pi', 3)", readonly},
      {"rawset the globals", "rawset(_G, 'x', 1)", readonly},
      {"write through _G", "_G.print = nil", readonly},
      {"new global through _G", "_G.fresh = 1", readonly},
      {"table.insert into a library", "table.insert(string, 1)", readonly},
      {"table.remove from a library", "table.remove(math)", readonly},
      {"table.sort a library", "table.sort(bit32)", readonly},
      {"table.clear a library", "table.clear(utf8)", readonly},
      {"table.move into a library", "table.move({1}, 1, 1, 1, vector)", readonly},
      {"setmetatable on the globals", "setmetatable(_G, {})", readonly},
      {"setmetatable on a library", "setmetatable(table, {__index = function() end})", readonly},
      {"string metatable __index", "getmetatable('').__index = {}", readonly},
      {"string methods through the metatable", "getmetatable('').__index.upper = nil", readonly},
      {"string method via a string", "local s = '' s.len = nil", "attempt to index"},
      {"every table among the globals", "for k, v in pairs(_G) do if type(v) == 'table' then rawset(v, 'x', 1) end end",
       readonly},
      {"vector metatable", "local mt = getmetatable(vector.create(1, 2, 3)) mt.__index = nil", "attempt to index"},
      {"byte code as text", "\x1bLua", "ошибка в тексте скрипта"},
      // 64-bit and complex literals would make cdata that are not vectors.
      {"64-bit integer literal", "local n = 1LL", "ошибка в тексте скрипта"},
      {"imaginary literal", "local n = 2i", "ошибка в тексте скрипта"},
      {"vector base metatable", "report(getmetatable(vector.one).__index)", "attempt to index"},
      {"huge string.rep", "string.rep('x', 2^31)", "resulting string too large"},
  };
  // A fresh harness per row keeps a write that wrongly succeeded from changing later rows.
  for (const Case& c : cases) {
    Harness harness;
    const std::string outcome = harness.run(c.source);
    EXPECT_TRUE(outcome.starts_with("error: ")) << c.name << ": " << outcome;
    // The expected text only has to appear somewhere in the message, because position prefixes and
    // details vary.
    EXPECT_NE(outcome.find(c.error), std::string::npos) << c.name << ": " << outcome;
  }
}

TEST(Sandbox, RuntimeHelpersAreOutOfReach) {
  Harness harness;
  // No global name begins with "__vx_", and neither a raw nor an ordinary read finds the runtime
  // table.
  EXPECT_EQ(harness.run("local found = false for k in pairs(_G) do found = found or k:sub(1, 5) == '__vx_' end "
                        "report(found, rawget(_G, '__vx_rt'), _G['__vx_rt'])"),
            "false | nil | nil");
  // Emitted code still reaches them.
  EXPECT_EQ(
      harness.run("local s = '' for k, v in {10, 20} do s ..= k .. '=' .. v .. ' ' end report(s, #'abc', 7 // 2)"),
      "1=10 2=20  | 3 | 3");
  const auto chunk = harness.host->load("probe", "x = 1");
  ASSERT_TRUE(chunk);
  // call_event looks only at the chunk's own functions, so the helper's name yields false, not an
  // error.
  EXPECT_EQ(harness.host->call_event(*chunk, "__vx_rt", {}).value_or(true), false);
}

TEST(Sandbox, ReadsSeeThroughFrozenTables) {
  Harness harness;
  // Reads through rawget and next work on frozen tables, so freezing blocks only writes.
  EXPECT_EQ(harness.run("report(rawget(math, 'pi') == math.pi, rawget(_G, 'print') == print, next(bit32) ~= nil)"),
            "true | true | true");
  EXPECT_EQ(harness.run("local n = 0 for k in pairs(string) do n = n + 1 end report(n > 10)"), "true");
  EXPECT_EQ(harness.run("report(table.isfrozen(_G), table.isfrozen(math), table.isfrozen({}))"), "true | true | false");
  EXPECT_EQ(harness.run("report(getmetatable('').__index == string, ('abc'):upper())"), "true | ABC");
  // A vector's metatable stays hidden. getmetatable gives false, so any field access on the result
  // fails.
  EXPECT_EQ(harness.run("report(getmetatable(vector.create(1, 2, 3)))"), "false");
}

TEST(Sandbox, ChunkGlobalsStayPrivate) {
  Harness harness;
  // Loading runs the chunk's top level, which defines secret and shared in that chunk's globals
  // only.
  ASSERT_TRUE(harness.host->load("one", "secret = 42 function shared() end"));
  EXPECT_EQ(harness.run("report(secret, shared, _G.secret, rawget(_G, 'secret'))"), "nil | nil | nil | nil");
  // A chunk may shadow a library name for itself only.
  ASSERT_TRUE(harness.host->load("shadow", "print = 5 math = nil"));
  // The other chunk's shadowing of print and math does not reach this run.
  EXPECT_EQ(harness.run("report(type(print), type(math))"), "function | table");
}

// The expected texts show the default harness's step limit of 200000. Other rows expect the
// library's own errors: "pattern too complex" and "stack overflow". The last row expects the run
// to survive, because its recursion ends without stopping the run.
TEST(Sandbox, UnboundedWorkInOneCallIsStopped) {
  struct Case {
    const char* name;
    const char* source;
    const char* expected;
  } cases[] = {
      {"backtracking pattern", "string.find(string.rep('a', 5000), '.-.-.-.-.-b')",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"deep pattern", "string.find(string.rep('a', 300), string.rep('a?', 300))", "pattern too complex"},
      {"sorting with a comparator that works hard",
       "local t = table.create(5000, 1) table.sort(t, function(a, b) for i = 1, 100 do end return false end)",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"preallocating a huge table", "table.create(1e9)", "error: скрипт остановлен: превышен лимит памяти"},
      {"a huge buffer", "buffer.create(2^29)", "error: скрипт остановлен: превышен лимит памяти"},
      // Either limit may come first: the copies are paid for in steps too.
      {"growing a string", "local s = 'x' while true do s = s .. s end", "error: скрипт остановлен: превышен лимит"},
      {"gsub with expanding replacement", "local s = string.rep('a', 100000) s:gsub('a', string.rep('b', 1000))",
       "error: скрипт остановлен: превышен лимит"},
      {"plain find of a long needle at every place",
       "string.find(string.rep('x', 400000), string.rep('x', 100000) .. 'y', 1, true)",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"pattern of a long literal run at every place",
       "string.find(string.rep('x', 100000), string.rep('x', 10000) .. 'y.')",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"concatenating many empty strings again and again",
       "local t = table.create(100000, '') for i = 1, 100000 do table.concat(t) end",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"foreachi with a library function as the callback",
       "local t = table.create(100000, 1) for i = 1, 100000 do table.foreachi(t, math.randomseed) end",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"foreach with a library function as the callback",
       "local t = {} for k = 1, 100000 do t[k] = k end for i = 1, 100000 do table.foreach(t, math.randomseed) end",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"split by a long separator", "string.split(string.rep('x', 400000), string.rep('x', 100000) .. 'y')",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"joining a long text again and again",
       "local s = string.rep('x', 1000000) for i = 1, 1e9 do local joined = s .. 'y' end",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"interpolating a long text again and again",
       "local s = string.rep('x', 1000000) for i = 1, 1e9 do local joined = `{s}y` end",
       "error: скрипт остановлен: превышен лимит шагов 200000"},
      {"deep recursion", "local function f(n) return f(n + 1) + 1 end f(1)", "stack overflow"},
      {"nested pcall recursion ends on the C stack guard", "local function f() pcall(f) end f() report('survived')",
       "survived"},
  };
  for (const Case& c : cases) {
    // A fresh harness per row gives each row the full step and memory budget.
    Harness harness;
    const std::string outcome = harness.run(c.source);
    // This is a substring match, so rows that end before naming which limit was hit accept either
    // limit.
    EXPECT_NE(outcome.find(c.expected), std::string::npos) << c.name << ": " << outcome;
  }
}

}  // namespace
}  // namespace vexa_script
