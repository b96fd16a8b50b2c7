// Every mover itself treats a non-finite speed or jump multiplier as 1, so that
// no NaN or infinity can reach the engine even when a caller passes one through.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mover_world.hpp"
#include "vexa_physics/movers/vehicles.hpp"
#include "vexa_physics/movers/walker.hpp"

namespace vexa_physics::movers_test {
namespace {

// Row names in failure messages (PrintTo is found through the rows' namespace).
using movers_test::PrintTo;

using MoverStep = std::optional<Body> (*)(PhysicsWorld&, CharacterState&, const MoverContext&);

// One scenario per mover: step is that mover's step function, start is the body's starting
// position, and in_water makes drive add a water volume around it.
struct MoverCase {
  std::string name;
  BodyParams body;
  MoverStep step;
  Vec3 start;
  bool in_water = false;
};

// Runs a mover directly, bypassing step_body's own cleaning of the traits.
CharacterState drive(const MoverCase& row, float trait) {
  MoverWorld rig(row.body, row.start);
  // The floor top is at y = -3, and the ground rows start their bodies just above it.
  rig.add_floor(-3.0F);
  if (row.in_water) {
    LiquidParams water;
    water.swim_speed = 3.0F;
    // Centre y -1.5 and height 3 make the water span y -3 to 0, so its surface is at 0. The
    // swimmer starts 0.18 m under it and the boat 0.15 m above it.
    rig.liquid = LiquidVolume{{0.0F, -1.5F, 0.0F}, {100.0F, 3.0F, 100.0F}, water};
  }
  MoverContext context;
  context.body = rig.body;
  context.params = row.body;
  context.shape = bodies::shape_of(row.body, 1.0F);
  // Speed and jump get the same value, so one run checks both multipliers.
  context.traits.speed = trait;
  context.traits.jump = trait;
  context.input.move = {0.6F, 0.8F};
  context.input.stick = {0.3F, 1.0F};
  // 240 ticks at 60 per second, with jump pressed on ticks 0, 40, ..., 200 (six presses), so any
  // use of the jump multiplier comes up repeatedly.
  for (int tick = 0; tick < 240; ++tick) {
    context.input.jump = tick % 40 == 0;
    // The medium is read again each tick because the body moves through water and air.
    context.medium = rig.medium();
    // The mover runs first, then one world step. The optional body it returns is not needed here.
    row.step(rig.world, rig.state, context);
    rig.world.step();
  }
  return rig.state;
}

class NonFiniteTraits : public testing::TestWithParam<MoverCase> {};

TEST_P(NonFiniteTraits, MoveExactlyLikeTraitOne) {
  const MoverCase& row = GetParam();
  const CharacterState reference = drive(row, 1.0F);
  // Guards against a vacuous pass: if the reference body stayed within 1 m horizontally, matching
  // states would prove little.
  ASSERT_GT(std::hypot(reference.position.x, reference.position.z), 1.0F) << "the scenario must move the body";
  for (const float trait : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(trait);
    // Exact equality, with no tolerance: after 240 ticks the state must equal the trait-1 run, so
    // the substitution has to happen before the value enters any arithmetic.
    EXPECT_EQ(drive(row, trait), reference);
  }
}

// The row names become the test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, NonFiniteTraits,
    testing::Values(MoverCase{"walker", walker_body(), &bodies::walker::step, {0.0F, -2.08F, 0.0F}},
                    MoverCase{"swimmer", walker_body(), &bodies::walker::step, {0.0F, -0.18F, 0.0F}, true},
                    MoverCase{"mount", mount_body(9.0F, 2.0F), &bodies::walker::step, {0.0F, -2.08F, 0.0F}},
                    MoverCase{"car",
                              vehicle_body(BodyKind::Car, 20.0F, 6.0F, 1.5F, 0.0F, {1.0F, 0.5F, 2.0F}),
                              &bodies::car::step,
                              {0.0F, -2.48F, 0.0F}},
                    MoverCase{"boat",
                              vehicle_body(BodyKind::Boat, 10.0F, 4.0F, 1.0F, 0.0F, {1.0F, 0.5F, 2.0F}),
                              &bodies::boat::step,
                              {0.0F, 0.15F, 0.0F},
                              true},
                    MoverCase{"flyer",
                              vehicle_body(BodyKind::Flyer, 8.0F, 10.0F, 2.0F, 3.0F, {0.6F, 0.4F, 0.6F}),
                              &bodies::flyer::step,
                              {0.0F, 2.0F, 0.0F}},
                    MoverCase{"plane",
                              vehicle_body(BodyKind::Plane, 30.0F, 5.0F, 1.0F, 4.0F, {2.0F, 0.5F, 2.0F}),
                              &bodies::plane::step,
                              {0.0F, -2.48F, 0.0F}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vexa_physics::movers_test
