/*
 * Maps each of the three base liquid names to its full set of liquid parameters. A local helper
 * fills every member from positional arguments. Any other name gives no value.
 */
#include "vexa_game/file/liquid_bases.hpp"

namespace vexa_game::file {

namespace {

using vexa_core::liquid::Harm;
using vexa_core::liquid::LiquidLook;
using vexa_core::liquid::LiquidParams;

// The calls below must pass arguments in this order: swim, dive, buoyancy, drag, swim_speed,
// breath, harm, damage, look. Several of them are adjacent floats, so two swapped values still
// compile.
LiquidParams make(bool swim, bool dive, float buoyancy, float drag, float swim_speed, float breath, Harm harm,
                  float damage, LiquidLook look) {
  LiquidParams liquid;
  liquid.look = look;
  liquid.buoyancy = buoyancy;
  liquid.drag = drag;
  liquid.swim_speed = swim_speed;
  liquid.breath = breath;
  liquid.damage = damage;
  liquid.harm = harm;
  liquid.swim = swim;
  liquid.dive = dive;
  return liquid;
}

}  // namespace

std::optional<LiquidParams> base_liquid(std::string_view name) {
  // Colours are linear red, green, blue.
  if (name == "water") {
    return make(true, true, 1.0F, 2.0F, 3.0F, 12.0F, Harm::None, 0.0F,
                LiquidLook{{0.1F, 0.35F, 0.6F}, 0.55F, 0.08F, 0.0F, {0.05F, 0.25F, 0.4F}, 0.12F});
  }
  if (name == "lava") {
    return make(false, false, 0.3F, 4.0F, 1.0F, 0.0F, Harm::Kill, 0.0F,
                LiquidLook{{0.75F, 0.12F, 0.01F}, 1.0F, 0.04F, 1.6F, {0.6F, 0.12F, 0.02F}, 0.8F});
  }
  if (name == "acid") {
    return make(true, false, 1.0F, 2.5F, 2.0F, 0.0F, Harm::Hurt, 15.0F,
                LiquidLook{{0.35F, 0.85F, 0.2F}, 0.7F, 0.05F, 0.4F, {0.3F, 0.7F, 0.15F}, 0.3F});
  }
  // Names match exactly and case-sensitively, so "Water" or " water" falls through to here.
  return std::nullopt;
}

}  // namespace vexa_game::file
