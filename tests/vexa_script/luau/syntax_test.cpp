// Type syntax that must parse and vanish, contextual keywords, compile errors
// with their line, and runtime errors that must name the author's line.
#include <gtest/gtest.h>

#include <string>

#include "run_luau.hpp"
#include "vexa_script/luau/compile.hpp"

namespace vexa_script::luau::testing {
namespace {

struct SourceCase {
  const char* name;
  const char* source;
  const char* expected;  // printed output, or the error text
};

// Annotations, aliases, casts and attributes must vanish and leave behaviour unchanged. A cast
// keeps one value, as parentheses do, so two() :: number prints only 1. A call in the middle of an
// argument list is cut to one value: many(1, 2, 3) and tail(4, 5) give 1 and 4 there, while many
// at the end prints 1, 2, 3. In the last case, a field write on a string fails under pcall, and
// (t)[1] //= 2 turns 5 into 2.
constexpr SourceCase type_cases[] = {
    {"annotated locals", R"(local a: number, b: string? = 1, nil local c: {number} = {} print(a, b, #c))",
     "1\tnil\t0\n"},
    {"aliases and exports",
     R"(type Point = {x: number, y: number}
        export type Pair<A, B = string> = {first: A, second: B}
        type Callback = (number, string?) -> ()
        type Many = (...number) -> ...string
        type Named = (a: number, b: {[string]: boolean}) -> (number, string)
        type Union = | "a" | "b" | nil
        type Inter = Point & {z: number}
        type Generic<T..., U...> = (T...) -> U...
        type Access = {read name: string, write count: number, read: number, write: string}
        type Indexed = {["key"]: number, [number]: string; plain: boolean}
        type Nested = {{x: number}}
        type Fn = <T>(T, T) -> T
        type Typed = typeof(setmetatable({}, {}))
        type Qualified = Module.Type<number>
        type Opt = ((number) -> string)?
        type Pack = (number, string) -> (...any)
        print("ok"))",
     "ok\n"},
    {"generic functions and annotations",
     R"(local function id<T>(x: T): T return x end
        local function many<T, U...>(x: T, ...: U...): (T, U...) return x, ... end
        local function tail(...: number): ...number return ... end
        local f = function<K, V>(t: {[K]: V}, k: K): V? return t[k] end
        print(id(3), many(1, 2, 3), tail(4, 5), f({a = 6}, "a"))
        print(many(1, 2, 3)))",
     "3\t1\t4\t6\n1\t2\t3\n"},
    {"methods with self types and returns",
     R"(local Account = {}
        Account.__index = Account
        function Account.new(balance: number): typeof(setmetatable({} :: {balance: number}, Account))
          return setmetatable({balance = balance}, Account)
        end
        function Account:deposit(amount: number): ()
          self.balance += amount
        end
        local a = Account.new(10) a:deposit(5) print(a.balance))",
     "15\n"},
    {"casts keep one value",
     R"(local function two() return 1, 2 end print(two() :: number) print((two() :: any) :: number, "x" :: string))",
     "1\n1\tx\n"},
    {"type function", R"(type function Keys(t) return t end print("ok"))", "ok\n"},
    {"attributes",
     R"(@native local function f() return 1 end @checked function g() return 2 end @[native] function h() return 3 end
        print(f(), g(), h()))",
     "1\t2\t3\n"},
    {"type, export and continue as names",
     R"(local type = "t" local export = {type = 1} print(type, export.type) type = type .. "!" print(type)
        local function continue() return "c" end print(continue()))",
     "t\t1\nt!\nc\n"},
    {"typed for loops",
     R"(for i: number = 1, 2 do print(i) end for k: string, v: number in {a = 1} do print(k, v) end)", "1\n2\na\t1\n"},
    {"shebang line", "#!/usr/bin/env luau\nprint(1)", "1\n"},
    {"parenthesised statements",
     "(print)(0)\nlocal f = print; (f)(1)\nlocal t = {};\n(t).x = 2 (t).x += 1 print(t.x)\ndo (f)(4) end\n"
     "for i = 1, 1 do (f)(5) end",
     "0\n1\n3\n4\n5\n"},
    {"parenthesised targets and calls of any kind",
     "print(pcall(function() ('').len = nil end) == false);\n(''):len(); ('x'):rep(2) local t = {}\n"
     "(t)[1], (t).y = 5, 6 ((t)).z = 7 (t)[1] //= 2 (t :: any).w = nil print(t[1], t.y, t.z)\n",
     "true\n2\t6\t7\n"},
};

TEST(Syntax, TypesParseAndVanish) {
  for (const auto& c : type_cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_luau(c.source);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.output, c.expected);
  }
}

