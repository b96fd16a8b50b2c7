/*
 * Converts between what the world stores and what server scripts see. An object's name loses its
 * arena instance prefix, found through the Simulation's instance table by the scope's arena index.
 * A "#rrggbb" colour text is decoded into linear RGB using the sRGB transfer curve. Numbers,
 * booleans and texts map to and from world Scalars. Any script value can be rendered as the line
 * that the log function writes.
 */
#include "vexa_sim/scripting/names.hpp"

#include <cmath>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {

std::string_view instance_prefix(const Simulation& simulation, vexa_core::world::Scope scope) {
  const auto index = scope.arena_index();
  // Returns an empty prefix for a scope with no arena index, such as the lobby, and for an index
  // past the end of the instances.
  if (!index || *index >= simulation.instances.size()) return {};
  return simulation.instances[*index].prefix;
}

std::string bare_name(const Simulation& simulation, vexa_core::world::Scope scope, std::string_view name) {
  const std::string_view prefix = instance_prefix(simulation, scope);
  // A name that does not start with the prefix is returned whole, and so is every name when the
  // prefix is empty.
  if (!prefix.empty() && name.starts_with(prefix)) name.remove_prefix(prefix.size());
  return std::string(name);
}

namespace {

// Returns -1 for any character that is not a hexadecimal digit, which tells parse_color to refuse
// the text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

float srgb_to_linear(int byte) {
  const double t = byte / 255.0;
  // Applies the standard sRGB decoding curve. Byte 0 gives 0 and byte 255 gives 1. Byte 128 gives
  // t ≈ 0.502 and ((0.502 + 0.055) / 1.055)^2.4 ≈ 0.216.
  return static_cast<float>(t <= 0.04045 ? t / 12.92 : std::pow((t + 0.055) / 1.055, 2.4));
}

}  // namespace

std::expected<vexa_core::Vec3, std::string> parse_color(std::string_view text) {
  const auto fail = [&] { return std::unexpected(vexa_core::text::fill(messages::color, {vexa_core::text::quoted_form(text)})); };
  // The length must be exactly 7, so "#f80" and "ff8800" are both refused.
  if (text.size() != 7 || text[0] != '#') return fail();
  int bytes[3];
  for (int n = 0; n < 3; ++n) {
    const int high = hex_digit(text[1 + 2 * n]);
    const int low = hex_digit(text[2 + 2 * n]);
    if (high < 0 || low < 0) return fail();
    // For "#ff8800" the pair "ff" gives 15·16 + 15 = 255, "88" gives 136 and "00" gives 0.
    bytes[n] = high * 16 + low;
  }
  return vexa_core::Vec3{srgb_to_linear(bytes[0]), srgb_to_linear(bytes[1]), srgb_to_linear(bytes[2])};
}

std::optional<vexa_core::world::Scalar> to_scalar(const vexa_script::Value& value) {
  using vexa_core::world::Scalar;
  // Nil, vectors and lists have no Scalar form and come out as nullopt. Callers such as
  // set_player_data treat that as no value.
  if (const double* number = value.number()) return Scalar::number(*number);
  if (const bool* flag = value.boolean()) return Scalar::boolean(*flag);
  if (const std::string* text = value.text()) return Scalar::text(*text);
  return std::nullopt;
}

vexa_script::Value to_value(const vexa_core::world::Scalar& scalar) {
  // Anything that is neither a number nor a boolean is read back as text, the third Scalar kind
  // that to_scalar produces.
  if (scalar.is_number()) return scalar.as_number();
  if (scalar.is_bool()) return scalar.as_bool();
  return scalar.as_text();
}

std::string log_text(const vexa_script::Value* value) {
  using vexa_core::text::plain_form;
  // A missing argument (null) and nil are both written as "nil".
  if (value == nullptr || value->is_nil()) return "nil";
  if (const double* number = value->number()) return plain_form(*number);
  if (const bool* flag = value->boolean()) return *flag ? "true" : "false";
  if (const std::string* text = value->text()) return *text;
  if (const vexa_script::Vector* vector = value->vector()) {
    // Appended in order: GCC 12 warns falsely (-Wrestrict) on a literal put before a temporary string.
    std::string text = "(";
    text.append(plain_form(vector->x)).append(", ").append(plain_form(vector->y)).append(", ").append(plain_form(vector->z));
    text += ')';
    return text;
  }
  // Every remaining kind of value is written as its list's item count, so a three-item list shows
  // as "[3 items]".
  std::string text = "[";
  text.append(std::to_string(value->list()->size())).append(" items]");
  return text;
}

}  // namespace vexa_sim::scripting
