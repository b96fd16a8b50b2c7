// The base, math and bit32 libraries.

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::Harness;
using testing::ScriptCase;

// tostring prints the shortest text that reads back as the same number: 1e20 and 2^53 in full
// digits, and inf for 1/0. A vector prints as its components separated by commas. tonumber accepts
// a 0x prefix, surrounding spaces and bases 2 to 36; a digit outside its base, such as '8' in base
// 8, gives nil.
TEST(BaseLibrary, ConversionsAndTypes) {
  const ScriptCase cases[] = {
      {"tostring of numbers", "report(tostring(0.1 + 0.2), tostring(1e20), tostring(2^53), tostring(1/0))",
       "0.30000000000000004 | 100000000000000000000 | 9007199254740992 | inf"},
      {"tostring of others", "report(tostring(nil), tostring(true), tostring(vector.create(1, 2.5, 3)))",
       "nil | true | 1, 2.5, 3"},
      {"tostring uses __tostring", "report(tostring(setmetatable({}, {__tostring = function() return 'me' end})))",
       "me"},
      {"__tostring must give a string", "tostring(setmetatable({}, {__tostring = function() return true end}))",
       "error: '__tostring' must return a string"},
      {"tonumber", "report(tonumber('0x10'), tonumber(' 5 '), tonumber('abc'), tonumber('1e2'))", "16 | 5 | nil | 100"},
      {"tonumber with base",
       "report(tonumber('10', 2), tonumber('ff', 16), tonumber('z', 36), tonumber('8', 8), tonumber('-7f', 16))",
       "2 | 255 | 35 | nil | -127"},
      {"tonumber base out of range", "tonumber('5', 99)",
       "error: invalid argument #2 to 'tonumber' (base out of range)"},
      {"type and typeof",
       "report(type(nil), type(vector.zero), typeof(vector.zero), type(buffer.create(1)), typeof(print))",
       "nil | vector | vector | buffer | function"},
      {"type needs an argument", "type()", "error: invalid argument #1 to 'type' (value expected)"},
  };
  // All rows run on one Harness, so each row loads a fresh chunk named "test" on the same machine.
  testing::expect_cases(cases);
}

// select(-1, ...) counts from the end, and select(0) is out of range. By default error() prefixes
// "test:1:", the Harness chunk name and line, while level 0 leaves it out. A number error object
// arrives under the runtime-error prefix; a table yields "error object is not a string". The
// hand-called ipairs iterator is blamed under its local name 'step'.
TEST(BaseLibrary, CallsErrorsAndRawAccess) {
  const ScriptCase cases[] = {
      {"select count and tail",
       "report(select('#', 1, nil, 3)) report(select(2, 'a', 'b', 'c')) report(select(-1, 'a', 'b'))", "3; b | c; b"},
      {"select zero", "select(0)", "error: invalid argument #1 to 'select' (index out of range)"},
      {"pcall success and failure", "report(pcall(function(a) return a * 2 end, 21)) report(pcall(error, 'x'))",
       "true | 42; false | x"},
      {"xpcall handler sees the message", "report(xpcall(error, function(m) return 'handled: ' .. m end, 'boom'))",
       "false | handled: boom"},
      {"xpcall passes arguments", "report(xpcall(function(a, b) return a + b end, print, 2, 3))", "true | 5"},
      {"error with position", "error('msg')", "error: test:1: msg"},
      {"error without position", "report(pcall(error, 'msg', 0))", "false | msg"},
      {"error with a table", "error({})", "error: error object is not a string"},
      {"error with a number", "error(42)", "error: ошибка выполнения скрипта: 42"},
      {"ipairs iterator called by hand", "local step = ipairs({}) step(5, 1)",
       "error: invalid argument #1 to 'step' (table expected, got number)"},
      {"assert passes values", "report(assert(1, 'x'))", "1 | x"},
      {"assert fails", "assert(false)", "error: assertion failed!"},
      {"assert custom message", "report(pcall(assert, nil, 'custom'))", "false | custom"},
      {"raw access",
       "local t = setmetatable({}, {__index = function() return 'meta' end}) "
       "report(t.x, rawget(t, 'x'), rawequal(t, t), rawlen({1, 2}), rawlen('abc'))",
       "meta | nil | true | 2 | 3"},
      {"rawset returns the table", "local t = {} report(rawset(t, 'k', 'v') == t, t.k)", "true | v"},
      {"ipairs stops at nil", "local n = 0 for i, v in ipairs({1, 2, nil, 4}) do n = n + v end report(n)", "3"},
      {"next on empty", "report(next({}))", "nil"},
      {"protected metatable",
       "local t = setmetatable({}, {__metatable = 'locked'}) report(getmetatable(t)) setmetatable(t, {})",
       "error: cannot change a protected metatable"},
      {"setmetatable wants a table", "setmetatable({}, 5)",
       "error: invalid argument #2 to 'setmetatable' (nil or table expected, got number)"},
      {"gcinfo counts kilobytes", "report(gcinfo() > 0)", "true"},
      {"print is harmless", "print('from a script', 1, nil) report('printed')", "printed"},
  };
  testing::expect_cases(cases);
}

