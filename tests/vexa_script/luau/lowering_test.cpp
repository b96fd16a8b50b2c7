// Each lowered Luau feature, run on Lua 5.1 with the runtime helpers; the
// expected output is what Luau prints for the same program.
#include <gtest/gtest.h>

#include <string>

#include "run_luau.hpp"

namespace vexa_script::luau::testing {
namespace {

// One program to run: name labels failures through SCOPED_TRACE, source is Luau text, and expected
// is the exact printed text, with values joined by tabs and one newline per print call.
struct ProgramCase {
  const char* name;
  const char* source;
  const char* expected;
};

// Runs each case on its own fresh state through run_luau, so no globals carry over between cases.
// EXPECT rather than ASSERT lets a failing case report both checks, and the loop then goes on with
// the remaining cases.
void run_cases(const ProgramCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const ProgramCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const RunResult result = run_luau(c.source);
    // Load failures and runtime failures both land in error, so an empty string means the chunk
    // compiled and ran to its end.
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.output, c.expected);
  }
}

// Number-to-string results must match Luau, not Lua 5.1's %.14g. In "x" .. 0.1 + 0.2 the addition
// happens first, because + binds tighter than .., and the 17 digits 0.30000000000000004 survive
// where %.14g would print 0.3. In "a" .. "b" .. t .. "c" .. "d", right associativity evaluates t
// .. "cd" first. The metamethod therefore receives "cd" as one operand and returns "T+cd", and
// plain joins then give "abT+cd".
constexpr ProgramCase concatenation_cases[] = {
    {"shortest round-trip digits", R"(print("x" .. 0.1 + 0.2))", "x0.30000000000000004\n"},
    {"integers without a point", R"(print(1 .. "" .. -3 .. 2^53))", "1-39007199254740992\n"},
    {"scientific beyond 21 digits", R"(print("" .. 1e21 .. " " .. 1e20 .. " " .. 1.5e-7 .. " " .. 0.00001))",
     "1e+21 100000000000000000000 1.5e-07 0.00001\n"},
    {"infinities and nan", R"(print("" .. math.huge .. " " .. -math.huge .. " " .. (0/0)))", "inf -inf nan\n"},
    {"negative zero", R"(print("" .. -0))", "-0\n"},
    {"literal strings stay plain", R"(print("a" .. "b" .. `c{1}`))", "abc1\n"},
    {"__concat from either side",
     R"(local mt = {__concat = function(a, b) return "M" end}
        local t = setmetatable({}, mt)
        print(t .. "x", "x" .. t, 1 .. t .. 2))",
     "M\tM\t1M\n"},
    {"right to left evaluation keeps runs",
     R"(local mt = {__concat = function(a, b)
           return (type(a) == "table" and "T" or a) .. "+" .. (type(b) == "table" and "T" or b) end}
        local t = setmetatable({}, mt)
        print("a" .. "b" .. t .. "c" .. "d"))",
     "abT+cd\n"},
    {"compound concat", R"(local s = "n=" s ..= 0.5 s ..= 1 print(s))", "n=0.51\n"},
};

TEST(Lowering, Concatenation) { run_cases(concatenation_cases, std::size(concatenation_cases)); }

