// The vector userdata and its metatable. Arithmetic metamethods receive the
// metatable as their first upvalue so that making a result vector costs no
// registry lookup.
#include "vexa_script/runtime/vector.hpp"

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "vexa_script/runtime/number_format.hpp"

namespace vexa_script::runtime {

namespace {

// The address is the registry key of the metatable; its value is never read.
constexpr char metatable_key = 0;

void* registry_key() { return const_cast<char*>(&metatable_key); }

Vector* check_is_vector(lua_State* L, int index) {
  if (!is_vector(L, index)) return nullptr;
  return static_cast<Vector*>(lua_touserdata(L, index));
}

void push_with_upvalue_metatable(lua_State* L, Vector v) {
  auto* block = static_cast<Vector*>(lua_newuserdata(L, sizeof(Vector)));
  *block = v;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_setmetatable(L, -2);
}

[[noreturn]] void arithmetic_error(lua_State* L, const char* operation) {
  const char* left = type_name(L, 1);
  const char* right = type_name(L, 2);
  if (std::strcmp(left, right) == 0) {
    luaL_error(L, "attempt to perform arithmetic (%s) on %s", operation, left);
  } else {
    luaL_error(L, "attempt to perform arithmetic (%s) on %s and %s", operation, left, right);
  }
  __builtin_unreachable();
}

template <typename Op>
int componentwise(lua_State* L, const char* operation, bool numbers_allowed, Op op) {
  const Vector* a = check_is_vector(L, 1);
  const Vector* b = check_is_vector(L, 2);
  if (a && b) {
    push_with_upvalue_metatable(L, {op(a->x, b->x), op(a->y, b->y), op(a->z, b->z)});
    return 1;
  }
  if (numbers_allowed && a && lua_type(L, 2) == LUA_TNUMBER) {
    const float s = to_component(lua_tonumber(L, 2));
    push_with_upvalue_metatable(L, {op(a->x, s), op(a->y, s), op(a->z, s)});
    return 1;
  }
  if (numbers_allowed && b && lua_type(L, 1) == LUA_TNUMBER) {
    const float s = to_component(lua_tonumber(L, 1));
    push_with_upvalue_metatable(L, {op(s, b->x), op(s, b->y), op(s, b->z)});
    return 1;
  }
  arithmetic_error(L, operation);
}

int vector_add(lua_State* L) {
  return componentwise(L, "add", false, [](float a, float b) { return a + b; });
}
int vector_sub(lua_State* L) {
  return componentwise(L, "sub", false, [](float a, float b) { return a - b; });
}
int vector_mul(lua_State* L) {
  return componentwise(L, "mul", true, [](float a, float b) { return a * b; });
}
int vector_div(lua_State* L) {
  return componentwise(L, "div", true, [](float a, float b) { return a / b; });
}

// % and ^ are not defined on vectors; the other operand's metamethod still gets
// its turn, as the VM would have given it without a vector metamethod in the way.
template <const char* operation, const char* metamethod>
int vector_unsupported(lua_State* L) {
  const int other = is_vector(L, 1) ? 2 : 1;
  if (!is_vector(L, other) && luaL_getmetafield(L, other, metamethod)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  arithmetic_error(L, operation);
}

constexpr char mod_name[] = "mod";
constexpr char mod_event[] = "__mod";
constexpr char pow_name[] = "pow";
constexpr char pow_event[] = "__pow";

int vector_unm(lua_State* L) {
  const Vector* a = check_is_vector(L, 1);
  if (!a) arithmetic_error(L, "unm");
  push_with_upvalue_metatable(L, {-a->x, -a->y, -a->z});
  return 1;
}

int vector_eq(lua_State* L) {
  const Vector* a = check_is_vector(L, 1);
  const Vector* b = check_is_vector(L, 2);
  lua_pushboolean(L, a && b && a->x == b->x && a->y == b->y && a->z == b->z);
  return 1;
}

int vector_index(lua_State* L) {
  const Vector* v = check_is_vector(L, 1);
  size_t length = 0;
  const char* key = lua_tolstring(L, 2, &length);
  if (v && key && length == 1) {
    switch (key[0]) {
      case 'x':
      case 'X':
        lua_pushnumber(L, v->x);
        return 1;
      case 'y':
      case 'Y':
        lua_pushnumber(L, v->y);
        return 1;
      case 'z':
      case 'Z':
        lua_pushnumber(L, v->z);
        return 1;
      default:
        break;
    }
  }
  if (key) luaL_error(L, "attempt to index vector with '%s'", key);
  luaL_error(L, "attempt to index vector with %s", type_name(L, 2));
  return 0;
}

int vector_newindex(lua_State* L) {
  const char* key = lua_tostring(L, 2);
  if (key) luaL_error(L, "attempt to index vector with '%s'", key);
  luaL_error(L, "attempt to index vector with %s", type_name(L, 2));
  return 0;
}

int vector_tostring(lua_State* L) {
  const Vector* v = check_is_vector(L, 1);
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
  lua_pushlightuserdata(L, registry_key());
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool present = lua_istable(L, -1);
  lua_pop(L, 1);
  if (present) return;

  lua_createtable(L, 0, 14);
  const int metatable = lua_gettop(L);
  const struct {
    const char* name;
    lua_CFunction function;
  } methods[] = {
      {"__add", vector_add},
      {"__sub", vector_sub},
      {"__mul", vector_mul},
      {"__div", vector_div},
      {"__unm", vector_unm},
      {"__eq", vector_eq},
      {"__mod", vector_unsupported<mod_name, mod_event>},
      {"__pow", vector_unsupported<pow_name, pow_event>},
      {"__index", vector_index},
      {"__newindex", vector_newindex},
      {"__tostring", vector_tostring},
  };
  for (const auto& method : methods) {
    lua_pushvalue(L, metatable);
    lua_pushcclosure(L, method.function, 1);
    lua_setfield(L, metatable, method.name);
  }
  // Scripts must not reach the shared metatable through getmetatable.
  lua_pushboolean(L, 0);
  lua_setfield(L, metatable, "__metatable");
  lua_pushlightuserdata(L, registry_key());
  lua_pushvalue(L, metatable);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
}

void push_vector(lua_State* L, float x, float y, float z) {
  auto* block = static_cast<Vector*>(lua_newuserdata(L, sizeof(Vector)));
  *block = {x, y, z};
  lua_pushlightuserdata(L, registry_key());
  lua_rawget(L, LUA_REGISTRYINDEX);
  assert(lua_istable(L, -1) && "register_vector_metatable first");
  lua_setmetatable(L, -2);
}

bool is_vector(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(Vector)) return false;
  if (!lua_getmetatable(L, index)) return false;
  lua_pushlightuserdata(L, registry_key());
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same;
}

std::optional<Vector> to_vector(lua_State* L, int index) {
  if (!is_vector(L, index)) return std::nullopt;
  return *static_cast<const Vector*>(lua_touserdata(L, index));
}

const char* type_name(lua_State* L, int index) {
  if (is_vector(L, index)) return "vector";
  return lua_typename(L, lua_type(L, index));
}

}  // namespace vexa_script::runtime
