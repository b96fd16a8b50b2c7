// The vector library on the runtime's vector value: create, magnitude,
// normalize, cross, dot, angle and the component-wise functions. Vectors are
// float32 as in Luau, so the arithmetic here is float too.

#include <cmath>

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/runtime/vector.hpp"

namespace vexa_script::lib {
namespace {

using runtime::Vector;

// This returns the vector argument and reports a type error naming "vector" for any other value.
Vector check_vector(lua_State* state, int argument) {
  const auto vector = runtime::to_vector(state, argument);
  if (!vector) type_error(state, argument, "vector");
  return *vector;
}

float dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Each component is computed in float from the other two axes. For example, (1,0,0)×(0,1,0) =
// (0,0,1).
Vector cross(Vector a, Vector b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

int vector_create(lua_State* state) {
  const double x = check_number(state, 1);
  const double y = check_number(state, 2);
  // The third component is optional and defaults to 0, so create(1, 2) gives (1, 2, 0).
  const double z = optional_number(state, 3, 0.0);
  runtime::push_vector(state, to_float(x), to_float(y), to_float(z));
  return 1;
}

int vector_magnitude(lua_State* state) {
  const Vector v = check_vector(state, 1);
  // The length is the square root of the vector's dot product with itself; (3,4,0) gives 5.
  lua_pushnumber(state, std::sqrt(dot(v, v)));
  return 1;
}

int vector_normalize(lua_State* state) {
  const Vector v = check_vector(state, 1);
  // For the zero vector the inverse is 1/0 = inf, and 0*inf makes every component NaN.
  const float inverse = 1.0f / std::sqrt(dot(v, v));
  runtime::push_vector(state, v.x * inverse, v.y * inverse, v.z * inverse);
  return 1;
}

int vector_cross(lua_State* state) {
  runtime::push_vector(state, cross(check_vector(state, 1), check_vector(state, 2)));
  return 1;
}

int vector_dot(lua_State* state) {
  lua_pushnumber(state, dot(check_vector(state, 1), check_vector(state, 2)));
  return 1;
}

int vector_angle(lua_State* state) {
  const Vector a = check_vector(state, 1);
  const Vector b = check_vector(state, 2);
  const Vector across = cross(a, b);
  // |a×b| and a·b are the sine and cosine scaled by the same product of lengths, so atan2 gives
  // the unsigned angle in [0, π].
  const double sine = std::sqrt(static_cast<double>(dot(across, across)));
  const double cosine = dot(a, b);
  double angle = std::atan2(sine, cosine);
  // An axis whose dot with a×b is negative flips the sign. For a=(1,0,0) and b=(0,1,0) the angle
  // is π/2, and with axis (0,0,-1) it becomes -π/2.
  if (!lua_isnoneornil(state, 3) && dot(across, check_vector(state, 3)) < 0) angle = -angle;
  lua_pushnumber(state, angle);
  return 1;
}

// The mapping is a template argument, so each instantiation is its own C function that the library
// table can hold.
template <float (*map)(float)>
int componentwise(lua_State* state) {
  const Vector v = check_vector(state, 1);
  runtime::push_vector(state, map(v.x), map(v.y), map(v.z));
  return 1;
}

float floor_of(float x) { return std::floor(x); }
float ceil_of(float x) { return std::ceil(x); }
float absolute(float x) { return std::fabs(x); }
// NaN fails both comparisons and maps to 0.
float sign_of(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }

int vector_clamp(lua_State* state) {
  const Vector v = check_vector(state, 1);
  const Vector low = check_vector(state, 2);
  const Vector high = check_vector(state, 3);
  // Each axis is checked on its own, so min and max may be equal on an axis.
  if (high.x < low.x) argument_error(state, 3, "max.x must be greater than or equal to min.x");
  if (high.y < low.y) argument_error(state, 3, "max.y must be greater than or equal to min.y");
  if (high.z < low.z) argument_error(state, 3, "max.z must be greater than or equal to min.z");
  // A NaN x fails both comparisons and is returned unchanged.
  const auto clamp = [](float x, float a, float b) { return x < a ? a : x > b ? b : x; };
  runtime::push_vector(state, clamp(v.x, low.x, high.x), clamp(v.y, low.y, high.y), clamp(v.z, low.z, high.z));
  return 1;
}

// As math.lerp, per component in float: t of exactly 1 lands on the target.
int vector_lerp(lua_State* state) {
  const Vector from = check_vector(state, 1);
  const Vector to = check_vector(state, 2);
  const float t = to_float(check_number(state, 3));
  // a + (b - a) * 1 can round away from b in float, so t == 1 returns b directly.
  const auto lerp = [t](float a, float b) { return t == 1.0f ? b : a + (b - a) * t; };
  runtime::push_vector(state, lerp(from.x, to.x), lerp(from.y, to.y), lerp(from.z, to.z));
  return 1;
}

template <bool pick_larger>
int extreme(lua_State* state) {
  const int count = lua_gettop(state);
  Vector result = check_vector(state, 1);
  for (int i = 2; i <= count; ++i) {
    const Vector v = check_vector(state, i);
    const auto choose = [](float current, float candidate) {
      // A candidate replaces the current value only on a strict win, so ties and NaN candidates
      // keep the current value. A NaN in the first argument stays.
      return (pick_larger ? candidate > current : candidate < current) ? candidate : current;
    };
    result = {choose(result.x, v.x), choose(result.y, v.y), choose(result.z, v.z)};
  }
  runtime::push_vector(state, result);
  return 1;
}

constexpr LibraryFunction vector_functions[] = {
    {"abs", componentwise<absolute>},
    {"angle", vector_angle},
    {"ceil", componentwise<ceil_of>},
    {"clamp", vector_clamp},
    {"create", vector_create},
    {"cross", vector_cross},
    {"dot", vector_dot},
    {"floor", componentwise<floor_of>},
    {"lerp", vector_lerp},
    {"magnitude", vector_magnitude},
    {"max", extreme<true>},
    {"min", extreme<false>},
    {"normalize", vector_normalize},
    {"sign", componentwise<sign_of>},
};

}  // namespace

void open_vector(lua_State* state) {
  push_library(state, vector_functions);
  // The library table stays at -2 under each pushed vector, which lua_setfield stores as its zero
  // and one fields. The last setfield pops the table into the global "vector".
  runtime::push_vector(state, 0, 0, 0);
  lua_setfield(state, -2, "zero");
  runtime::push_vector(state, 1, 1, 1);
  lua_setfield(state, -2, "one");
  lua_setfield(state, LUA_GLOBALSINDEX, "vector");
}

}  // namespace vexa_script::lib