// Traces for the first case: 7+3=10, 10-4=6, 6*2=12, 12/4=3, 7//2=3, 7%4=3, 2^10=1024. In the
// once-only case, obj()[key()] += 10 logs "o" then "k" and makes n 11; obj().n *= 2 logs one more
// "o" and makes n 22, hence "oko". In "target read before the value", t.n is read as 1 before
// bump() stores 100, so the write is 1 + 1 = 2. With the proxy, p.v += 1 reaches __index once
// (reading 5) and __newindex once (storing 6).
constexpr ProgramCase compound_cases[] = {
    {"every operator",
     R"(local a = 7 a += 3 print(a) a -= 4 print(a) a *= 2 print(a) a /= 4 print(a)
        a = 7 a //= 2 print(a) a = 7 a %= 4 print(a) a = 2 a ^= 10 print(a))",
     "10\n6\n12\n3\n3\n3\n1024\n"},
    {"global target", R"(g = 1 g += 1 print(g))", "2\n"},
    {"prefix and key evaluated once",
     R"(local log = {}
        local t = {n = 1}
        local function obj() table.insert(log, "o") return t end
        local function key() table.insert(log, "k") return "n" end
        obj()[key()] += 10
        obj().n *= 2
        print(t.n, table.concat(log)))",
     "22\toko\n"},
    {"target read before the value",
     R"(local t = {n = 1}
        local function bump() t.n = 100 return 1 end
        t.n += bump()
        print(t.n))",
     "2\n"},
    {"a function key is one closure",
     R"(local t = setmetatable({}, {__index = function() return 1 end})
        t[function() end] += 1
        local n = 0 for k, v in t do n += v end print(n))",
     "2\n"},
    {"nested field target", R"(local a = {b = {c = {d = 1}}} a.b.c.d += 2 a.b["c"].d -= 1 print(a.b.c.d))", "2\n"},
    {"__index and __newindex once each",
     R"(local reads, writes = 0, 0
        local store = {v = 5}
        local p = setmetatable({}, {__index = function(_, k) reads += 1 return store[k] end,
                                    __newindex = function(_, k, v) writes += 1 store[k] = v end})
        p.v += 1
        print(store.v, reads, writes))",
     "6\t1\t1\n"},
};

TEST(Lowering, CompoundAssignment) { run_cases(compound_cases, std::size(compound_cases)); }

// break and continue bind to the innermost loop. In "repeat with break before the until locals", i
// = 1 continues with stop false, and i = 2 and i = 3 print. stop becomes true at 3, so the loop
// ends through its until and never reaches the i == 4 break. The closure case skips i = 2, so fs
// holds the closures made at i = 1 and i = 3, which return 10 and 30. continue still works as a
// local name, so continue += 1 turns 3 into 4.
constexpr ProgramCase continue_cases[] = {
    {"numeric for", R"(for i = 1, 6 do if i % 2 == 0 then continue end print(i) end)", "1\n3\n5\n"},
    {"while with break and continue",
     R"(local n = 0
        while true do
          n += 1
          if n < 3 then continue end
          if n > 4 then break end
          print(n)
        end
        print("after", n))",
     "3\n4\nafter\t5\n"},
    {"generic for", R"(for _, v in {1, 2, 3, 4} do if v == 2 then continue end print(v) end)", "1\n3\n4\n"},
    {"repeat sees the body's locals",
     R"(local i = 0
        repeat
          i += 1
          local done = i >= 4
          if i == 2 then continue end
          print(i)
        until done)",
     "1\n3\n4\n"},
    {"repeat with break before the until locals",
     R"(local i = 0
        repeat
          i += 1
          if i > 5 then break end
          local stop = i >= 3
          if i == 1 then continue end
          if i == 4 then break end
          print(i)
        until stop
        print("end", i))",
     "2\n3\nend\t3\n"},
    {"break inside a nested loop stays inner",
     R"(for i = 1, 3 do
          for j = 1, 3 do
            if j == 2 then break end
            if i == 2 then continue end
            print(i, j)
          end
          if i == 1 then continue end
          print("outer", i)
        end)",
     "1\t1\nouter\t2\n3\t1\nouter\t3\n"},
    {"closures capture a fresh local per iteration",
     R"(local fs = {}
        for i = 1, 3 do
          local j = i * 10
          if i == 2 then continue end
          table.insert(fs, function() return j end)
        end
        print(fs[1](), fs[2]()))",
     "10\t30\n"},
    {"return from inside a continued loop",
     R"(local function find(t, x)
          for i, v in t do
            if v ~= x then continue end
            return i
          end
          return nil
        end
        print(find({5, 6, 7}, 7), find({5}, 1)))",
     "3\tnil\n"},
    {"continue as a name", R"(local continue = 3 continue += 1 print(continue))", "4\n"},
};

