// Language and library behaviours where plain Lua 5.1 differs from Luau and
// real scripts notice: each row is what Luau gives.

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::ScriptCase;

// Luau's const binds a name once and refuses every form of reassignment, including compound,
// multiple and function-statement assignment. It is refused before the script runs, because the
// inner-function row never calls g. Shadowing locals, parameters and table fields stay writable.
// The "2; 5" row shows two separate report calls joined by "; ". The last row shows const still
// works as an ordinary variable name.
TEST(LuauFidelity, ConstDeclarations) {
  // Error outcomes here spell out only part of the message, such as "error: Variable 'x' is
  // constant". The first refusal carries the full text with its line.
  const ScriptCase cases[] = {
      {"const binds a value", "const x = 5 report(x)", "5"},
      {"several names", "const a, b = 1, 2 report(a + b)", "3"},
      {"const function", "const function f() return 7 end report(f())", "7"},
      {"assignment refused", "const x = 5\nx = 6",
       "error: test:2: Variable 'x' is constant and may not be reassigned"},
      {"compound assignment refused", "const x = 5 x += 1", "error: Variable 'x' is constant"},
      {"one of several targets", "const x = 5 local y y, x = 1, 2", "error: Variable 'x' is constant"},
      {"function statement refused", "const f = 1 function f() end", "error: Variable 'f' is constant"},
      {"assignment from an inner function refused", "const x = 1 local function g() x = 2 end",
       "error: Variable 'x' is constant"},
      {"const function refused too", "const function f() end f = nil", "error: Variable 'f' is constant"},
      {"a shadowing local may change", "const x = 5 do local x = 1 x = 2 report(x) end report(x)", "2; 5"},
      {"a parameter shadows", "const x = 5 local function g(x) x = 3 return x end report(g(1), x)", "3 | 5"},
      {"fields of a const table may change", "const t = {} t.a = 1 report(t.a)", "1"},
      {"outside its block the name is free again", "do const x = 1 end x = 2 report(x)", "2"},
      {"const stays a plain name", "local const = 3 const = const + 1 report(const)", "4"},
      {"const needs a value", "const x", "error: Expected '='"},
  };
  testing::expect_cases(cases);
}

// Explicit type arguments are written f<<T>>(args). The parser must skip the type list even where
// its closing >>> runs into a nested generic's >, yet still read a<b as a comparison. A type list
// not followed by a call is an error. The last row checks that an unknown escape drops the
// backslash and keeps the character, so 'C:\Users' becomes C:Users.
TEST(LuauFidelity, ExplicitTypeArgumentsAndEscapes) {
  const ScriptCase cases[] = {
      {"call", "local function id(x) return x end report(id<<number>>(5))", "5"},
      {"nested generic types", "local function id(x) return x end report(id<<{number}, Map<string, number>>>(1))",
       "1"},
      {"method call", "local t = {f = function(self, x) return x * 2 end} report(t:f<<number>>(4))", "8"},
      {"comparison still parses", "local a, b = 1, 2 report(a < b, a<b)", "true | true"},
      {"type arguments need a call", "local function id(x) return x end local y = id<<number>>",
       "error: after type arguments"},
      {"unknown escape keeps the character", "report('\\q', 'C:\\Users', '\\%d')", "q | C:Users | %d"},
  };
  testing::expect_cases(cases);
}

