#pragma once
// The zone geometry of an object in its local space, with the point tests the
// simulation asks of it (is a player inside, how far is a point).

#include <span>
#include <variant>
#include <vector>

#include "vexa_core/math/vec.hpp"

namespace vexa_core::world {

struct Region {
  // The object's own box; the caller passes its half extents.
  struct Box {
    friend bool operator==(const Box&, const Box&) = default;
  };
  // A polygon in the local horizontal plane, extruded over the object's
  // vertical half extent. Each corner is (x, z), stored as Vec2{x, y = z}.
  struct Prism {
    std::vector<Vec2> corners;
    friend bool operator==(const Prism&, const Prism&) = default;
  };

  std::variant<Box, Prism> value;

  static Region box() { return Region{Box{}}; }
  static Region prism(std::vector<Vec2> corners) { return Region{Prism{std::move(corners)}}; }

  // Inside when within the half extents plus the margin on every axis. A prism
  // takes no horizontal margin; with fewer than 3 corners it contains nothing.
  bool contains_local(Vec3 point, Vec3 half_extents, Vec3 margin) const;

  // Metres from the point to the region; 0 inside.
  float distance_local(Vec3 point, Vec3 half_extents) const;

  friend bool operator==(const Region&, const Region&) = default;
};

// Smallest distance from the point (x, z) to the polygon's edges, the closing
// edge included; +infinity without corners.
float polygon_distance(Vec2 point, std::span<const Vec2> corners);

// The even-odd test of (x, z) against the polygon; false below 3 corners.
bool polygon_contains(Vec2 point, std::span<const Vec2> corners);

}  // namespace vexa_core::world