constexpr SourceCase compile_error_cases[] = {
    {"missing end", "local x = 1\nif x then\n  print(x)\n",
     "test:4: Expected 'end' (to close 'if' at line 2), got <eof>"},
    {"unfinished string", "print(1)\nprint(\"abc)\n", "test:2: Malformed string; did you forget to finish it?"},

    {"malformed number", "local n = 12abc", "test:1: Malformed number"},
    {"bad binary literal", "local n = 0b102", "test:1: Malformed number"},
    {"statement without effect", "local x = 1\nx\n",
     "test:3: Incomplete statement: expected assignment or a function call"},
    {"continue outside a loop", "print(1)\ncontinue\n", "test:2: Continue statement must be inside a loop"},
    {"break outside a loop", "break", "test:1: Break statement must be inside a loop"},
    {"break inside a function inside a loop", "for i = 1, 2 do\n local f = function() break end\nend",
     "test:2: Break statement must be inside a loop"},
    {"continue jumping over a local of the until condition",
     "repeat\n  if math.random() > 0.5 then continue end\n  local done = true\nuntil done",
     "test:4: Local done used in the repeat..until condition is undefined because continue statement on line 2 jumps "
     "over it"},
    {"if-expression without else", "local v = if true then 1",
     "test:1: Expected 'else' when parsing if-then-else expression, got <eof>"},
    {"bad type", "local x: = 1", "test:1: Expected type, got '='"},
    {"unclosed table type", "type T = {x: number\nlocal y = 1",
     "test:2: Expected '}' (to close '{' at line 1), got 'local'"},
    {"vararg outside a vararg function", "local function f() return ... end",
     "test:1: Cannot use '...' outside of a vararg function"},
    {"ambiguous call", "local f = print\nf\n(1)",
     "test:3: Ambiguous syntax: this looks like an argument list for a function call, but could also be a start of new "
     "statement; use ';' to separate statements"},
    {"code after return", "local function f()\n  return 1\n  print(2)\nend",
     "test:3: Expected 'end' (to close 'function' at line 1), got 'print'"},
    {"reserved prefix", "local __vx_cat = 1", "test:1: Names starting with '__vx_' are reserved"},
    {"assignment to a call", "f() = 1", "test:1: Assigned expression must be a variable or a field"},
    {"empty interpolation", "print(`a{}b`)",
     "test:1: Malformed interpolated string; expected an expression inside '{}'"},
    {"unfinished interpolation", "print(`a{1)",
     "test:1: Malformed interpolated string; did you forget to add a '}'? got ')'"},
    {"unknown character", "local x = 1 $ 2", "test:1: Unexpected character '$'"},
    {"bytecode signature", "\x1bLua", "test:1: Unexpected character with code 27"},
};

TEST(Syntax, CompileErrorsNameTheLine) {
  for (const auto& c : compile_error_cases) {
    SCOPED_TRACE(c.name);
    // compile is called directly, without a Lua state.
    const auto compiled = compile(c.source, "test");
    // ASSERT ends the test before error() is read from a result holding a value.
    ASSERT_FALSE(compiled.has_value());
    EXPECT_EQ(compiled.error().text, c.expected);
  }
}

TEST(Syntax, DeepNestingIsRefusedNotCrashed) {
  // 5000 nested parentheses must hit the parser's recursion limit and come back as an error, with
  // "deep" as the chunk name in the message.
  const std::string source = "local x = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  const auto compiled = compile(source, "deep");
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(compiled.error().text,
            "deep:1: Exceeded allowed recursion depth; simplify your expression to make the code compile");
}

