#pragma once
// The per-snapshot synchronisation record and its parts: what changed in the
// world besides placements. Every field order here is the wire order.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/round_phase.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"

namespace vexa_core::world {

// A door in motion between two open fractions (0 closed, 1 open).
struct DoorSync {
  NetId door;
  float from = 0.0F;
  float to = 0.0F;
  std::uint64_t start = 0;  // server tick the movement started

  friend constexpr bool operator==(const DoorSync&, const DoorSync&) = default;
};

// The round state of the lobby or an arena.
struct AreaSync {
  Scope scope;
  std::optional<std::string> label;  // not applied by the client
  std::optional<std::uint32_t> match_id;
  std::uint32_t generation = 0;  // rebuild counter; a change makes the mirror rebuild the area
  RoundPhase phase = RoundPhase::Waiting;
  std::optional<std::uint64_t> deadline;              // server tick the phase ends
  std::vector<std::int32_t> team_scores;              // in the area's team order
  std::vector<std::pair<std::string, Scalar>> state;  // the area's script state

  friend bool operator==(const AreaSync&, const AreaSync&) = default;
};

// A launch zone with waiting players.
struct LauncherSync {
  NetId zone;
  std::optional<std::uint64_t> start;  // tick the launch countdown started
  std::uint32_t waiting = 0;

  friend constexpr bool operator==(const LauncherSync&, const LauncherSync&) = default;
};

// An object gliding from `from` to `to` between two server ticks (eased).
struct MotionSync {
  NetId object;
  Vec3 from;
  Vec3 to;
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend constexpr bool operator==(const MotionSync&, const MotionSync&) = default;
};

// A vehicle's movement state with its occupants as (player, seat index).
struct VehicleSync {
  NetId vehicle;
  Vec3 position;
  float yaw = 0.0F;         // heading, radians
  float velocity_x = 0.0F;  // planar velocity, metres per second
  float velocity_z = 0.0F;
  float vertical_speed = 0.0F;  // metres per second, up positive
  std::vector<std::pair<PlayerId, std::uint8_t>> occupants;

  friend bool operator==(const VehicleSync&, const VehicleSync&) = default;
};

struct GameSync {
  std::vector<NetId> removed;
  std::vector<std::pair<NetId, Rgb>> recolored;
  std::vector<DoorSync> doors;
  std::vector<AreaSync> areas;
  std::vector<LauncherSync> launchers;
  std::vector<MotionSync> motions;
  std::vector<NetId> hidden;  // also landscape objects
  std::vector<NetId> shown;   // neither hidden nor shown: as defined
  std::vector<NetId> passable;
  std::vector<VehicleSync> vehicles;

  friend bool operator==(const GameSync&, const GameSync&) = default;
};

}  // namespace vexa_core::world
