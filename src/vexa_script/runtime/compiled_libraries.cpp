#include "vexa_script/runtime/compiled_libraries.hpp"

#include <string>

#include "vexa_script/runtime/builtins.hpp"

namespace vexa_script::runtime {
namespace {

struct FastPath {
  const char* name;
  const char* parameters;  // names of the first arguments
  const char* condition;   // when the built-in answers
  const char* result;      // the built-in's answer
  // A cheaper case tried first, with its own answer (none when null).
  const char* first_condition = nullptr;
  const char* first_result = nullptr;
};

// One number; the built-ins call the same C library functions or are exact.
constexpr FastPath math_paths[] = {
    {"sqrt", "x", "type(x) == 'number'", "native.sqrt(x)"},
    {"floor", "x", "type(x) == 'number'", "native.floor(x)"},
    {"ceil", "x", "type(x) == 'number'", "native.ceil(x)"},
    {"abs", "x", "type(x) == 'number'", "native.abs(x)"},
    {"sin", "x", "type(x) == 'number'", "native.sin(x)"},
    {"cos", "x", "type(x) == 'number'", "native.cos(x)"},
    {"tan", "x", "type(x) == 'number'", "native.tan(x)"},
    {"exp", "x", "type(x) == 'number'", "native.exp(x)"},
};

// Finite integers wrap exactly with % 2^32 (a power of two: every step of the
// VM's a - floor(a / b) * b is exact), which the VM's bit functions then take
// as the same 32 bits as bit32 does; results are made unsigned again.
// Fractions, infinities, NaN and texts go to the C functions.
constexpr const char* exact_a = "type(a) == 'number' and a % 1 == 0";
constexpr const char* exact_b = "type(b) == 'number' and b % 1 == 0";
constexpr const char* shift_n = "type(n) == 'number' and n % 1 == 0 and n >= 0 and n < 32";

std::string both_exact() { return std::string("select('#', ...) == 2 and ") + exact_a + " and " + exact_b; }

std::string compile_source(const FastPath* paths, std::size_t count, const std::string& prologue) {
  std::string source = "local library, type, select, native = ...\n" + prologue + "local fast = {}\n";
  for (std::size_t i = 0; i < count; ++i) {
    const FastPath& path = paths[i];
    const std::string name = path.name;
    // Every other call goes on as a tail call with the arguments as given, so
    // that the C function's errors name the script's line and the function.
    source += "do local " + name + " = library." + name + "\n";
    source += "function fast." + name + "(...)\n    local " + path.parameters + " = ...\n";
    if (path.first_condition != nullptr) {
      source += "    if " + std::string(path.first_condition) + " then return " + path.first_result + " end\n";
    }
    source += "    if " + std::string(path.condition) + " then return " + path.result + " end\n";
    source += "    return " + name + "(...)\nend end\n";
  }
  return source + "return fast\n";
}

void replace_fields(lua_State* L, int library, const std::string& source, void (*push_native)(lua_State*)) {
  if (library < 0) library = lua_gettop(L) + library + 1;
  if (luaL_loadbuffer(L, source.data(), source.size(), "=compiled library") != 0) lua_error(L);
  lua_pushvalue(L, library);
  push_builtins(L);
  lua_getfield(L, -1, "type");
  lua_getfield(L, -2, "select");
  lua_remove(L, -3);
  push_native(L);
  lua_call(L, 4, 1);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, library);
  }
  lua_pop(L, 1);
}

// Opening the VM's bit library sets the global "bit": the previous value is put back.
void push_bit_builtins(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "bit");
  lua_pushcfunction(L, luaopen_bit);
  lua_call(L, 0, 1);
  lua_insert(L, -2);
  lua_setfield(L, LUA_GLOBALSINDEX, "bit");
}

