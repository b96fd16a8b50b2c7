#pragma once
// Exact intersections of a line o + t·d with the convex pieces that our shape
// casts are built from: boxes, parallelepipeds, spheres and capsules. Each
// answers the interval of t inside the piece and the outward normal where the
// line enters, or none when the line misses or leaves the piece before t = 0.
// Doubles throughout: a resting gap of 0.02 m must survive the arithmetic.

#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include <optional>

namespace vexa_physics::geometry {

struct RayInterval {
  double t_in = 0.0;
  double t_out = 0.0;
  glm::dvec3 normal{0.0, 1.0, 0.0};  // outward, unit, at t_in
};

// Keeps the interval that enters first; `merge` of two pieces of one convex set.
void merge_union(std::optional<RayInterval>& into, const std::optional<RayInterval>& piece);

// Axis-aligned box centred at the origin.
std::optional<RayInterval> ray_aabb(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 half_extents);

// The set corner + a·e0 + b·e1 + c·e2 with a, b, c in [0, 1]; none when flat.
std::optional<RayInterval> ray_parallelepiped(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 corner, glm::dvec3 e0,
                                              glm::dvec3 e1, glm::dvec3 e2);

std::optional<RayInterval> ray_sphere(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 centre, double radius);

// Segment a–b swept by the radius.
std::optional<RayInterval> ray_capsule(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 a, glm::dvec3 b,
                                       double radius);

// Axis-aligned box centred at the origin, grown by a radius with rounded edges.
std::optional<RayInterval> ray_rounded_box(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 half_extents,
                                           double radius);

// The box around the points o + t·d for t in [0, 1], grown by far more than
// rounding. A cast asks only whether a piece holds the start or is entered
// within the motion: a piece outside this box does neither and is skipped.
struct PathBounds {
  static constexpr double margin = 1e-6;  // metres
  glm::dvec3 low{0.0};
  glm::dvec3 high{0.0};

  static PathBounds of(glm::dvec3 origin, glm::dvec3 direction) {
    const glm::dvec3 end = origin + direction;
    return {glm::min(origin, end) - glm::dvec3{margin}, glm::max(origin, end) + glm::dvec3{margin}};
  }
  bool misses(glm::dvec3 piece_low, glm::dvec3 piece_high) const {
    return (piece_high.x < low.x) | (piece_high.y < low.y) | (piece_high.z < low.z) | (piece_low.x > high.x) |
           (piece_low.y > high.y) | (piece_low.z > high.z);
  }
  // A capsule a–b of `radius`.
  bool misses_capsule(glm::dvec3 a, glm::dvec3 b, double radius) const {
    return misses(glm::min(a, b) - glm::dvec3{radius}, glm::max(a, b) + glm::dvec3{radius});
  }
  // The parallelogram corner + s·e0 + t·e1 grown by `radius`.
  bool misses_parallelogram(glm::dvec3 corner, glm::dvec3 e0, glm::dvec3 e1, double radius) const {
    const glm::dvec3 zero{0.0};
    return misses(corner + glm::min(e0, zero) + glm::min(e1, zero) - glm::dvec3{radius},
                  corner + glm::max(e0, zero) + glm::max(e1, zero) + glm::dvec3{radius});
  }
};

// ray_rounded_box for a cast along o + t·d, t in [0, 1]: the same answer when
// the origin lies inside or the entry falls within that span; otherwise none
// or an entry after 1. Edges the path cannot reach are not worked out.
std::optional<RayInterval> ray_rounded_box_on_path(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 half_extents,
                                                   double radius);

// The parallelogram corner + a·e0 + b·e1 grown by a radius.
std::optional<RayInterval> ray_rounded_parallelogram(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 corner,
                                                     glm::dvec3 e0, glm::dvec3 e1, double radius);

// Only the flat middle of a rounded parallelogram (the slab over its face);
// none when the parallelogram is degenerate. Its rims are left to the caller.
std::optional<RayInterval> ray_parallelogram_slab(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 corner,
                                                  glm::dvec3 e0, glm::dvec3 e1, double radius);

// Signed distance from a point to an axis-aligned box centred at the origin
// (negative inside) with its gradient, the direction that leaves the box fastest.
struct SignedDistance {
  double distance = 0.0;
  glm::dvec3 gradient{0.0, 1.0, 0.0};
};
SignedDistance box_signed_distance(glm::dvec3 point, glm::dvec3 half_extents);

// Closest points of segments p1–q1 and p2–q2 as parameters along each.
struct SegmentParams {
  double s = 0.0;
  double t = 0.0;
};
SegmentParams closest_segment_params(glm::dvec3 p1, glm::dvec3 q1, glm::dvec3 p2, glm::dvec3 q2);

}  // namespace vexa_physics::geometry
