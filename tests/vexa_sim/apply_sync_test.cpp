/*
 * Checks how Simulation::apply_sync folds one server GameSync into a client's mirror simulation.
 * It covers area records, launchers, removed NetIds, landscape and file-object visibility and
 * passability, colours, door and scripted motions, and vehicle seats and poses. Every test starts
 * from a fresh Mirror, applies one or more syncs and reads back runtime fields, world components,
 * physics bodies and landscape overrides. Later syncs that are empty or shorter show that the
 * launcher, hidden, shown and passable lists and the vehicle occupants are replaced by each sync.
 * Records naming unknown NetIds or areas are skipped without disturbing the rest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "character_fixture.hpp"

// Each case names only the parts of a sync it sets; the rest keep their
// empty defaults, which GCC 12 still reports as missing initializers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace vexa_sim {
namespace {

using namespace testing;
using vexa_core::world::AreaSync;
using vexa_core::world::GameSync;
using vexa_core::world::RoundPhase;
using vexa_core::world::Scalar;
using vexa_game::landscape::LandscapeObject;

// Builds a 1 × 1 × 1 landscape piece with the given NetId; the three rocks made with it sit at x
// 2, 6 and 9, all inside chunk {0, 0}, which rock_has_body inspects.
LandscapeObject rock(std::uint32_t id, Vec3 position) {
  LandscapeObject object;
  object.id = NetId{id};
  object.position = position;
  object.size = {1, 1, 1};
  return object;
}

// A client's mirror of the small game, with a car, a plain column, a trigger
// zone, a dynamic ball and two rocks of landscape (7000, 7001) whose chunk is
// loaded around the local player 1. Player 5 is known but simulated by the
// server; player 6 is known to nobody.
struct Mirror {
  Simulation simulation = make();
  PlayerId local{1};
  PlayerId remote{5};
  PlayerId stranger{6};

  // Only the local player goes through add_player. The remote one is merely given a name in
  // runtime.players, which is enough for player_info and for unseating later, and the stranger is
  // never registered at all. One step then runs before any test reads the mirror.
  Mirror() {
    simulation.add_player(local, "я");
    simulation.runtime.players[remote].name = "другой";
    simulation.step();
  }
  static Simulation make() {
    auto game = small_game();
    game.objects.push_back(object("машина", 10, {20, 0.5F, 0}, {2, 1, 4}, BodyDef::kinematic, {car_behavior()}));
    game.objects.push_back(object("колонна", 11, {-5, 1, -5}));
    game.objects.push_back(object("зона", 12, {-8, 1, -8}, {2, 2, 2}, BodyDef::trigger));
    game.objects.push_back(object("мяч", 13, {-11, 1, -11}, {1, 1, 1}, BodyDef::dynamic));
    auto landscape = std::make_shared<vexa_game::landscape::Landscape>();
    // 7000 and 7001 exist only as landscape, so changes to them land in landscape overrides and
    // chunk bodies rather than in runtime objects.
    landscape->insert(std::nullopt, rock(7000, {2, 1, 2}));
    landscape->insert(std::nullopt, rock(7001, {6, 1, 2}));
    landscape->insert(std::nullopt, rock(13, {9, 1, 2}));  // shares the ball's NetId
    game.landscape = std::move(landscape);
    // The false makes this a mirror, which, as build_area_test shows, places no spawner copies of
    // its own.
    return Simulation::from_game(game, 0, false);
  }
  // Resolves a NetId through by_net_id to its runtime object; at() throws for a NetId without an
  // entry, so tests pass only ids from the game file.
  game::RuntimeObject& object_of(std::uint32_t id) { return simulation.runtime.objects[simulation.runtime.by_net_id.at(NetId{id})]; }
  // Tells whether chunk {0, 0} holds a physics body for that NetId; passable and removed rocks
  // drop out of this list and come back when their override is cleared.
  bool rock_has_body(std::uint32_t id) const {
    const auto& bodies = simulation.chunk_bodies.at({0, 0});
    return std::ranges::any_of(bodies, [&](const auto& pair) { return pair.first == NetId{id}; });
  }
  // Null when the mirror keeps no override for that landscape NetId, which is how the tests see an
  // override cleared.
  const LandscapeOverride* override_of(std::uint32_t id) const { return simulation.landscape_override(NetId{id}); }
};

TEST(ApplySyncAreas, ANewGenerationRebuildsBeforeTheRoundIsCopied) {
  Mirror m;
  Simulation& sim = m.simulation;
  // Removing the door first lets the test see whether the area was rebuilt, since a rebuild places
  // it again.
  sim.remove_object(*sim.runtime.live_by_name("дверь"));
  AreaSync lobby;
  lobby.scope = Scope::lobby();
  lobby.generation = 4;
  lobby.phase = RoundPhase::Countdown;
  lobby.deadline = 900;
  lobby.match_id = 3;
  lobby.team_scores = {7, 8, 9};  // two teams: the third score is dropped
  lobby.state = {{"b", Scalar::number(1)}, {"a", Scalar::text("x")}, {"b", Scalar::number(2)}};
  // A record for arena 4, which this mirror lacks, comes first and is skipped without stopping the
  // lobby record after it.
  AreaSync missing;
  missing.scope = Scope::arena(4);
  sim.apply_sync(GameSync{.areas = {missing, lobby}});

  const game::Area& area = *sim.runtime.lobby;
  EXPECT_EQ(area.generation, 4U);
  EXPECT_TRUE(sim.runtime.live_by_name("дверь"));  // rebuilt
  EXPECT_EQ(area.phase, RoundPhase::Countdown);
  EXPECT_EQ(area.deadline, 900U);
  EXPECT_EQ(area.match_id, 3U);
  ASSERT_EQ(area.teams.size(), 2U);
  EXPECT_EQ(area.teams[0].score, 7);
  EXPECT_EQ(area.teams[1].score, 8);
  // A key sent twice keeps its last value.
  EXPECT_EQ(area.state, (std::map<std::string, Scalar>{{"a", Scalar::text("x")}, {"b", Scalar::number(2)}}));

  // The same generation rebuilds nothing; a changed value replaces the map.
  sim.remove_object(*sim.runtime.live_by_name("дверь"));
  // Generation 4 again, so the door stays removed, yet the state map and match_id are still taken
  // from the record, and a reset match_id clears the area's.
  lobby.state = {{"a", Scalar::text("y")}};
  lobby.match_id.reset();
  sim.apply_sync(GameSync{.areas = {lobby}});
  EXPECT_FALSE(sim.runtime.live_by_name("дверь"));
  EXPECT_EQ(area.state, (std::map<std::string, Scalar>{{"a", Scalar::text("y")}}));
  EXPECT_EQ(area.match_id, std::nullopt);

  // An arena record reaches its instance.
  AreaSync arena;
  // The arena record sends one score for two teams: team 0 takes 1 and team 1 reads 0.
  arena.scope = Scope::arena(0);
  arena.generation = 0;
  arena.team_scores = {1};
  sim.apply_sync(GameSync{.areas = {arena}});
  EXPECT_EQ(sim.runtime.arenas[0].teams[0].score, 1);
  EXPECT_EQ(sim.runtime.arenas[0].teams[1].score, 0);
}

TEST(ApplySyncLaunchers, ReplaceTheMirroredList) {
  Mirror m;
  Simulation& sim = m.simulation;
  // Each launcher record is NetId, tick and waiting count; NetId 3 names a game-file object and
  // 999 names none. Both are mirrored, but launchers() can show only the named one.
  sim.apply_sync(GameSync{.launchers = {{NetId{3}, 120, 2}, {NetId{999}, std::nullopt, 1}}});
  EXPECT_EQ(sim.runtime.mirrored_launchers.size(), 2U);
  const auto zones = sim.launchers();
  ASSERT_EQ(zones.size(), 1U);  // an unknown zone has no name to show
  EXPECT_EQ(zones[0].name, "плита");
  EXPECT_EQ(zones[0].tick, 120U);
  EXPECT_EQ(zones[0].waiting, 2U);
  // An empty sync carries no launchers, so the mirrored list is emptied.
  sim.apply_sync(GameSync{});
  EXPECT_TRUE(sim.launchers().empty());
}

TEST(ApplySyncRemoved, RemovesLiveObjectsFirstThenLandscape) {
  Mirror m;
  Simulation& sim = m.simulation;
  ASSERT_TRUE(m.rock_has_body(7000));
  const auto generation = sim.landscape_generation;
  // NetId 13 belongs to both the ball and a rock: the live ball is removed and the rock is left
  // alone. 7000 is only landscape, so it gets a removed override and loses its body, while 424242
  // matches nothing. Only the 7000 change bumps landscape_generation.
  sim.apply_sync(GameSync{.removed = {NetId{13}, NetId{7000}, NetId{424242}}});
  EXPECT_TRUE(m.object_of(13).removed);
  EXPECT_EQ(m.override_of(13), nullptr);  // the live object took the NetId
  EXPECT_TRUE(m.rock_has_body(13));
  ASSERT_NE(m.override_of(7000), nullptr);
  EXPECT_TRUE(m.override_of(7000)->removed);
  EXPECT_FALSE(m.rock_has_body(7000));
  EXPECT_EQ(sim.landscape_generation, generation + 1);
  // Again: nothing changes, the counter stays.
  sim.apply_sync(GameSync{.removed = {NetId{7000}}});
  EXPECT_EQ(sim.landscape_generation, generation + 1);
  EXPECT_FALSE(m.rock_has_body(7000));
}

TEST(ApplySyncLandscape, KeepsVisibilityAndPassabilityOnlyWhileListed) {
  Mirror m;
  Simulation& sim = m.simulation;
  const auto generation = sim.landscape_generation;
  // 7001 is listed as both hidden and shown, and 7000 as passable. Two overrides change, one
  // generation step each. Hiding keeps 7001's body, while passability takes 7000's away.
  sim.apply_sync(GameSync{.hidden = {NetId{7001}}, .shown = {NetId{7001}}, .passable = {NetId{7000}}});
  ASSERT_NE(m.override_of(7001), nullptr);
  EXPECT_EQ(m.override_of(7001)->visible, false);  // hidden wins over shown
  EXPECT_TRUE(m.override_of(7000)->passable);
  EXPECT_FALSE(m.rock_has_body(7000));
  EXPECT_TRUE(m.rock_has_body(7001));
  EXPECT_EQ(sim.landscape_generation, generation + 2);

  // The same lists again leave both overrides exactly as they were.
  sim.apply_sync(GameSync{.hidden = {NetId{7001}}, .passable = {NetId{7000}}});
  EXPECT_EQ(sim.landscape_generation, generation + 2);  // nothing really changed

  // This sync lists neither rock as hidden or passable, so both overrides lose those settings.
  // 7000's override is then empty and disappears, while 7001's stays for its new colour.
  sim.apply_sync(GameSync{.recolored = {{NetId{7001}, {1, 0, 0}}}});
  EXPECT_EQ(m.override_of(7000), nullptr);
  ASSERT_NE(m.override_of(7001), nullptr);  // its colour keeps it
  EXPECT_EQ(m.override_of(7001)->visible, std::nullopt);
  EXPECT_EQ(m.override_of(7001)->colour, (vexa_core::Rgb{1, 0, 0}));
  EXPECT_TRUE(m.rock_has_body(7000));
  EXPECT_EQ(sim.landscape_generation, generation + 5);  // two overrides cleared, one colour
}

TEST(ApplySyncColours, RecolourLiveObjects) {
  Mirror m;
  Simulation& sim = m.simulation;
  // NetId 555 is not a live object, so only the column's recolour is stored in runtime.colours.
  sim.apply_sync(GameSync{.recolored = {{NetId{11}, {0, 1, 0}}, {NetId{555}, {1, 1, 1}}}});
  EXPECT_EQ(sim.world.entities.get<vexa_core::world::Primitive>(m.object_of(11).entity)->color, (vexa_core::Rgb{0, 1, 0}));
  EXPECT_EQ(sim.runtime.colours.size(), 1U);
}

TEST(ApplySyncMotion, DoorsAndMovesFollowTheServerWithFiniteFractionsAndEnds) {
  Mirror m;
  Simulation& sim = m.simulation;
  // A door record holds NetId, two fractions and a tick, which DoorMotion stores as {tick, first,
  // second}; NetId 999 names no object and is dropped.
  sim.apply_sync(GameSync{.doors = {{NetId{1}, 0.25F, 1, 40}, {NetId{999}, 0, 1, 1}}});
  EXPECT_EQ(m.object_of(1).door, (game::DoorMotion{40, 0.25F, 1}));
  // Fractions beyond closed or open are clamped; one that is not finite keeps the last.
  sim.apply_sync(GameSync{.doors = {{NetId{1}, NAN, 1.5F, 50}}});
  EXPECT_EQ(m.object_of(1).door, (game::DoorMotion{50, 0.25F, 1}));
  // -0.5 clamps to 0; the infinite second value ends as 1, which is both its earlier value and the
  // clamp bound.
  sim.apply_sync(GameSync{.doors = {{NetId{1}, -0.5F, INFINITY, 60}}});
  EXPECT_EQ(m.object_of(1).door, (game::DoorMotion{60, 0, 1}));

  // The zone at NetId 12 is moved from its own position up 2 m, stored as ScriptedMove{10, 70,
  // from, to}; the 999 record is dropped.
  sim.apply_sync(GameSync{.motions = {{NetId{12}, {-8, 1, -8}, {-8, 3, -8}, 10, 70}, {NetId{999}, {}, {}, 0, 1}}});
  EXPECT_EQ(m.object_of(12).motion, (game::ScriptedMove{10, 70, {-8, 1, -8}, {-8, 3, -8}}));
  // A non-finite start is replaced by {-8, 1, -8}, here both the running move's start and the
  // zone's placement, while the finite end and numbers are taken.
  sim.apply_sync(GameSync{.motions = {{NetId{12}, {NAN, 0, 0}, {-8, 5, -8}, 80, 90}}});
  EXPECT_EQ(m.object_of(12).motion, (game::ScriptedMove{80, 90, {-8, 1, -8}, {-8, 5, -8}}));
  // Without a running move the object's own position stands in.
  sim.apply_sync(GameSync{.motions = {{NetId{11}, {-5, 2, -5}, {INFINITY, 0, 0}, 80, 90}}});
  EXPECT_EQ(m.object_of(11).motion, (game::ScriptedMove{80, 90, {-5, 2, -5}, {-5, 1, -5}}));
  // A hundred steps with these moves in force must leave every body's pose finite.
  for (int n = 0; n < 100; ++n) sim.step();
  for (const auto& object : sim.runtime.objects) {
    if (!object.body) continue;
    const auto pose = sim.physics.pose(*object.body);
    ASSERT_TRUE(pose);
    EXPECT_TRUE(std::isfinite(pose->translation.x + pose->translation.y + pose->translation.z)) << object.name;
  }
  EXPECT_FALSE(m.object_of(12).body);  // a trigger: no body to move
}

TEST(ApplySyncFileObjects, ShowOrHideAndTurnOnlyStaticBoxesPassable) {
  Mirror m;
  Simulation& sim = m.simulation;
  // An object counts as hidden when its entity carries the Hidden component.
  const auto hidden = [&](std::uint32_t id) {
    return sim.world.entities.get<Hidden>(m.object_of(id).entity) != nullptr;
  };
  sim.apply_sync(GameSync{.hidden = {NetId{11}}});
  EXPECT_TRUE(hidden(11));
  EXPECT_EQ(m.object_of(11).shown, false);
  sim.apply_sync(GameSync{.shown = {NetId{11}}});
  EXPECT_FALSE(hidden(11));
  EXPECT_EQ(m.object_of(11).shown, true);
  // Once shown is unset again, visibility falls back to the object's own visible flag, set false
  // here.
  m.object_of(11).visible = false;  // as if the game file hid it
  sim.apply_sync(GameSync{});
  EXPECT_TRUE(hidden(11));  // back to the game file's own visibility
  EXPECT_EQ(m.object_of(11).shown, std::nullopt);

  const auto body_of = [&](std::uint32_t id) { return m.object_of(id).body; };
  const auto zone_body = body_of(12);
  const auto lift_body = body_of(2);
  const auto ball_body = body_of(13);
  ASSERT_TRUE(body_of(11));
  // All five are asked to turn passable, but only the static column 11 loses its body; NetId 3
  // keeps its body as well.
  sim.apply_sync(GameSync{.passable = {NetId{11}, NetId{12}, NetId{2}, NetId{13}, NetId{3}}});
  EXPECT_FALSE(body_of(11));
  EXPECT_TRUE(m.object_of(11).passable);
  // A trigger, a moving platform and a dynamic body keep their own bodies.
  for (std::uint32_t id : {12U, 2U, 13U, 3U}) EXPECT_FALSE(m.object_of(id).passable) << id;
  EXPECT_EQ(body_of(12), zone_body);
  EXPECT_EQ(body_of(2), lift_body);
  EXPECT_EQ(body_of(13), ball_body);
  // An empty sync ends passability, and the column's body comes back as a fixed body.
  sim.apply_sync(GameSync{});
  ASSERT_TRUE(body_of(11));
  EXPECT_EQ(sim.physics.body_type(*body_of(11)), vexa_physics::BodyType::Fixed);
}

// Sync record for car 10: position {30, 0.5, 4}, yaw 0.5, velocity x 1 and z 2, vertical speed -1,
// then the given player and seat pairs.
vexa_core::world::VehicleSync car_record(std::vector<std::pair<PlayerId, std::uint8_t>> occupants) {
  return vexa_core::world::VehicleSync{NetId{10}, {30, 0.5F, 4}, 0.5F, 1, 2, -1, std::move(occupants)};
}

TEST(ApplySyncVehicles, SeatsFollowTheRecordAndTheServerPosesItsVehicle) {
  Mirror m;
  Simulation& sim = m.simulation;
  using Seats = std::vector<std::pair<PlayerId, std::uint8_t>>;
  // The stranger is seated although no player record knows it; the remote player's info also
  // records its seat.
  sim.apply_sync(GameSync{.vehicles = {car_record({{m.remote, 0}, {m.stranger, 1}})}});
  EXPECT_EQ(sim.seats_of(NetId{10}), (Seats{{m.remote, 0}, {m.stranger, 1}}));
  EXPECT_EQ(sim.player_info(m.remote)->seat, (game::SeatRef{NetId{10}, 0}));
  const game::RuntimeObject& car = m.object_of(10);
  EXPECT_EQ(car.vehicle->state.position, (Vec3{30, 0.5F, 4}));
  EXPECT_EQ(car.vehicle->state.heading, 0.5F);
  EXPECT_EQ(car.vehicle->state.velocity, (vexa_core::Vec2{1, 2}));
  EXPECT_EQ(car.vehicle->state.vertical_speed, -1.0F);
  // Yaw 0.5 becomes a quaternion about y with half the angle, sin 0.25 and cos 0.25; the scale is
  // the car's size from the game file.
  const vexa_core::world::Transform pose{{30, 0.5F, 4}, {0, std::sin(0.25F), 0, std::cos(0.25F)}, {2, 1, 4}};
  EXPECT_EQ(car.placement, pose);
  EXPECT_EQ(sim.drawn_pose(NetId{10}), pose);
  ASSERT_TRUE(car.body);
  EXPECT_EQ(sim.physics.pose(*car.body)->translation, pose.translation);

  // Values that are not finite keep the previous ones.
  auto broken = car_record({{m.remote, 0}, {m.stranger, 1}});
  broken.position = {NAN, 0, 0};
  broken.yaw = INFINITY;
  broken.velocity_x = NAN;
  broken.vertical_speed = -INFINITY;
  broken.velocity_z = 3;
  sim.apply_sync(GameSync{.vehicles = {broken}});
  EXPECT_EQ(car.vehicle->state.position, (Vec3{30, 0.5F, 4}));
  EXPECT_EQ(car.vehicle->state.heading, 0.5F);
  EXPECT_EQ(car.vehicle->state.velocity, (vexa_core::Vec2{1, 3}));
  EXPECT_EQ(car.vehicle->state.vertical_speed, -1.0F);
  EXPECT_EQ(car.placement, pose);

  // Leaving the record empties the seats: the known player through unseating.
  sim.apply_sync(GameSync{.vehicles = {car_record({{m.stranger, 1}})}});
  EXPECT_EQ(sim.seats_of(NetId{10}), (Seats{{m.stranger, 1}}));
  EXPECT_EQ(sim.player_info(m.remote)->seat, std::nullopt);
  // The record now seats only the remote player, at seat 1, so the stranger's seat is emptied as
  // well.
  sim.apply_sync(GameSync{.vehicles = {car_record({{m.remote, 1}})}});
  EXPECT_EQ(sim.seats_of(NetId{10}), (Seats{{m.remote, 1}}));
}

TEST(ApplySyncVehicles, TheOwnDriversPredictedPoseIsKept) {
  Mirror m;
  Simulation& sim = m.simulation;
  // With the local player in seat 0 it drives. The mirror keeps its predicted car state at the
  // file position {20, 0.5, 0} rather than the record's {30, 0.5, 4}, and puts the driver there
  // too.
  sim.apply_sync(GameSync{.vehicles = {car_record({{m.local, 0}})}});
  EXPECT_EQ(sim.driver_of(NetId{10}), m.local);
  const game::RuntimeObject& car = m.object_of(10);
  EXPECT_EQ(car.vehicle->state.position, (Vec3{20, 0.5F, 0}));  // not the record's
  EXPECT_EQ(sim.player_state(m.local)->second.position, (Vec3{20, 0.5F, 0}));

  // The same occupants again seat nobody anew: the predicted position stays.
  vexa_core::world::CharacterState driven = sim.player_state(m.local)->second;
  driven.position = {21, 0.5F, 1};
  sim.set_player_state(m.local, driven);
  // The driver was moved to {21, 0.5, 1}; the same record neither re-seats it nor changes the
  // car's state.
  sim.apply_sync(GameSync{.vehicles = {car_record({{m.local, 0}})}});
  EXPECT_EQ(sim.player_state(m.local)->second.position, (Vec3{21, 0.5F, 1}));
  EXPECT_EQ(car.vehicle->state.position, (Vec3{20, 0.5F, 0}));
}

}  // namespace
}  // namespace vexa_sim
