#pragma once
// Arenas and their copies: a validated arena (written once, in its own
// coordinates), one placed copy of it, the arena boundary with its two tests,
// and the placement of what an arena holds into a copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_game/file/top_level_defs.hpp"
#include "vexa_game/landscape/chunk.hpp"
#include "vexa_game/validate/game_records.hpp"
#include "vexa_game/validate/object_specs.hpp"

namespace vexa_game::validate {

// The objects and scenery of copy k take ids from this base on: own id + base + 65,536 × k.
inline constexpr std::uint32_t copy_id_base = 1'048'576;
inline constexpr std::uint32_t copy_id_stride = 65'536;

// An arena boundary: a vertical prism over a polygon of the ground plane (x and z
// of each corner; y is ignored). Corners may run either way round; the polygon
// may be concave.
struct Bounds {
  std::vector<vexa_core::Vec3> corners;
  float base = 0.0F;    // height of the floor
  float height = 0.0F;  // above the floor

  // Inside the polygon (even-odd rule) and within base..base + height, both ends
  // included. Fewer than 3 corners contain nothing.
  bool contains(vexa_core::Vec3 point) const;

  struct Hold {
    vexa_core::Vec3 position;  // where the mover stays, on its own side
    vexa_core::Vec3 normal;    // unit, from the boundary towards that side
    friend constexpr bool operator==(const Hold&, const Hold&) = default;
  };
  // Where a move from `from` to `to` that crosses the boundary must stop; none
  // when both ends lie on the same side.
  std::optional<Hold> hold(vexa_core::Vec3 from, vexa_core::Vec3 to) const;

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Which player state goes into and out of an arena's match.
struct Carry {
  bool inventory = false;
  bool health = false;
  bool body = false;
  bool score = false;
  friend constexpr bool operator==(const Carry&, const Carry&) = default;
};

struct ArenaSpec {
  std::string name;
  std::vector<ObjectSpec> objects;                          // live objects, arena coordinates
  std::vector<landscape::LandscapeObject> scenery;          // arena coordinates, the arena's own ids
  std::map<vexa_core::world::NetId, std::string> scenery_names;  // by unplaced id
  std::vector<vexa_core::Vec3> spawn_points;
  std::vector<Spawn> spawns;
  std::optional<Bounds> bounds;
  std::optional<file::RoundDef> round;
  std::optional<std::size_t> rules;  // index into the game's scripts
  Carry carry;
  std::uint32_t min_players = 1;
  std::uint32_t max_players = 1;
  bool own_world = false;
  bool closed = false;
  bool open = false;

  friend bool operator==(const ArenaSpec&, const ArenaSpec&) = default;
};

// One placed copy of an arena: in a lobby slot, or as a world of its own.
struct InstanceSpec {
  std::string arena;
  std::string prefix;  // "{arena}#{index}/", put before the names of the copy's objects
  vexa_core::world::Transform placement;  // its scale takes part in no placement
  std::uint32_t index = 0;

  static InstanceSpec make(std::string arena, std::uint32_t index, vexa_core::world::Transform placement);

  // A point of the arena as it stands in the copy.
  vexa_core::Vec3 place(vexa_core::Vec3 point) const;
  // A direction of the arena as it points in the copy (turned, not moved).
  vexa_core::Vec3 turn(vexa_core::Vec3 direction) const;
  // An id of the arena as it is in the copy (wrapping at 32 bits).
  vexa_core::world::NetId place_id(vexa_core::world::NetId id) const;

  landscape::LandscapeObject place_scenery(const landscape::LandscapeObject& object) const;

  friend bool operator==(const InstanceSpec&, const InstanceSpec&) = default;
};

// The spawner's box as the axis-aligned box around its placed corners.
Spawn place_spawn(const Spawn& spawn, const InstanceSpec& copy);
Bounds place_bounds(const Bounds& bounds, const InstanceSpec& copy);

// The rotation of a vector by a unit quaternion.
vexa_core::Vec3 rotate(vexa_core::Quat rotation, vexa_core::Vec3 vector);
// The quaternion product a · b (b applied first).
vexa_core::Quat multiply(vexa_core::Quat a, vexa_core::Quat b);

}  // namespace vexa_game::validate
