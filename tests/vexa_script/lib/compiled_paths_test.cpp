// The Lua fronts of hot library functions answer as the C functions behind
// them: each row runs a value through the fast path (plain numbers, vectors,
// short texts) and through the C function (the same number given as a text,
// which only the C function takes), in a loop long enough for the compiler to record it.

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::Harness;

// One check: a label for failure messages, a script for Harness::run, and the outcome it must
// give; values reported together appear joined by " | ", as expected strings such as "4 | 7 | 15 |
// 0" show.
struct Row {
  // Printed beside a failing check so the row can be found.
  const char* name;
  std::string source;
  std::string expected;  // starting with "error: ": only needs to appear in the outcome
};

// Reports whether fast(x) == slow(tostring(x)) held for every x of the loop.
std::string agree(const char* call_fast, const char* call_slow) {
  // Builds a loop of 601 passes, i from -300 to 300. x mixes a large fractional multiple with
  // Lua's floored i % 7 (0..6), so for i = -1 it is -12345.678 + 6 = -12339.678. y is i * 7919
  // reduced mod 2^32 and then shifted down by 2^31, so it stays in [-2^31, 2^31); for i = 1 it is
  // 7919 - 2147483648 = -2147475729. The ~= keeps only each call's first result, so rows that care
  // about a count wrap the call in select('#', ...).
  return std::string("local same = true for i = -300, 300 do local x = i * 12345.678 + i % 7 "
                     "local y = (i * 7919) % 4294967296 - 2147483648 if ") +
         call_fast + " ~= " + call_slow + " then same = false end end report(same)";
}

