/*
 * Intersects a line o + t·d with boxes, parallelepipeds, spheres and capsules, and with the
 * rounded shapes built by joining them. Flat-sided pieces narrow one interval slab by slab through
 * clip_slab. Round pieces solve a quadratic in t. finish drops intervals that are empty or lie
 * wholly behind t = 0. merge_union joins pieces that overlap into one interval, keeping the normal
 * of whichever piece the line enters first. Rounded boxes can skip face slabs and edge capsules
 * that lie outside the path's bounding box; the file also gives a box signed distance and the
 * closest parameters of two segments.
 */
#include "vexa_physics/geometry/ray_primitives.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <limits>

namespace vexa_physics::geometry {
namespace {

// The interval starts unbounded so that a t_in still equal to -infinity at the end shows that no
// slab ever narrowed it.
constexpr double infinity = std::numeric_limits<double>::infinity();
// Below this a direction component counts as parallel to a slab.
constexpr double parallel = 1e-14;

// Narrows [t_in, t_out] by the slab lo <= s + t·v <= hi along `axis`.
// False when the line misses the slab.
bool clip_slab(double s, double v, double lo, double hi, glm::dvec3 axis, double& t_in, double& t_out,
               glm::dvec3& normal) {
  // A line parallel to the slab stays inside it for every t or for none, so the interval is left
  // unchanged and only the side is tested.
  if (std::abs(v) < parallel) return s >= lo && s <= hi;
  // With v = -2, s = 0 and the slab [-1, 1], enter = 0.5 and leave = -0.5. The swap below makes
  // them -0.5 and 0.5, and the line enters through the hi face, whose normal is +axis.
  double enter = (lo - s) / v;
  double leave = (hi - s) / v;
  glm::dvec3 enter_normal = -axis;
  if (v < 0.0) {
    std::swap(enter, leave);
    enter_normal = axis;
  }
  // The entry face is the slab entered last, so the normal changes only when this slab moves t_in
  // later.
  if (enter > t_in) {
    t_in = enter;
    normal = enter_normal;
  }
  t_out = std::min(t_out, leave);
  return t_in <= t_out;
}

std::optional<RayInterval> finish(double t_in, double t_out, glm::dvec3 normal) {
  // Rejects an interval that ends behind the origin, one that is empty, and one whose entry is not
  // finite.
  if (t_out < 0.0 || t_in > t_out || !std::isfinite(t_in)) return std::nullopt;
  return RayInterval{t_in, t_out, normal};
}

}  // namespace

void merge_union(std::optional<RayInterval>& into, const std::optional<RayInterval>& piece) {
  if (!piece) return;
  if (!into) {
    into = piece;
    return;
  }
  // The later exit is read before *into may be overwritten, since the overwrite would lose
  // into->t_out.
  const double t_out = std::max(into->t_out, piece->t_out);
  // The earlier entry brings its own normal along with its t_in.
  if (piece->t_in < into->t_in) *into = *piece;
  into->t_out = t_out;
}

std::optional<RayInterval> ray_aabb(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 half_extents) {
  double t_in = -infinity;
  double t_out = infinity;
  glm::dvec3 normal{0.0, 1.0, 0.0};
  // Axis by axis, written out: a loop writing the unit axis by index is stored
  // and reloaded piecewise, and every shape cast runs this many times.
  if (!clip_slab(origin.x, direction.x, -half_extents.x, half_extents.x, {1.0, 0.0, 0.0}, t_in, t_out, normal) ||
      !clip_slab(origin.y, direction.y, -half_extents.y, half_extents.y, {0.0, 1.0, 0.0}, t_in, t_out, normal) ||
      !clip_slab(origin.z, direction.z, -half_extents.z, half_extents.z, {0.0, 0.0, 1.0}, t_in, t_out, normal)) {
    return std::nullopt;
  }
  // Every slab took the parallel branch and contained the origin.
  if (t_in == -infinity) {
    // Zero direction inside the box: the line stays inside for every t.
    return RayInterval{-infinity, infinity, normal};
  }
  return finish(t_in, t_out, normal);
}

std::optional<RayInterval> ray_parallelepiped(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 corner, glm::dvec3 e0,
                                              glm::dvec3 e1, glm::dvec3 e2) {
  const std::array<glm::dvec3, 3> edges{e0, e1, e2};
  double t_in = -infinity;
  double t_out = infinity;
  glm::dvec3 normal{0.0, 1.0, 0.0};
  for (int i = 0; i < 3; ++i) {
    // Slab i is bounded by the planes spanned by the other two edges. A near-zero cross product
    // means the edges are coplanar, so the solid is flat.
    glm::dvec3 axis = glm::cross(edges[(i + 1) % 3], edges[(i + 2) % 3]);
    const double length = glm::length(axis);
    if (length < 1e-12) return std::nullopt;
    axis /= length;
    // Orient the axis so that the slab runs from the corner towards +edge.
    if (glm::dot(axis, edges[i]) < 0.0) axis = -axis;
    // For corner (0,0,0) and edge (2,0,0) the axis is (1,0,0), lo = 0 and hi = 2.
    const double lo = glm::dot(axis, corner);
    const double hi = lo + glm::dot(axis, edges[i]);
    if (!clip_slab(glm::dot(axis, origin), glm::dot(axis, direction), lo, hi, axis, t_in, t_out, normal)) {
      return std::nullopt;
    }
  }
  if (t_in == -infinity) return RayInterval{-infinity, infinity, normal};
  return finish(t_in, t_out, normal);
}

std::optional<RayInterval> ray_sphere(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 centre, double radius) {
  // Solves |m + t·d|² = r² in the half-b form a·t² + 2b·t + c = 0. From o = (0,0,-5) with d =
  // (0,0,1) against the unit sphere: a = 1, b = -5, c = 24, root = 1, t_in = 4, t_out = 6, normal
  // (0,0,-1).
  const glm::dvec3 m = origin - centre;
  const double a = glm::dot(direction, direction);
  const double c = glm::dot(m, m) - radius * radius;
  // With a zero direction the origin is either inside for every t or outside for every t. The
  // normal points from the centre to the origin.
  if (a < parallel * parallel) {
    if (c > 0.0) return std::nullopt;
    const double length = glm::length(m);
    return RayInterval{-infinity, infinity, length > 0.0 ? m / length : glm::dvec3{0.0, 1.0, 0.0}};
  }
  const double b = glm::dot(m, direction);
  const double discriminant = b * b - a * c;
  if (discriminant < 0.0) return std::nullopt;
  const double root = std::sqrt(discriminant);
  const double t_in = (-b - root) / a;
  const double t_out = (-b + root) / a;
  const glm::dvec3 at = m + direction * t_in;
  const double length = glm::length(at);
  return finish(t_in, t_out, length > 0.0 ? at / length : glm::dvec3{0.0, 1.0, 0.0});
}

std::optional<RayInterval> ray_capsule(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 a, glm::dvec3 b,
                                       double radius) {
  // The two end spheres round the capsule's ends; the finite cylinder below fills the middle.
  std::optional<RayInterval> result = ray_sphere(origin, direction, a, radius);
  merge_union(result, ray_sphere(origin, direction, b, radius));
  const glm::dvec3 axis_vector = b - a;
  const double length = glm::length(axis_vector);
  if (length < 1e-12) return result;
  const glm::dvec3 axis = axis_vector / length;

  // The finite cylinder: inside the infinite cylinder and between the end planes.
  const glm::dvec3 m = origin - a;
  // Removing the axis components reduces the finite cylinder to a circle test in the plane across
  // the axis.
  const glm::dvec3 m_perp = m - axis * glm::dot(m, axis);
  const glm::dvec3 d_perp = direction - axis * glm::dot(direction, axis);
  const double qa = glm::dot(d_perp, d_perp);
  const double qc = glm::dot(m_perp, m_perp) - radius * radius;
  double t_in = -infinity;
  double t_out = infinity;
  glm::dvec3 normal{0.0, 1.0, 0.0};
  // A direction along the axis keeps the radial distance fixed, so the origin is either always
  // within the radius or never. Only the end planes can then bound t.
  if (qa < parallel * parallel) {
    if (qc > 0.0) return result;
  } else {
    const double qb = glm::dot(m_perp, d_perp);
    const double discriminant = qb * qb - qa * qc;
    if (discriminant < 0.0) return result;
    const double root = std::sqrt(discriminant);
    t_in = (-qb - root) / qa;
    t_out = (-qb + root) / qa;
    const glm::dvec3 radial = m_perp + d_perp * t_in;
    const double radial_length = glm::length(radial);
    if (radial_length > 0.0) normal = radial / radial_length;
  }
  // The end planes at 0 and length along the axis cut the infinite cylinder down to the segment's
  // span.
  if (!clip_slab(glm::dot(m, axis), glm::dot(direction, axis), 0.0, length, axis, t_in, t_out, normal)) {
    return result;
  }
  if (t_in == -infinity) {
    merge_union(result, RayInterval{-infinity, infinity, normal});
  } else {
    merge_union(result, finish(t_in, t_out, normal));
  }
  return result;
}

namespace {

// The rounded box, with the edge capsules outside `path` (when given) skipped.
// The point at `along` on `axis` and at `on_u`, `on_v` on the two axes after
// it. Built whole: writing a vector's components by a variable index makes
// the compiler store and reload it piecewise on every edge.
glm::dvec3 point_on(int axis, double along, double on_u, double on_v) {
  switch (axis) {
    case 0: return {along, on_u, on_v};
    case 1: return {on_v, along, on_u};
    default: return {on_u, on_v, along};
  }
}

std::optional<RayInterval> rounded_box(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 half_extents,
                                       double radius, const PathBounds* path) {
  // Cheap rejection: the rounded box lies inside the box grown by the radius.
  const glm::dvec3 grown = half_extents + glm::dvec3{radius};
  // Every piece lies inside the box grown by the radius, so missing that box rejects them all.
  if (path != nullptr && path->misses(-grown, grown)) return std::nullopt;
  if (!ray_aabb(origin, direction, grown)) return std::nullopt;
  const glm::dvec3 h = half_extents;
  std::optional<RayInterval> result;
  // Each face slab is the box stretched by the radius along one axis. The three slabs together
  // cover the flat faces.
  for (const glm::dvec3 face_slab : {glm::dvec3{h.x + radius, h.y, h.z}, glm::dvec3{h.x, h.y + radius, h.z},
                                     glm::dvec3{h.x, h.y, h.z + radius}}) {
    if (path != nullptr && path->misses(-face_slab, face_slab)) continue;
    merge_union(result, ray_aabb(origin, direction, face_slab));
  }
  // With no radius the slabs are the plain box, and there are no edges to round.
  if (radius <= 0.0) return result;
  const std::array<double, 3> half{h.x, h.y, h.z};
  // Without a path these stay zero; meets ignores them because it returns true before reading
  // them.
  const std::array<double, 3> low = path != nullptr ? std::array{path->low.x, path->low.y, path->low.z}
                                                    : std::array<double, 3>{};
  const std::array<double, 3> high = path != nullptr ? std::array{path->high.x, path->high.y, path->high.z}
                                                     : std::array<double, 3>{};
  // Whether the path's span on `axis` meets [centre - radius, centre + radius]
  // of a capsule's box: the tests of PathBounds::misses_capsule, one axis at
  // a time, so that the four edges along an axis share them.
  const auto meets = [&](int axis, double from, double to) {
    // The comparisons are negated so that a capsule is kept unless it lies strictly outside the
    // path on this axis.
    return path == nullptr || (!(to + radius < low[axis]) && !(from - radius > high[axis]));
  };
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    const double along = half[axis];
    // The four edges along `axis` span [-half, half] on it and sit at the corners (±half[u],
    // ±half[v]). The capsules' end spheres also round the box's corners.
    if (!meets(axis, -along, along)) continue;
    for (const double su : {-1.0, 1.0}) {
      const double on_u = su * half[u];
      if (!meets(u, on_u, on_u)) continue;
      for (const double sv : {-1.0, 1.0}) {
        const double on_v = sv * half[v];
        if (!meets(v, on_v, on_v)) continue;
        merge_union(result,
                    ray_capsule(origin, direction, point_on(axis, -along, on_u, on_v), point_on(axis, along, on_u, on_v),
                                radius));
      }
    }
  }
  return result;
}

}  // namespace