// The VM's string functions, without letting its opening replace the global
// "string" or the strings' metatable. The VM fills a table already registered
// under that name (loaded or global), so both are out of the way meanwhile.
void push_string_builtins(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  const int loaded = lua_gettop(L);
  lua_getfield(L, loaded, "string");
  lua_getfield(L, LUA_GLOBALSINDEX, "string");
  lua_pushliteral(L, "");
  if (!lua_getmetatable(L, -1)) lua_pushnil(L);
  lua_pushnil(L);
  lua_setfield(L, loaded, "string");
  lua_pushnil(L);
  lua_setfield(L, LUA_GLOBALSINDEX, "string");
  lua_pushcfunction(L, luaopen_string);
  lua_call(L, 0, 1);
  lua_replace(L, loaded);                        // builtins, was loaded (the call left it loaded)
  lua_setmetatable(L, -2);                       // the strings' metatable back
  lua_pop(L, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, "string");   // the global back
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_insert(L, -2);
  lua_setfield(L, -2, "string");                 // the loaded entry back
  lua_pop(L, 1);
}

}  // namespace

void compile_math_library(lua_State* L, int library) {
  replace_fields(L, library, compile_source(math_paths, std::size(math_paths), ""), push_math_builtins);
}

// Short texts and integer positions only: the answer is then Luau's, and the
// work is too small to pay for. Longer texts and every other call go to the
// library, which pays for its work by size.
void compile_string_library(lua_State* L, int library) {
  constexpr const char* text_s = "type(s) == 'string' and #s <= 256";
  // Positions beyond 32 bits the VM would wrap where the library saturates.
  constexpr const char* integer_i = "type(i) == 'number' and i % 1 == 0 and i > -2^31 and i < 2^31";
  constexpr const char* integer_j = "type(j) == 'number' and j % 1 == 0 and j > -2^31 and j < 2^31";
  const std::string byte = std::string(text_s) + " and (select('#', ...) == 1 or (" + integer_i +
                           " and (select('#', ...) == 2 or (select('#', ...) == 3 and " + integer_j + "))))";
  const std::string sub = std::string(text_s) + " and " + integer_i + " and (select('#', ...) == 2 or (select('#', ...) == 3 and " +
                          integer_j + "))";
  // A pattern without special characters finds what a plain search finds;
  // which patterns are plain is remembered (the test is a pattern search the
  // compiler does not record), for a bounded number of them.
  const std::string find = std::string(text_s) +
                           " and select('#', ...) == 2 and type(p) == 'string' and #p <= 64 and is_plain(p)";
  // A short format of plain text and %d items, given as many integers (below
  // 2^53, which the VM writes as the library does): the VM's own format, which
  // the compiler records.
  const std::string format =
      "type(f) == 'string' and #f <= 64 and select('#', ...) <= 4 and integer_items(f) == select('#', ...) - 1 and "
      "(select('#', ...) < 2 or is_integer(a)) and (select('#', ...) < 3 or is_integer(b)) and "
      "(select('#', ...) < 4 or is_integer(c))";
  constexpr const char* prologue = R"(
local specials, plain_patterns, remembered = "[%^%$%*%+%?%.%(%)%[%]%%%-]", {}, 0
local function is_plain(p)
    local plain = plain_patterns[p]
    if plain == nil then
        plain = not native.find(p, specials)
        if remembered == 64 then plain_patterns, remembered = {}, 0 end
        plain_patterns[p] = plain
        remembered = remembered + 1
    end
    return plain
end
local integer_formats, remembered_formats = {}, 0
local function integer_items(f)
    local count = integer_formats[f]
    if count == nil then
        local rest
        rest, count = native.gsub(f, "%%d", "")
        if native.find(rest, "%", 1, true) then count = false end
        if remembered_formats == 64 then integer_formats, remembered_formats = {}, 0 end
        integer_formats[f] = count
        remembered_formats = remembered_formats + 1
    end
    return count
end
local function is_integer(x) return type(x) == 'number' and x % 1 == 0 and x > -2^53 and x < 2^53 end
)";
  const FastPath paths[] = {
      {"byte", "s, i, j", byte.c_str(), "native.byte(s, i, j)"},
      {"sub", "s, i, j", sub.c_str(), "native.sub(s, i, j)"},
      {"find", "s, p", find.c_str(), "native.find(s, p, 1, true)"},
      {"format", "f, a, b, c", format.c_str(), "native.format(...)"},
      // ASCII letters only, in both; a text this short costs no steps.
      {"upper", "s", "type(s) == 'string' and #s <= 128", "native.upper(s)"},
      {"lower", "s", "type(s) == 'string' and #s <= 128", "native.lower(s)"},
  };
  replace_fields(L, library, compile_source(paths, std::size(paths), prologue), push_string_builtins);
}

