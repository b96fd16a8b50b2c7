#pragma once
// The objects of static scenery and the 64 m square chunks that hold them, as
// stored in a landscape and streamed by game servers. Member order is the wire
// order.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/primitive.hpp"

namespace vexa_game::landscape {

// The cell of a chunk: column and row of 64 m squares in the x–z plane.
// Ordered by column, then row.
struct ChunkKey {
  std::int32_t cx = 0;
  std::int32_t cz = 0;

  friend constexpr auto operator<=>(const ChunkKey&, const ChunkKey&) = default;
};

// One object of scenery.
struct LandscapeObject {
  vexa_core::world::NetId id;  // shares the id space of live objects
  vexa_core::Vec3 position;    // centre, world coordinates
  vexa_core::Quat rotation;
  vexa_core::Vec3 size;  // full extent along the object's own axes
  vexa_core::world::Shape shape = vexa_core::world::Shape::Cube;
  vexa_core::Rgb color;
  vexa_core::world::Material material;
  bool visible = true;  // drawn
  bool solid = true;    // collides (its body role is static)

  friend constexpr bool operator==(const LandscapeObject&, const LandscapeObject&) = default;
};

// The objects whose position lies in one cell, with the box around their reach
// spheres. An empty chunk's box is inverted so that the first object sets it.
struct Chunk {
  ChunkKey key;
  std::vector<LandscapeObject> objects;                                // in insertion order
  std::vector<std::pair<vexa_core::world::NetId, std::string>> names;  // the named objects, in insertion order
  vexa_core::Vec3 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::infinity()};
  vexa_core::Vec3 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()};

  friend bool operator==(const Chunk&, const Chunk&) = default;
};

}  // namespace vexa_game::landscape

template <>
struct std::hash<vexa_game::landscape::ChunkKey> {
  std::size_t operator()(vexa_game::landscape::ChunkKey key) const noexcept {
    const auto packed =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.cx)) << 32) | static_cast<std::uint32_t>(key.cz);
    return std::hash<std::uint64_t>{}(packed);
  }
};