std::optional<RayInterval> ray_rounded_box(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 half_extents,
                                           double radius) {
  return rounded_box(origin, direction, half_extents, radius, nullptr);
}

std::optional<RayInterval> ray_rounded_box_on_path(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 half_extents,
                                                   double radius) {
  const PathBounds path = PathBounds::of(origin, direction);
  return rounded_box(origin, direction, half_extents, radius, &path);
}

// The slab is a parallelepiped with thickness 2·radius centred on the parallelogram's plane, so
// the sign of the cross product does not matter.
std::optional<RayInterval> ray_parallelogram_slab(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 corner,
                                                  glm::dvec3 e0, glm::dvec3 e1, double radius) {
  glm::dvec3 normal = glm::cross(e0, e1);
  const double length = glm::length(normal);
  // A non-positive radius gives a slab with no thickness, so none is returned.
  if (length < 1e-12 || radius <= 0.0) return std::nullopt;
  normal /= length;
  return ray_parallelepiped(origin, direction, corner - normal * radius, e0, e1, normal * (2.0 * radius));
}

std::optional<RayInterval> ray_rounded_parallelogram(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 corner,
                                                     glm::dvec3 e0, glm::dvec3 e1, double radius) {
  std::optional<RayInterval> result = ray_parallelogram_slab(origin, direction, corner, e0, e1, radius);
  // The four edge capsules round the rims; their end spheres cover the corners.
  merge_union(result, ray_capsule(origin, direction, corner, corner + e0, radius));
  merge_union(result, ray_capsule(origin, direction, corner, corner + e1, radius));
  merge_union(result, ray_capsule(origin, direction, corner + e0, corner + e0 + e1, radius));
  merge_union(result, ray_capsule(origin, direction, corner + e1, corner + e0 + e1, radius));
  return result;
}

