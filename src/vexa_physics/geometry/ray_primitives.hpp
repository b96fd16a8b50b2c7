#pragma once
// Exact intersections of a line o + t·d with the convex pieces that our shape
// casts are built from: boxes, parallelepipeds, spheres and capsules. Each
// answers the interval of t inside the piece and the outward normal where the
// line enters, or none when the line misses or leaves the piece before t = 0.
// Doubles throughout: a resting gap of 0.02 m must survive the arithmetic.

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