// Rows built with agree expect "true"; the others spell out the exact values or the error.
TEST(CompiledPaths, FastAndCFunctionsAgree) {
  const Row rows[] = {
      {"sqrt", agree("math.sqrt(math.abs(x))", "math.sqrt(tostring(math.abs(x)))"), "true"},
      {"floor", agree("math.floor(x / 3)", "math.floor(tostring(x / 3))"), "true"},
      {"sin", agree("math.sin(x)", "math.sin(tostring(x))"), "true"},
      {"band", agree("bit32.band(y, 0xF0F0F0F0)", "bit32.band(tostring(y), 0xF0F0F0F0)"), "true"},
      {"band of a product beyond 2^32", agree("bit32.band(y * 16777619, 0xFFFFFFFF)",
                                              "bit32.band(tostring(y * 16777619), 0xFFFFFFFF)"), "true"},
      {"bxor of negatives", agree("bit32.bxor(y, -x)", "bit32.bxor(tostring(y), -x)"), "true"},
      {"bnot", agree("bit32.bnot(y)", "bit32.bnot(tostring(y))"), "true"},
      {"lshift", agree("bit32.lshift(y, i % 32)", "bit32.lshift(tostring(y), i % 32)"), "true"},
      {"rshift", agree("bit32.rshift(y, i % 32)", "bit32.rshift(tostring(y), i % 32)"), "true"},
      {"btest", agree("bit32.btest(y, 1)", "bit32.btest(tostring(y), 1)"), "true"},
      {"band of three", agree("bit32.band(y, i * 7919, 0xFFF0FFF0)", "bit32.band(tostring(y), i * 7919, 0xFFF0FFF0)"), "true"},
      {"bor of three", agree("bit32.bor(y, i, 2^31)", "bit32.bor(tostring(y), i, 2^31)"), "true"},
      {"bxor of three", agree("bit32.bxor(y, i * 40503, -i)", "bit32.bxor(tostring(y), i * 40503, -i)"), "true"},
      {"three operands and more", "report(bit32.band(7, 6, 4), bit32.bor(1, 2, 4), bit32.bxor(1, 2, 4, 8), bit32.band(7, 6, 1.5))",
       "4 | 7 | 15 | 0"},
      {"string.format of integers", agree("string.format('p%d s%d!', i, y)", "string.format('p%d s%d!', tostring(i), y)"),
       "true"},
      {"string.format beyond the integer case",
       "report(string.format('%d|%d', 2^53, -2^53 - 2), string.format('%d', 1.5), string.format('100%%d %d', 3), "
       "string.format('%5d|', 42), string.format('plain'), string.format('%d', -0))",
       "9007199254740992|-9007199254740994 | 1 | 100%d 3 |    42| | plain | 0"},
      {"string.format with a missing integer", "\nreport(string.format('%d %d', 1))",
       "error: test:2: missing argument #3"},
      // A text longer than the fast path takes goes to the C function.
      {"upper and lower", agree("string.upper('Ab z\\255\\195\\169' .. i) .. string.lower('QzÉ' .. y)",
                                "string.upper(string.rep(' ', 200) .. 'Ab z\\255\\195\\169' .. i):sub(201) .. "
                                "string.lower(string.rep(' ', 200) .. 'QzÉ' .. y):sub(201)"),
       "true"},
      {"string.byte", agree("string.byte('a short text, Ω', i % 40 - 20)", "string.byte('a short text, Ω', tostring(i % 40 - 20))"),
       "true"},
      {"string.byte of a range", agree("select('#', string.byte('abcdefgh', i % 12 - 2, i % 9))",
                                       "select('#', string.byte('abcdefgh', tostring(i % 12 - 2), i % 9))"), "true"},
      {"string.sub", agree("string.sub('a short text', i % 30 - 15, i % 17 - 8)",
                           "string.sub('a short text', tostring(i % 30 - 15), i % 17 - 8)"), "true"},
      {"huge string positions saturate",
       "local s = 'abc' report(#s:sub(2^40), s:sub(-2^40, 2), s:sub(2, 2^40), select('#', s:byte(2^33)), s:byte(-2^40, 1))",
       "0 | ab | bc | 0 | 97"},
      {"string.find of a plain pattern", agree("string.find('a short text', ({'t', 'ho', '', 'zz', ' t'})[i % 5 + 1])",
                                              "string.find('a short text', ({'t', 'ho', '', 'zz', ' t'})[i % 5 + 1], tostring(1))"),
       "true"},
      {"string.find of special patterns", "local s = 'a.b+c' report(s:find('.'), s:find('%.'), s:find('+'), s:find('b+'))",
       "1 | 2 | 4 | 3 | 3"},
      {"string.sub to the end", agree("string.sub('a short text', i % 30 - 15)", "string.sub('a short text', tostring(i % 30 - 15))"),
       "true"},
      {"words at the edges and numbers just outside them",
       "report(bit32.band(2^32 - 1, 2^31), bit32.bor(-0, 0), bit32.bxor(2^32, 1), bit32.bnot(2^32 - 0.5), "
       "bit32.rshift(2^31, 31), bit32.lshift(2^32 - 1, 31), bit32.btest(2^32, 2^32), bit32.bor(2^31 + 0.5, 1))",
       "2147483648 | 0 | 1 | 0 | 1 | 2147483648 | false | 2147483649"},
      {"huge integers wrap, fractions go to C",
       "report(bit32.band(2^53 + 2, 2^32 - 1), bit32.band(-2^40 - 2^33 + 5, 2^32 - 1), bit32.bor(1.9, 0), "
       "bit32.bor(-0.5, 0), bit32.band(1/0, 1), bit32.band(0/0, 1))",
       "2 | 5 | 1 | 0 | 0 | 0"},
      {"vector functions round like floats",
       "local v = vector.create(1, 2, 3) local n = vector.normalize(v) "
       "report(vector.magnitude(v), vector.dot(v, vector.create(0.1, 0.2, 0.3)), n.x, vector.cross(v, n).z)",
       "3.7416574954986572 | 1.4000000953674316 | 0.26726123690605164 | 0"},
      {"errors keep the script's line and name", "local x = 1\nmath.sqrt({})",
       "error: test:2: invalid argument #1 to 'sqrt' (number expected, got table)"},
      {"vector errors too", "\nvector.magnitude(1)", "error: test:2: invalid argument #1 to 'magnitude' (vector expected, got number)"},
  };
  // One harness serves all rows, run one after another.
  Harness harness;
  for (const Row& row : rows) {
    // The outcome is the text the harness gives back for the script: the reported values or an
    // error message.
    const std::string outcome = harness.run(row.source);
    // Error rows match by substring, so the outcome may carry more text around the message.
    if (row.expected.starts_with("error: ")) {
      // substr(7) drops the 7-character "error: " prefix: "error: test:2: missing argument #3" is
      // searched for as "test:2: missing argument #3".
      EXPECT_NE(outcome.find(row.expected.substr(7)), std::string::npos) << row.name << ": " << outcome;
    } else {
      // Other rows must match the whole outcome, including every " | " separator and space.
      EXPECT_EQ(outcome, row.expected) << row.name;
    }
  }
}

}  // namespace
}  // namespace vexa_script
