/*
 * Checks format_number against fixed texts. Each case formats a double into a stack buffer of
 * max_number_text chars and compares the result with the expected Luau text. The cases cover
 * signed zero, shortest round-trip digits, the switch between fixed and scientific notation at
 * both ends, subnormals, infinities and NaN of either sign.
 */
#include "vexa_script/runtime/number_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa_script::runtime {
namespace {

struct NumberCase {
  const char* name;
  double value;
  const char* expected;
};

// Expected texts follow Luau's rule: shortest round-trip digits, fixed notation
// while the point is at most 21 digits right or 5 zeros left of the digits.
constexpr NumberCase number_cases[] = {
    {"zero", 0.0, "0"},
    {"negative zero", -0.0, "-0"},
    {"integer", 42.0, "42"},
    {"negative fraction", -2.5, "-2.5"},
    {"sum that 5.1 rounds", 0.1 + 0.2, "0.30000000000000004"},
    {"one tenth", 0.1, "0.1"},
    {"2^53", 9007199254740992.0, "9007199254740992"},
    {"2^63 padded with zeros", 9223372036854775808.0, "9223372036854776000"},
    {"last fixed position", 1e20, "100000000000000000000"},
    {"first scientific position", 1e21, "1e+21"},
    {"four zeros after the point", 0.00001, "0.00001"},
    {"five zeros after the point", 0.000001, "0.000001"},
    {"six zeros after the point", 0.0000001, "1e-07"},
    {"scientific with digits", 1.5e-7, "1.5e-07"},
    {"three-digit exponent", 1e300, "1e+300"},
    {"smallest subnormal", 5e-324, "5e-324"},
    {"largest double", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    {"infinity", HUGE_VAL, "inf"},
    {"negative infinity", -HUGE_VAL, "-inf"},
    {"nan", std::nan(""), "nan"},
    {"negative nan", -std::nan(""), "nan"},
    {"float widened", static_cast<double>(0.1f), "0.10000000149011612"},
};

TEST(NumberFormat, WritesLuauTexts) {
  for (const auto& c : number_cases) {
    SCOPED_TRACE(c.name);
    // The longest expected text here is the largest double's "1.7976931348623157e+308", 23
    // characters.
    char buffer[max_number_text];
    // Negative NaN prints as "nan" with no sign, while -0 keeps its "-0".
    EXPECT_EQ(format_number(c.value, buffer), c.expected);
  }
}

}  // namespace
}  // namespace vexa_script::runtime