TEST(Lowering, Continue) { run_cases(continue_cases, std::size(continue_cases)); }

// Branch values false and nil must come through unchanged, which a "c and a or b" rewrite would
// lose. Only the conditions up to the chosen branch and that branch itself may run: c1 is false
// and c2 is true, so branch b yields false and the log reads c1,c2,b. Surrounding operands keep
// their order and short-circuit: "left" is logged before "cond", and the and/or lines skip the
// if-expression entirely, leaving x,y. In a while condition the expression is evaluated on every
// pass, so the loop stops at n = 3.
constexpr ProgramCase if_expression_cases[] = {
    {"truthy branches",
     R"(local x = 5 print(if x > 3 then "big" else "small", if x > 9 then 1 elseif x > 4 then 2 else 3))", "big\t2\n"},
    {"false and nil branch values",
     R"(local function f(x) return if x then false else nil end
        print(f(true), f(false), if true then nil else 1))",
     "false\tnil\tnil\n"},
    {"only the chosen branch runs",
     R"(local log = {}
        local function note(s, v) table.insert(log, s) return v end
        local v = if note("c1", false) then note("a", nil) elseif note("c2", true) then note("b", false) else note("d", 1)
        print(v, table.concat(log, ",")))",
     "false\tc1,c2,b\n"},
    {"evaluation order with operands before it",
     R"(local log = {}
        local function note(s, v) table.insert(log, s) return v end
        local v = note("left", 1) + (if note("cond", true) then note("value", nil) or 2 else 0)
        print(v, table.concat(log, ",")))",
     "3\tleft,cond,value\n"},
    {"short-circuit around it",
     R"(local log = {}
        local function note(s, v) table.insert(log, s) return v end
        local a = note("x", false) and (if note("c", true) then nil else 1)
        local b = note("y", 1) or (if note("d", true) then nil else 1)
        print(a, b, table.concat(log, ",")))",
     "false\t1\tx,y\n"},
    {"in a while condition, evaluated every iteration",
     R"(local n = 0
        while (if n < 3 then nil else false) == nil do n += 1 end
        print(n))",
     "3\n"},
    {"in an elseif condition",
     R"(local function f(x)
          if x == 1 then return "one"
          elseif (if x == 2 then nil else x) == nil then return "two"
          else return "many" end
        end
        print(f(1), f(2), f(3)))",
     "one\ttwo\tmany\n"},
    {"in method call arguments",
     R"(local o = {k = 1}
        function o:add(a, b) return self.k + a + (b or 0) end
        print(o:add(if o.k ~= 1 then nil else 5, 2), o:add(2, if true then nil else 1)))",
     "8\t3\n"},
    {"in a repeat condition",
     R"(local i = 0
        repeat i += 1 until (if i >= 2 then nil else 1) == nil
        print(i))",
     "2\n"},
    {"keeps varargs",
     R"(local function f(...) return if select("#", ...) > 1 then select(2, ...) else nil end print(f(1, 2)))", "2\n"},
};

TEST(Lowering, IfExpression) { run_cases(if_expression_cases, std::size(if_expression_cases)); }