// round takes halves away from zero (2.5 to 3, -2.5 to -3), and modf splits -2.5 into -2 and -0.5.
// noise is 0 at integer points and, over 200 samples, stays within [-1, 1] with more than 150
// distinct values. random() lies in [0, 1), random(m) is an integer from 1 to m, and random(m, n)
// runs from m to n. An empty interval is blamed on the argument that makes it empty.
TEST(MathLibrary, Functions) {
  const ScriptCase cases[] = {
      {"clamp", "report(math.clamp(5, 1, 3), math.clamp(-1, 0, 1), math.clamp(0.5, 0, 1))", "3 | 0 | 0.5"},
      {"clamp bounds", "math.clamp(1, 3, 2)",
       "error: invalid argument #3 to 'clamp' (max must be greater than or equal to min)"},
      {"sign", "report(math.sign(-2), math.sign(0), math.sign(3))", "-1 | 0 | 1"},
      {"round half away from zero", "report(math.round(2.5), math.round(-2.5), math.round(2.4))", "3 | -3 | 2"},
      {"floor ceil abs", "report(math.floor(-1.5), math.ceil(1.2), math.abs(-3))", "-2 | 2 | 3"},
      {"min and max", "report(math.max(1, 5, 3), math.min(4, -2, 8))", "5 | -2"},
      {"max needs a number", "math.max()", "error: invalid argument #1 to 'max' (number expected, got no value)"},
      {"log with base", "report(math.log(8, 2), math.log(100, 10), math.log(1))", "3 | 2 | 0"},
      {"constants", "report(math.huge == 1/0, math.pi > 3.14159 and math.pi < 3.1416)", "true | true"},
      {"fmod modf", "report(math.fmod(7, 3), math.modf(-2.5))", "1 | -2 | -0.5"},
      {"lerp", "report(math.lerp(2, 4, 0.5), math.lerp(0, 10, 1))", "3 | 10"},
      {"noise is zero on the lattice", "report(math.noise(1, 2, 3), math.noise(0), math.noise(-4, 7))", "0 | 0 | 0"},
      {"noise stays in range and varies",
       "local lo, hi, distinct = 1, -1, {} for i = 1, 200 do local n = math.noise(i * 0.37, i * 0.11, i * 0.05) "
       "lo = math.min(lo, n) hi = math.max(hi, n) distinct[n] = true end "
       "local count = 0 for _ in pairs(distinct) do count = count + 1 end report(lo >= -1, hi <= 1, count > 150)",
       "true | true | true"},
      {"random ranges",
       "local ok = true for i = 1, 200 do local a, b, c = math.random(), math.random(5), math.random(-3, 3) "
       "ok = ok and a >= 0 and a < 1 and b >= 1 and b <= 5 and b % 1 == 0 and c >= -3 and c <= 3 end report(ok)",
       "true"},
      {"random seed repeats the sequence",
       "math.randomseed(42) local a = {math.random(1, 1000), math.random()} "
       "math.randomseed(42) local b = {math.random(1, 1000), math.random()} report(a[1] == b[1], a[2] == b[2])",
       "true | true"},
      {"random empty interval", "math.random(0)", "error: invalid argument #1 to 'random' (interval is empty)"},
      {"random reversed interval", "math.random(2, 1)", "error: invalid argument #2 to 'random' (interval is empty)"},
      {"random too many arguments", "math.random(1, 2, 3)", "error: wrong number of arguments"},
  };
  testing::expect_cases(cases);
}

