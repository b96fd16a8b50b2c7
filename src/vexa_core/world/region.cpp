/*
 * Answers the containment and distance queries of box and prism regions in an object's local
 * space; a prism combines a vertical half-extent check with an even-odd crossing test and a
 * nearest-edge distance in (x, z).
 */
#include "vexa_core/world/region.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa_core::world {
namespace {

constexpr std::size_t min_polygon_corners = 3;

// Clamps the point's projection onto the segment to its ends and measures to that nearest point; a
// zero-length segment measures to `from`. Example: point (1, 1) and segment (0, 0)-(2, 0) give
// along 0.5 and distance 1.
float edge_distance(Vec2 point, Vec2 from, Vec2 to) {
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float length_squared = dx * dx + dy * dy;
  float along = 0.0F;
  if (length_squared > 0.0F) {
    along = std::clamp(((point.x - from.x) * dx + (point.y - from.y) * dy) / length_squared, 0.0F, 1.0F);
  }
  const float offset_x = from.x + along * dx - point.x;
  const float offset_y = from.y + along * dy - point.y;
  return std::sqrt(offset_x * offset_x + offset_y * offset_y);
}

// How far a coordinate lies outside [-half_extent, half_extent], 0 inside. Example: 3 with half
// extent 2 gives 1.
float beyond(float coordinate, float half_extent) { return std::max(std::abs(coordinate) - half_extent, 0.0F); }

}  // namespace

bool polygon_contains(Vec2 point, std::span<const Vec2> corners) {
  if (corners.size() < min_polygon_corners) return false;
  bool inside = false;
  std::size_t previous = corners.size() - 1;
  // Walks each edge as (previous, current), starting with the closing edge from the last corner to
  // the first.
  for (std::size_t current = 0; current < corners.size(); previous = current++) {
    const Vec2 a = corners[current];
    const Vec2 b = corners[previous];
    // Only edges straddling the point's y count, so the division below never meets b.y == a.y;
    // horizontal edges are skipped.
    if ((point.y < a.y) != (point.y < b.y)) {
      const float crossing = (point.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
      if (point.x < crossing) inside = !inside;
    }
  }
  return inside;
}

float polygon_distance(Vec2 point, std::span<const Vec2> corners) {
  float nearest = std::numeric_limits<float>::infinity();
  if (corners.empty()) return nearest;
  for (std::size_t k = 1; k < corners.size(); ++k) {
    // `<` is false for NaN, so a NaN edge never replaces a number.
    const float distance = edge_distance(point, corners[k - 1], corners[k]);
    if (distance < nearest) nearest = distance;
  }
  const float closing = edge_distance(point, corners.back(), corners.front());
  if (closing < nearest) nearest = closing;
  return nearest;
}

bool Region::contains_local(Vec3 point, Vec3 half_extents, Vec3 margin) const {
  if (std::holds_alternative<Box>(value)) {
    return std::abs(point.x) <= half_extents.x + margin.x && std::abs(point.y) <= half_extents.y + margin.y &&
           std::abs(point.z) <= half_extents.z + margin.z;
  }
  const auto& prism = std::get<Prism>(value);
  // The negated test also rejects a NaN y.
  if (!(std::abs(point.y) <= half_extents.y + margin.y)) return false;
  return polygon_contains({point.x, point.z}, prism.corners);
}

float Region::distance_local(Vec3 point, Vec3 half_extents) const {
  const float dy = beyond(point.y, half_extents.y);
  if (std::holds_alternative<Box>(value)) {
    const float dx = beyond(point.x, half_extents.x);
    const float dz = beyond(point.z, half_extents.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  const auto& corners = std::get<Prism>(value).corners;
  const Vec2 flat{point.x, point.z};
  // Inside the footprint only the vertical excess counts.
  if (polygon_contains(flat, corners)) return dy;
  const float horizontal = polygon_distance(flat, corners);
  return std::sqrt(dy * dy + horizontal * horizontal);
}

}  // namespace vexa_core::world
