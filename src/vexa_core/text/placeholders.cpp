#include "vexa_core/text/placeholders.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "vexa_core/text/escapes.hpp"

namespace vexa_core::text {
namespace {

template <class Float>
std::string non_finite(Float value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

template <class Float>
std::string shortest(Float value, std::chars_format format) {
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return std::string(buffer, result.ptr);
}

// The shortest digits that read back to the same value, written out without
// exponent: 1e20 becomes 1 and twenty zeros, not the float's exact digits.
template <class Float>
std::string plain(Float value) {
  if (!std::isfinite(value)) return non_finite(value);
  const std::string scientific = shortest(value, std::chars_format::scientific);
  const auto e = scientific.find('e');
  const bool negative = scientific.front() == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  const int exponent = std::stoi(scientific.substr(e + 1));
  // The decimal point stands after digit number exponent + 1.
  const int point = exponent + 1;
  std::string out = negative ? "-" : "";
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// One vector component: fixed notation for ordinary magnitudes, exponent
// notation ("1e16", "1.5e-5") for very large and very small ones, where fixed
// digits would only be noise.
std::string component(float value) {
  if (!std::isfinite(value)) return non_finite(value);
  const float magnitude = std::fabs(value);
  if (magnitude != 0.0F && (magnitude < 1e-4F || magnitude >= 1e16F)) {
    std::string text = shortest(value, std::chars_format::scientific);
    const auto e = text.find('e');
    // "1e+16" -> "1e16"; "1.5e-05" -> "1.5e-5".
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '+' || negative) exponent.erase(0, 1);
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e) + (negative ? "e-" : "e") + exponent;
  }
  std::string text = plain(value);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string quoted_form(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  append_escaped(out, text, Escaping::controls_and_quotes);
  out += '"';
  return out;
}

std::string vector_form(Vec3 value) {
  // Appended in order: GCC 12 warns falsely (-Wrestrict) on a literal put before a temporary string.
  std::string form = "[";
  form.append(component(value.x)).append(", ").append(component(value.y)).append(", ").append(component(value.z));
  form += ']';
  return form;
}

std::string plain_form(float value) { return plain(value); }
std::string plain_form(double value) { return plain(value); }

std::string fill(std::string_view message_template, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(message_template.size() + 32);
  const auto* next = values.begin();
  std::size_t at = 0;
  while (at < message_template.size()) {
    const auto mark = message_template.find("{}", at);
    if (mark == std::string_view::npos || next == values.end()) {
      out += message_template.substr(at);
      break;
    }
    out += message_template.substr(at, mark - at);
    out += *next++;
    at = mark + 2;
  }
  return out;
}

}  // namespace vexa_core::text
