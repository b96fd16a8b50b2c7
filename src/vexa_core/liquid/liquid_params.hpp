#pragma once
// How a liquid treats swimmers and how it is drawn.

#include <array>
#include <cstdint>
#include <string_view>

#include "vexa_core/math/vec.hpp"

namespace vexa_core::liquid {

enum class Harm : std::uint8_t { None = 0, Hurt = 1, Kill = 2 };
inline constexpr std::array<std::string_view, 3> harm_names{"none", "hurt", "kill"};
constexpr const auto& name_table(Harm) { return harm_names; }

struct LiquidLook {
  Rgb color;
  float alpha = 1.0F;  // 0 clear .. 1 opaque
  float waves = 0.0F;  // surface wave strength
  float glow = 0.0F;   // the liquid's own light
  Rgb fog_color;       // fog seen from inside
  float fog = 0.0F;    // fog density

  friend constexpr bool operator==(const LiquidLook&, const LiquidLook&) = default;
};

struct LiquidParams {
  // Two values no game file can set: 0 for every liquid, bounded to ±20, read
  // by nothing yet. Kept so that the record keeps its full shape.
  float reserved_a = 0.0F;
  float reserved_b = 0.0F;
  LiquidLook look;
  float buoyancy = 1.0F;    // lift on swimmers and floating bodies
  float drag = 0.0F;        // damping of motion
  float swim_speed = 0.0F;  // m/s
  float breath = 0.0F;      // seconds under the surface; 0 = unlimited
  float damage = 0.0F;      // per application when harm is Hurt
  Harm harm = Harm::None;
  bool swim = true;  // players may swim at the surface
  bool dive = true;  // players may dive

  bool is_sane() const;

  friend constexpr bool operator==(const LiquidParams&, const LiquidParams&) = default;
};

}  // namespace vexa_core::liquid