SignedDistance box_signed_distance(glm::dvec3 point, glm::dvec3 half_extents) {
  // q is how far the point lies past each face. For point (3,0,0) and half extents (1,1,1), q =
  // (2,-1,-1), so the distance is 2 and the gradient is (1,0,0).
  const glm::dvec3 q = glm::abs(point) - half_extents;
  const glm::dvec3 outside = glm::max(q, glm::dvec3{0.0});
  const double outside_length = glm::length(outside);
  if (outside_length > 0.0) {
    glm::dvec3 gradient = outside / outside_length;
    for (int axis = 0; axis < 3; ++axis) gradient[axis] = std::copysign(gradient[axis], point[axis]);
    return {outside_length, gradient};
  }
  // Inside: leave through the nearest face.
  int axis = 0;
  if (q.y > q[axis]) axis = 1;
  if (q.z > q[axis]) axis = 2;
  glm::dvec3 gradient{0.0};
  // A point exactly at zero on that axis leaves through the + face.
  gradient[axis] = point[axis] < 0.0 ? -1.0 : 1.0;
  return {q[axis], gradient};
}

SegmentParams closest_segment_params(glm::dvec3 p1, glm::dvec3 q1, glm::dvec3 p2, glm::dvec3 q2) {
  const glm::dvec3 d1 = q1 - p1;
  const glm::dvec3 d2 = q2 - p2;
  const glm::dvec3 r = p1 - p2;
  const double a = glm::dot(d1, d1);
  const double e = glm::dot(d2, d2);
  const double f = glm::dot(d2, r);
  constexpr double tiny = 1e-18;
  // Both segments are points, so any parameters give the same pair of points.
  if (a <= tiny && e <= tiny) return {0.0, 0.0};
  if (a <= tiny) return {0.0, std::clamp(f / e, 0.0, 1.0)};
  const double c = glm::dot(d1, r);
  if (e <= tiny) return {std::clamp(-c / a, 0.0, 1.0), 0.0};
  const double b = glm::dot(d1, d2);
  const double denominator = a * e - b * b;
  // Near-parallel segments have no unique closest pair, so s starts at 0 and t follows from it.
  double s = denominator > tiny ? std::clamp((b * f - c * e) / denominator, 0.0, 1.0) : 0.0;
  double t = (b * s + f) / e;
  // A t outside [0, 1] is clamped, and s is recomputed as the closest point on the first segment
  // to that endpoint of the second.
  if (t < 0.0) {
    t = 0.0;
    s = std::clamp(-c / a, 0.0, 1.0);
  } else if (t > 1.0) {
    t = 1.0;
    s = std::clamp((b - c) / a, 0.0, 1.0);
  }
  return {s, t};
}

}  // namespace vexa_physics::geometry
