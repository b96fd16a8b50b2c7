/*
 * Checks LiquidParams::is_sane by starting every case from the same water preset and changing one
 * or a few fields through a callback, so each row tests its bounds on their own. Values are placed
 * on both sides of each limit: breath up to 600, damage up to 1000, colour parts within 0 to 1,
 * glow up to 10, the two reserved floats within ±20, with NaN and infinity refused. Harm and the
 * swim and dive switches are expected to pass whatever their value.
 */
#include "vexa_core/liquid/liquid_params.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vexa_core::liquid {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Water as the game's built-in liquid defines it: a realistic starting point.
LiquidParams water() {
  // Fields not set here keep their defaults. The first case expects this mix to be sane, and every
  // other case builds on that.
  LiquidParams liquid;
  liquid.look = {{0.1F, 0.35F, 0.6F}, 0.55F, 0.08F, 0.0F, {0.05F, 0.25F, 0.4F}, 0.12F};
  liquid.buoyancy = 1;
  liquid.drag = 2;
  liquid.swim_speed = 3;
  liquid.breath = 12;
  return liquid;
}

TEST(LiquidParams, SanityBounds) {
  struct Case {
    const char* name;
    // The change is a callable so that one case can alter several fields at once.
    std::function<void(LiquidParams&)> change;
    bool sane;
  };
  const Case cases[] = {
      {"water", [](LiquidParams&) {}, true},
      {"breath 600 and damage 1000",
       [](LiquidParams& l) {
         l.breath = 600;
         l.damage = 1000;
       },
       true},
      {"breath 601", [](LiquidParams& l) { l.breath = 601; }, false},
      {"damage 1000.5", [](LiquidParams& l) { l.damage = 1000.5F; }, false},
      {"buoyancy 2.1", [](LiquidParams& l) { l.buoyancy = 2.1F; }, false},
      {"negative drag", [](LiquidParams& l) { l.drag = -1; }, false},
      {"drag 20", [](LiquidParams& l) { l.drag = 20; }, true},
      {"swim speed 21", [](LiquidParams& l) { l.swim_speed = 21; }, false},
      {"colour component 1.01", [](LiquidParams& l) { l.look.color.y = 1.01F; }, false},
      {"negative fog colour", [](LiquidParams& l) { l.look.fog_color.x = -0.01F; }, false},
      {"NaN colour", [](LiquidParams& l) { l.look.color.z = nan; }, false},
      {"fog 5.5", [](LiquidParams& l) { l.look.fog = 5.5F; }, false},
      {"alpha 1.1", [](LiquidParams& l) { l.look.alpha = 1.1F; }, false},
      {"waves 1", [](LiquidParams& l) { l.look.waves = 1; }, true},
      {"glow 10", [](LiquidParams& l) { l.look.glow = 10; }, true},
      {"glow 10.5", [](LiquidParams& l) { l.look.glow = 10.5F; }, false},
      {"leading floats at ±20",
       [](LiquidParams& l) {
         l.reserved_a = -20;
         l.reserved_b = 20;
       },
       true},
      {"infinite leading float", [](LiquidParams& l) { l.reserved_a = inf; }, false},
      {"leading float 20.5", [](LiquidParams& l) { l.reserved_b = 20.5F; }, false},
      {"harm and permissions are free",
       [](LiquidParams& l) {
         l.harm = Harm::Kill;
         l.swim = false;
         l.dive = false;
       },
       true},
  };
  // Each case gets a fresh copy of water, so no change carries over into the next row.
  for (const auto& c : cases) {
    LiquidParams liquid = water();
    c.change(liquid);
    EXPECT_EQ(liquid.is_sane(), c.sane) << c.name;
  }
}

}  // namespace
}  // namespace vexa_core::liquid