// In the gsub row, 'b*' over 'abc' makes four replacements: the empty match before a, the b
// itself, the empty match between b and c, and the empty match at the end, giving -a--c-. gmatch
// walks the same four matches and yields <><b><><>.
TEST(LuauFidelity, StringLibrary) {
  // %s takes only strings and numbers: tables and nil raise argument #2 errors, numbers are
  // written as tostring writes them, and zero bytes survive width padding.
  const ScriptCase cases[] = {
      {"%s refuses tables", "string.format('%s', {})",
       "error: invalid argument #2 to 'format' (string expected, got table)"},
      {"%s refuses nil", "string.format('%s', nil)", "error: (string expected, got nil)"},
      {"%s writes numbers", "report(string.format('%s|%s', 1.5, 10))", "1.5|10"},
      {"%s keeps zero bytes", "report(#string.format('%s', 'a\\0b'), string.format('%5s', 'a\\0b') == '  a\\0b')",
       "3 | true"},
      {"%s width and precision", "report(string.format('[%-5s][%5s][%.2s][%-4.1s]', 'ab', 'ab', 'abc', 'xyz'))",
       "[ab   ][   ab][ab][x   ]"},
      {"%* still takes anything", "report(string.format('%*', {}) ~= nil)", "true"},
      {"gsub replaces the empty match after a match", "report(('abc'):gsub('b*', '-'))", "-a--c- | 4"},
      {"gsub empty pattern", "report(('ab'):gsub('', '.'))", ".a.b. | 3"},
      {"gmatch yields the empty match after a match",
       "local t = {} for m in ('abc'):gmatch('b*') do t[#t + 1] = '<' .. m .. '>' end report(table.concat(t))",
       "<><b><><>"},
      {"%z matches a zero byte", "report(('a\\0b'):find('%z'), (('a\\0b'):gsub('%Z', 'x')) == 'x\\0x')",
       "2 | true"},
  };
  testing::expect_cases(cases);
}

// Positions outside 1..#t+1 store or read there without shifting or failing. Inserting at 5 into
// {1, 2} leaves #t at 2 with t[5] = x. Removing at 5 or at 0 returns no value at all, while
// removing at #t + 1 returns a single nil. vector.lerp at 0.5 halves each component, giving <1, 2,
// 4>.
TEST(LuauFidelity, TableAndMathLibraries) {
  const ScriptCase cases[] = {
      {"insert past the end stores there", "local t = {1, 2} table.insert(t, 5, 'x') report(#t, t[5])", "2 | x"},
      {"insert at zero stores there", "local t = {1} table.insert(t, 0, 'y') report(#t, t[0], t[1])", "1 | y | 1"},
      {"insert inside shifts", "local t = {1, 2} table.insert(t, 1, 0) report(table.concat(t, ','))", "0,1,2"},
      {"remove past the end gives nothing",
       "local t = {1, 2} report(select('#', table.remove(t, 5)), select('#', table.remove(t, 0)), #t)",
       "0 | 0 | 2"},
      {"remove just past the end gives nil", "local t = {1} report(select('#', table.remove(t, 2)), #t)", "1 | 1"},
      {"find honours __eq",
       "local mt = {__eq = function(a, b) return a.id == b.id end} "
       "local a, b = setmetatable({id = 1}, mt), setmetatable({id = 1}, mt) report(table.find({5, a}, b))",
       "2"},
      {"constants", "report(math.tau == 2 * math.pi, math.e, math.phi, math.sqrt2, math.nan ~= math.nan)",
       "true | 2.718281828459045 | 1.618033988749895 | 1.4142135623730951 | true"},
      {"vector.lerp", "report(vector.lerp(vector.create(0, 0, 0), vector.create(2, 4, 8), 0.5))", "<1, 2, 4>"},
      {"vector.lerp lands on the end", "report(vector.lerp(vector.create(1, 1, 1), vector.create(3, 3, 3), 1))",
       "<3, 3, 3>"},
  };
  testing::expect_cases(cases);
}

