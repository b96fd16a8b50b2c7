// The two geometric tests of an arena boundary, run for moving characters every
// tick: they touch only a small list of the corners' (x, z) pairs.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexa_game/validate/arena.hpp"

namespace vexa_game::validate {

using vexa_core::Vec3;

namespace {

constexpr float margin = 0.05F;  // how far off the boundary a held mover stays

// The even-odd rule in the x–z plane, without the height test.
bool over_polygon(const std::vector<Vec3>& corners, Vec3 p) {
  if (corners.size() < 3) return false;
  bool inside = false;
  std::size_t j = corners.size() - 1;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const float xi = corners[i].x, zi = corners[i].z;
    const float xj = corners[j].x, zj = corners[j].z;
    if ((p.z < zi) != (p.z < zj) && p.x < (p.z - zi) * (xj - xi) / (zj - zi) + xi) inside = !inside;
    j = i;
  }
  return inside;
}

}  // namespace

bool Bounds::contains(Vec3 p) const {
  if (corners.size() < 3) return false;
  if (!(base <= p.y && p.y <= base + height)) return false;
  return over_polygon(corners, p);
}

std::optional<Bounds::Hold> Bounds::hold(Vec3 from, Vec3 to) const {
  const bool starts_inside = contains(from);
  if (contains(to) == starts_inside) return std::nullopt;
  const float top = base + height;
  const bool enters = !starts_inside;

  // Through the floor or the roof.
  if ((enters && over_polygon(corners, from)) || (!enters && over_polygon(corners, to))) {
    float y = 0.0F;
    float normal_y = 0.0F;
    if (enters) {
      const bool from_above = top <= from.y;
      y = from_above ? top + margin : base - margin;
      normal_y = from_above ? 1.0F : -1.0F;
    } else {
      const bool to_above = top < to.y;
      y = to_above ? top - margin : base + margin;
      normal_y = to_above ? -1.0F : 1.0F;
    }
    return Hold{{to.x, y, to.z}, {0.0F, normal_y, 0.0F}};
  }

  // Through a wall: the nearest point of the nearest edge, with the edge normal
  // oriented towards the corners' centroid.
  float cx = 0.0F, cz = 0.0F;
  for (const Vec3& corner : corners) cx += corner.x, cz += corner.z;
  cx /= static_cast<float>(corners.size());
  cz /= static_cast<float>(corners.size());

  float best = std::numeric_limits<float>::infinity();
  float qx = 0.0F, qz = 0.0F, mx = 0.0F, mz = 0.0F;
  const std::size_t n = corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& a = corners[i];
    const Vec3& b = corners[(i + 1) % n];
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float length_squared = ex * ex + ez * ez;
    float t = 0.0F;
    if (length_squared > 0.0F) {
      t = std::clamp(((to.x - a.x) * ex + (to.z - a.z) * ez) / length_squared, 0.0F, 1.0F);
    }
    const float px = a.x + t * ex, pz = a.z + t * ez;
    const float distance = (px - to.x) * (px - to.x) + (pz - to.z) * (pz - to.z);
    if (distance < best) {
      best = distance;
      qx = px, qz = pz;
      const float length = std::max(std::sqrt(length_squared), 0.000001F);
      mx = -ez / length, mz = ex / length;
      if ((cx - qx) * mx + (cz - qz) * mz < 0.0F) mx = -mx, mz = -mz;
    }
  }
  const float f = enters ? -1.0F : 1.0F;
  // Written without std::clamp so that a boundary lower than twice the margin
  // cannot break its precondition; the checker asks for at least 1 m anyway.
  const float low = base + margin, high = top - margin;
  const float y = enters ? to.y : (to.y < low ? low : (high < to.y ? high : to.y));
  const Vec3 candidate{qx + margin * f * mx, y, qz + margin * f * mz};
  const Vec3 position = contains(candidate) == starts_inside ? candidate : from;
  return Hold{position, {f * mx, 0.0F, f * mz}};
}

}  // namespace vexa_game::validate
