/*
 * Checks a LiquidParams record against fixed ranges: each float of the record and of its look must
 * lie within closed bounds, whose upper limits are the constants kept here.
 */
#include "vexa_core/liquid/liquid_params.hpp"

namespace vexa_core::liquid {
namespace {

// Comparisons are false for NaN, so every check also refuses NaN.
bool within(float value, float low, float high) { return value >= low && value <= high; }

// Each channel must lie in 0..1, so a colour is accepted only in normalised form.
bool color_within(Rgb color) {
  return within(color.x, 0.0F, 1.0F) && within(color.y, 0.0F, 1.0F) && within(color.z, 0.0F, 1.0F);
}

constexpr float max_reserved = 20.0F;
constexpr float max_buoyancy = 2.0F;
constexpr float max_drag = 20.0F;
constexpr float max_swim_speed = 20.0F;
constexpr float max_breath_seconds = 600.0F;
constexpr float max_damage = 1000.0F;
constexpr float max_glow = 10.0F;
constexpr float max_fog = 5.0F;

bool look_sane(const LiquidLook& look) {
  return within(look.alpha, 0.0F, 1.0F) && within(look.waves, 0.0F, 1.0F) && within(look.glow, 0.0F, max_glow) &&
         within(look.fog, 0.0F, max_fog) && color_within(look.color) && color_within(look.fog_color);
}

}  // namespace

bool LiquidParams::is_sane() const {
  // Only the reserved pair may go negative (down to -20); every other number starts at 0, so a
  // breath of 0 (unlimited) passes.
  return within(reserved_a, -max_reserved, max_reserved) && within(reserved_b, -max_reserved, max_reserved) &&
         within(buoyancy, 0.0F, max_buoyancy) && within(drag, 0.0F, max_drag) &&
         within(swim_speed, 0.0F, max_swim_speed) && within(breath, 0.0F, max_breath_seconds) &&
         within(damage, 0.0F, max_damage) && look_sane(look);
}

}  // namespace vexa_core::liquid