// The utf8 functions reject UTF-16 surrogates and continuation bytes that follow no lead byte.
// utf8.len then answers nil plus the byte position of the first bad sequence. In the first row, a
// takes one byte and U+D7FF takes three, so the surrogate starts at byte 5. The last row sums a, П
// and € as 97 + 1055 + 8364 = 9516.
TEST(LuauFidelity, Utf8RefusesSurrogatesAndStrayBytes) {
  const ScriptCase cases[] = {
      {"len of a surrogate", "report(utf8.len('a\\u{D7FF}\\xED\\xA0\\x80'))", "nil | 5"},
      {"len of a stray continuation byte", "report(utf8.len('a\\x80'))", "nil | 2"},
      {"codepoint of a surrogate", "utf8.codepoint('\\xED\\xBF\\xBF')", "error: invalid UTF-8 code"},
      {"codes over a stray continuation byte", "for _ in utf8.codes('a\\x80') do end", "error: invalid UTF-8 code"},
      {"codes over a leading continuation byte", "for _ in utf8.codes('\\x80a') do end", "error: invalid UTF-8 code"},
      {"valid text still walks", "local n = 0 for _, c in utf8.codes('aП€') do n = n + c end report(n)", "9516"},
  };
  testing::expect_cases(cases);
}

// With base 10, tonumber reads fractions, exponents and spaces like plain tonumber. Other bases
// take integers only, and no form reads a 0b prefix. Vector arithmetic gives way to a table's
// metamethod on either side. __tostring may return a number. error and assert prefix string
// messages with test:N: but pass other values on unchanged.
TEST(LuauFidelity, BaseLibrary) {
  // xpcall(loop, loop) makes the overflowing function its own handler. The overflow inside the
  // handler must end the call with false and "error in error handling" instead of recursing
  // further.
  const ScriptCase cases[] = {
      {"tonumber base 10 reads like tonumber",
       "report(tonumber('1.5', 10), tonumber('1e2', 10), tonumber(' 7 ', 10), tonumber('z', 10), tonumber(3, 10))",
       "1.5 | 100 | 7 | nil | 3"},
      {"tonumber other bases stay integral", "report(tonumber('ff', 16), tonumber('1.5', 16))", "255 | nil"},
      {"tonumber reads no binary", "report(tonumber('0b101'), tonumber(' -0B1'), tonumber('0x10'), tonumber('-ff', 16))",
       "nil | nil | 16 | -255"},
      {"a vector gives a table's arithmetic its turn",
       "local t = setmetatable({}, {__mul = function() return 'mul' end, __add = function() return 'add' end, "
       "__div = function() return 'div' end}) local v = vector.create(1, 2, 3) "
       "report(v * t, t * v, v + t, v / t)",
       "mul | mul | add | div"},
      {"a vector beside a table without the metamethod", "local v = vector.create(1, 2, 3) local x = v * {}",
       "error: attempt to perform arithmetic (mul) on vector and table"},
      {"__tostring may answer a number",
       "local t = setmetatable({}, {__tostring = function() return 4.5 end}) report(tostring(t), `{t}`, "
       "string.format('%*', t))",
       "4.5 | 4.5 | 4.5"},
      {"__tostring answering a table fails",
       "tostring(setmetatable({}, {__tostring = function() return {} end}))",
       "error: '__tostring' must return a string"},
      {"error adds the position", "local ok, m = pcall(function()\nerror('boom')\nend) report(m)", "test:2: boom"},
      {"assert adds the position", "local ok, m = pcall(function()\n\nassert(false, 'bad')\nend) report(m)",
       "test:3: bad"},
      {"assert without a message", "local ok, m = pcall(function() assert(nil) end) report(m)",
       "test:1: assertion failed!"},
      {"assert passes other values on", "local ok, m = pcall(function() assert(false, {code = 7}) end) report(m.code)",
       "7"},
      {"buffers print with their address",
       "local b = buffer.create(1) report(tostring(b):match('^buffer: 0x%x+$') ~= nil, "
       "(`{b}`):match('^buffer: 0x%x+$') ~= nil)",
       "true | true"},
      {"buffers are named in the helpers' errors", "local s = 'x' .. buffer.create(1)",
       "error: attempt to concatenate string with buffer"},
      {"# needs a number from __len", "report(#setmetatable({}, {__len = function() return 'x' end}))",
       "error: '__len' must return a number"},
      {"__newindex receives nil and NaN keys",
       "local log = {} local t = setmetatable({}, {__newindex = function(_, k) "
       "log[#log + 1] = k == nil and 'nil' or (k ~= k and 'nan' or '?') end}) "
       "t[nil] = 1 t[0/0] = 2 report(table.concat(log, ','))",
       "nil,nan"},
      {"# takes the number from __len", "report(#setmetatable({}, {__len = function() return 3 end}))", "3"},
      {"a handler that overflows ends at once",
       "local function loop() return 1 + loop() end report(xpcall(loop, loop))", "false | error in error handling"},
  };
  testing::expect_cases(cases);
}

