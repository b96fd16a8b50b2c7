// Exact shape casts against contacts worked out by hand.

#include "vexa_physics/geometry/shape_cast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <numbers>
#include <string>

#include "vexa_physics/geometry/ray_primitives.hpp"

namespace vexa_physics::geometry {
namespace {

constexpr double sqrt2 = std::numbers::sqrt2;

glm::dmat3 turn(double angle, glm::dvec3 axis) { return glm::mat3_cast(glm::angleAxis(angle, glm::normalize(axis))); }

PlacedShape capsule_at(glm::dvec3 centre, float half_height = 0.5F, float radius = 0.4F) {
  return {Shape::capsule(half_height, radius), centre, glm::dmat3{1.0}};
}

PlacedShape box_at(glm::dvec3 centre, vexa_core::Vec3 half, glm::dmat3 rotation = glm::dmat3{1.0}) {
  return {Shape::box(half), centre, rotation};
}

struct CastCase {
  std::string name;
  PlacedShape mover;
  glm::dvec3 motion;
  PlacedShape obstacle;
  double skin;
  double travel;  // metres along the motion until the gap is the skin
  glm::dvec3 normal;
};

TEST(ShapeCast, FirstContactMatchesHandComputedGaps) {
  const PlacedShape floor = box_at({0, -0.5, 0}, {10, 0.5, 10});
  const std::vector<CastCase> cases{
      {"capsule falls onto a floor, 0.02 skin", capsule_at({0, 2, 0}), {0, -2, 0}, floor, 0.02, 2.0 - 0.92, {0, 1, 0}},
      {"capsule falls onto a floor, no skin", capsule_at({0, 2, 0}), {0, -2, 0}, floor, 0.0, 1.1, {0, 1, 0}},
      {"capsule walks into a wall face",
       capsule_at({0, 1, 0}),
       {1, 0, 0},
       box_at({2, 1, 0}, {1, 2, 2}),
       0.02,
       1.0 - 0.42,
       {-1, 0, 0}},
      {"capsule walks diagonally into a wall's vertical edge", capsule_at({0, 1, 0}), glm::dvec3{2, 0, 2},
       box_at({2, 1, 2}, {1, 2, 1}), 0.02, sqrt2 - 0.42, glm::dvec3{-1, 0, -1} / sqrt2},
      {"sphere-like capsule (no half height) onto a box corner",
       capsule_at({0, 3, 0}, 0.0F, 0.5F),
       {0, -3, 0},
       box_at({1, 0, 1}, {1, 1, 1}),
       0.0,
       3.0 - 1.0 - 0.5,
       {0, 1, 0}},
      {"capsule top hits a ceiling",
       capsule_at({0, 1, 0}),
       {0, 2, 0},
       box_at({0, 3, 0}, {5, 0.5, 5}),
       0.02,
       2.5 - 1.0 - 0.9 - 0.02,
       {0, -1, 0}},
      {"two capsules side by side",
       capsule_at({0, 1, 0}),
       {3, 0, 0},
       capsule_at({3, 1, 0}),
       0.02,
       3.0 - 0.82,
       {-1, 0, 0}},
      {"capsule over a lying capsule meets it end on",
       capsule_at({0, 3, 0}),
       {0, -3, 0},
       {Shape::capsule(1.0F, 0.3F), {0, 0, 0}, turn(std::numbers::pi / 2, {0, 0, 1})},
       0.0,
       3.0 - 0.9 - 0.3,
       {0, 1, 0}},
      {"box falls flat onto a floor",
       box_at({0, 3, 0}, {0.5, 0.5, 0.5}),
       {0, -3, 0},
       floor,
       0.02,
       3.0 - 0.52,
       {0, 1, 0}},
      {"box turned 45 degrees leads with its edge into a wall",
       box_at({0, 1, 0}, {0.5, 0.5, 0.5}, turn(std::numbers::pi / 4, {0, 1, 0})),
       {2, 0, 0},
       box_at({3, 1, 0}, {1, 2, 2}),
       0.0,
       2.0 - 0.5 * sqrt2,
       {-1, 0, 0}},
      {"box falls onto a ridge (edge across edge)",
       box_at({0, 3, 0}, {0.5, 0.5, 0.5}),
       {0, -3, 0},
       box_at({0, 0, 0}, {2, 0.5, 0.5}, turn(std::numbers::pi / 4, {1, 0, 0})),
       0.02,
       3.0 - 0.5 - 0.5 * sqrt2 - 0.02,
       {0, 1, 0}},
      {"box drives into a standing capsule",
       box_at({0, 1, 0}, {1, 0.5, 0.5}),
       {3, 0, 0},
       capsule_at({3, 1, 0}),
       0.02,
       3.0 - 1.0 - 0.4 - 0.02,
       {-1, 0, 0}},
      {"capsule onto a floor turned 30 degrees",
       capsule_at({0, 3, 0}),
       {0, -3, 0},
       box_at({0, 0, 0}, {5, 0.5, 5}, turn(std::numbers::pi / 6, {0, 0, 1})),
       0.0,
       // The sphere touches the inclined top face: its centre is r above it
       // along the normal, i.e. (0.5 + r) / cos 30 above the box centre.
       3.0 - (0.5 + 0.4) / std::cos(std::numbers::pi / 6) - 0.5,
       glm::dvec3{-std::sin(std::numbers::pi / 6), std::cos(std::numbers::pi / 6), 0}},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = cast_shape(c.mover, c.motion, c.obstacle, c.skin);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->fraction * glm::length(c.motion), c.travel, 1e-6);  // float shape sizes
    EXPECT_NEAR(hit->normal.x, c.normal.x, 1e-6);
    EXPECT_NEAR(hit->normal.y, c.normal.y, 1e-6);
    EXPECT_NEAR(hit->normal.z, c.normal.z, 1e-6);
  }
}

TEST(ShapeCast, MissesAndStartsInsideTheSkin) {
  const PlacedShape floor = box_at({0, -0.5, 0}, {10, 0.5, 10});
  struct Case {
    std::string name;
    PlacedShape mover;
    glm::dvec3 motion;
    bool hits;
    double fraction;
  };
  const std::vector<Case> cases{
      {"falls short of the floor", capsule_at({0, 2, 0}), {0, -1, 0}, false, 0},
      {"passes beside a wall", capsule_at({0, 1, 20}), {0, -1, 0}, false, 0},
      {"rests within the skin and goes deeper", capsule_at({0, 0.91, 0}), {0, -0.5, 0}, true, 0},
      {"rests within the skin and walks along", capsule_at({0, 0.91, 0}), {1, 0, 0}, false, 0},
      {"sunk into the floor and climbs out", capsule_at({0, 0.5, 0}), {0, 1, 0}, false, 0},
      {"sunk into the floor and pushed deeper", capsule_at({0, 0.5, 0}), {0, -1, 0}, true, 0},
      {"box on the floor slides along it", box_at({0, 0.51, 0}, {0.5, 0.5, 0.5}), {2, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = cast_shape(c.mover, c.motion, floor, 0.02);
    ASSERT_EQ(hit.has_value(), c.hits);
    if (hit) {
      EXPECT_EQ(hit->fraction, c.fraction);
    }
  }
}

// A dense walk along the motion with a brute-force gap finds no contact before
// the cast's answer, and finds one just after it: the cast is never late and
// never early, for boxes turned every which way.
TEST(ShapeCast, AgreesWithSampledGapsForTurnedBoxes) {
  const PlacedShape mover = capsule_at({0, 0, 0}, 0.6F, 0.3F);
  for (int i = 0; i < 40; ++i) {
    const double a = 0.37 * i;
    const PlacedShape obstacle = box_at({3, 0.2 * std::sin(a), 0.3 * std::cos(a)}, {0.4F, 0.7F, 0.5F},
                                        turn(a, {std::sin(a), 1.0, std::cos(2 * a)}));
    const glm::dvec3 motion{5, 0.3 * std::cos(a), 0.2};
    const auto hit = cast_shape(mover, motion, obstacle, 0.0);
    // Gap between the capsule's segment, sampled finely, and the box.
    const auto gap_at = [&](double fraction) {
      const glm::dmat3 to_local = glm::transpose(obstacle.rotation);
      double best = 1e9;
      for (int k = 0; k <= 2000; ++k) {
        const glm::dvec3 point = glm::dvec3{0, -0.6 + 1.2 * k / 2000.0, 0} + motion * fraction;
        const glm::dvec3 local = to_local * (point - obstacle.centre);
        const glm::dvec3 half{0.4, 0.7, 0.5};
        const glm::dvec3 q = glm::abs(local) - half;
        const double outside = glm::length(glm::max(q, glm::dvec3{0.0}));
        best = std::min(best, outside + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0));
      }
      return best - 0.3;
    };
    ASSERT_TRUE(hit.has_value()) << i;
    EXPECT_GT(gap_at(hit->fraction - 1e-4), 0.0) << i;
    EXPECT_LT(gap_at(hit->fraction + 1e-3), 1e-4) << i;
  }
}

// Casts skip the pieces whose box lies off the motion's path. On a floor far
// larger than the mover nearly every piece is skipped; the contact must be the
// one worked out by hand all the same.
TEST(ShapeCast, LargeObstaclesGiveTheSameContacts) {
  const PlacedShape floor = box_at({0, -0.5, 0}, {200, 0.5F, 200});
  // A car-sized box turned by yaw, its bottom 0.1 m up, falls 0.2 m while it
  // drives on: the 0.02 m skin is reached after 0.08 m of the fall.
  const PlacedShape car = box_at({3, 0.6, 80}, {1, 0.5F, 2}, turn(0.7, {0, 1, 0}));
  const auto hit = cast_shape(car, {0.3, -0.2, 0.1}, floor, 0.02);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->fraction, 0.4, 1e-9);
  EXPECT_NEAR(hit->normal.y, 1.0, 1e-9);
  // The same box driven off the floor's edge at x = 200 passes it.
  EXPECT_FALSE(cast_shape(box_at({202.5, 0.6, 80}, {1, 0.5F, 2}, turn(0.7, {0, 1, 0})), {1, 0, 0}, floor, 0.02));
  // Driven into the side of a long wall: its near face is 2 m off, less the skin.
  const PlacedShape wall = box_at({-200, 5, 100}, {1, 5, 100});
  const auto into_wall = cast_shape(box_at({-196, 1, 150}, {1, 0.5F, 1}), {-3, 0, 0}, wall, 0.02);
  ASSERT_TRUE(into_wall.has_value());
  EXPECT_NEAR(into_wall->fraction * 3.0, 2.0 - 0.02, 1e-9);
  EXPECT_NEAR(into_wall->normal.x, 1.0, 1e-9);
}

// The rounded box of a cast along its path answers as the whole rounded box
// wherever the answer counts: the origin inside, or an entry within t ≤ 1.
TEST(RayPrimitives, RoundedBoxOnPathAgreesWhereItCounts) {
  std::uint64_t state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
  };
  int entries_checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const glm::dvec3 half{0.1 + 50 * next() * next(), 0.1 + 2 * next(), 0.1 + 50 * next() * next()};
    const double radius = next() < 0.2 ? 0.0 : 0.5 * next();
    const glm::dvec3 origin = (glm::dvec3{next(), next(), next()} * 2.0 - 1.0) * (half + 2.0);
    const glm::dvec3 direction = (glm::dvec3{next(), next(), next()} * 2.0 - 1.0) * (4.0 * next());
    const auto whole = ray_rounded_box(origin, direction, half, radius);
    const auto on_path = ray_rounded_box_on_path(origin, direction, half, radius);
    if (whole && whole->t_in <= 1.0 && whole->t_out >= 0.0) {
      ++entries_checked;
      ASSERT_TRUE(on_path.has_value()) << i;
      EXPECT_EQ(on_path->t_in, whole->t_in) << i;
      EXPECT_EQ(on_path->normal, whole->normal) << i;
    } else {
      EXPECT_TRUE(!on_path || on_path->t_in > 1.0) << i;
    }
  }
  EXPECT_GT(entries_checked, 2000);
}

TEST(ShapeCast, SolidRayStartsInsideAtZero) {
  const PlacedShape box = box_at({0, 0, 0}, {1, 1, 1}, turn(0.3, {0, 1, 0}));
  EXPECT_EQ(ray_shape({0.2, 0.1, 0}, {1, 0, 0}, box), 0.0);
  const auto hit = ray_shape({0, 5, 0}, {0, -2, 0}, box);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(*hit, 2.0, 1e-12);  // 4 m down at 2 m per unit
  EXPECT_FALSE(ray_shape({0, 5, 0}, {0, 1, 0}, box).has_value());
  const auto capsule_hit = ray_shape({-3, 0.3, 0}, {1, 0, 0}, capsule_at({0, 0, 0}));
  ASSERT_TRUE(capsule_hit.has_value());
  EXPECT_NEAR(*capsule_hit, 3.0 - 0.4, 1e-6);
}

}  // namespace
}  // namespace vexa_physics::geometry
