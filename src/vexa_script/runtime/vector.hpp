#pragma once
// The script vector value: Luau vectors are three float32 components with value
// semantics. On the Lua 5.1 machine a vector is a full userdata of three floats
// carrying one shared metatable kept in the registry, so `type` of a vector is
// "userdata" to the raw VM: the library's `type`/`typeof` must ask `is_vector`
// (or use `type_name`) to answer "vector".
//
// The metatable gives + - * / // and unary -, numbers on either side of * and /,
// ==, read-only fields x/y/z (and X/Y/Z) and Luau's "x, y, z" text form.

#include <lua.hpp>
#include <optional>

namespace vexa_script::runtime {

struct Vector {
  float x = 0;
  float y = 0;
  float z = 0;
};

// A script number as a vector component, rounded to nearest like the hardware
// conversion but well defined: values beyond float's range become +-inf, NaN
// stays NaN. Use it wherever a double becomes a component.
float to_component(double value);

// Registers the vector metatable in the registry; safe to call more than once.
// `install` (helpers.hpp) calls it, so a state set up by `install` has vectors.
void register_vector_metatable(lua_State* L);

// Pushes a new vector. The metatable must have been registered.
void push_vector(lua_State* L, float x, float y, float z);
inline void push_vector(lua_State* L, Vector v) { push_vector(L, v.x, v.y, v.z); }

bool is_vector(lua_State* L, int index);
std::optional<Vector> to_vector(lua_State* L, int index);

// Luau's type name of the value at `index`: "vector" for vectors, otherwise the
// name Lua 5.1 gives (lua_typename). For the library's `type` and `typeof`.
const char* type_name(lua_State* L, int index);

}  // namespace vexa_script::runtime