// Library errors name the function that raised them. Operator errors carry the line the operator
// is on, also when the expression is a returned tail value. A raised number or table reaches pcall
// unchanged, with no position added.
TEST(LuauFidelity, ErrorsNameTheFunctionAndTheLine) {
  // The probe row calls every global function, and every function of the seven listed libraries,
  // with a single nil. It skips report, fail and give, and collects each name whose error message
  // contains the quoted '?' placeholder. It passes only when that list is empty, which reports as
  // "0 | ".
  const ScriptCase cases[] = {
      {"straight from pcall", "report(pcall(math.abs, nil))",
       "false | invalid argument #1 to 'abs' (number expected, got nil)"},
      {"straight from pcall, a base function", "report(pcall(tonumber, 'ff', 99))",
       "false | invalid argument #2 to 'tonumber' (base out of range)"},
      {"straight from pcall, pairs", "report(pcall(pairs, nil))",
       "false | invalid argument #1 to 'pairs' (table expected, got nil)"},
      {"no library function goes unnamed",
       "local unnamed = {} local function probe(name, f) local ok, m = pcall(f, nil) "
       "if not ok and type(m) == 'string' and m:find(\"'?'\", 1, true) then unnamed[#unnamed + 1] = name end end "
       "for k, v in pairs(_G) do if type(v) == 'function' and k ~= 'report' and k ~= 'fail' and k ~= 'give' then "
       "probe(k, v) end end "
       "for _, lib in ipairs({'string', 'table', 'math', 'utf8', 'bit32', 'buffer', 'vector'}) do "
       "for k, v in pairs(_G[lib]) do if type(v) == 'function' then probe(lib .. '.' .. k, v) end end end "
       "table.sort(unnamed) report(#unnamed, table.concat(unnamed, ','))",
       "0 | "},
      {"a tail call", "report(pcall(function() return string.rep() end))",
       "false | invalid argument #1 to 'rep' (string expected, got no value)"},
      {"a call in a line", "local ok, m = pcall(function()\nlocal x = math.abs(nil) return x end) report(m)",
       "test:2: invalid argument #1 to 'abs' (number expected, got nil)"},
      {"// returned", "report(pcall(function()\nreturn {} // 2 end))",
       "false | test:2: attempt to perform arithmetic (idiv) on table and number"},
      {"# returned", "report(pcall(function()\nreturn #setmetatable({}, {__len = function() return 'x' end}) end))",
       "false | test:2: '__len' must return a number"},
      {"concatenation returned", "report(pcall(function()\nreturn 'a' .. {} end))",
       "false | test:2: attempt to concatenate string with table"},
      {"interpolation of a bad __tostring returned",
       "report(pcall(function()\nreturn `{setmetatable({}, {__tostring = function() return {} end})}` end))",
       "false | test:2: '__tostring' must return a string"},
      {"a number raised stays a number", "local ok, m = pcall(function() error(42) end) report(type(m), m)",
       "number | 42"},
      {"a table raised stays the table", "local e = {} local ok, m = pcall(function() error(e) end) report(m == e)",
       "true"},
  };
  testing::expect_cases(cases);
}

