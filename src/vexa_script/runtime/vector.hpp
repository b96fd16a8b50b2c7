#pragma once
// The script vector value: Luau vectors are three float32 components with value
// semantics. Here a vector is a constant FFI struct of three floats (cdata)
// whose metatype gives + - * / and unary -, numbers on either side of * and
// /, ==, read-only fields x/y/z (and X/Y/Z) and Luau's "x, y, z" text form;
// // is the floor-division helper's. The FFI module stays out of scripts' reach,
// so every cdata value of a state is a vector; `type` of a vector is "cdata" to
// the raw VM, so the library's `type`/`typeof` ask `is_vector` (or `type_name`).
// Vectors compare equal by value, but as table keys they are distinct objects.

#include <lua.hpp>
#include <optional>

namespace vexa_script::runtime {

struct Vector {
  float x = 0;
  float y = 0;
  float z = 0;
};
static_assert(sizeof(Vector) == 3 * sizeof(float), "the layout of the FFI struct");

// A script number as a vector component, rounded to nearest like the hardware
// conversion but well defined: values beyond float's range become +-inf, NaN
// stays NaN. Use it wherever a double becomes a component.
float to_component(double value);

// Makes the vector type (opening the FFI module, kept in the registry); safe to
// call more than once.
// `install` (helpers.hpp) calls it, so a state set up by `install` has vectors.
void register_vector_metatable(lua_State* L);

// Pushes a new vector. The metatable must have been registered.
void push_vector(lua_State* L, float x, float y, float z);
inline void push_vector(lua_State* L, Vector v) { push_vector(L, v.x, v.y, v.z); }

bool is_vector(lua_State* L, int index);

// Replaces create, magnitude, dot, cross and normalize of the vector library
// table at `library` by Lua functions the compiler can see through; they hand
// anything but their usual arguments to the replaced C functions.
void compile_vector_library(lua_State* L, int library);

// Pushes the Lua function that makes a vector of three numbers (nil before
// `register_vector_metatable`), for library code written in Lua.
void push_vector_constructor(lua_State* L);
// Pushes the Lua function that rounds a number as a component is rounded.
void push_component_rounding(lua_State* L);
std::optional<Vector> to_vector(lua_State* L, int index);

// Luau's type name of the value at `index`: "vector" for vectors, otherwise the
// name Lua 5.1 gives (lua_typename). For the library's `type` and `typeof`.
const char* type_name(lua_State* L, int index);

}  // namespace vexa_script::runtime