// Each Harness builds its own machine. second is seeded with 7 before first draws ten more
// numbers, yet second's next two draws must equal first's two draws after the same seed.
TEST(MathLibrary, EachMachineHasItsOwnGenerator) {
  Harness first;
  Harness second;
  const char* draw = "math.randomseed(7) report(math.random(1, 1000000), math.random(1, 1000000))";
  const std::string from_first = first.run(draw);
  // Drawing on one machine must not move the other's sequence.
  ASSERT_TRUE(second.host->load("seed", "math.randomseed(7)"));
  first.run("for i = 1, 10 do math.random() end");
  EXPECT_EQ(second.run("report(math.random(1, 1000000), math.random(1, 1000000))"), from_first);
}

// Results are unsigned 32-bit. band() with no arguments gives all ones, -1 wraps to 4294967295,
// lshift by 32 gives 0, and a negative count reverses direction, so rshift(8, -1) is 16. arshift
// copies the top bit: -16 is 0xFFFFFFF0, which becomes 0xFFFFFFFC = 4294967292. extract's width
// defaults to 1. A field reaching past bit 31 errors even at huge positions such as 2^31. byteswap
// turns 0x01020304 into 0x04030201 = 67305985. 2^40 + 5 reduces to 5, 1.9 truncates to 1, and NaN
// gives 0.
TEST(Bit32Library, Operations) {
  const ScriptCase cases[] = {
      {"and or xor", "report(bit32.band(0xF0, 0x3C), bit32.bor(1, 2, 4), bit32.bxor(5, 3))", "48 | 7 | 6"},
      {"not and negative wrap", "report(bit32.bnot(0), bit32.band(-1), bit32.band())",
       "4294967295 | 4294967295 | 4294967295"},
      {"shifts", "report(bit32.lshift(1, 31), bit32.rshift(0x80000000, 31), bit32.lshift(1, 32), bit32.rshift(8, -1))",
       "2147483648 | 1 | 0 | 16"},
      {"arithmetic shift", "report(bit32.arshift(0x80000000, 31), bit32.arshift(-16, 2), bit32.arshift(16, 2))",
       "4294967295 | 4294967292 | 4"},
      {"rotates", "report(bit32.lrotate(0x80000001, 1), bit32.rrotate(3, 1))", "3 | 2147483649"},
      {"extract and replace", "report(bit32.extract(0xF0, 4, 4), bit32.replace(0, 15, 4, 4), bit32.extract(5, 0))",
       "15 | 240 | 1"},
      {"extract past the word", "bit32.extract(1, 31, 2)", "error: trying to access non-existent bits"},
      {"extract at a huge field", "bit32.extract(1, 2^31, 2^31)", "error: trying to access non-existent bits"},
      {"replace at a huge field", "bit32.replace(1, 1, 2^31 - 1, 2)", "error: trying to access non-existent bits"},
      {"counts and byteswap",
       "report(bit32.countlz(1), bit32.countrz(8), bit32.countlz(0), bit32.byteswap(0x01020304))",
       "31 | 3 | 32 | 67305985"},
      {"btest", "report(bit32.btest(1, 2), bit32.btest(3, 2))", "false | true"},
      {"huge and fractional inputs", "report(bit32.band(2^40 + 5), bit32.bor(1.9), bit32.band(0/0))", "5 | 1 | 0"},
  };
  testing::expect_cases(cases);
}

}  // namespace
}  // namespace vexa_script