// Orderings whose sides may be long texts go through a helper: its answers,
// metamethods and errors must be the VM's, at the script's line.
TEST(LuauFidelity, OrderingsOfTextsAndOtherValues) {
  const ScriptCase cases[] = {
      {"long texts with a common prefix",
       "local a = string.rep('a', 100) local b = a .. 'b' "
       "report(a < b, a <= b, a > b, a >= b, b < a, a < a, a <= a, a >= a)",
       "true | true | false | false | false | false | true | true"},
      {"long texts that differ early",
       "local a = 'b' .. string.rep('a', 100) local b = 'a' .. string.rep('z', 200) report(a < b, a > b, b <= a)",
       "false | true | true"},
      {"bytes above 127 sort after letters",
       "local a = string.rep('\\200', 100) local b = string.rep('a', 100) report(a < b, b < a)", "false | true"},
      {"a long and a short text", "local a = string.rep('a', 100) report(a < 'b', 'a' < a, a >= 'a')",
       "true | true | true"},
      {"numbers", "local x, y = 1, 2 report(x < y, x <= y, x > y, x >= y, y >= y)",
       "true | true | false | false | true"},
      {"operands evaluated in order",
       "local seen = {} local function v(n) seen[#seen + 1] = n return n end "
       "local r = v(2) > v(1) report(r, table.concat(seen, ','))",
       "true | 2,1"},
      {"__lt and __le of tables",
       "local mt = {__lt = function(a, b) return a.v < b.v end} "
       "local a, b = setmetatable({v = 1}, mt), setmetatable({v = 2}, mt) report(a < b, a > b, a <= b, b <= a)",
       "true | false | true | false"},
      {"a number and a text", "report(pcall(function()\nlocal a, b = 1, 'x' return a < b end))",
       "false | test:2: attempt to compare number with string"},
      {"a number greater than a table", "report(pcall(function()\nlocal a, b = 1, {}\nreturn a > b end))",
       "false | test:3: attempt to compare table with number"},
      {"two tables without a metamethod",
       "local ok, m = pcall(function()\nlocal a, b = {}, {} if a <= b then end end) report(m)",
       "test:2: attempt to compare two table values"},
      {"nil in a loop condition", "local ok, m = pcall(function() local n\nwhile 1 < n do end end) report(m)",
       "test:2: attempt to compare number with nil"},
      {"two vectors", "local v = vector.create(1, 2, 3)\nlocal ok, m = pcall(function()\nreturn v < v end) report(m)",
       "test:3: attempt to compare vector < vector"},
      {"an ordering over several lines, at its second operand",
       "local ok, m = pcall(function() local a, b = 1, {}\nreturn a\n<\nb end) report(m)",
       "test:4: attempt to compare number with table"},
  };
  testing::expect_cases(cases);
}

