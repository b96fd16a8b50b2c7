// Recording problems, and the checks of single values that every section uses:
// points in metres, colour texts and materials.

#include <array>
#include <cmath>
#include <string_view>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_game/validate/check_helpers.hpp"
#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/messages.hpp"

namespace vexa_game::validate {

using vexa_core::Rgb;
using vexa_core::Vec3;
using vexa_core::text::fill;
using vexa_core::world::Material;
using detail::within;

namespace {

// A point must lie within ±10,000 on each axis.
constexpr float max_coordinate = 10'000.0F;  // metres from the origin on each axis

struct Preset {
  std::string_view name;
  Material material;
};

constexpr std::array<Preset, 6> material_presets{{
    {"plastic", {0.5F, 0.0F, 0.0F, false}},
    {"glossy", {0.25F, 0.0F, 0.0F, false}},
    {"metal", {0.45F, 1.0F, 0.0F, false}},
    {"polished_metal", {0.18F, 1.0F, 0.0F, false}},
    {"ground", {0.9F, 0.0F, 0.0F, true}},
    {"glowing", {0.5F, 0.0F, 2.5F, false}},
}};

// Returned after an unknown preset name is reported, so that the caller still gets a material.
constexpr Material unknown_preset{0.6F, 0.0F, 0.0F, false};
// Returned after an unreadable colour text is reported.
constexpr Rgb fallback_color{0.5F, 0.5F, 0.5F};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is not a hex digit, which ends the loop in color.
  return -1;
}

float srgb_to_linear(float c) {
  // This is the sRGB decode: a linear segment up to 0.04045 and a power curve above it; 0.5 gives
  // about 0.214.
  return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}

// The linear value of each of the 256 channel values, computed once: every
// object has a colour, and the power function is the dearest part of its check.
float linear_channel(int value) {
  // A function-local static is built on its first call only, and the language makes that first
  // call thread-safe.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (std::size_t v = 0; v < values.size(); ++v) values[v] = srgb_to_linear(static_cast<float>(v) / 255.0F);
    return values;
  }();
  // The value must be in 0..255; color passes two hex digits, so at most 255.
  return table[static_cast<std::size_t>(value)];
}

}  // namespace

// Problems are collected rather than thrown, so every check keeps going and returns a usable
// value.
void Checker::fail(std::string_view path, std::string message) {
  problems.push_back(Problem{std::string(path), std::move(message)});
}

Vec3 Checker::point(std::string_view path, Vec3 value) {
  const auto fits = [](float c) { return std::isfinite(c) && std::fabs(c) <= max_coordinate; };
  if (fits(value.x) && fits(value.y) && fits(value.z)) return value;
  fail(path, fill(messages::point, {vexa_core::text::vector_form(value)}));
  // A failing point is replaced by the zero vector.
  return {};
}

Rgb Checker::color(std::string_view path, std::string_view text) {
  std::array<int, 6> digits{};
  // Only the exact "#rrggbb" form passes, seven bytes long; the loop stops at the first character
  // that is not a hex digit.
  bool valid = text.size() == 7 && text[0] == '#';
  for (std::size_t i = 0; valid && i < digits.size(); ++i) {
    digits[i] = hex_digit(text[i + 1]);
    valid = digits[i] >= 0;
  }
  if (!valid) {
    fail(path, fill(messages::color, {vexa_core::text::quoted_form(text)}));
    return fallback_color;
  }
  // For example, "#FF8000" gives channel values 255, 128 and 0, which become linear 1.0, about
  // 0.216 and 0.0.
  const auto channel = [&](std::size_t i) { return linear_channel(digits[i] * 16 + digits[i + 1]); };
  return {channel(0), channel(2), channel(4)};
}

Material Checker::material(std::string_view path, const file::MaterialDef& material) {
  if (const std::string* preset = material.preset()) {
    // Preset names are matched exactly, so case matters.
    for (const Preset& known : material_presets) {
      if (known.name == *preset) return known.material;
    }
    fail(path, fill(messages::material_preset, {vexa_core::text::quoted_form(*preset)}));
    return unknown_preset;
  }
  const file::CustomMaterial& custom = *material.custom();
  // Out-of-range values are reported but still returned unchanged in the material.
  if (!within(custom.roughness, 0.0F, 1.0F) || !within(custom.metallic, 0.0F, 1.0F) ||
      !within(custom.emissive, 0.0F, 50.0F)) {
    fail(path, messages::material_range);
  }
  return {custom.roughness, custom.metallic, custom.emissive, custom.checker};
}

}  // namespace vexa_game::validate
