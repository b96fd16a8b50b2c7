// The same inputs from a fresh world give bit-identical states: the client's
// prediction replays inputs and must land exactly where the first run did.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mover_world.hpp"

namespace vexa_physics::movers_test {
namespace {

// Row names in failure messages (PrintTo is found through the rows' namespace).
using movers_test::PrintTo;

// Every float of a state as its bits, so that even -0 and 0 differ.
std::vector<std::uint32_t> bits_of(const CharacterState& state) {
  return {std::bit_cast<std::uint32_t>(state.position.x), std::bit_cast<std::uint32_t>(state.position.y),
          std::bit_cast<std::uint32_t>(state.position.z), std::bit_cast<std::uint32_t>(state.vertical_speed),
          std::bit_cast<std::uint32_t>(state.heading),    std::bit_cast<std::uint32_t>(state.velocity.x),
          std::bit_cast<std::uint32_t>(state.velocity.y), std::bit_cast<std::uint32_t>(state.immersion),
          static_cast<std::uint32_t>(state.grounded),     static_cast<std::uint32_t>(state.swimming)};
}

// A scripted input for tick i: turns, runs, jumps, dives and drives in turn.
PlayerInput scripted_input(int tick) {
  PlayerInput input;
  const float phase = static_cast<float>(tick) * 0.05F;
  input.move = {std::sin(phase), std::cos(phase * 0.7F)};
  input.yaw = phase;
  input.pitch = std::sin(phase * 0.3F);
  input.stick = {std::sin(phase * 1.3F), tick % 200 < 150 ? 1.0F : -1.0F};
  input.jump = tick % 45 == 0 || (tick % 300 > 250);
  input.descend = tick % 90 > 80;
  return input;
}

struct Scenario {
  std::string name;
  BodyParams body;
  Vec3 start;
};

struct Run {
  std::vector<std::uint32_t> trace;
  float farthest = 0.0F;    // the largest horizontal distance of the state from the start
  float body_moved = 0.0F;  // how far the world's body ended from where it was added
};

float horizontal_distance(Vec3 from, Vec3 to) { return std::hypot(to.x - from.x, to.z - from.z); }

// Runs one scenario in a fresh world with a step, a wall, a loose box and a
// stretch of water on the floor, all within reach of the scripted walk.
Run run(const Scenario& scenario) {
  MoverWorld rig(scenario.body, scenario.start);
  rig.add_floor();
  rig.add_box({-2.0F, 0.0F, 2.0F}, {2.0F, 0.3F, 4.0F});      // a step
  rig.add_box({-10.0F, 0.0F, -4.0F}, {10.0F, 3.0F, -3.1F});  // a wall
  vexa_core::world::Transform crate;
  crate.translation = {1.0F, 0.5F, -1.5F};
  rig.world.add_dynamic_box(crate).value();
  LiquidParams water;
  water.swim_speed = 3.0F;
  water.drag = 1.0F;
  rig.liquid = LiquidVolume{{5.25F, 0.75F, 0.0F}, {5.5F, 1.5F, 60.0F}, water};

  Run result;
  for (int tick = 0; tick < 900; ++tick) {
    rig.tick(scripted_input(tick));
    const auto bits = bits_of(rig.state);
    result.trace.insert(result.trace.end(), bits.begin(), bits.end());
    result.farthest = std::max(result.farthest, horizontal_distance(scenario.start, rig.state.position));
  }
  rig.world.step();  // the body takes the pose committed by the last tick
  result.body_moved = horizontal_distance(scenario.start, rig.world.pose(rig.body).value().translation);
  return result;
}

class MoverDeterminism : public testing::TestWithParam<Scenario> {};

TEST_P(MoverDeterminism, SameInputsFromAFreshWorldGiveBitIdenticalStates) {
  const auto first = run(GetParam());
  const auto second = run(GetParam());
  // A mover that does nothing would repeat itself too: the scripted run must
  // carry the state and the world's body well away from the start.
  EXPECT_GT(first.farthest, 2.0F);
  EXPECT_GT(first.body_moved, 0.5F);
  ASSERT_EQ(first.trace.size(), second.trace.size());
  for (std::size_t i = 0; i < first.trace.size(); ++i) {
    ASSERT_EQ(first.trace[i], second.trace[i]) << "tick " << i / 10 << ", field " << i % 10;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoverDeterminism,
    testing::Values(
        Scenario{"walker", walker_body(), {0.0F, 0.92F, 0.0F}},
        Scenario{"mount", mount_body(9.0F, 2.0F), {0.0F, 0.92F, 0.0F}},
        Scenario{"car", vehicle_body(BodyKind::Car, 20.0F, 6.0F, 1.5F, 0.0F, {1.0F, 0.5F, 2.0F}), {0.0F, 0.52F, 0.0F}},
        Scenario{
            "boat", vehicle_body(BodyKind::Boat, 10.0F, 4.0F, 1.0F, 0.0F, {1.0F, 0.5F, 2.0F}), {5.25F, 1.65F, 0.0F}},
        Scenario{
            "flyer", vehicle_body(BodyKind::Flyer, 8.0F, 10.0F, 2.0F, 3.0F, {0.6F, 0.4F, 0.6F}), {0.0F, 2.0F, 0.0F}},
        Scenario{
            "plane", vehicle_body(BodyKind::Plane, 30.0F, 5.0F, 1.0F, 4.0F, {2.0F, 0.5F, 2.0F}), {0.0F, 0.52F, 0.0F}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vexa_physics::movers_test