// A constructor's length is Luau's: its array part holds the list items (a
// trailing call's or `...`'s values all counted, and at least one slot for
// it); `#` is the last slot when that is not nil, else the border Luau's
// search meets. Lengths as Luau 0.7 gives them.
TEST(LuauFidelity, ConstructorLengths) {
  // Helpers prepended to every shape: pair gives nil, 3; none gives nothing; three gives 1, nil,
  // 3; o:f gives 1, nil.
  constexpr const char* functions =
      "local function pair() return nil, 3 end local function none() end "
      "local function three() return 1, nil, 3 end local o = {f = function(self) return 1, nil end} ";
  // A constructor expression and the length # must report for it.
  struct Shape {
    const char* constructor;
    int length;
  };
  // {1, pair()} holds 1, nil, 3; its last slot is set, so # is 3. {pair(), 7} cuts pair() to its
  // first value, giving nil, 7 and a length of 2. In {(pair())} the parentheses cut the call to a
  // single nil, so the length is 0.
  const Shape shapes[] = {
      {"{'alo', nil, 45, print, nil}", 4},
      {"{1, nil, 3, nil}", 3},
      {"{1, nil, 3}", 3},
      {"{nil, nil, 3}", 3},
      {"{nil, nil, 3, nil}", 3},
      {"{1, 2, nil, 4, nil, nil}", 4},
      {"{1, nil}", 1},
      {"{nil}", 0},
      {"{nil, 2}", 2},
      {"{'a', nil, 'c', x = 1}", 3},
      {"{1, nil, 3, [4] = 4}", 4},
      {"{1, pair()}", 3},
      {"{1, 2, none()}", 2},
      {"{none()}", 0},
      {"{x = 1, three()}", 3},
      {"{o:f()}", 1},
      {"{(pair())}", 0},
      {"{pair(), 7}", 2},
  };
  testing::Harness harness;
  for (const Shape& shape : shapes) {
    // Each shape runs as its own script made of the helper prefix and then report(#constructor).
    // For example, report(#{1, pair()}) must give the decimal text "3".
    const std::string source = std::string(functions) + "report(#" + shape.constructor + ")";
    EXPECT_EQ(harness.run(source), std::to_string(shape.length)) << shape.constructor;
  }
  // va(nil, 5) fills {1, nil, ...} with 1, nil, nil, 5, so # is 4; va() leaves only 1, nil and
  // gives 1.
  const ScriptCase varargs[] = {
      {"three values", "local function va(...) return #{...} end report(va(1, nil, 3))", "3"},
      {"no values", "local function va(...) return #{...} end report(va(), va(nil, nil))", "0 | 0"},
      {"after fixed items", "local function va(...) return #{1, nil, ...} end report(va(nil, 5), va())", "4 | 1"},
      {"trailing nils", "local function va(...) return #{...} end report(va(1, nil, 3, nil, nil))", "3"},
  };
  testing::expect_cases(varargs);
}

// Nil list items leave their slot empty without disturbing keyed entries, evaluation order or
// later appends. A trailing call's 3, nil, 5 lands in slots 3 to 5, so # is 5. table.sort reaches
// the hole and fails on the comparison, with plain < or an order function, and also for a nil that
// comes from a trailing call.
TEST(LuauFidelity, ListItemsThatAreNil) {
  const ScriptCase cases[] = {
      {"keyed entries and order survive",
       "local log = {} local function f(x) log[#log + 1] = x return x end "
       "local t = {f(1), nil, f(3), k = f('k'), [10] = f(10)} report(t[1], t[2], t[3], t.k, t[10], table.concat(log, ','))",
       "1 | nil | 3 | k | 10 | 1,3,k,10"},
      {"a trailing call's values all arrive", "local function f() return 3, nil, 5 end local t = {1, nil, f()} "
       "report(t[1], t[3], t[4], t[5], #t)",
       "1 | 3 | nil | 5 | 5"},
      {"the table keeps working as a list", "local t = {1, nil, 3, nil} t[#t + 1] = 'x' table.insert(t, 'y') "
       "report(t[4], t[5], #t)",
       "x | y | 5"},
      {"sort meets the nil", "table.sort({1, nil, 3})", "error: attempt to compare nil with number"},
      {"sort with an order function meets the nil",
       "table.sort({1, nil, 3}, function(a, b) return a < b end)", "error: attempt to compare"},
      {"sort meets the nil of a trailing call", "local function f() return nil, 3 end table.sort({1, f()})",
       "error: attempt to compare"},
  };
  testing::expect_cases(cases);
}

