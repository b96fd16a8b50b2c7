// The boat mover: on land a car without controls; in a liquid it floats with
// its centre 0.15 of its height above the surface, accelerates at its accel,
// loses 1.2·|v|/60 per tick coasting, and steers like a car.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mover_world.hpp"

namespace vexa_physics::movers_test {
namespace {

// Row names in failure messages (PrintTo is found through the rows' namespace).
using movers_test::PrintTo;

// Reverse is capped at 0.4 of this, so the reverse row settles at -4 m/s.
constexpr float top_speed = 10.0F;
// 4 m/s per second of full throttle is 4/60 ≈ 0.067 m/s per tick, so from rest the top speed takes
// 150 ticks, within the 200 the row runs.
constexpr float accel = 4.0F;
// At top speed full steer changes the heading by turn_rate/60 per tick, so six ticks to the right
// give -0.1 rad.
constexpr float turn_rate = 1.0F;
// Full height 1 m: floating level 0.15 m above the surface.
BodyParams boat() { return vehicle_body(BodyKind::Boat, top_speed, accel, turn_rate, 0.0F, {1.0F, 0.5F, 2.0F}); }

// A lake 5 m deep whose surface is at y = 0, on a floor.
void fill_lake(MoverWorld& rig) {
  // The floor's top at -5 is also the lake's bottom.
  rig.add_floor(-5.0F);
  LiquidParams water;
  water.drag = 1.0F;
  // Centre -2.5 and height 5 put the volume from y = -5 up to its top() at 0, and it is 100 m
  // across in x and z.
  rig.liquid = LiquidVolume{{0.0F, -2.5F, 0.0F}, {100.0F, 5.0F, 100.0F}, water};
}

TEST(BoatOnLand, CoastsToAStopAndCannotBeSteered) {
  MoverWorld rig(boat());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  rig.set_forward_speed(5.0F);
  rig.tick(driving(1.0F, 1.0F));
  // On land the throttle does nothing and only rolling friction acts: (0.8·5 + 1.5)/60 ≈ 0.092,
  // leaving about 4.908 m/s.
  EXPECT_NEAR(rig.forward_speed(), 5.0F - (0.8F * 5.0F + 1.5F) / 60.0F, 1e-5F);
  EXPECT_EQ(rig.state.heading, 0.0F);
  EXPECT_FALSE(rig.state.swimming);
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_TRUE(rig.ground.has_value()) << "on land it stands on the ground like a car";

  // Losing at least 1.5/60 = 0.025 m/s per tick, the boat stops from about 4.9 m/s in under 200 of
  // these 300 ticks, and full steer still leaves the heading at 0.
  rig.run(300, driving(1.0F, 1.0F));
  EXPECT_EQ(rig.forward_speed(), 0.0F);
  EXPECT_EQ(rig.state.heading, 0.0F);
}

struct FloatCase {
  std::string name;
  float start_y;
  float scale = 1.0F;
};

class BoatFloats : public testing::TestWithParam<FloatCase> {};

// A collider half height of 0.5 at scale 1 makes the body 1 m tall, so it settles at y = 0.15, or
// at 0.3 at scale 2.
TEST_P(BoatFloats, SettlesWithItsCentreFifteenHundredthsOfItsHeightAboveTheSurface) {
  const FloatCase& row = GetParam();
  MoverWorld rig(boat(), {0.0F, row.start_y, 0.0F});
  // The scale is set before the lake is filled, so both the collider and medium_in's half height
  // use the scaled size.
  rig.set_scale(row.scale);
  fill_lake(rig);
  // Each start gets ten seconds to settle. The ramp drop begins with its bottom at 1.5 m, more
  // than 0.1 m above the surface, so medium_in reports no liquid and it first falls through the
  // air.
  rig.run(600);
  EXPECT_NEAR(rig.state.position.y, 0.15F * row.scale, 0.005F);
  EXPECT_NEAR(rig.state.vertical_speed, 0.0F, 0.01F);
  EXPECT_TRUE(rig.state.swimming);
  EXPECT_TRUE(rig.state.grounded) << "a floating boat counts as standing";
  EXPECT_FALSE(rig.ground.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, BoatFloats,
                         testing::Values(FloatCase{"lowered_onto_the_water", 0.5F}, FloatCase{"pushed_under", -1.5F},
                                         FloatCase{"dropped_from_a_ramp", 2.0F},
                                         FloatCase{"double_size_boat_floats_twice_as_high", 0.5F, 2.0F}),
                         [](const auto& info) { return info.param.name; });

struct WaterEngineCase {
  std::string name;
  float start_speed;
  float steer;
  float throttle;
  int ticks;
  float expected_speed;
  float expected_heading;
};

class BoatEngine : public testing::TestWithParam<WaterEngineCase> {};

TEST_P(BoatEngine, DrivesAndSteersOnTheWater) {
  const WaterEngineCase& row = GetParam();
  // It starts at its floating height, and swimming is set so that the first tick already runs the
  // water engine.
  MoverWorld rig(boat(), {0.0F, 0.15F, 0.0F});
  fill_lake(rig);
  rig.state.swimming = true;
  rig.set_forward_speed(row.start_speed);
  rig.run(row.ticks, driving(row.steer, row.throttle));
  EXPECT_NEAR(rig.forward_speed(), row.expected_speed, 1e-4F);
  EXPECT_NEAR(rig.state.heading, row.expected_heading, 1e-5F);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoatEngine,
    testing::Values(
        WaterEngineCase{"full_throttle_from_rest", 0.0F, 0.0F, 1.0F, 1, accel / 60.0F, 0.0F},
        WaterEngineCase{"coasting_loses_one_fiftieth", 5.0F, 0.0F, 0.0F, 1, 5.0F * (1.0F - 1.2F / 60.0F), 0.0F},
        WaterEngineCase{"reaches_its_top_speed", 0.0F, 0.0F, 1.0F, 200, top_speed, 0.0F},
        WaterEngineCase{"reverse_is_capped_at_four_tenths", 0.0F, 0.0F, -1.0F, 200, -0.4F * top_speed, 0.0F},
        WaterEngineCase{"steers_right_at_top_speed", top_speed, 1.0F, 1.0F, 6, top_speed, -6.0F * turn_rate / 60.0F}),
    [](const auto& info) { return info.param.name; });

TEST(BoatBump, AQuayTakesFourFifthsOfTheSpeed) {
  MoverWorld rig(boat(), {0.0F, 0.15F, 0.0F});
  fill_lake(rig);
  // The quay's near face at z = 2.05 is 0.05 m from the nose at z = 2, and the quay rises from the
  // lake bed to 2 m above the water.
  rig.add_box({-10.0F, -5.0F, 2.05F}, {10.0F, 2.0F, 4.0F});
  rig.state.swimming = true;
  rig.set_forward_speed(8.0F);
  // Coasting from 8 m/s, the boat wants 8·0.98/60 ≈ 0.131 m, which is more than the 0.05 m gap to
  // the quay. The bump keeps a fifth of 7.84, which is 1.568 m/s.
  rig.tick();
  EXPECT_NEAR(rig.forward_speed(), 0.2F * 8.0F * (1.0F - 1.2F / 60.0F), 1e-4F);
  EXPECT_LE(rig.state.position.z, 0.05F);
}

}  // namespace
}  // namespace vexa_physics::movers_test