// The common case is a word: an integer in [0, 2^32), which the VM's bit
// functions read exactly and which is what every bit32 function answers. A
// number in that range is a word when unsigned(tobit(x)) gives it back, which
// costs no floor. The range is tested first: the compiler rewrites
// tobit(a % 2^32) as tobit(a) - tobit(...) once tobit(a) is in the trace, which
// is wrong for a beyond 2^51, so tobit must never see such a number. The answer is made unsigned without a
// branch, so a hash whose bits change from one call to the next does not
// leave its trace at every sign change.
void compile_bit32_library(lua_State* L, int library) {
  const std::string two = both_exact();
  // Two or three operands: hashing code often folds three words at once.
  const std::string two_or_three = std::string(exact_a) + " and " + exact_b +
                                   " and (select('#', ...) == 2 or (select('#', ...) == 3 and type(c) == 'number' and "
                                   "c % 1 == 0))";
  const std::string one = std::string("select('#', ...) == 1 and ") + exact_a;
  const std::string shift = std::string("select('#', ...) == 2 and ") + exact_a + " and " + shift_n;
  constexpr const char* two_words = "select('#', ...) == 2 and is_word(a) and is_word(b)";
  constexpr const char* two_or_three_words =
      "is_word(a) and is_word(b) and (select('#', ...) == 2 or (select('#', ...) == 3 and is_word(c)))";
  constexpr const char* one_word = "select('#', ...) == 1 and is_word(a)";
  const std::string word_shift = std::string("select('#', ...) == 2 and is_word(a) and ") + shift_n;
  const FastPath paths[] = {
      {"band", "a, b, c", two_or_three.c_str(), "unsigned(native.band(a % 2^32, b % 2^32, (c or -1) % 2^32))",
       two_or_three_words, "unsigned(native.band(a, b, c or -1))"},
      {"bor", "a, b, c", two_or_three.c_str(), "unsigned(native.bor(a % 2^32, b % 2^32, (c or 0) % 2^32))",
       two_or_three_words, "unsigned(native.bor(a, b, c or 0))"},
      {"bxor", "a, b, c", two_or_three.c_str(), "unsigned(native.bxor(a % 2^32, b % 2^32, (c or 0) % 2^32))",
       two_or_three_words, "unsigned(native.bxor(a, b, c or 0))"},
      {"btest", "a, b", two.c_str(), "native.band(a % 2^32, b % 2^32) ~= 0", two_words, "native.band(a, b) ~= 0"},
      {"bnot", "a", one.c_str(), "unsigned(native.bnot(a % 2^32))", one_word, "unsigned(native.bnot(a))"},
      {"lshift", "a, n", shift.c_str(), "unsigned(native.lshift(a % 2^32, n))", word_shift.c_str(),
       "unsigned(native.lshift(a, n))"},
      {"rshift", "a, n", shift.c_str(), "unsigned(native.rshift(a % 2^32, n))", word_shift.c_str(),
       "unsigned(native.rshift(a, n))"},
  };
  const std::string prologue =
      // Not named after bit32's functions, which their fronts name the library's own.
      "local vm_tobit, vm_rshift = native.tobit, native.rshift\n"
      "local function unsigned(r) return r + vm_rshift(r, 31) * 4294967296 end\n"
      "local function is_word(x)\n"
      "    return type(x) == 'number' and x >= 0 and x < 4294967296 and unsigned(vm_tobit(x)) == x\n"
      "end\n";
  replace_fields(L, library, compile_source(paths, std::size(paths), prologue), push_bit_builtins);
}

}  // namespace vexa_script::runtime
