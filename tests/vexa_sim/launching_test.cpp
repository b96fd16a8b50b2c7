/*
 * Tests two things. ballistic_direction chooses a unit launch direction that reaches a target at a
 * given speed under gravity. Simulation::launch spawns a template object at a point with its local
 * +Z turned toward the direction, gives any dynamic body that velocity times the speed, and tags
 * the owner's collider. Refusals for a taken name, an unknown template and a non-authoritative
 * simulation come back as error strings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim_fixture.hpp"
#include "vexa_core/math/glm_convert.hpp"

namespace vexa_sim {
namespace {

using namespace testing;

void expect_near(Vec3 actual, Vec3 expected, float tolerance, std::string_view what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// With the test's numbers, tan a = 0.8216, so the direction is (cos a, sin a) = (0.7726, 0.6349)
// along the horizontal offset.
TEST(BallisticDirection, AimsTheLowerArcOrFortyFiveDegreesOutOfReach) {
  struct Case {
    const char* name;
    Vec3 from, to;
    float speed, gravity;
    Vec3 expected;
  };
  // tan a = (v² − √(v⁴ − g(g h² + 2 dy v²))) / (g h): for h = 10, v = 10,
  // g = 9.81 that is (100 − 19.4008) / 98.1, a = 39.42°.
  const Case cases[] = {
      {"level target within reach", {0, 0, 0}, {10, 0, 0}, 10, 9.81F, {0.7726F, 0.6349F, 0}},
      {"the same along +Z from elsewhere", {1, 2, 3}, {1, 2, 13}, 10, 9.81F, {0, 0.6349F, 0.7726F}},
      {"out of reach", {0, 0, 0}, {100, 0, 0}, 10, 9.81F, {0.70711F, 0.70711F, 0}},
      {"straight above", {0, 0, 0}, {0, 5, 0}, 10, 9.81F, {0, 1, 0}},
      {"straight below", {0, 0, 0}, {0.0005F, -5, 0}, 10, 9.81F, {0, -1, 0}},
      // Gravity is at least 0.001: the arc is flat.
      {"no gravity", {0, 0, 0}, {-10, 0, 0}, 10, 0, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    // For "out of reach", v⁴ − g(g h² + 2 dy v²) = 10000 − 9.81 · 98100 = −952361 has no root, so
    // 45° is used. A horizontal offset of 0.0005 still counts as straight down.
    expect_near(ballistic_direction(c.from, c.to, c.speed, c.gravity), c.expected, 0.001F, c.name);
  }
}

struct Range {
  Simulation simulation;
  explicit Range(bool authoritative = true) : simulation(make(authoritative)) {
    simulation.add_player(PlayerId{3}, "стрелок");
  }
  static Simulation make(bool authoritative) {
    auto game = small_game();
    // A 0.3 dynamic cube, so launched balls get a body and a velocity.
    ObjectSpec ball = object("", 0, {}, {0.3F, 0.3F, 0.3F}, BodyDef::dynamic);
    game.templates.emplace("мяч", ball);
    return Simulation::from_game(game, 1, authoritative);
  }
  const game::RuntimeObject& launched(std::size_t index) const { return simulation.runtime.objects[index]; }
};

TEST(Launch, FliesAlongTheDirectionWithItsLocalZAxisForward) {
  Range range;
  Simulation& sim = range.simulation;
  struct Case {
    const char* name;
    Vec3 direction;
    Vec3 flight;
  };
  const Case cases[] = {
      {"no direction goes along -Z, turned half about +Y", {0, 0, 0}, {0, 0, -1}},
      {"a direction that is not finite", {NAN, 0, 1}, {0, 0, -1}},
      {"along +Z keeps the template's rotation", {0, 0, 5}, {0, 0, 1}},
      {"a slanted direction is normalised", {3, 0, 4}, {0.6F, 0, 0.8F}},
      {"upward", {0, 2, 0}, {0, 1, 0}},
      {"huge but finite components", {3e38F, 0, 3e38F}, {0.70711F, 0, 0.70711F}},
  };
  // Each launch needs an unused name, so a counter makes "мяч 0", "мяч 1" and so on.
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "мяч " + std::to_string(n++);
    const auto index = sim.launch("мяч", {1, 5, 1}, c.direction, 12.0F, name, std::nullopt, Scope::lobby());
    ASSERT_TRUE(index) << c.name;
    const game::RuntimeObject& ball = range.launched(*index);
    EXPECT_EQ(ball.placement.translation, (Vec3{1, 5, 1})) << c.name;
    // Rotating local +Z by the placement shows which way the ball faces in the world.
    const Vec3 forward = vexa_core::from_glm(vexa_core::to_glm(ball.placement.rotation) * glm::vec3(0, 0, 1));
    expect_near(forward, c.flight, 1e-5F, c.name);
    ASSERT_TRUE(ball.body) << c.name;
    // The body moves along that facing at the launch speed of 12.
    expect_near(*sim.physics.linear_velocity(*ball.body), vexa_core::Vec3{c.flight.x * 12, c.flight.y * 12, c.flight.z * 12},
                1e-4F, c.name);
    EXPECT_EQ(ball.owner, std::nullopt);
  }
  // The two axis-parallel cases take their rotations exactly.
  EXPECT_EQ(range.launched(*sim.runtime.live_by_name("мяч 0")).placement.rotation, (vexa_core::Quat{0, 1, 0, 0}));
  EXPECT_EQ(range.launched(*sim.runtime.live_by_name("мяч 2")).placement.rotation, vexa_core::Quat{});
}

TEST(Launch, MarksTheBodyAsTheOwnersAndPassesSpawnRefusalsOn) {
  Range range;
  Simulation& sim = range.simulation;
  const auto owned = sim.launch("мяч", {0, 5, 0}, {1, 0, 0}, 5, "снаряд", PlayerId{3}, Scope::lobby());
  ASSERT_TRUE(owned);
  EXPECT_EQ(range.launched(*owned).owner, PlayerId{3});
  // The collider tag carries the owner's id 3 together with TAG_OWNED.
  EXPECT_EQ(sim.physics.tag(*range.launched(*owned).body),
            (vexa_physics::ColliderTag{3, vexa_physics::TAG_OWNED}));
  // A trigger template has no body: no velocity, no owner mark, still launched.
  const auto spark = sim.launch("искра", {0, 5, 0}, {1, 0, 0}, 5, "искра", PlayerId{3}, Scope::lobby());
  ASSERT_TRUE(spark);
  EXPECT_FALSE(range.launched(*spark).body);

  // "снаряд" was taken by the first launch above, so reusing it is refused.
  EXPECT_EQ(sim.launch("мяч", {}, {1, 0, 0}, 5, "снаряд", std::nullopt, Scope::lobby()).error(),
            "имя \"снаряд\" пустое или уже занято");
  EXPECT_EQ(sim.launch("пушка", {}, {1, 0, 0}, 5, "x", std::nullopt, Scope::lobby()).error(),
            "шаблона \"пушка\" нет в разделе templates");
  // A simulation built with the authoritative flag false refuses to create objects.
  Range mirror(false);
  EXPECT_EQ(mirror.simulation.launch("мяч", {}, {1, 0, 0}, 5, "x", std::nullopt, Scope::lobby()).error(),
            "объекты создаёт только сервер");
}

}  // namespace
}  // namespace vexa_sim
