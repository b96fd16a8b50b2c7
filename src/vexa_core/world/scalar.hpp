#pragma once
// A value of area state, per-player data or an action argument: a number, a
// boolean or a text. The variant order is the wire order.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vexa_core::world {

struct Scalar {
  enum class Kind : std::uint8_t { Number = 0, Bool = 1, Text = 2 };

  std::variant<double, bool, std::string> value;

  // Named constructors, so that a string literal can never turn into a boolean.
  static Scalar number(double number) { return Scalar{number}; }
  static Scalar boolean(bool flag) { return Scalar{flag}; }
  static Scalar text(std::string_view text) { return Scalar{std::string(text)}; }

  Kind kind() const { return static_cast<Kind>(value.index()); }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_text() const { return kind() == Kind::Text; }

  // The content; only valid for the matching kind (asserted by std::get).
  double as_number() const { return std::get<double>(value); }
  bool as_bool() const { return std::get<bool>(value); }
  const std::string& as_text() const { return std::get<std::string>(value); }

  friend bool operator==(const Scalar&, const Scalar&) = default;
};

}  // namespace vexa_core::world
