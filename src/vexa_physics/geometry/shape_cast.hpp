#pragma once
// Exact time of impact of one moving convex shape (box or capsule) against a
// still one, each shape being a core (box or segment) grown by a radius. The
// set of displacements at which the two touch is the Minkowski sum of the
// obstacle and the mirrored mover; its boundary is covered exactly by rounded
// boxes at the mover's corners or segment ends, capsules at box corners and flat
// slabs over edge pairs, so the first hit is the earliest entry into any piece.

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "vexa_physics/shape.hpp"

namespace vexa_physics::geometry {

struct PlacedShape {
  Shape shape;
  glm::dvec3 centre{0.0};
  glm::dmat3 rotation{1.0};  // local to world
};

struct CastHit {
  double fraction = 0.0;             // of the motion, 0..1
  glm::dvec3 normal{0.0, 1.0, 0.0};  // unit, from the obstacle towards the mover
};

// The first moment along `motion` at which the gap between the shapes falls to
// `skin`. A mover that starts closer than `skin` is stopped at once only when
// the motion goes deeper; moving out or along, it passes (so that a body caught
// in another can always leave it).
std::optional<CastHit> cast_shape(const PlacedShape& mover, glm::dvec3 motion, const PlacedShape& obstacle,
                                  double skin);

// The world-space segment ends of a capsule (top first).
struct Segment {
  glm::dvec3 a;
  glm::dvec3 b;
};
Segment capsule_segment(const PlacedShape& capsule);

// The furthest point of the shape in `direction` (unit).
glm::dvec3 support_point(const PlacedShape& placed, glm::dvec3 direction);

// A solid ray against one shape: 0 when the origin is inside; distances in
// multiples of `direction`.
std::optional<double> ray_shape(glm::dvec3 origin, glm::dvec3 direction, const PlacedShape& placed);

}  // namespace vexa_physics::geometry
