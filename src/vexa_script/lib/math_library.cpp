// The math library with Luau's additions: clamp, sign, round, noise, lerp,
// map, and random on the machine's own generator.

#include <cmath>
#include <limits>
#include <numbers>

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/lib/noise.hpp"
#include "vexa_script/lib/random.hpp"
// math.random's generator is kept in the machine's record (shim), one per machine.
#include "vexa_script/shim/script_record.hpp"

namespace vexa_script::lib {
namespace {

// Adapts any double-to-double function into a Lua C function that takes one checked number.
template <double (*function)(double)>
int unary(lua_State* state) {
  lua_pushnumber(state, function(check_number(state, 1)));
  return 1;
}

double degrees(double radians) { return radians * (180.0 / M_PI); }
double radians(double degrees) { return degrees * (M_PI / 180.0); }
// NaN fails both comparisons and gives 0, and -0 also gives 0.
double sign(double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }
// std::round sends halves away from zero, so -2.5 gives -3.
double round_half_away(double x) { return std::round(x); }

int math_atan2(lua_State* state) {
  lua_pushnumber(state, std::atan2(check_number(state, 1), check_number(state, 2)));
  return 1;
}

int math_atan(lua_State* state) {
  const double y = check_number(state, 1);
  // A second argument turns atan into atan2, which keeps the quadrant.
  lua_pushnumber(state, lua_isnoneornil(state, 2) ? std::atan(y) : std::atan2(y, check_number(state, 2)));
  return 1;
}

int math_fmod(lua_State* state) {
  lua_pushnumber(state, std::fmod(check_number(state, 1), check_number(state, 2)));
  return 1;
}

int math_pow(lua_State* state) {
  lua_pushnumber(state, std::pow(check_number(state, 1), check_number(state, 2)));
  return 1;
}

int math_modf(lua_State* state) {
  const double x = check_number(state, 1);
  double whole = 0;
  const double fraction = std::modf(x, &whole);
  lua_pushnumber(state, whole);
  // An infinite input returns fraction +0, even for negative infinity, whose std::modf fraction is
  // -0.
  lua_pushnumber(state, std::isinf(x) ? 0.0 : fraction);
  return 2;
}

int math_frexp(lua_State* state) {
  int exponent = 0;
  // The mantissa has magnitude in [0.5, 1): 8 gives 0.5 and 4.
  lua_pushnumber(state, std::frexp(check_number(state, 1), &exponent));
  lua_pushinteger(state, exponent);
  return 2;
}

int math_ldexp(lua_State* state) {
  lua_pushnumber(state, std::ldexp(check_number(state, 1), check_integer(state, 2)));
  return 1;
}

int math_log(lua_State* state) {
  const double x = check_number(state, 1);
  if (lua_isnoneornil(state, 2)) {
    lua_pushnumber(state, std::log(x));
  } else {
    const double base = check_number(state, 2);
    // Bases 2 and 10 use the dedicated functions so exact powers stay exact. log(1000) / log(10)
    // by division gives 2.9999999999999996, while log10 gives 3.
    lua_pushnumber(state, base == 2.0 ? std::log2(x) : base == 10.0 ? std::log10(x) : std::log(x) / std::log(base));
  }
  return 1;
}

int math_min(lua_State* state) {
  const int count = lua_gettop(state);
  // At least one argument is required. NaN loses every comparison, so a NaN in first place sticks
  // and a later one is skipped: min(NaN, 1) is NaN and min(1, NaN) is 1.
  double smallest = check_number(state, 1);
  for (int i = 2; i <= count; ++i) {
    const double x = check_number(state, i);
    if (x < smallest) smallest = x;
  }
  lua_pushnumber(state, smallest);
  return 1;
}

int math_max(lua_State* state) {
  const int count = lua_gettop(state);
  double largest = check_number(state, 1);
  for (int i = 2; i <= count; ++i) {
    const double x = check_number(state, i);
    if (x > largest) largest = x;
  }
  lua_pushnumber(state, largest);
  return 1;
}

int math_clamp(lua_State* state) {
  const double x = check_number(state, 1);
  const double low = check_number(state, 2);
  const double high = check_number(state, 3);
  // Equal bounds are allowed. A NaN x passes both tests and is returned unchanged.
  if (high < low) argument_error(state, 3, "max must be greater than or equal to min");
  lua_pushnumber(state, x < low ? low : x > high ? high : x);
  return 1;
}

int math_lerp(lua_State* state) {
  const double from = check_number(state, 1);
  const double to = check_number(state, 2);
  const double t = check_number(state, 3);
  // t == 1 returns `to` exactly. lerp(1e20, 1, 1) by the formula would give 0, because 1 - 1e20
  // rounds to -1e20.
  lua_pushnumber(state, t == 1.0 ? to : from + (to - from) * t);
  return 1;
}

int math_map(lua_State* state) {
  const double x = check_number(state, 1);
  const double in_min = check_number(state, 2);
  const double in_max = check_number(state, 3);
  const double out_min = check_number(state, 4);
  const double out_max = check_number(state, 5);
  // For example, map(5, 0, 10, 0, 100) is 0 + 5*100/10 = 50. Equal in_min and in_max divide by
  // zero, giving an infinity or NaN.
  lua_pushnumber(state, out_min + (x - in_min) * (out_max - out_min) / (in_max - in_min));
  return 1;
}

int math_noise(lua_State* state) {
  const double x = check_number(state, 1);
  const double y = optional_number(state, 2, 0.0);
  const double z = optional_number(state, 3, 0.0);
  // Clamps into float range before the cast, since converting an out-of-range double to float is
  // undefined. Infinities become ±FLT_MAX, and NaN passes through both tests.
  const auto narrow = [](double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(value > largest ? largest : value < -largest ? -largest : value);
  };
  lua_pushnumber(state, perlin_noise(narrow(x), narrow(y), narrow(z)));
  return 1;
}

int math_random(lua_State* state) {
  // The generator state lives in the machine's record, so each state draws from its own sequence.
  uint64_t& generator = shim::record_of(state).random_state;
  switch (lua_gettop(state)) {
    case 0: {
      const uint64_t low = next_random(generator);
      const uint64_t high = next_random(generator);
      // Two draws become the low and high halves of a 64-bit integer, which is scaled by 2^-64.
      lua_pushnumber(state, std::ldexp(static_cast<double>(low | (high << 32)), -64));
      return 1;
    }
    case 1: {
      const int upper = check_integer(state, 1);
      if (upper < 1) argument_error(state, 1, "interval is empty");
      const uint64_t scaled = static_cast<uint64_t>(upper) * next_random(generator);
      // Takes the part of upper times a draw above bit 32, plus 1. With upper 6 and a draw of
      // 2^31, 6*2^31 >> 32 is 3, so 4 is returned.
      lua_pushinteger(state, static_cast<lua_Integer>(1 + (scaled >> 32)));
      return 1;
    }
    case 2: {
      const int lower = check_integer(state, 1);
      const int upper = check_integer(state, 2);
      if (lower > upper) argument_error(state, 2, "interval is empty");
      // The span is computed in unsigned arithmetic so wide intervals cannot overflow. The full
      // int range gives UINT32_MAX, where span + 1 would wrap to 0, so it is refused. -3..3 gives
      // a span of 6 and 7 outcomes.
      const uint32_t span = static_cast<uint32_t>(upper) - static_cast<uint32_t>(lower);
      if (span == UINT32_MAX) argument_error(state, 2, "interval is too large");
      const uint64_t scaled = static_cast<uint64_t>(span + 1) * next_random(generator);
      lua_pushinteger(state, static_cast<lua_Integer>(lower + static_cast<int64_t>(scaled >> 32)));
      return 1;
    }
    default:
      return luaL_error(state, "wrong number of arguments");
  }
}

int math_randomseed(lua_State* state) {
  seed_random(shim::record_of(state).random_state,
              static_cast<uint64_t>(static_cast<int64_t>(check_integer(state, 1))));
  return 0;
}

// Adapts a number predicate into a Lua C function that returns a boolean.
template <bool (*test)(double)>
int classify_number(lua_State* state) {
  lua_pushboolean(state, test(check_number(state, 1)));
  return 1;
}

bool is_nan(double x) { return std::isnan(x); }
bool is_inf(double x) { return std::isinf(x); }
bool is_finite(double x) { return std::isfinite(x); }

double absolute(double x) { return std::fabs(x); }
double floor_of(double x) { return std::floor(x); }
double ceil_of(double x) { return std::ceil(x); }
double square_root(double x) { return std::sqrt(x); }
double exponential(double x) { return std::exp(x); }
double log_10(double x) { return std::log10(x); }
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double arc_sine(double x) { return std::asin(x); }
double arc_cosine(double x) { return std::acos(x); }
double sine_h(double x) { return std::sinh(x); }
double cosine_h(double x) { return std::cosh(x); }
double tangent_h(double x) { return std::tanh(x); }

constexpr LibraryFunction math_functions[] = {
    {"abs", unary<absolute>},
    {"acos", unary<arc_cosine>},
    {"asin", unary<arc_sine>},
    {"atan", math_atan},
    {"atan2", math_atan2},
    {"ceil", unary<ceil_of>},
    {"clamp", math_clamp},
    {"cos", unary<cosine>},
    {"cosh", unary<cosine_h>},
    {"deg", unary<degrees>},
    {"exp", unary<exponential>},
    {"floor", unary<floor_of>},
    {"fmod", math_fmod},
    {"frexp", math_frexp},
    {"isfinite", classify_number<is_finite>},
    {"isinf", classify_number<is_inf>},
    {"isnan", classify_number<is_nan>},
    {"ldexp", math_ldexp},
    {"lerp", math_lerp},
    {"log", math_log},
    {"log10", unary<log_10>},
    {"map", math_map},
    {"max", math_max},
    {"min", math_min},
    {"modf", math_modf},
    {"noise", math_noise},
    {"pow", math_pow},
    {"rad", unary<radians>},
    {"random", math_random},
    {"randomseed", math_randomseed},
    {"round", unary<round_half_away>},
    {"sign", unary<sign>},
    {"sin", unary<sine>},
    {"sinh", unary<sine_h>},
    {"sqrt", unary<square_root>},
    {"tan", unary<tangent>},
    {"tanh", unary<tangent_h>},
};

struct MathConstant {
  const char* name;
  double value;
};

// huge is positive infinity and nan is a quiet NaN.
constexpr MathConstant math_constants[] = {
    {"pi", std::numbers::pi},        {"tau", 2 * std::numbers::pi},       {"e", std::numbers::e},
    {"phi", std::numbers::phi},      {"sqrt2", std::numbers::sqrt2},      {"huge", HUGE_VAL},
    {"nan", std::numeric_limits<double>::quiet_NaN()},
};

}  // namespace

void open_math(lua_State* state) {
  push_library(state, math_functions);
  // The constants go onto the table that push_library left at -1, before it is stored as the
  // global math.
  for (const auto& [name, value] : math_constants) {
    lua_pushnumber(state, value);
    lua_setfield(state, -2, name);
  }
  lua_setfield(state, LUA_GLOBALSINDEX, "math");
}

}  // namespace vexa_script::lib