// Luau allows 200 locals in scope; the temporaries of the lowering must not eat
// into that budget, whatever kind of statement needs them.
TEST(Lowering, IfExpressionTemporariesDoNotCountAsLocals) {
  // c, x and t are the only other locals. Each pass adds one real local and two statements that
  // also hold if-expressions, so 150 passes leave 153 locals in scope while 450 if-expressions are
  // lowered.
  std::string source = "local c, x, t = true, 1, {}\n";
  for (int i = 0; i < 150; ++i) {
    const std::string n = std::to_string(i);
    // c is true, so each a<i> gets x, which is 1.
    source += "local a" + n + " = if c then x else nil\n";
    // c is true, so every store writes nil and t stays empty, giving #t == 0 at the end.
    source += "t[" + n + "] = if c then nil else 1\n";
    // Prints nil on each pass, producing the 150 "nil" lines expected below.
    source += "print(if c then nil else 1) \n";
  }
  source += "local function f() return if c then x else nil end\n";
  // The for limit is itself an if-expression yielding x = 1. The body therefore runs once and
  // prints a0, a149, #t and f(), that is 1, 1, 0 and 1.
  source += "for i = 1, if c then x else nil do print(a0, a149, #t, f()) end";
  const RunResult result = run_luau(source);
  EXPECT_EQ(result.error, "");
  std::string expected;
  for (int i = 0; i < 150; ++i) expected += "nil\n";
  expected += "1\t1\t0\t1\n";
  EXPECT_EQ(result.output, expected);
}

// Floor division rounds toward negative infinity: -7 // 2 and 7 // -2 are both -4, 7.5 // 2 is 3,
// and 1 // 0 is inf. Modulo takes the sign of the divisor, computed as a - floor(a / b) * b: 7 %
// -3 is 7 - 9 = -2, and 5.5 % -2 is 5.5 - 6 = -0.5. For precedence, 2 * 7 // 2 is (2 * 7) // 2 =
// 7. Unary minus binds before //, so -7 // 2 * 2 = -8, and ^ binds tighter still, so 2 ^ 3 // 3 =
// 8 // 3 = 2.
constexpr ProgramCase length_and_division_cases[] = {
    {"length of strings and tables", R"(print(#"abc", #{1, 2, 3}, #""))", "3\t3\t0\n"},
    {"__len on tables", R"(print(#setmetatable({1}, {__len = function() return 42 end})))", "42\n"},
    {"floor division of numbers", R"(print(7 // 2, -7 // 2, 7 // -2, 7.5 // 2, 1 // 0, -1 // 0))",
     "3\t-4\t-4\t3\tinf\t-inf\n"},
    {"floor division of numeric strings", R"(print("9" // 2))", "4\n"},
    {"floor division of vectors", R"(print(vec(7, -7, 8) // 2, vec(7, 9, 9) // vec(2, 4, 3)))", "3, -4, 4\t3, 2, 3\n"},
    {"__idiv on tables",
     R"(local t = setmetatable({}, {__idiv = function(a, b) return "idiv" end}) print(t // 1, 1 // t))",
     "idiv\tidiv\n"},
    {"__idiv of a table next to a vector",
     R"(local t = setmetatable({}, {__idiv = function(a, b) return "idiv" end}) print(vec(1, 2, 3) // t, t // vec(1, 2, 3)))",
     "idiv\tidiv\n"},
    {"modulo of negative numbers", R"(print(7 % -3, -7 % 3, -7 % -3, 5.5 % -2, -0.5 % 1))", "-2\t2\t-1\t-0.5\t0.5\n"},
    {"% and ^ on vectors fail with Luau's message, or defer to the other side",
     R"(local t = setmetatable({}, {__mod = function() return "mod" end})
        print(vec(1, 2, 3) % t, select(2, pcall(function() return vec(1, 2, 3) % 2 end)))
        print(pcall(function() return 2 ^ vec(1, 2, 3) end)))",
     "mod\ttest:2: attempt to perform arithmetic (mod) on vector and number\n"
     "false\ttest:3: attempt to perform arithmetic (pow) on number and vector\n"},
    {"precedence of // with * and unary minus", R"(print(2 * 7 // 2, -7 // 2 * 2, 2 ^ 3 // 3))", "7\t-8\t2\n"},
};

TEST(Lowering, LengthAndFloorDivision) { run_cases(length_and_division_cases, std::size(length_and_division_cases)); }

