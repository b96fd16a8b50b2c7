#pragma once
// One area of a world, the lobby or an arena instance: its teams, shared
// state, timers, round settings and phase, and where its players appear.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/round_phase.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_game/file/top_level_defs.hpp"
#include "vexa_game/validate/game.hpp"

namespace vexa_sim::game {

struct RoundSettings {
  std::optional<float> duration;  // seconds
  std::optional<std::int32_t> score_limit;
  float countdown = 0.0F;       // seconds
  float restart_after = 0.0F;   // seconds

  static RoundSettings from(const vexa_game::file::RoundDef& round);
  friend bool operator==(const RoundSettings&, const RoundSettings&) = default;
};

// What a player keeps when moved into or out of an arena.
using Carry = vexa_game::validate::Carry;

struct TeamState {
  std::string name;
  vexa_core::Rgb colour;
  std::int32_t score = 0;
  friend bool operator==(const TeamState&, const TeamState&) = default;
};

struct AreaTimer {
  std::uint64_t due = 0;
  std::optional<std::size_t> owner;  // the script that set it
  friend bool operator==(const AreaTimer&, const AreaTimer&) = default;
};

inline constexpr std::uint32_t unlimited_players = std::numeric_limits<std::uint32_t>::max();

struct Area {
  std::optional<std::uint64_t> deadline;
  std::optional<std::size_t> rules;
  std::vector<TeamState> teams;
  std::vector<vexa_core::Vec3> spawn_points;
  std::optional<std::string> arena;
  std::optional<vexa_game::validate::Bounds> bounds;
  vexa_core::world::Scope scope = vexa_core::world::Scope::lobby();
  std::optional<std::uint32_t> match_id;
  std::optional<RoundSettings> round;
  std::map<std::string, vexa_core::world::Scalar> state;
  std::map<std::string, AreaTimer> timers;
  Carry carry;
  std::uint32_t generation = 0;
  std::uint32_t min_players = 1;
  std::uint32_t max_players = unlimited_players;
  bool closed = false;
  bool open = false;
  bool own_world = false;
  vexa_core::world::RoundPhase phase = vexa_core::world::RoundPhase::Playing;

  // The area of an arena instance; spawn points and bounds are already placed.
  static Area instance(std::uint32_t index, const vexa_game::validate::ArenaSpec& arena,
                       std::vector<vexa_core::Vec3> spawn_points, std::optional<vexa_game::validate::Bounds> bounds);

  // Where the n-th player appears: a spawn point when there are any, else a
  // ring around a point 4 m past the middle of the area. Always finite.
  vexa_core::Vec3 spawn_point(std::uint32_t n) const;
};

}  // namespace vexa_sim::game
