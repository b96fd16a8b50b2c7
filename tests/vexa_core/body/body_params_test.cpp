/*
 * Pins which values BodyParams::is_sane accepts and what the default body holds. The table test
 * starts every case from a default BodyParams, applies one change, and compares is_sane with the
 * expected answer; most limits are shown by a pair of cases, one just inside and one just outside.
 */
#include "vexa_core/body/body_params.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vexa_core::body {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// From the pairs: speed 60 passes and 60.5 fails, accel 60 passes and 61 fails, negative speed and
// turn fail, eye height -2 passes while -2.5 and 5.1 fail, and NaN or infinity fails in any
// numeric field tested.
TEST(BodyParams, SanityBounds) {
  struct Case {
    const char* name;
    std::function<void(BodyParams&)> change;
    bool sane;
  };
  const Case cases[] = {
      {"default walker", [](BodyParams&) {}, true},
      {"speed 60 and turn 10",
       [](BodyParams& b) {
         b.speed = 60;
         b.turn = 10;
       },
       true},
      {"speed 60.5", [](BodyParams& b) { b.speed = 60.5F; }, false},
      {"negative speed", [](BodyParams& b) { b.speed = -0.1F; }, false},
      {"infinite speed", [](BodyParams& b) { b.speed = inf; }, false},
      {"accel 60", [](BodyParams& b) { b.accel = 60; }, true},
      {"accel 61", [](BodyParams& b) { b.accel = 61; }, false},
      {"turn -0.1", [](BodyParams& b) { b.turn = -0.1F; }, false},
      {"climb 30", [](BodyParams& b) { b.climb = 30; }, true},
      {"NaN climb", [](BodyParams& b) { b.climb = nan; }, false},
      {"eye height -2", [](BodyParams& b) { b.eye_height = -2; }, true},
      {"eye height -2.5", [](BodyParams& b) { b.eye_height = -2.5F; }, false},
      {"eye height 5.1", [](BodyParams& b) { b.eye_height = 5.1F; }, false},
      {"capsule 0 / 0.05", [](BodyParams& b) { b.collider = Collider::capsule(0, 0.05F); }, true},
      {"capsule radius 0.04", [](BodyParams& b) { b.collider = Collider::capsule(0.5F, 0.04F); }, false},
      {"capsule half height 5.1", [](BodyParams& b) { b.collider = Collider::capsule(5.1F, 0.4F); }, false},
      {"capsule negative half height", [](BodyParams& b) { b.collider = Collider::capsule(-0.1F, 0.4F); }, false},
      {"capsule NaN radius", [](BodyParams& b) { b.collider = Collider::capsule(0.5F, nan); }, false},
      {"box half extent 10",
       [](BodyParams& b) {
         // Box half extents run from 0.05 to 10; 0.04 and 11 fail.
         b.collider = Collider::box({10, 0.05F, 1});
       },
       true},
      {"box half extent 0.04",
       [](BodyParams& b) {
         b.collider = Collider::box({1, 0.04F, 1});
       },
       false},
      {"box half extent 11",
       [](BodyParams& b) {
         b.collider = Collider::box({1, 1, 11});
       },
       false},
      {"box NaN half extent",
       [](BodyParams& b) {
         b.collider = Collider::box({nan, 1, 1});
       },
       false},
      {"kind and flags are free",
       [](BodyParams& b) {
         // Only numeric fields are bounded; kind and the flags take any value.
         b.kind = BodyKind::Plane;
         b.swims = true;
         b.hands = false;
       },
       true},
  };
  // A fresh default per case, so one case's change never carries into the next.
  for (const auto& c : cases) {
    BodyParams body;
    c.change(body);
    EXPECT_EQ(body.is_sane(), c.sane) << c.name;
  }
}

TEST(BodyParams, DefaultIsTheWalker) {
  const BodyParams walker;
  EXPECT_EQ(walker.kind, BodyKind::Walker);
  EXPECT_EQ(walker.speed, 6.0F);
  EXPECT_EQ(walker.collider, Collider::capsule(0.5F, 0.4F));
  EXPECT_EQ(walker.eye_height, 0.6F);
  EXPECT_TRUE(walker.swims);
  EXPECT_TRUE(walker.hands);
  // A capsule reaches half height plus radius, 0.5 + 0.4 = 0.9; a box reaches its y half extent,
  // 2.
  EXPECT_FLOAT_EQ(walker.collider.vertical_half_extent(), 0.9F);
  EXPECT_FLOAT_EQ(Collider::box({1, 2, 3}).vertical_half_extent(), 2.0F);
}

}  // namespace
}  // namespace vexa_core::body
