// The comparison helpers: a Lua front that keeps numbers and short texts on the
// VM's instruction, and C for long texts (charged) and everything else (the
// VM's metamethod rules and error texts, raised at the script's line).
#include "vexa_script/runtime/comparison.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "vexa_script/runtime/builtins.hpp"
#include "vexa_script/runtime/nested_calls.hpp"

namespace vexa_script::runtime {
namespace {

// Compared between two charges, so that a run over its budget stops within
// this many bytes of a huge comparison.
constexpr std::size_t compare_block = 64 * 1024;

// Upvalues of the C parts: the step counting (light userdata, may be null) and
// the VM's own comparison of the kind (a Lua function), for metamethods.
const StepCounting* counting_of(lua_State* L) {
  return static_cast<const StepCounting*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// The length of the common prefix, paying for the bytes compared block by block.
std::size_t common_prefix(lua_State* L, const char* a, const char* b, std::size_t length) {
  const StepCounting* counting = counting_of(L);
  std::size_t done = 0;
  std::uint64_t unpaid = 0;
  while (done < length) {
    const std::size_t block = std::min(compare_block, length - done);
    std::size_t same = block;
    if (std::memcmp(a + done, b + done, block) != 0) {
      same = 0;
      while (a[done + same] == b[done + same]) ++same;
    }
    // The differing byte was compared too.
    unpaid += same + (same < block ? 1 : 0);
    if (counting != nullptr && counting->count != nullptr && unpaid >= compare_bytes_per_step) {
      counting->count(L, unpaid / compare_bytes_per_step);
      unpaid %= compare_bytes_per_step;
    }
    done += same;
    if (same < block) break;
  }
  return done;
}

// a < b (a <= b) of the two texts at 1 and 2, bytes as unsigned.
int compare_texts(lua_State* L) {
  std::size_t a_length = 0;
  std::size_t b_length = 0;
  const char* a = luaL_checklstring(L, 1, &a_length);
  const char* b = luaL_checklstring(L, 2, &b_length);
  const bool or_equal = lua_toboolean(L, 3) != 0;
  const std::size_t shorter = std::min(a_length, b_length);
  const std::size_t same = common_prefix(L, a, b, shorter);
  bool result = false;
  if (same < shorter) {
    result = static_cast<unsigned char>(a[same]) < static_cast<unsigned char>(b[same]);
  } else {
    result = a_length < b_length || (or_equal && a_length == b_length);
  }
  lua_pushboolean(L, result);
  return 1;
}

// Whether both operands carry the same metamethod for `event`, as the VM asks
// before it calls one.
bool share_metamethod(lua_State* L, const char* event) {
  if (!luaL_getmetafield(L, 1, event)) return false;
  if (!luaL_getmetafield(L, 2, event)) {
    lua_pop(L, 1);
    return false;
  }
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

// other(a, b, or_equal): every comparison but of two numbers or of two texts
// one of which is short. Texts are compared here; FFI values (vectors) and operands sharing a metamethod go to the VM's
// own comparison (upvalue 2 for <, 3 for <=); anything else is the VM's error,
// at the script's line.
int compare_other(lua_State* L) {
  lua_settop(L, 3);
  const bool or_equal = lua_toboolean(L, 3) != 0;
  const int a_type = lua_type(L, 1);
  const int b_type = lua_type(L, 2);
  if (a_type == LUA_TSTRING && b_type == LUA_TSTRING) return compare_texts(L);
  const bool has_own_rules = a_type > LUA_TTHREAD || b_type > LUA_TTHREAD;  // FFI data
  const bool comparable =
      a_type == b_type && (a_type == LUA_TNUMBER || a_type == LUA_TTABLE || a_type == LUA_TUSERDATA);
  const bool by_metamethod = comparable && (a_type == LUA_TNUMBER || share_metamethod(L, or_equal ? "__le" : "__lt") ||
                                            (or_equal && share_metamethod(L, "__lt")));
  if (has_own_rules || by_metamethod) {
    lua_pushvalue(L, lua_upvalueindex(or_equal ? 3 : 2));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    call_nested(L, 2, 1);
    return 1;
  }
  const char* a_name = lua_typename(L, a_type);
  const char* b_name = lua_typename(L, b_type);
  lua_pushfstring(L, a_type == b_type ? "attempt to compare two %s values" : "attempt to compare %s with %s", a_name,
                  b_name);
  raise_at_script_position(L, lua_tostring(L, -1));
}

// The helpers proper, one per operator, written from this table. Inlined by
// the compiler, where `type` of a known value folds away: comparing numbers
// costs a trace no call.
struct Ordering {
  const char* name;
  const char* test;  // the VM's operator
  bool swapped;      // a > b is b < a, a >= b is b <= a
};

constexpr Ordering orderings[] = {
    {"less", "<", false}, {"less_equal", "<=", false}, {"greater", "<", true}, {"greater_equal", "<=", true}};

std::string comparison_source() {
  std::string source = "local type, other = ...\nlocal short = " + std::to_string(compare_bytes_per_step) + "\n";
  std::string names;
  for (const Ordering& ordering : orderings) {
    const std::string operands = ordering.swapped ? "b, a" : "a, b";
    const std::string test =
        std::string(ordering.swapped ? "b " : "a ") + ordering.test + (ordering.swapped ? " a" : " b");
    const std::string or_equal = std::string(ordering.test) == "<=" ? "true" : "false";
    source += "local function " + std::string(ordering.name) + "(a, b)\n";
    source += "    local ta, tb = type(a), type(b)\n";
    source += "    if ta == 'number' and tb == 'number' then return " + test + " end\n";
    source +=
        "    if ta == 'string' and tb == 'string' and (#a <= short or #b <= short) then return " + test + " end\n";
    source += "    return other(" + operands + ", " + or_equal + ")\nend\n";
    names += (names.empty() ? "" : ", ") + std::string(ordering.name);
  }
  return source + "return " + names + "\n";
}

constexpr const char* native_source = "return function(a, b) return a < b end, function(a, b) return a <= b end";

}  // namespace

void push_comparison_helpers(lua_State* L, const StepCounting* steps) {
  const std::string source = comparison_source();
  if (luaL_loadbuffer(L, source.data(), source.size(), "=comparison") != 0) lua_error(L);
  push_builtins(L);
  lua_getfield(L, -1, "type");
  lua_replace(L, -2);
  lua_pushlightuserdata(L, const_cast<StepCounting*>(steps));
  if (luaL_loadstring(L, native_source) != 0) lua_error(L);
  lua_call(L, 0, 2);
  lua_pushcclosure(L, compare_other, 3);
  lua_call(L, 2, static_cast<int>(std::size(orderings)));
}

}  // namespace vexa_script::runtime