// In the callable-table case, __call returns 1, then 2, then nothing once last reaches 2, which
// ends the loop after three calls. The table's own 99 is never printed, so the output is 1, 2 and
// then the call count 3. The stateful closure sums 1 + 2 + 3 + 4 = 10.
constexpr ProgramCase iteration_cases[] = {
    {"array part first in order, then the rest",
     R"(local t = {10, 20, 30, x = 1}
        local keys = {}
        for k, v in t do table.insert(keys, tostring(k)) end
        print(table.concat(keys, ",")))",
     "1,2,3,x\n"},
    {"function protocol kept",
     R"(for i, v in ipairs({"a", "b"}) do print(i, v) end for k in next, {7} do print(k) end)", "1\ta\n2\tb\n1\n"},
    {"__iter",
     R"(local t = setmetatable({}, {__iter = function(self)
          local i = 0
          return function() i += 1 if i <= 2 then return i, i * i end end
        end})
        for k, v in t do print(k, v) end)",
     "1\t1\n2\t4\n"},
    {"a table with a metatable but no __iter iterates its contents",
     R"(local t = setmetatable({5}, {__index = function() return 0 end}) for k, v in t do print(k, v) end)", "1\t5\n"},
    {"a callable table is called, not walked",
     R"(local calls = 0
        local it = setmetatable({99}, {__call = function(self, _, last)
          calls += 1
          if (last or 0) < 2 then return (last or 0) + 1 end
        end})
        for i in it do print(i) end
        print(calls))",
     "1\n2\n3\n"},
    {"stateful closure iterator",
     R"(local function range(n) local i = 0 return function() i += 1 if i <= n then return i end end end
        local s = 0 for i in range(4) do s += i end print(s))",
     "10\n"},
};

TEST(Lowering, GeneralisedIteration) { run_cases(iteration_cases, std::size(iteration_cases)); }

constexpr ProgramCase literal_cases[] = {
    {"binary, hex and separators", R"(print(0b1010, 0B11, 1_000_000, 0xFF_FF, 0x10, 1e3, .5, 3.))",
     "10\t3\t1000000\t65535\t16\t1000\t0.5\t3\n"},
    {"escapes", R"(print("\x41\u{48}\u{44F}\65\z
                      B", "tab\tq\"'\\", '\'', "\u{1F600}" == "\240\159\152\128"))",
     "AHя"
     "AB\ttab\tq\"'\\\t'\ttrue\n"},
    {"long strings and comments", "--[==[ a\ncomment ]==] print([[\nfirst\nsecond]], [==[a]]b]==]) -- done",
     "first\nsecond\ta]]b\n"},
    {"interpolation",
     R"(local x, t = 3, {1.5} print(`x={x}, y={t[1] * 2}, s={"q"}, n={nil}, b={true}, {`nested {x}`}\{`))",
     "x=3, y=3, s=q, n=nil, b=true, nested 3{\n"},
    {"interpolation takes one value of a call",
     R"(local function two() return 1, 2 end print(`{two()}`, `{two()}{two()}`))", "1\t11\n"},
    {"interpolation honours __tostring",
     R"(local p = setmetatable({}, {__tostring = function() return "P" end}) print(`<{p}> {vec(1, 2.5, 0)}`))",
     "<P> 1, 2.5, 0\n"},
    {"negative zero is not folded into zero",
     R"(print(tostring(-0) .. 1/0, 0, -0, 1/(0 * -1), -(0), 0 / -5)
        print(-0.0, 0, 1e-300 * -1e-300, 1e-300 * 1e-300, -0 + 0, 1/-0))",
     "-0inf\t0\t-0\t-inf\t-0\t-0\n-0\t0\t-0\t0\t0\t-inf\n"},
    {"NaN is computed, never a constant",
     R"(local a, b = 0/0, 1e999 - 1e999 print(a ~= a, b ~= b, -(0/0) ~= -(0/0), 0 * 1e999 ~= 0 * 1e999))",
     "true\ttrue\ttrue\ttrue\n"},
    {"large and tiny literals", R"(print(1e999, 2^63, 0x7FFFFFFFFFFFFFFF, 5e-324 > 0))",
     "inf\t9223372036854776000\t9223372036854776000\ttrue\n"},
};

