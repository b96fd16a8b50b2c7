// The vector value: a constant FFI struct of three floats whose metamethods
// are Lua functions, so the compiler turns vector arithmetic into float
// arithmetic on registers and sinks the intermediate allocations; only errors,
// texts and the odd operand go to C. Scripts never reach the FFI module: the
// registry keeps it, which also holds it for the state's whole life (cdata
// must not outlive their module). So every cdata value of a state is a vector.
#include "vexa_script/runtime/vector.hpp"

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "vexa_script/runtime/builtins.hpp"
#include "vexa_script/runtime/nested_calls.hpp"
#include "vexa_script/runtime/number_format.hpp"

namespace vexa_script::runtime {

namespace {

// LuaJIT's type tag of cdata values (lua_type), which lua.h does not name.
constexpr int cdata_type = 10;

// Registry keys (addresses; the values are never read).
constexpr char ffi_key = 0;
constexpr char constructor_key = 0;
constexpr char rounding_key = 0;

const Vector* vector_at(lua_State* L, int index) {
  if (!is_vector(L, index)) return nullptr;
  return static_cast<const Vector*>(lua_topointer(L, index));
}

// The error of an operation on a vector and an operand it does not take; the
// operation's name is the upvalue.
int arithmetic_error(lua_State* L) {
  const char* operation = lua_tostring(L, lua_upvalueindex(1));
  const char* left = type_name(L, 1);
  const char* right = type_name(L, 2);
  if (std::strcmp(left, right) == 0) return luaL_error(L, "attempt to perform arithmetic (%s) on %s", operation, left);
  return luaL_error(L, "attempt to perform arithmetic (%s) on %s and %s", operation, left, right);
}

// An operand a vector does not take (a table, say, or any operand of % and ^):
// the other operand's metamethod still gets its turn, as the VM would have
// given it without a vector in the way.
// Upvalues: the operation's name and its event.
int unsupported(lua_State* L) {
  lua_settop(L, 2);
  const int other = is_vector(L, 1) ? 2 : 1;
  if (!is_vector(L, other) && luaL_getmetafield(L, other, lua_tostring(L, lua_upvalueindex(2)))) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    call_nested(L, 2, 1);
    return 1;
  }
  return arithmetic_error(L);
}

int index_error(lua_State* L) {
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  if (key) return luaL_error(L, "attempt to index vector with '%s'", key);
  return luaL_error(L, "attempt to index vector with %s", type_name(L, 2));
}

int compare_error(lua_State* L) {
  return luaL_error(L, "attempt to compare %s %s %s", type_name(L, 1), lua_tostring(L, lua_upvalueindex(1)),
                    type_name(L, 2));
}

int length_error(lua_State* L) { return luaL_error(L, "attempt to get length of a vector value"); }

int concat_error(lua_State* L) {
  return luaL_error(L, "attempt to concatenate %s with %s", type_name(L, 1), type_name(L, 2));
}

int vector_tostring(lua_State* L) {
  const Vector* v = vector_at(L, 1);
  if (!v) luaL_error(L, "vector expected");
  char buffer[3 * max_number_text + 4];
  std::size_t used = 0;
  const float parts[3] = {v->x, v->y, v->z};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      buffer[used++] = ',';
      buffer[used++] = ' ';
    }
    used += format_number(parts[i], buffer + used).size();
  }
  lua_pushlstring(L, buffer, used);
  return 1;
}


