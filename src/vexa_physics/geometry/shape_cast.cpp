#include "vexa_physics/geometry/shape_cast.hpp"

#include <array>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <limits>

#include "vexa_physics/geometry/ray_primitives.hpp"

namespace vexa_physics::geometry {
namespace {

// Flat slabs need some thickness to be hit at all; this one is far below
// anything a float position can express.
constexpr double min_radius = 1e-9;

glm::dvec3 half_extents_of(const Shape& shape) {
  return {shape.half_extents.x, shape.half_extents.y, shape.half_extents.z};
}

std::array<glm::dvec3, 8> box_corners(glm::dvec3 half) {
  std::array<glm::dvec3, 8> corners{};
  for (int i = 0; i < 8; ++i) {
    corners[i] = {(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
  }
  return corners;
}

// The twelve edges as pairs of corner indices.
constexpr std::array<std::array<int, 2>, 12> box_edges{
    {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};

// Collects the pieces of one cast: whether the start lies inside any of them,
// and the earliest entry ahead with its normal.
struct Entries {
  bool inside = false;
  double first = std::numeric_limits<double>::infinity();
  glm::dvec3 normal{0.0, 1.0, 0.0};

  void add(const std::optional<RayInterval>& piece, double normal_sign = 1.0) {
    if (!piece) return;
    if (piece->t_in <= 0.0) {
      inside = true;
    } else if (piece->t_in < first) {
      first = piece->t_in;
      normal = piece->normal * normal_sign;
    }
  }
};

// A decision on a cast whose pieces are collected; `penetration_normal` is asked
// only when the mover starts within the skin.
template <typename PenetrationNormal>
std::optional<CastHit> decide(const Entries& entries, glm::dvec3 motion_local, const glm::dmat3& to_world,
                              PenetrationNormal&& penetration_normal) {
  if (entries.inside) {
    const glm::dvec3 normal = penetration_normal();
    // Going deeper is refused at once; moving out or along passes.
    if (glm::dot(motion_local, normal) < -1e-12 * glm::length(motion_local)) {
      return CastHit{0.0, glm::normalize(to_world * normal)};
    }
    return std::nullopt;
  }
  if (entries.first <= 1.0) return CastHit{entries.first, glm::normalize(to_world * entries.normal)};
  return std::nullopt;
}

// Segment a–b (radius folded into `radius`) moving by `motion` against a box
// centred at the origin; everything in the box's frame.
// Whether the motion can bring a shape within `bound` (half extents of a box
// around the obstacle holding every touching position of `centre`) at all.
bool may_touch(glm::dvec3 centre, glm::dvec3 motion, glm::dvec3 bound) {
  const auto span = ray_aabb(centre, motion, bound);
  return span && span->t_in <= 1.0;
}

std::optional<CastHit> segment_vs_box(glm::dvec3 a, glm::dvec3 b, glm::dvec3 motion, glm::dvec3 half, double radius,
                                      const glm::dmat3& to_world) {
  if (!may_touch((a + b) * 0.5, motion, half + glm::abs(a - b) * 0.5 + glm::dvec3{radius})) return std::nullopt;
  const glm::dvec3 zero{0.0};
  Entries entries;
  entries.add(ray_rounded_box_on_path(a, motion, half, radius));
  entries.add(ray_rounded_box_on_path(b, motion, half, radius));
  const auto corners = box_corners(half);
  if (glm::length(a - b) > 0.0) {
    // Most corners and edges of a large box lie far from a short motion.
    const PathBounds path = PathBounds::of(zero, motion);
    for (const glm::dvec3& corner : corners) {
      if (path.misses_capsule(corner - a, corner - b, radius)) continue;
      entries.add(ray_capsule(zero, motion, corner - a, corner - b, radius));
    }
    const double slab_radius = std::max(radius, min_radius);
    for (const auto& edge : box_edges) {
      const glm::dvec3 e0 = corners[edge[0]];
      const glm::dvec3 e1 = corners[edge[1]];
      if (path.misses_parallelogram(e0 - a, e1 - e0, a - b, slab_radius)) continue;
      entries.add(ray_parallelogram_slab(zero, motion, e0 - a, e1 - e0, a - b, slab_radius));
    }
  }
  return decide(entries, motion, to_world, [&] {
    // The segment's point nearest the box (the distance along it is convex).
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 40; ++i) {
      const double m1 = lo + (hi - lo) / 3.0;
      const double m2 = hi - (hi - lo) / 3.0;
      if (box_signed_distance(a + (b - a) * m1, half).distance <=
          box_signed_distance(a + (b - a) * m2, half).distance) {
        hi = m2;
      } else {
        lo = m1;
      }
    }
    return box_signed_distance(a + (b - a) * ((lo + hi) * 0.5), half).gradient;
  });
}

std::optional<CastHit> capsule_vs_capsule(const PlacedShape& mover, glm::dvec3 motion, const PlacedShape& obstacle,
                                          double skin) {
  const Segment s1 = capsule_segment(mover);
  const Segment s2 = capsule_segment(obstacle);
  const double radius = double{mover.shape.radius} + double{obstacle.shape.radius} + skin;
  const double reach = radius + double{mover.shape.half_height} + double{obstacle.shape.half_height};
  if (!may_touch(mover.centre - obstacle.centre, motion, glm::dvec3{reach})) return std::nullopt;
  Entries entries;
  entries.add(ray_rounded_parallelogram(glm::dvec3{0.0}, motion, s2.a - s1.a, s2.b - s2.a, s1.a - s1.b, radius));
  return decide(entries, motion, glm::dmat3{1.0}, [&] {
    const SegmentParams params = closest_segment_params(s1.a, s1.b, s2.a, s2.b);
    glm::dvec3 apart = (s1.a + (s1.b - s1.a) * params.s) - (s2.a + (s2.b - s2.a) * params.t);
    if (glm::length(apart) < 1e-12) apart = mover.centre - obstacle.centre;
    if (glm::length(apart) < 1e-12) apart = {0.0, 1.0, 0.0};
    return glm::normalize(apart);
  });
}

std::optional<CastHit> capsule_vs_box(const PlacedShape& capsule, glm::dvec3 motion, const PlacedShape& box,
                                      double skin) {
  const glm::dmat3 to_local = glm::transpose(box.rotation);
  const Segment segment = capsule_segment(capsule);
  return segment_vs_box(to_local * (segment.a - box.centre), to_local * (segment.b - box.centre), to_local * motion,
                        half_extents_of(box.shape), double{capsule.shape.radius} + skin, box.rotation);
}

// Extent of a box (half extents `half`, rotation `rotation`) along a unit axis.
double box_extent_along(glm::dvec3 half, const glm::dmat3& rotation, glm::dvec3 axis) {
  return std::abs(glm::dot(rotation[0], axis)) * half.x + std::abs(glm::dot(rotation[1], axis)) * half.y +
         std::abs(glm::dot(rotation[2], axis)) * half.z;
}

std::optional<CastHit> box_vs_box(const PlacedShape& mover, glm::dvec3 motion, const PlacedShape& obstacle,
                                  double skin) {
  const glm::dvec3 half_a = half_extents_of(mover.shape);
  const glm::dvec3 half_b = half_extents_of(obstacle.shape);
  const glm::dmat3 b_to_local = glm::transpose(obstacle.rotation);
  const glm::dmat3 a_to_local = glm::transpose(mover.rotation);
  const glm::dvec3 motion_b = b_to_local * motion;
  const double radius = std::max(skin, min_radius);

  const glm::dvec3 centre_a = b_to_local * (mover.centre - obstacle.centre);
  const glm::dmat3 a_in_b_axes = b_to_local * mover.rotation;
  glm::dvec3 a_extent{0.0};
  for (int axis = 0; axis < 3; ++axis) a_extent += glm::abs(a_in_b_axes[axis]) * half_a[axis];
  if (!may_touch(centre_a, motion_b, half_b + a_extent + glm::dvec3{radius})) return std::nullopt;

  const auto local_a = box_corners(half_a);
  const auto local_b = box_corners(half_b);
  std::array<glm::dvec3, 8> a_in_b{};
  for (int i = 0; i < 8; ++i) a_in_b[i] = b_to_local * (mover.centre + mover.rotation * local_a[i] - obstacle.centre);

  Entries entries;
  for (const glm::dvec3& corner : a_in_b) entries.add(ray_rounded_box_on_path(corner, motion_b, half_b, radius));
  // The obstacle's corners run backwards into the mover; their normals are
  // turned into the obstacle's frame and flipped to point at the mover.
  const glm::dvec3 motion_a = a_to_local * motion;
  const glm::dmat3 a_to_b = b_to_local * mover.rotation;
  // A corner whose backward path keeps off the mover's box, as seen in the
  // obstacle's frame, cannot meet the rounded mover: most corners of a large
  // obstacle are far away, and are not turned into the mover's frame at all.
  const glm::dvec3 mover_low = centre_a - a_extent - glm::dvec3{radius};
  const glm::dvec3 mover_high = centre_a + a_extent + glm::dvec3{radius};
  for (const glm::dvec3& corner : local_b) {
    if (PathBounds::of(corner, -motion_b).misses(mover_low, mover_high)) continue;
    const glm::dvec3 corner_in_a = a_to_local * (obstacle.centre + obstacle.rotation * corner - mover.centre);
    const auto piece = ray_rounded_box_on_path(corner_in_a, -motion_a, half_a, radius);
    if (piece) {
      RayInterval turned = *piece;
      turned.normal = a_to_b * piece->normal;
      entries.add(turned, -1.0);
    }
  }
  // Edge pairs: a large obstacle's edges lie far from a short motion, and so
  // do most pairs; only those near the path are worked out.
  const glm::dvec3 zero{0.0};
  const PathBounds path = PathBounds::of(zero, motion_b);
  glm::dvec3 a_low = a_in_b[0];
  glm::dvec3 a_high = a_in_b[0];
  for (const glm::dvec3& corner : a_in_b) {
    a_low = glm::min(a_low, corner);
    a_high = glm::max(a_high, corner);
  }
  // An obstacle edge whose pairs with the whole mover box lie off the path
  // has no pair on it either.
  std::array<std::size_t, box_edges.size()> near_b{};
  std::size_t near_count = 0;
  for (std::size_t edge = 0; edge < box_edges.size(); ++edge) {
    const glm::dvec3 b0 = local_b[box_edges[edge][0]];
    const glm::dvec3 b1 = local_b[box_edges[edge][1]];
    if (!path.misses(glm::min(b0, b1) - a_high - glm::dvec3{radius}, glm::max(b0, b1) - a_low + glm::dvec3{radius})) {
      near_b[near_count++] = edge;
    }
  }
  // Pairs in the order of the full double loop, so that ties resolve alike.
  for (std::size_t pair_a = 0; pair_a < box_edges.size() && near_count > 0; ++pair_a) {
    const glm::dvec3 a0 = a_in_b[box_edges[pair_a][0]];
    const glm::dvec3 a1 = a_in_b[box_edges[pair_a][1]];
    for (std::size_t near = 0; near < near_count; ++near) {
      const glm::dvec3 b0 = local_b[box_edges[near_b[near]][0]];
      const glm::dvec3 b1 = local_b[box_edges[near_b[near]][1]];
      if (path.misses_parallelogram(b0 - a0, b1 - b0, a0 - a1, radius)) continue;
      entries.add(ray_parallelogram_slab(zero, motion_b, b0 - a0, b1 - b0, a0 - a1, radius));
    }
  }
  return decide(entries, motion_b, obstacle.rotation, [&] {
    // Separating axes of both boxes' faces; the least overlapping one leads out.
    const glm::dvec3 apart = b_to_local * (mover.centre - obstacle.centre);
    double best_gap = -std::numeric_limits<double>::infinity();
    glm::dvec3 best{0.0, 1.0, 0.0};
    const glm::dmat3 identity{1.0};
    for (int axis = 0; axis < 3; ++axis) {
      const glm::dvec3 b_axis = identity[axis];
      const glm::dvec3 a_axis = a_to_b[axis];
      for (const glm::dvec3& candidate : {b_axis, a_axis}) {
        const double along = glm::dot(apart, candidate);
        const double gap = std::abs(along) - box_extent_along(half_b, identity, candidate) -
                           box_extent_along(half_a, a_to_b, candidate);
        if (gap > best_gap) {
          best_gap = gap;
          best = along < 0.0 ? -candidate : candidate;
        }
      }
    }
    return best;
  });
}

}  // namespace

Segment capsule_segment(const PlacedShape& capsule) {
  const glm::dvec3 up = capsule.rotation * glm::dvec3{0.0, double{capsule.shape.half_height}, 0.0};
  return {capsule.centre + up, capsule.centre - up};
}

glm::dvec3 support_point(const PlacedShape& placed, glm::dvec3 direction) {
  if (placed.shape.kind == ShapeKind::Capsule) {
    const Segment segment = capsule_segment(placed);
    const glm::dvec3 end = glm::dot(segment.a - segment.b, direction) >= 0.0 ? segment.a : segment.b;
    return end + direction * double{placed.shape.radius};
  }
  const glm::dvec3 half = half_extents_of(placed.shape);
  const glm::dvec3 local = glm::transpose(placed.rotation) * direction;
  const glm::dvec3 corner{local.x >= 0.0 ? half.x : -half.x, local.y >= 0.0 ? half.y : -half.y,
                          local.z >= 0.0 ? half.z : -half.z};
  return placed.centre + placed.rotation * corner;
}

std::optional<CastHit> cast_shape(const PlacedShape& mover, glm::dvec3 motion, const PlacedShape& obstacle,
                                  double skin) {
  if (glm::dot(motion, motion) == 0.0) return std::nullopt;
  const bool mover_capsule = mover.shape.kind == ShapeKind::Capsule;
  const bool obstacle_capsule = obstacle.shape.kind == ShapeKind::Capsule;
  if (mover_capsule && obstacle_capsule) return capsule_vs_capsule(mover, motion, obstacle, skin);
  if (mover_capsule) return capsule_vs_box(mover, motion, obstacle, skin);
  if (!obstacle_capsule) return box_vs_box(mover, motion, obstacle, skin);
  // A box running into a capsule is the capsule running backwards into the box.
  auto hit = capsule_vs_box(obstacle, -motion, mover, skin);
  if (hit) hit->normal = -hit->normal;
  return hit;
}

std::optional<double> ray_shape(glm::dvec3 origin, glm::dvec3 direction, const PlacedShape& placed) {
  const glm::dmat3 to_local = glm::transpose(placed.rotation);
  const glm::dvec3 local_origin = to_local * (origin - placed.centre);
  const glm::dvec3 local_direction = to_local * direction;
  std::optional<RayInterval> piece;
  if (placed.shape.kind == ShapeKind::Capsule) {
    const glm::dvec3 up{0.0, double{placed.shape.half_height}, 0.0};
    piece = ray_capsule(local_origin, local_direction, up, -up, double{placed.shape.radius});
  } else {
    piece = ray_aabb(local_origin, local_direction, half_extents_of(placed.shape));
  }
  if (!piece) return std::nullopt;
  return std::max(piece->t_in, 0.0);
}

}  // namespace vexa_physics::geometry
