#pragma once
// The collider shape of a body at its scale, as the sweeps and the engine see it.
// A plain value: movers build one per tick without allocating.

#include <cstdint>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/math/vec.hpp"

namespace vexa_physics {

enum class ShapeKind : std::uint8_t { Capsule, Box };

struct Shape {
  ShapeKind kind = ShapeKind::Capsule;
  float half_height = 0.5F;  // capsule: the segment runs from -half_height to +half_height along y
  float radius = 0.4F;       // capsule
  vexa_core::Vec3 half_extents{0.5F, 0.5F, 0.5F};  // box

  static constexpr Shape capsule(float half_height, float radius) {
    return Shape{ShapeKind::Capsule, half_height, radius, {}};
  }
  static constexpr Shape box(vexa_core::Vec3 half_extents) { return Shape{ShapeKind::Box, 0.0F, 0.0F, half_extents}; }

  // Half the vertical extent: half height plus radius, or the box's y.
  float vertical_half_extent() const { return kind == ShapeKind::Capsule ? half_height + radius : half_extents.y; }

  friend constexpr bool operator==(const Shape&, const Shape&) = default;
};

namespace bodies {
// The collider of a body: box half extents × scale, or a capsule of half height
// h × scale and radius r × scale.
Shape shape_of(const vexa_core::body::BodyParams& params, float scale);
}  // namespace bodies

}  // namespace vexa_physics
