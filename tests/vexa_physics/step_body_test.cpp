// step_body: input cleaning, traits, the shape at the traits' scale, dispatch to
// the movers, and bit-identical replays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "vexa_physics/physics_world.hpp"

namespace vexa_physics {
namespace {

using vexa_core::Vec2;
using vexa_core::Vec3;
using vexa_core::world::CharacterState;
using vexa_core::world::PlayerId;
using vexa_core::world::PlayerInput;
using vexa_core::world::Transform;

// NaN and the infinities feed the input-cleaning and trait rows.
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float pi = std::numbers::pi_v<float>;

// An input with some fields set; the rest stay zero.
template <typename Set>
PlayerInput input_with(Set set) {
  PlayerInput input;
  set(input);
  return input;
}

TEST(StepBody, CleansTheInputAndZeroesItWhenFrozen) {
  struct Row {
    std::string name;
    PlayerInput input;
    bool frozen;
    PlayerInput expected;
  };
  // A valid input with every button and a unit move, which must pass unchanged unless frozen.
  PlayerInput buttons;
  buttons.jump = true;
  buttons.charging = true;
  buttons.descend = true;
  buttons.move = {1, 0};
  // {3, 4} has length 5 and is scaled to {0.6, 0.8}. A NaN move becomes zero, yaw −pi/2 has 2 pi
  // added to give 3 pi/2, pitch 2 is clamped to 1.5, and a stick with an infinite part is zeroed.
  const std::vector<Row> rows{
      {"a long move is cut to length 1", input_with([](PlayerInput& i) {
         i.move = {3, 4};
       }),
       false, input_with([](PlayerInput& i) {
         i.move = {0.6F, 0.8F};
       })},
      {"a NaN move does not move", input_with([](PlayerInput& i) {
         i.move = {not_a_number, 1};
       }),
       false, PlayerInput{}},
      {"yaw wraps into one turn", input_with([](PlayerInput& i) { i.yaw = -pi / 2; }), false,
       input_with([](PlayerInput& i) { i.yaw = 3 * pi / 2; })},
      {"pitch is clamped", input_with([](PlayerInput& i) { i.pitch = 2; }), false,
       input_with([](PlayerInput& i) { i.pitch = 1.5F; })},
      {"an infinite stick is dropped", input_with([](PlayerInput& i) {
         i.stick = {infinity, 0.5F};
       }),
       false, PlayerInput{}},
      {"buttons pass", buttons, false, buttons},
      {"frozen: buttons and movement are gone", buttons, true, PlayerInput{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Frozen zeroes every field the checks read, buttons included.
    const PlayerInput cleaned = clean_input(row.input, row.frozen);
    // Move and yaw are compared with a tolerance because they come from normalising and wrapping;
    // the other fields must match exactly.
    EXPECT_NEAR(cleaned.move.x, row.expected.move.x, 1e-6F);
    EXPECT_NEAR(cleaned.move.y, row.expected.move.y, 1e-6F);
    EXPECT_NEAR(cleaned.yaw, row.expected.yaw, 1e-5F);
    EXPECT_EQ(cleaned.pitch, row.expected.pitch);
    EXPECT_EQ(cleaned.stick, row.expected.stick);
    EXPECT_EQ(cleaned.jump, row.expected.jump);
    EXPECT_EQ(cleaned.charging, row.expected.charging);
    EXPECT_EQ(cleaned.descend, row.expected.descend);
  }
}

TEST(StepBody, TraitsAreBoundedAndNonFiniteOnesCountAsOne) {
  struct Row {
    float value;
    float multiplier;
    float scale;
  };
  // Each row gives a trait value, the expected multiplier and the expected scale. Multipliers stay
  // in [0, 4] and scales in [0.25, 4]: 10 gives 4 and 4, 0.1 gives 0.1 and 0.25, −2 gives 0 and
  // 0.25. NaN and either infinity give 1 for both.
  const std::vector<Row> rows{
      {1.0F, 1.0F, 1.0F},         {10.0F, 4.0F, 4.0F},    {0.1F, 0.1F, 0.25F},     {-2.0F, 0.0F, 0.25F},
      {not_a_number, 1.0F, 1.0F}, {infinity, 1.0F, 1.0F}, {-infinity, 1.0F, 1.0F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.value));
    EXPECT_EQ(trait_multiplier(row.value), row.multiplier);
    EXPECT_EQ(clamped_scale(row.value), row.scale);
  }
}

TEST(StepBody, ShapeOfScalesTheCollider) {
  vexa_core::body::BodyParams walker;
  // Default BodyParams give the 0.5 / 0.4 capsule, so scale 2 doubles both the half height and the
  // radius; a box collider's half extents are scaled the same way.
  EXPECT_EQ(bodies::shape_of(walker, 2.0F), Shape::capsule(1.0F, 0.8F));
  vexa_core::body::BodyParams car;
  car.collider = vexa_core::body::Collider::box({1.0F, 0.5F, 2.0F});
  EXPECT_EQ(bodies::shape_of(car, 0.5F), Shape::box({0.5F, 0.25F, 1.0F}));
}

struct Scene {
  PhysicsWorld world;
  Body floor;
  // The floor's top is at y = 0. floor keeps the handle that step_body must report as ground.
  Scene() { floor = *world.add_static_box(Transform{{0, -0.5F, 0}, {}, {60, 1, 60}}); }
};

// Falls a walker from 3 m through step_body; returns its resting state.
CharacterState fall_to_rest(Scene& scene, const Traits& traits, std::optional<Body>* ground = nullptr,
                            int ticks = 150) {
  // The body is added at y = 3, then its collider is rebuilt at the clamped scale, and the state
  // starts at 3 times that scale.
  const Body body = *scene.world.add_character({0, 3, 0}, PlayerId{1});
  scene.world.set_body_collider(body, vexa_core::body::BodyParams{}, clamped_scale(traits.scale));
  CharacterState state;
  state.position = {0, 3 * clamped_scale(traits.scale), 0};
  for (int tick = 0; tick < ticks; ++tick) {
    // step_body returns the body stood on; step follows each call, since commits take effect only
    // at a step.
    const auto stood_on =
        scene.world.step_body(body, state, PlayerInput{}, vexa_core::body::BodyParams{}, traits, Medium{}, false);
    if (ground != nullptr) *ground = stood_on;
    scene.world.step();
  }
  return state;
}

TEST(StepBody, WalkerRestsTwoCentimetresAboveTheFloorAtItsScale) {
  struct Row {
    std::string name;
    float scale_trait;
    float half_height;  // of the capsule at the clamped scale
  };
  // Expected rest height is 0.9 × the clamped scale + 0.02 skin: 10 is clamped to 4, giving 3.6;
  // 0.1 is clamped to 0.25, giving 0.225; NaN counts as 1.
  const std::vector<Row> rows{
      {"scale 1", 1.0F, 0.9F},
      {"scale 2", 2.0F, 1.8F},
      {"scale 10 is built at 4", 10.0F, 3.6F},
      {"scale 0.1 is built at 0.25", 0.1F, 0.225F},
      {"a NaN scale counts as 1", not_a_number, 0.9F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    Traits traits;
    traits.scale = row.scale_trait;
    std::optional<Body> ground;
    const CharacterState state = fall_to_rest(scene, traits, &ground);
    EXPECT_TRUE(state.grounded);
    EXPECT_EQ(state.vertical_speed, 0.0F);
    EXPECT_NEAR(state.position.y, row.half_height + 0.02F, 1e-4F);
    EXPECT_EQ(ground, scene.floor);
  }
}

TEST(StepBody, CopiesTheSubmergedFractionAndSurvivesNonFiniteTraits) {
  Scene scene;
  // The walker starts grounded at the resting height 0.9 + 0.02, so move and jump act from the
  // first tick.
  const Body body = *scene.world.add_character({0, 0.92F, 0}, PlayerId{1});
  CharacterState state;
  state.position = {0, 0.92F, 0};
  state.grounded = true;
  Traits traits;
  // Non-finite speed and jump traits count as multiplier 1, so the walker still moves and stays
  // finite.
  traits.speed = not_a_number;
  traits.jump = infinity;
  Medium medium;
  medium.fraction = 0.25F;
  const PlayerInput input = input_with([](PlayerInput& i) {
    i.move = {1, 0};
    i.jump = true;
  });
  for (int tick = 0; tick < 30; ++tick) {
    scene.world.step_body(body, state, input, vexa_core::body::BodyParams{}, traits, medium, false);
    scene.world.step();
  }
  // immersion is copied from medium.fraction unchanged.
  EXPECT_EQ(state.immersion, 0.25F);
  EXPECT_TRUE(std::isfinite(state.position.x) && std::isfinite(state.position.y));
  EXPECT_GT(state.position.x, 0.5F);  // moved as with multiplier 1
  EXPECT_TRUE(std::isfinite(scene.world.pose(body)->translation.y));
}

TEST(StepBody, FrozenWalkerIgnoresInputButFalls) {
  Scene scene;
  Traits traits;
  // Frozen drops the move and the jump, but gravity still brings the walker from 3 m down to the
  // 0.92 rest height with x unchanged.
  traits.frozen = true;
  const Body body = *scene.world.add_character({0, 3, 0}, PlayerId{1});
  CharacterState state;
  state.position = {0, 3, 0};
  const PlayerInput input = input_with([](PlayerInput& i) {
    i.move = {1, 0};
    i.jump = true;
  });
  for (int tick = 0; tick < 120; ++tick) {
    scene.world.step_body(body, state, input, vexa_core::body::BodyParams{}, traits, Medium{}, false);
    scene.world.step();
  }
  EXPECT_EQ(state.position.x, 0.0F);
  EXPECT_NEAR(state.position.y, 0.92F, 1e-4F);
  EXPECT_TRUE(state.grounded);
}

// Runs a busy scene (stairs, loose boxes, walkers crossing each other) from a
// fresh world and returns every position it passed through.
std::vector<Vec3> replay() {
  PhysicsWorld world;
  world.set_players_collide(true);
  world.add_static_box(Transform{{0, -0.5F, 0}, {}, {60, 1, 60}});
  // Four steps 0.6 m deep and 0.25, 0.5, 0.75 and 1 m tall, each centred at half its height so it
  // stands on the floor top.
  for (int step = 0; step < 4; ++step) {
    const float top = 0.25F * static_cast<float>(step + 1);
    world.add_static_box(Transform{{4.0F + 0.6F * step, top * 0.5F, 0}, {}, {0.6F, top, 6}});
  }
  std::vector<Body> crates;
  // Each crate starts higher and further along than the one before, with a different rotation, so
  // they fall onto one another.
  for (int i = 0; i < 6; ++i) {
    crates.push_back(*world.add_dynamic_box(
        Transform{{1.0F + 0.3F * i, 0.5F + 1.1F * i, -1.0F + 0.4F * i}, {0, 0.1F * i, 0, 1}, {1, 1, 1}}));
  }
  struct Walker {
    Body body;
    CharacterState state;
    PlayerInput input;
  };
  std::vector<Walker> walkers;
  for (std::uint32_t i = 0; i < 4; ++i) {
    Walker walker;
    walker.state.position = {-3.0F + static_cast<float>(i), 1.5F, -2.0F + static_cast<float>(i)};
    walker.body = *world.add_character(walker.state.position, PlayerId{i});
    // Walker i heads at angle 0.7 × i, so their paths cross.
    walker.input.move = {std::cos(0.7F * static_cast<float>(i)), std::sin(0.7F * static_cast<float>(i))};
    walkers.push_back(walker);
  }
  std::vector<Vec3> trace;
  for (int tick = 0; tick < 300; ++tick) {
    for (Walker& walker : walkers) {
      // Jumps on ticks 0, 50, 100 and so on.
      walker.input.jump = tick % 50 == 0;
      world.step_body(walker.body, walker.state, walker.input, vexa_core::body::BodyParams{}, Traits{}, Medium{},
                      false);
    }
    world.step();
    // Ten positions per tick, four walkers then six crates, 3000 in all.
    for (const Walker& walker : walkers) trace.push_back(walker.state.position);
    for (const Body crate : crates) trace.push_back(world.pose(crate)->translation);
  }
  return trace;
}

TEST(StepBody, SameInputsFromAFreshWorldGiveBitIdenticalPositions) {
  const std::vector<Vec3> first = replay();
  const std::vector<Vec3> second = replay();
  ASSERT_EQ(first.size(), second.size());
  // memcmp compares raw bytes, so the two runs must agree bit for bit, not within a tolerance;
  // even 0 against −0 would differ.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Vec3)), 0);
  // The scene is not still: something moved far.
  EXPECT_GT(std::abs(first.back().x - first.front().x) + std::abs(first[first.size() - 7].x - first[0].x), 1.0F);
}

}  // namespace
}  // namespace vexa_physics