TEST(Lowering, Literals) { run_cases(literal_cases, std::size(literal_cases)); }

constexpr ProgramCase vector_cases[] = {
    {"arithmetic", R"(local a, b = vec(1, 2, 3), vec(4, 5, 6)
        print(a + b, b - a, a * b, a * 2, 2 * a, b / 2, 12 / b, -a))",
     "5, 7, 9\t3, 3, 3\t4, 10, 18\t2, 4, 6\t2, 4, 6\t2, 2.5, 3\t3, 2.4000000953674316, 2\t-1, -2, -3\n"},
    {"fields and equality",
     R"(local v = vec(1, 2, 3) print(v.x, v.Y, v.z, v == vec(1, 2, 3), v == vec(1, 2, 4), typeof(v)))",
     "1\t2\t3\ttrue\tfalse\tvector\n"},
    {"float32 components", R"(print(vec(0.1, 0, 0).x == 0.1, vec(0.1, 0, 0)))", "false\t0.10000000149011612, 0, 0\n"},
};

TEST(Lowering, Vectors) { run_cases(vector_cases, std::size(vector_cases)); }

constexpr ProgramCase frozen_cases[] = {
    {"length and iteration see the contents",
     R"(local t = freeze({10, 20, 30, x = 1})
        local n = 0
        for k, v in t do n += v end
        print(#t, n, t[2], t.x))",
     "3\t61\t20\t1\n"},
    {"writes fail with Luau's message and the author's line", "local t = freeze({a = 1})\n\nt.a = 2",
     "test:3: attempt to modify a readonly table"},
    {"class methods and a function __index see the frozen table as self",
     R"(local Class = {}
        Class.__index = function(self, key) return rawequal(self, _G.obj) and key .. "!" or "wrong self" end
        obj = freeze(setmetatable({n = 1}, Class))
        print(obj.n, obj.missing))",
     "1\tmissing!\n"},
    {"an own __index that is neither a table nor a function is indexed",
     R"(local t = freeze(setmetatable({}, {__index = vec(1, 2, 3)})) print(t.y, t.Z))", "2\t3\n"},
    {"iteration state and __index self are the frozen table, never its contents",
     R"(local seen
        local t = freeze(setmetatable({1}, {__index = function(self, key) seen = self return nil end}))
        local _ = t.missing
        for k, v, extra in t do assert(extra == nil) end
        print(rawequal(seen, t), pcall(function() seen.x = 1 end)))",
     "true\tfalse\ttest:5: attempt to modify a readonly table\n"},
    {"a table that is its own metatable keeps its metamethods",
     R"(local C = {}
        C.__index = function(self, key) return rawequal(self, C) and "dyn " .. key end
        C.__tostring = function() return "C!" end
        C.__len = function() return 9 end
        freeze(setmetatable(C, C))
        print(tostring(C), #C, C.missing, C.__len ~= nil))",
     "C!\t9\tdyn missing\ttrue\n"},
    {"__iter and __len of the own metatable still apply",
     R"(local t = freeze(setmetatable({}, {__len = function() return 7 end,
            __iter = function() return next, {a = 1} end}))
        for k, v in t do print(k, v) end
        print(#t))",
     "a\t1\n7\n"},
};

// This test differs from run_cases by one branch. An expected text starting with "test:", the
// chunk-name prefix of an error, is matched whole against error, and the output is not checked.
// The case expecting "true\tfalse\ttest:5: ..." starts with "true", so it goes to the output
// branch.
TEST(Lowering, FrozenTables) {
  for (const auto& c : frozen_cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_luau(c.source);
    if (std::string(c.expected).starts_with("test:")) {
      EXPECT_EQ(result.error, c.expected);
    } else {
      EXPECT_EQ(result.error, "");
      EXPECT_EQ(result.output, c.expected);
    }
  }
}

}  // namespace
}  // namespace vexa_script::luau::testing
