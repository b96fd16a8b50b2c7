/*
 * Builds the Area of an arena instance from its validated spec and picks where players appear in
 * it. Area::instance copies the spec's settings, takes spawn points and bounds that the caller has
 * already placed, and gives the area the arena scope of the given index. spawn_point then reads
 * either those spawn points or those bounds.
 */
#include "vexa_sim/game/area.hpp"

#include <algorithm>
#include <cmath>

namespace vexa_sim::game {

RoundSettings RoundSettings::from(const vexa_game::file::RoundDef& round) {
  return RoundSettings{round.duration, round.score_limit, round.countdown, round.restart_after};
}

Area Area::instance(std::uint32_t index, const vexa_game::validate::ArenaSpec& arena,
                    std::vector<vexa_core::Vec3> spawn_points, std::optional<vexa_game::validate::Bounds> bounds) {
  Area area;
  area.rules = arena.rules;
  area.spawn_points = std::move(spawn_points);
  area.arena = arena.name;
  area.bounds = std::move(bounds);
  area.scope = vexa_core::world::Scope::arena(index);
  if (arena.round) area.round = RoundSettings::from(*arena.round);
  area.carry = arena.carry;
  area.min_players = arena.min_players;
  area.max_players = arena.max_players;
  area.closed = arena.closed;
  area.open = arena.open;
  area.own_world = arena.own_world;
  return area;
}

vexa_core::Vec3 Area::spawn_point(std::uint32_t n) const {
  // Spawn points are reused in turn: with 3 points, player 5 gets point 2.
  if (!spawn_points.empty()) return spawn_points[n % spawn_points.size()];
  float centre_x = 0.0F;
  float centre_z = 0.0F;
  float height = 2.0F;
  if (bounds) {
    // Bounds whose corners are all missing or not finite would put the player
    // at NaN; their middle falls back to the origin and a bad base to 0.
    if (std::isfinite(bounds->base)) height = bounds->base + 2.0F;
    // Infinite starting values let min_x <= max_x below show whether any corner was finite.
    float min_x = INFINITY, max_x = -INFINITY, min_z = INFINITY, max_z = -INFINITY;
    for (const auto& corner : bounds->corners) {
      if (std::isfinite(corner.x)) min_x = std::min(min_x, corner.x), max_x = std::max(max_x, corner.x);
      if (std::isfinite(corner.z)) min_z = std::min(min_z, corner.z), max_z = std::max(max_z, corner.z);
    }
    if (min_x <= max_x) centre_x = (min_x + max_x) * 0.5F;
    if (min_z <= max_z) centre_z = (min_z + max_z) * 0.5F;
  }
  // Each player is 1.1 rad further round a ring of radius 3 about a centre 4 m along +z. Player 0
  // lands at (centre_x + 3, height, centre_z + 4).
  const float angle = 1.1F * static_cast<float>(n);
  return vexa_core::Vec3{centre_x + 3.0F * std::cos(angle), height, centre_z + 4.0F + 3.0F * std::sin(angle)};
}

}  // namespace vexa_sim::game