// The struct is constant, so no write reaches it: a write raises the FFI's
// "attempt to write to constant location" (Luau's text is "attempt to index
// vector with 'x'"); a mutable struct would let `v.x = 1` change a shared value.
// Numbers beside a vector are made floats first, as Luau does: through a
// vector of them, which the compiler does not allocate.
constexpr const char* vector_source = R"(
local ffi, C, type = ...
local Vector = ffi.typeof("struct { float x, y, z; }")
local istype = ffi.istype
local new
local function splat(s) return new(s, s, s) end
local metatable = {
    __add = function(a, b)
        if istype(Vector, a) and istype(Vector, b) then return new(a.x + b.x, a.y + b.y, a.z + b.z) end
        return C.add(a, b)
    end,
    __sub = function(a, b)
        if istype(Vector, a) and istype(Vector, b) then return new(a.x - b.x, a.y - b.y, a.z - b.z) end
        return C.sub(a, b)
    end,
    __mul = function(a, b)
        if istype(Vector, a) then
            if type(b) == "number" then b = splat(b) elseif not istype(Vector, b) then return C.mul(a, b) end
        elseif type(a) == "number" and istype(Vector, b) then
            a = splat(a)
        else
            return C.mul(a, b)
        end
        return new(a.x * b.x, a.y * b.y, a.z * b.z)
    end,
    __div = function(a, b)
        if istype(Vector, a) then
            if type(b) == "number" then b = splat(b) elseif not istype(Vector, b) then return C.div(a, b) end
        elseif type(a) == "number" and istype(Vector, b) then
            a = splat(a)
        else
            return C.div(a, b)
        end
        return new(a.x / b.x, a.y / b.y, a.z / b.z)
    end,
    __unm = function(a) return new(-a.x, -a.y, -a.z) end,
    __eq = function(a, b)
        return istype(Vector, a) and istype(Vector, b) and a.x == b.x and a.y == b.y and a.z == b.z
    end,
    __index = function(v, key)
        if key == "X" then return v.x elseif key == "Y" then return v.y elseif key == "Z" then return v.z end
        return C.index(v, key)
    end,
    __mod = C.mod,
    __pow = C.pow,
    __lt = C.lt,
    __le = C.le,
    __len = C.len,
    __concat = C.concat,
    __tostring = C.tostring,
}
ffi.metatype(Vector, metatable)
new = ffi.typeof("const $", Vector)
-- Rounding through a float slot allocates nothing, in the interpreter either.
local slot = ffi.new("float[1]")
return new, function(n) slot[0] = n return slot[0] end
)";

// Library functions the compiler can see through, for vectors; any other
// argument goes to the library's C function of the same name, which raises
// its own error. Results round like Luau's float arithmetic: each product
// and sum to a float (through a vector the compiler does not allocate).
constexpr const char* library_source = R"(
local new, library, type, sqrt, istype = ...
local Vector = new
local function f32(n) return new(n, 0, 0).x end
local function float_dot(a, b)
    return f32(f32(f32(a.x * b.x) + f32(a.y * b.y)) + f32(a.z * b.z))
end
-- Other calls go on as tail calls with the arguments as given, so that the C
-- function's errors name the script's line and the function.
local fast = {}
do local create = library.create
function fast.create(...)
    local x, y, z = ...
    if type(x) == "number" and type(y) == "number" then
        if z == nil then return new(x, y, 0) end
        if type(z) == "number" then return new(x, y, z) end
    end
    return create(...)
end end
do local magnitude = library.magnitude
function fast.magnitude(...)
    local v = ...
    if istype(Vector, v) then return f32(sqrt(float_dot(v, v))) end
    return magnitude(...)
end end
do local dot = library.dot
function fast.dot(...)
    local a, b = ...
    if istype(Vector, a) and istype(Vector, b) then return float_dot(a, b) end
    return dot(...)
end end
do local cross = library.cross
function fast.cross(...)
    local a, b = ...
    if istype(Vector, a) and istype(Vector, b) then
        return new(f32(a.y * b.z) - f32(a.z * b.y), f32(a.z * b.x) - f32(a.x * b.z), f32(a.x * b.y) - f32(a.y * b.x))
    end
    return cross(...)
end end
do local normalize = library.normalize
function fast.normalize(...)
    local v = ...
    if istype(Vector, v) then
        local inverse = f32(1 / f32(sqrt(float_dot(v, v))))
        return new(v.x * inverse, v.y * inverse, v.z * inverse)
    end
    return normalize(...)
end end
return fast
)";

}  // namespace

