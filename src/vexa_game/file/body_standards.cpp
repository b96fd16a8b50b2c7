/*
 * Keeps one row of standard movement values per BodyKind and turns a row into BodyParams, giving
 * every body the same capsule collider. The table is indexed by the enum's underlying value, so
 * its rows must stay in BodyKind order with one row for each kind.
 */
#include "vexa_game/file/body_standards.hpp"

#include <array>
#include <cstddef>

namespace vexa_game::file {

namespace {

using vexa_core::body::BodyKind;
using vexa_core::body::BodyParams;
using vexa_core::body::Collider;

// One table row: the movement values copied into BodyParams.
struct Standard {
  BodyKind kind;
  float speed;
  float accel;
  float turn;
  float climb;
  float eye_height;
  bool hands;
  bool swims;  // follows from the kind; no game file sets it
};

// Indexed by BodyKind.
constexpr std::array<Standard, 6> standards{{
    {BodyKind::Walker, 6.0F, 0.0F, 0.0F, 0.0F, 0.6F, true, true},
    {BodyKind::Car, 12.0F, 6.0F, 1.5F, 0.0F, 0.9F, false, false},
    {BodyKind::Flyer, 12.0F, 6.0F, 3.0F, 4.0F, 0.9F, false, false},
    {BodyKind::Plane, 22.0F, 5.0F, 1.2F, 6.0F, 0.8F, false, false},
    {BodyKind::Mount, 10.0F, 0.0F, 6.0F, 9.0F, 1.2F, false, true},
    {BodyKind::Boat, 8.0F, 4.0F, 1.2F, 0.0F, 0.9F, false, false},
}};

// Every body shares this collider unless its entry gives one.
constexpr float default_half_height = 0.5F;
// Capsule half height 0.5 and radius 0.4 for every standard body.
constexpr float default_radius = 0.4F;

}  // namespace

BodyParams standard_body(BodyKind kind) {
  // Casting the kind picks its row, so kind must lie within the six rows; for Car this gives speed
  // 12, accel 6, turn 1.5, climb 0 and eye height 0.9.
  const Standard& standard = standards[static_cast<std::size_t>(kind)];
  BodyParams body;
  body.kind = standard.kind;
  body.speed = standard.speed;
  body.accel = standard.accel;
  body.turn = standard.turn;
  body.climb = standard.climb;
  body.collider = Collider::capsule(default_half_height, default_radius);
  body.eye_height = standard.eye_height;
  body.swims = standard.swims;
  body.hands = standard.hands;
  return body;
}

}  // namespace vexa_game::file