// When a constructor names the same key twice, the entry written last wins. A list item, though,
// beats an [n] = entry for its index whether that entry comes before or after it. Every value is
// still evaluated in source order, so the log reads 1,2,3,4 even though f(1) and f(3) lose.
TEST(LuauFidelity, RepeatedKeysInAConstructor) {
  const ScriptCase cases[] = {
      {"the last named entry wins over a computed one", "local function f() return 2 end "
       "report(({a = 1, a = f(), a = 3}).a)", "3"},
      {"a computed last entry wins", "local function f() return 2 end report(({a = 1, a = f()}).a)", "2"},
      {"a list item wins over a keyed entry before it", "local function f() return 2 end report(({[1] = f(), 9})[1])",
       "9"},
      {"a list item wins over a keyed entry after it", "report(({9, [1] = 5})[1], ({7, 8, [2] = 'x'})[2])", "9 | 8"},
      {"keyed text and name are the same key", "local function f() return 2 end report(({['a'] = f(), a = false}).a)",
       "false"},
      {"losing values are still evaluated, in order",
       "local log = {} local function f(x) log[#log + 1] = x return x end "
       "local t = {a = f(1), b = f(2), a = 'last', [1] = f(3), f(4)} report(t.a, t[1], table.concat(log, ','))",
       "last | 4 | 1,2,3,4"},
  };
  testing::expect_cases(cases);
}

// A step that is not above zero counts downwards, NaN included. For i = 10, 1, 0/0 the loop is
// entered because 10 is not below 1; then i becomes NaN, which passes no comparison, so the body
// runs once. For i = 1, 10, 0/0 the loop is never entered. An infinite step passes the limit after
// the first pass, since 1 + inf is above 10.
TEST(LuauFidelity, NumericForWithAnyStep) {
  // The last row uses a zero step with no break, so the loop ends only when the harness's step
  // limit stops it with the row's expected error text.
  const ScriptCase cases[] = {
      {"infinite step runs once", "local n = 0 for i = 1, 10, math.huge do n = n + 1 end report(n)", "1"},
      {"NaN step runs once when the limit is below", "local n = 0 for i = 10, 1, 0/0 do n = n + 1 end report(n)", "1"},
      {"NaN step skips when the limit is above", "local n = 0 for i = 1, 10, 0/0 do n = n + 1 end report(n)", "0"},
      {"literal infinite step", "local n, v = 0 for i = 3, 10, 1/0 do n = n + 1 v = i end report(n, v)", "1 | 3"},
      {"each pass has its own variable",
       "local fs, s = {}, 1 for i = 1, 3, s do fs[#fs + 1] = function() return i end end report(fs[1](), fs[3]())",
       "1 | 3"},
      {"downwards", "local t, s = {}, -2 for i = 5, 1, s do t[#t + 1] = i end report(table.concat(t, ','))", "5,3,1"},
      {"continue and break",
       "local s, t = 2, {} for i = 1, 9, s do if i == 3 then continue end if i == 7 then break end "
       "t[#t + 1] = i end report(table.concat(t, ','))",
       "1,5"},
      {"assigning the variable does not steer the loop",
       "local s, n = 1, 0 for i = 1, 3, s do i = 10 n = n + 1 end report(n)", "3"},
      {"return from inside", "local function f(s) for i = 1, 5, s do if i > 2 then return i end end end report(f(1))",
       "3"},
      {"step must be a number", "local s = {} for i = 1, 2, s do end", "error: 'for' step must be a number"},
      // A step that is not above zero counts downwards: a zero step enters the
      // loop when the start is not below the limit, and stays on the start.
      {"literal zero step upwards runs zero times", "local n = 0 for i = 1, 10, 0 do n = n + 1 end report(n)", "0"},
      {"zero step downwards is entered",
       "local n, v = 0 for i = 10, 1, 0 do n = n + 1 v = i if n == 3 then break end end report(n, v)", "3 | 10"},
      {"zero step at the limit is entered",
       "local n = 0 for i = 5, 5, 0 do n = n + 1 if n == 2 then break end end report(n)", "2"},
      {"computed zero steps", "local s, n = 0, 0 for i = 1, 10, s do n = n + 1 end "
       "for i = 10, 1, -s do n = n + 1 if n == 4 then break end end report(n)", "4"},
      {"a zero step loops until the step limit", "local n = 0 for i = 10, 1, 0 do n = n + 1 end",
       "error: превышен лимит шагов"},
  };
  testing::expect_cases(cases);
}

}  // namespace
}  // namespace vexa_script