float to_component(double value) {
  // Halfway between FLT_MAX and the next power of two: from there on, rounding to
  // nearest (ties to even) gives infinity; below it, FLT_MAX at most.
  constexpr double overflow = 0x1.ffffffp127;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value >= overflow) return std::numeric_limits<float>::infinity();
  if (value <= -overflow) return -std::numeric_limits<float>::infinity();
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

void register_vector_metatable(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&constructor_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (present) return;

  lua_pushcfunction(L, luaopen_ffi);
  lua_call(L, 0, 1);
  lua_pushlightuserdata(L, const_cast<char*>(&ffi_key));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  if (luaL_loadstring(L, vector_source) != 0) lua_error(L);
  lua_insert(L, -2);
  lua_createtable(L, 0, 12);
  const struct {
    const char* name;
    lua_CFunction function;
    const char* first;
    const char* second;
  } helpers[] = {
      {"add", unsupported, "add", "__add"},        {"sub", unsupported, "sub", "__sub"},
      {"mul", unsupported, "mul", "__mul"},        {"div", unsupported, "div", "__div"},
      {"mod", unsupported, "mod", "__mod"},        {"pow", unsupported, "pow", "__pow"},
      {"lt", compare_error, "<", nullptr},         {"le", compare_error, "<=", nullptr},
      {"index", index_error, nullptr, nullptr},    {"len", length_error, nullptr, nullptr},
      {"concat", concat_error, nullptr, nullptr},  {"tostring", vector_tostring, nullptr, nullptr},
  };
  for (const auto& helper : helpers) {
    int upvalues = 0;
    for (const char* upvalue : {helper.first, helper.second}) {
      if (upvalue == nullptr) continue;
      lua_pushstring(L, upvalue);
      ++upvalues;
    }
    lua_pushcclosure(L, helper.function, upvalues);
    lua_setfield(L, -2, helper.name);
  }
  push_builtins(L);
  lua_getfield(L, -1, "type");
  lua_remove(L, -2);
  lua_call(L, 3, 2);
  lua_pushlightuserdata(L, const_cast<char*>(&rounding_key));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  // Every cdata shares the FFI's base metatable: getmetatable answers false
  // for it, as for a table whose metatable is locked.
  lua_pushnumber(L, 0);
  lua_pushnumber(L, 0);
  lua_pushnumber(L, 0);
  lua_pushvalue(L, -4);
  lua_insert(L, -4);
  lua_call(L, 3, 1);
  if (lua_getmetatable(L, -1)) {
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  lua_pushlightuserdata(L, const_cast<char*>(&constructor_key));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void push_vector(lua_State* L, float x, float y, float z) {
  lua_pushlightuserdata(L, const_cast<char*>(&constructor_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  assert(!lua_isnil(L, -1) && "register_vector_metatable first");
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  lua_pushnumber(L, z);
  lua_call(L, 3, 1);
}

void compile_vector_library(lua_State* L, int library) {
  if (library < 0) library = lua_gettop(L) + library + 1;
  if (luaL_loadstring(L, library_source) != 0) lua_error(L);
  push_vector_constructor(L);
  lua_pushvalue(L, library);
  push_builtins(L);
  lua_getfield(L, -1, "type");
  lua_remove(L, -2);
  push_math_builtins(L);
  lua_getfield(L, -1, "sqrt");
  lua_remove(L, -2);
  lua_pushlightuserdata(L, const_cast<char*>(&ffi_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_getfield(L, -1, "istype");
  lua_remove(L, -2);
  lua_call(L, 5, 1);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, library);
  }
  lua_pop(L, 1);
}

void push_component_rounding(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&rounding_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

void push_vector_constructor(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&constructor_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

bool is_vector(lua_State* L, int index) { return lua_type(L, index) == cdata_type; }

std::optional<Vector> to_vector(lua_State* L, int index) {
  if (!is_vector(L, index)) return std::nullopt;
  return *static_cast<const Vector*>(lua_topointer(L, index));
}

const char* type_name(lua_State* L, int index) {
  if (is_vector(L, index)) return "vector";
  return lua_typename(L, lua_type(L, index));
}

}  // namespace vexa_script::runtime
