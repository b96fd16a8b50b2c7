/*
 * Two helpers for a frame's draw budget: the distance from a viewer to a sphere's surface, and a
 * trim of draw candidates down to the `budget` nearest by partial selection.
 */
#include "vexa_client/game/visuals_budget.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa_client::game {

float distance_beyond(vexa_core::Vec3 viewer, vexa_core::Vec3 centre, float radius) {
  const float distance = std::hypot(centre.x - viewer.x, centre.y - viewer.y, centre.z - viewer.z) - radius;
  if (!std::isfinite(distance)) return std::numeric_limits<float>::infinity();
  return std::max(distance, 0.0F);
}

void keep_nearest(std::vector<DrawCandidate>& candidates, std::size_t budget) {
  if (candidates.size() <= budget) return;
  const auto edge = candidates.begin() + static_cast<std::ptrdiff_t>(budget);
  // nth_element puts the budget nearest before edge without sorting either side; with 5 candidates
  // and a budget of 3, the two farthest are erased.
  std::nth_element(candidates.begin(), edge, candidates.end(),
                   [](const DrawCandidate& a, const DrawCandidate& b) { return a.distance < b.distance; });
  candidates.erase(edge, candidates.end());
}

}  // namespace vexa_client::game
