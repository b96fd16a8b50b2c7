// bit32: 32-bit operations on numbers, as Luau offers them (with countlz,
// countrz and byteswap). Arguments wrap modulo 2^32 without an undefined cast.

#include <cmath>
#include <cstdint>

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/library_table.hpp"

namespace vexa_script::lib {
namespace {

// Truncates toward zero, then reduces modulo 2^32 in double arithmetic, so the cast always gets a
// value in [0, 2^32). For example, -1 gives 4294967295 and 4294967297.5 gives 1. NaN and the
// infinities give 0.
uint32_t check_bits(lua_State* state, int argument) {
  const double number = check_number(state, argument);
  if (!std::isfinite(number)) return 0;
  const double truncated = std::trunc(number);
  const double wrapped = std::fmod(truncated, 4294967296.0);
  const double positive = wrapped < 0 ? wrapped + 4294967296.0 : wrapped;
  return static_cast<uint32_t>(positive);
}

// Results are pushed as unsigned numbers, so bnot(0) gives 4294967295, not -1.
void push_bits(lua_State* state, uint32_t bits) { lua_pushnumber(state, static_cast<double>(bits)); }

// Combines the arguments left to right, starting from the identity value `initial`. With no
// arguments it returns `initial`, so band() is 4294967295 and bor() and bxor() are 0.
template <uint32_t (*combine)(uint32_t, uint32_t), uint32_t initial>
int fold(lua_State* state) {
  const int count = lua_gettop(state);
  uint32_t result = initial;
  for (int i = 1; i <= count; ++i) result = combine(result, check_bits(state, i));
  push_bits(state, result);
  return 1;
}

uint32_t and_bits(uint32_t a, uint32_t b) { return a & b; }
uint32_t or_bits(uint32_t a, uint32_t b) { return a | b; }
uint32_t xor_bits(uint32_t a, uint32_t b) { return a ^ b; }

int bit_band(lua_State* state) { return fold<and_bits, UINT32_MAX>(state); }
int bit_bor(lua_State* state) { return fold<or_bits, 0>(state); }
int bit_bxor(lua_State* state) { return fold<xor_bits, 0>(state); }

// ANDs every argument and reports whether any bit survives. For example, btest(6, 3) gives 2,
// which is nonzero, so true. With no arguments the result stays all ones, so it returns true.
int bit_btest(lua_State* state) {
  const int count = lua_gettop(state);
  uint32_t result = UINT32_MAX;
  for (int i = 1; i <= count; ++i) result &= check_bits(state, i);
  lua_pushboolean(state, result != 0);
  return 1;
}

int bit_bnot(lua_State* state) {
  push_bits(state, ~check_bits(state, 1));
  return 1;
}

// A positive `by` shifts left and a negative one shifts right by -by. Counts of magnitude 32 or
// more return 0 before any shift happens, because C++ leaves such shifts undefined. This test also
// keeps -by away from INT32_MIN.
uint32_t shift_left(uint32_t bits, int by) {
  if (by <= -32 || by >= 32) return 0;
  return by >= 0 ? bits << by : bits >> -by;
}

int bit_lshift(lua_State* state) {
  push_bits(state, shift_left(check_bits(state, 1), check_integer(state, 2)));
  return 1;
}

int bit_rshift(lua_State* state) {
  const int by = check_integer(state, 2);
  // INT32_MIN cannot be negated as an int, so it is mapped to INT32_MAX. That value still reaches
  // the zero result in shift_left.
  push_bits(state, shift_left(check_bits(state, 1), by == INT32_MIN ? INT32_MAX : -by));
  return 1;
}

int bit_arshift(lua_State* state) {
  const uint32_t bits = check_bits(state, 1);
  const int by = check_integer(state, 2);
  // A negative count (a left shift) or a clear sign bit needs no sign fill, so a plain shift is
  // used.
  if (by < 0 || (bits & 0x80000000u) == 0) {
    push_bits(state, shift_left(bits, by == INT32_MIN ? INT32_MAX : -by));
  } else {
    // Complementing, shifting in zeros and complementing again fills the top bits with ones. For
    // example, 0x80000000 shifted by 4 goes 0x7FFFFFFF, then 0x07FFFFFF, then 0xF8000000. Counts
    // of 32 or more give all ones, since the shift by `by` would otherwise be undefined.
    push_bits(state, by >= 32 ? UINT32_MAX : ~(~bits >> by));
  }
  return 1;
}

uint32_t rotate_left(uint32_t bits, int by) {
  // C++ % keeps the sign of the dividend, so adding 32 and reducing again maps any count into
  // 0..31; -1 becomes 31. An amount of 0 is returned early because a shift by 32 would be
  // undefined.
  const int amount = ((by % 32) + 32) % 32;
  return amount == 0 ? bits : (bits << amount) | (bits >> (32 - amount));
}

int bit_lrotate(lua_State* state) {
  push_bits(state, rotate_left(check_bits(state, 1), check_integer(state, 2)));
  return 1;
}

int bit_rrotate(lua_State* state) {
  // The count is reduced before negation, so INT32_MIN cannot overflow. For example, rrotate(1, 1)
  // becomes rotate_left(1, -1), an amount of 31, giving 0x80000000.
  push_bits(state, rotate_left(check_bits(state, 1), -(check_integer(state, 2) % 32)));
  return 1;
}

void check_field(lua_State* state, int field, int width) {
  if (field < 0) argument_error(state, 2, "field cannot be negative");
  if (width <= 0) argument_error(state, 3, "width must be positive");
  // The sum is taken in 64 bits so a huge width cannot wrap. For example, field 28 with width 4
  // passes and width 5 fails.
  if (static_cast<int64_t>(field) + width > 32) luaL_error(state, "trying to access non-existent bits");
}

// Width 32 needs its own branch because 1u << 32 is undefined; width 5 gives 0x1F.
uint32_t field_mask(int width) { return width >= 32 ? UINT32_MAX : (1u << width) - 1; }

int bit_extract(lua_State* state) {
  const uint32_t bits = check_bits(state, 1);
  const int field = check_integer(state, 2);
  const int width = optional_integer(state, 3, 1);
  check_field(state, field, width);
  // For example, extract(0xF0, 4, 4) shifts out the low nibble and masks to 0xF.
  push_bits(state, (bits >> field) & field_mask(width));
  return 1;
}

int bit_replace(lua_State* state) {
  const uint32_t bits = check_bits(state, 1);
  const uint32_t value = check_bits(state, 2);
  const int field = check_integer(state, 3);
  const int width = optional_integer(state, 4, 1);
  if (field < 0) argument_error(state, 3, "field cannot be negative");
  if (width <= 0) argument_error(state, 4, "width must be positive");
  if (static_cast<int64_t>(field) + width > 32) luaL_error(state, "trying to access non-existent bits");
  const uint32_t mask = field_mask(width);
  // Clears `width` bits at `field`, then ORs in the low bits of value. For example, replace(0xFF,
  // 0, 0, 4) gives 0xF0.
  push_bits(state, (bits & ~(mask << field)) | ((value & mask) << field));
  return 1;
}

int bit_countlz(lua_State* state) {
  const uint32_t bits = check_bits(state, 1);
  // __builtin_clz is undefined for zero, so zero is answered as 32 directly. countlz(1) gives 31.
  lua_pushinteger(state, bits == 0 ? 32 : __builtin_clz(bits));
  return 1;
}

int bit_countrz(lua_State* state) {
  const uint32_t bits = check_bits(state, 1);
  // The same zero guard applies to __builtin_ctz; countrz(8) gives 3.
  lua_pushinteger(state, bits == 0 ? 32 : __builtin_ctz(bits));
  return 1;
}

int bit_byteswap(lua_State* state) {
  // Reverses the byte order: 0x11223344 becomes 0x44332211.
  push_bits(state, __builtin_bswap32(check_bits(state, 1)));
  return 1;
}

constexpr LibraryFunction bit32_functions[] = {
    {"arshift", bit_arshift}, {"band", bit_band},       {"bnot", bit_bnot},         {"bor", bit_bor},
    {"btest", bit_btest},     {"bxor", bit_bxor},       {"byteswap", bit_byteswap}, {"countlz", bit_countlz},
    {"countrz", bit_countrz}, {"extract", bit_extract}, {"lrotate", bit_lrotate},   {"lshift", bit_lshift},
    {"replace", bit_replace}, {"rrotate", bit_rrotate}, {"rshift", bit_rshift},
};

}  // namespace

void open_bit32(lua_State* state) {
  push_library(state, bit32_functions);
  // The table that push_library left on top becomes the global bit32.
  lua_setfield(state, LUA_GLOBALSINDEX, "bit32");
}

}  // namespace vexa_script::lib
