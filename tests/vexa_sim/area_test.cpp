/*
 * Covers Area::spawn_point, which cycles through listed spawn points or else rings players around
 * the bounds' middle or the origin, and GameRuntime::smallest_team's tie-break.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vexa_sim/game/game_runtime.hpp"

namespace vexa_sim::game {
namespace {

using vexa_core::Vec3;
using vexa_core::world::PlayerId;
using vexa_core::world::Scope;

TEST(AreaSpawnPoint, CyclesThroughSpawnPoints) {
  Area area;
  area.spawn_points = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  EXPECT_EQ(area.spawn_point(1), (Vec3{2, 0, 0}));
  // Indexes wrap: 7 mod 3 is 1, the second point.
  EXPECT_EQ(area.spawn_point(7), (Vec3{2, 0, 0}));
}

TEST(AreaSpawnPoint, RingAroundTheMiddleWithoutSpawnPoints) {
  Area area;
  // Without points or bounds, index 0 sits 3 m along x from the centre x 0, z 4, at height 2;
  // index 1 is turned 1.1 rad further round.
  const Vec3 first = area.spawn_point(0);
  EXPECT_FLOAT_EQ(first.x, 3.0F);
  EXPECT_FLOAT_EQ(first.y, 2.0F);
  EXPECT_FLOAT_EQ(first.z, 4.0F);
  const Vec3 second = area.spawn_point(1);
  EXPECT_FLOAT_EQ(second.x, 3.0F * std::cos(1.1F));
  EXPECT_FLOAT_EQ(second.z, 4.0F + 3.0F * std::sin(1.1F));

  // Bounds from x 10..30, z -4..4, base 5: the ring centres on (20, 0) at 7 m.
  area.bounds.emplace(vexa_game::validate::Bounds{{{10, 0, -4}, {30, 0, -4}, {30, 0, 4}, {10, 0, 4}}, 5, 10});
  const Vec3 bounded = area.spawn_point(0);
  EXPECT_FLOAT_EQ(bounded.x, 23.0F);
  EXPECT_FLOAT_EQ(bounded.y, 7.0F);
  EXPECT_FLOAT_EQ(bounded.z, 4.0F);
}

TEST(AreaSpawnPoint, BoundsWithoutUsableCornersNeverGiveNaN) {
  Area area;
  area.bounds.emplace();
  area.bounds->base = 3;
  area.bounds->height = 10;
  // Without corners the ring centres as if there were no bounds, raised to base 3 plus 2.
  const Vec3 without_corners = area.spawn_point(0);
  EXPECT_FLOAT_EQ(without_corners.x, 3.0F);
  EXPECT_FLOAT_EQ(without_corners.y, 5.0F);
  EXPECT_FLOAT_EQ(without_corners.z, 4.0F);
  // A non-finite corner and base must still give a finite point.
  area.bounds->corners = {{NAN, 0, NAN}};
  area.bounds->base = INFINITY;
  const Vec3 broken = area.spawn_point(2);
  EXPECT_TRUE(std::isfinite(broken.x) && std::isfinite(broken.y) && std::isfinite(broken.z));
}

TEST(GameRuntimeTeams, SmallestTeamPrefersTheLowerIndexOnTies) {
  GameRuntime runtime;
  runtime.lobby = Area{};
  runtime.lobby->teams = {{"a", {}, 0}, {"b", {}, 0}, {"c", {}, 0}};
  // All teams are empty, so the tie goes to index 0.
  EXPECT_EQ(runtime.smallest_team(Scope::lobby()), 0U);
  runtime.players[PlayerId{1}].team = 0;
  runtime.players[PlayerId{2}].team = 1;
  // Teams 0 and 1 hold one player each, so the empty team 2 wins; after dropping it, the 1–1 tie
  // goes to 0.
  EXPECT_EQ(runtime.smallest_team(Scope::lobby()), 2U);
  runtime.lobby->teams.pop_back();
  EXPECT_EQ(runtime.smallest_team(Scope::lobby()), 0U);
  // Players of other scopes do not count; missing areas have no team.
  runtime.players[PlayerId{1}].scope = Scope::arena(0);
  EXPECT_EQ(runtime.smallest_team(Scope::lobby()), 0U);
  EXPECT_EQ(runtime.smallest_team(Scope::arena(0)), std::nullopt);
}

}  // namespace
}  // namespace vexa_sim::game
