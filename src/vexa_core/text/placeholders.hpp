#pragma once
// The forms in which values enter the system's messages. Messages are templates
// with "{}" placeholders; each value is first written in one of three forms:
//   quoted: "a\"b" — double quotes, with quotes, backslashes and control
//           characters escaped, so that any text stays one readable token;
//   vector: [0.0, -1.5, 20000.0] — three 32-bit floats, each the shortest text
//           that reads back to the same float, whole numbers with ".0";
//   plain:  0.3, 700, inf, NaN — the shortest text that reads back to the same
//           value, without exponent and without ".0".

#include <initializer_list>
#include <string>
#include <string_view>

#include "vexa_core/math/vec.hpp"

namespace vexa_core::text {

std::string quoted_form(std::string_view text);

std::string vector_form(Vec3 value);

std::string plain_form(float value);
std::string plain_form(double value);

// The template with its "{}" placeholders replaced by the values, in order. A
// placeholder without a value stays as written; extra values are dropped.
std::string fill(std::string_view message_template, std::initializer_list<std::string_view> values);

}  // namespace vexa_core::text