TEST(Syntax, LongChainsAreBoundedNotCrashed) {
  struct ChainCase {
    const char* name;
    std::string source;
    bool compiles;
  };
  // 100000-term chains of additions or field accesses must be refused with the recursion-depth
  // error. 500 additions compile, and running them prints 0 plus 500 ones, which is 500.
  std::string sum = "local x = 1";
  std::string fields = "local x = t";
  for (int i = 0; i < 100000; ++i) {
    sum += " + 1";
    fields += ".a";
  }
  std::string short_sum = "local x = 0";
  for (int i = 0; i < 500; ++i) short_sum += " + 1";
  const ChainCase cases[] = {
      {"100000 additions", sum, false},
      {"100000 field accesses", fields, false},
      {"500 additions", short_sum + "\nprint(x)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto compiled = compile(c.source, "chain");
    EXPECT_EQ(compiled.has_value(), c.compiles);
    // The error is read only from a failed result; an unexpected success is reported by the check
    // above without calling error().
    if (!c.compiles && !compiled) {
      EXPECT_EQ(compiled.error().text,
                "chain:1: Exceeded allowed recursion depth; simplify your expression to make the code compile");
    }
  }
  EXPECT_EQ(run_luau(short_sum + "\nprint(x)").output, "500\n");
}

TEST(Syntax, LuaLimitsComeBackAsCompileErrors) {
  // Lua 5.1 allows 200 locals per function; the loader's refusal keeps the author's line.
  std::string source = "print(1)\n";
  for (int i = 0; i < 210; ++i) source += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  const RunResult result = run_luau(source, "many");
  // compiled being false puts the refusal at load time. Only the chunk-name prefix and Lua's
  // phrase are checked, not the full message.
  EXPECT_FALSE(result.compiled);
  EXPECT_TRUE(result.error.starts_with("many:")) << result.error;
  EXPECT_NE(result.error.find("more than 200 local variables"), std::string::npos) << result.error;
}

constexpr SourceCase runtime_error_cases[] = {
    {"arithmetic on nil", "local t = {}\n\nlocal x = t.a + 1", "test:3:"},
    {"error() with level", "local function f()\n  error(\"boom\")\nend\nf()", "test:2: boom"},
    {"concatenating a table", "local t = {}\nlocal s = \"a\" ..\n  t",
     "test:2: attempt to concatenate string with table"},
    {"length of nil", "local t\n\nprint(#t)", "test:3: attempt to get length of a nil value"},
    {"iterating nil", "local t\nfor k in t do end", "test:2: attempt to iterate over a nil value"},
    {"floor division of a table", "local t = {}\n\n\nlocal x = t // 2",
     "test:4: attempt to perform arithmetic (idiv) on table and number"},
    // Vectors are constant FFI structs: the write is refused with the FFI's text.
    {"vector field write", "local v = vec(1, 2, 3)\nv.x = 2", "test:2: attempt to write to constant location"},
    {"error after a long string", "local s = [[\n\n\n]]\nerror(\"late\")", "test:5: late"},
    {"error after a type alias spanning lines", "type T = {\n  x: number,\n  y: number,\n}\nerror(\"after\")",
     "test:5: after"},
    {"error inside a continue loop", "for i = 1, 3 do\n  if i == 1 then continue end\n  error(\"at \" .. i)\nend",
     "test:3: at 2"},
    {"error in a hoisted if-expression branch", "local v = if false then nil\n  else error(\"branch\")",
     "test:2: branch"},
    {"error in compound assignment", "local t = {}\nt.count += 1", "test:2:"},
    {"CRLF line endings", "local t = nil\r\n\r\nprint(t.x)\r\n", "test:3:"},
    {"error in a nested function call argument", "local function f(a, b) return a + b end\nprint(f(1,\n  nil))",
     "test:1:"},
};

TEST(Syntax, RuntimeErrorsCarryTheAuthorsLine) {
  for (const auto& c : runtime_error_cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_luau(c.source);
    // A runtime error implies a successful load, so compiled must be true; the error text is
    // printed with any failure.
    EXPECT_TRUE(result.compiled) << result.error;
    EXPECT_TRUE(result.error.starts_with(c.expected)) << result.error;
  }
}

TEST(Syntax, EmittedTextNeverStartsWithTheBytecodeSignature) {
  // Author text starting with 0x1B is refused by the lexer; a chunk whose first
  // string holds the byte is escaped in the emitted text.
  const auto compiled = compile("return \"\x1b\"", "esc");
  ASSERT_TRUE(compiled.has_value());
  EXPECT_EQ(compiled->find('\x1b'), std::string::npos);
  // At run time the escaped form still decodes to a single byte, so the length is 1.
  EXPECT_EQ(run_luau("print(#\"\x1b\")").output, "1\n");
}

TEST(Syntax, EveryTokenKeepsItsLine) {
  const char* source =
      "local a = 1\n\n--[[ comment\n]]\nlocal b = `x{a}`\ntype T = {\n  n: number\n}\nlocal c = a // 2\n";
  const auto compiled = compile(source, "lines");
  ASSERT_TRUE(compiled.has_value());
  const std::string& text = *compiled;
  // Returns the 1-based line of the first occurrence of needle in the emitted text by counting the
  // newlines before it, or 0 when needle is absent.
  auto line_of = [&](std::string_view needle) {
    const std::size_t at = text.find(needle);
    return at == std::string::npos ? 0
                                   : 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  };
  EXPECT_EQ(line_of("local a"), 1);
  EXPECT_EQ(line_of("local b"), 5);
  EXPECT_EQ(line_of("local c"), 9);
}

}  // namespace
}  // namespace vexa_script::luau::testing
