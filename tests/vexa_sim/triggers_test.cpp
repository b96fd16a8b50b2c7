/*
 * Exercises the trigger checks a Simulation runs each tick: scripted zones, collectibles, pressure
 * plates driving a door, touch pickups, detectors on objects and liquids, player-to-player touches
 * and dynamic objects hitting players. Every test builds its world from trigger_game, places
 * players with teleport, advances single ticks and compares the handler names the tick emitted
 * before looking at typed events and runtime state. Zones does the shared setup: it adds players
 * parked apart, runs one settling tick and clears the events, so each later step() reports only
 * what that tick produced.
 */
#include <gtest/gtest.h>

#include "character_fixture.hpp"

namespace vexa_sim {
namespace {

using namespace testing;
namespace events = game::events;

// Wraps the points and the score target (player and team, or team) into a Collectible behavior.
Behavior collectible(std::int32_t points, vexa_game::file::ScoreTarget target) {
  return Behavior{Behavior::Collectible{points, target}};
}

// A lobby of zones, far enough apart that each test meets only what it uses.
vexa_game::validate::Game trigger_game() {
  vexa_game::validate::Game game;
  game.name = "зоны";
  game.teams = {{"красные", {1, 0, 0}}, {"синие", {0, 0, 1}}};
  game.players.inventory_slots = 1;
  // Only this zone is given a script, and in these tests on_touch comes only from it; the coins
  // report on_enter and on_collected without any on_touch.
  ObjectSpec zone = object("зона", 1, {0, 1, 0}, {2, 2, 2}, BodyDef::trigger);
  zone.script = 0;
  // A touch-pickup item giving 6 of "стрела"; the pickup test expects exactly this count.
  Behavior quiver{Behavior::Item{"стрела", 6, vexa_game::file::Pickup::touch, std::nullopt, false, {}}};
  // Each object's position in this list equals its id (0 to 14), so index 10 below is "озеро".
  // Objects sit tens of metres apart so one test's players never reach another test's objects.
  game.objects = {
      object("пол", 0, {0, -0.5F, 0}, {80, 1, 80}),
      zone,
      object("монета", 2, {10, 1, 0}, {1, 1, 1}, BodyDef::trigger, {collectible(5, vexa_game::file::ScoreTarget::team)}),
      object("монета 2", 3, {10, 1, 10}, {1, 1, 1}, BodyDef::trigger,
             {collectible(3, vexa_game::file::ScoreTarget::team)}),
      object("плита", 4, {20, 0.1F, 0}, {4, 0.2F, 4}, BodyDef::trigger, {Behavior{Behavior::PressurePlate{5, 2}}}),
      object("ворота", 5, {20, 1, 8}, {4, 2, 0.5F}, BodyDef::kinematic, {door({0, 2, 0}, 30)}),
      object("плита 0", 6, {-20, 0.1F, 0}, {2, 0.2F, 2}, BodyDef::trigger, {Behavior{Behavior::PressurePlate{0, 0}}}),
      object("колчан", 7, {0, 1, 20}, {1, 1, 1}, BodyDef::trigger, {quiver}),
      object("мишень", 8, {0, 5, -20}, {4, 4, 0.2F}, BodyDef::trigger, {Behavior{Behavior::Detector{}}}),
      object("снаряд", 9, {0, 5, -23}, {0.3F, 0.3F, 0.3F}, BodyDef::dynamic),
      liquid("озеро", 10, {-20, 1, -20}, {6, 2, 6}, water_params()),
      object("поплавок", 11, {-20, 2.3F, -20}, {1, 1, 1}, BodyDef::dynamic),
      object("сухая мишень", 12, {-20, 1, -35}, {6, 2, 6}, BodyDef::trigger, {Behavior{Behavior::Detector{}}}),
      object("сухой поплавок", 13, {-20, 2.3F, -35}, {1, 1, 1}, BodyDef::dynamic),
      object("ящик", 14, {30, 0.5F, 0}, {1, 1, 1}, BodyDef::dynamic),
  };
  // Giving the liquid a Detector makes it track objects floating in it; the first test shows it
  // still reports no players.
  game.objects[10].behaviors = {Behavior{Behavior::Detector{}}};
  set_empty_landscape(game);
  return game;
}

struct Zones {
  // Built before the constructor body runs, so players are added to an already loaded lobby.
  Simulation simulation = Simulation::from_game(trigger_game(), 1, true);

  // Parks every player first, then runs one tick and drops its events, so entries caused by
  // joining never show up in a test's first step().
  explicit Zones(std::uint32_t count) {
    for (std::uint32_t id = 1; id <= count; ++id) {
      simulation.add_player(PlayerId{id}, "игрок");
      away(id);
    }
    simulation.step();
    simulation.runtime.events.clear();
  }
  void at(std::uint32_t id, Vec3 position) { simulation.teleport(PlayerId{id}, position); }
  // Parking spots are 3 m apart along x at z = 30: id 1 goes to (-27, 1, 30), id 3 to (-21, 1,
  // 30). That is beyond the 1.1 m touch radius and clear of every object.
  void away(std::uint32_t id) { at(id, {-30.0F + 3.0F * static_cast<float>(id), 1, 30}); }
  // One tick; answers its events' handler names and keeps the events for inspection.
  std::vector<std::string_view> step() {
    // Clearing first means event_names sees only this tick's events, which then stay in
    // runtime.events for events_of.
    simulation.runtime.events.clear();
    simulation.step();
    return event_names(simulation);
  }
  const game::RuntimeObject& object(std::string_view name) const {
    // Assumes the name is present in by_name; the iterator from find is used without a check.
    return simulation.runtime.objects[simulation.runtime.by_name.find(name)->second];
  }
};

using Names = std::vector<std::string_view>;

TEST(Triggers, ZonesReportEnteringOnceLeavingAndTouchesOfTheirScript) {
  Zones zones(3);
  zones.at(2, {-1, 1, 0});
  // Player 2 at x = -1 overlaps the 2 m zone centred at x = 0, so it enters and touches within the
  // same tick.
  EXPECT_EQ(zones.step(), (Names{"on_enter", "on_touch"}));
  EXPECT_EQ(events_of<events::Enter>(zones.simulation).at(0).zone, "зона");
  const auto touch = events_of<events::Touch>(zones.simulation).at(0);
  EXPECT_EQ(touch.object, zones.object("зона").net_id);
  EXPECT_EQ(touch.player, PlayerId{2});
  EXPECT_EQ(zones.step(), Names{});  // standing still

  zones.at(1, {1, 1, 0});
  zones.at(3, {0, 1, 0});
  // Player 3 stands inside the zone too, but its arena scope keeps it out, so this tick brings
  // only player 1's enter and touch.
  zones.simulation.set_player_scope(PlayerId{3}, Scope::arena(0));  // another area at the same place
  EXPECT_EQ(zones.step(), (Names{"on_enter", "on_touch"}));
  EXPECT_EQ(zones.simulation.players_in_zone("зона"), (std::vector<PlayerId>{PlayerId{1}, PlayerId{2}}));

  zones.away(1);
  zones.away(2);
  // Leaves come in player-id order, as the two checks below confirm.
  EXPECT_EQ(zones.step(), (Names{"on_leave", "on_leave"}));
  const auto left = events_of<events::Leave>(zones.simulation);
  EXPECT_EQ(left.at(0).player, PlayerId{1});
  EXPECT_EQ(left.at(1).player, PlayerId{2});

  // Inside the liquid volume at (-20, 1, -20); its Detector ignores players, so there is no Enter
  // and players_inside stays empty.
  zones.at(1, {-20, 1, -18});  // in the liquid volume
  zones.step();
  EXPECT_TRUE(events_of<events::Enter>(zones.simulation).empty());
  EXPECT_TRUE(zones.object("озеро").players_inside.empty());
}

TEST(Triggers, TheFirstPlayerCollectsForItselfAndItsTeam) {
  Zones zones(2);
  Simulation& sim = zones.simulation;
  ASSERT_EQ(sim.player_info(PlayerId{1})->team, 0U);
  // Both players at z = ±0.85 reach the 1 m coin and both enter, but only player 1, the first one,
  // collects it.
  zones.at(1, {10, 1, 0.85F});
  zones.at(2, {10, 1, -0.85F});
  EXPECT_EQ(zones.step(), (Names{"on_enter", "on_enter", "on_collected"}));
  const auto collected = events_of<events::Collected>(sim).at(0);
  EXPECT_EQ(collected.player, PlayerId{1});
  EXPECT_EQ(collected.object, "монета");
  EXPECT_EQ(sim.player_info(PlayerId{1})->score, 5);
  EXPECT_EQ(sim.player_info(PlayerId{2})->score, 0);
  // The 5 points also go to team 0, which the assert above shows is player 1's team.
  EXPECT_EQ(sim.runtime.lobby->teams[0].score, 5);
  EXPECT_FALSE(sim.runtime.live_by_name("монета"));
  zones.away(1);
  zones.away(2);
  EXPECT_EQ(zones.step(), Names{});  // a removed zone reports no leaving

  // Player 2 now has no team, so the next coin changes only its own score.
  ASSERT_TRUE(sim.set_team(PlayerId{2}, std::nullopt));
  sim.set_score(PlayerId{2}, std::numeric_limits<std::int32_t>::max());
  zones.at(2, {10, 1, 10});
  zones.step();
  // INT32_MAX + 3 from "монета 2" lands on INT32_MIN + 2.
  EXPECT_EQ(sim.player_info(PlayerId{2})->score, std::numeric_limits<std::int32_t>::min() + 2);  // wraps
  EXPECT_EQ(sim.runtime.lobby->teams[0].score, 5);
  EXPECT_EQ(sim.runtime.lobby->teams[1].score, 0);
}

TEST(Triggers, ACollectibleReachingTheScoreLimitEndsTheRoundInItsTick) {
  auto game = trigger_game();
  // A score limit of 5 equals the value of "монета", so one pickup is enough to end the round.
  game.round = vexa_game::file::RoundDef{
      .countdown = 0.0F, .duration = std::nullopt, .score_limit = 5, .restart_after = 1.0F};
  Simulation sim = Simulation::from_game(game, 1, true);
  sim.add_player(PlayerId{1}, "игрок");
  sim.teleport(PlayerId{1}, {-25, 1, 25});
  sim.step();  // waiting → countdown
  sim.step();  // → playing
  ASSERT_EQ(sim.round_phase_in(Scope::lobby()), vexa_core::world::RoundPhase::Playing);
  sim.runtime.events.clear();
  sim.teleport(PlayerId{1}, {10, 1, 0});
  sim.step();
  // on_round_end comes in the same tick, after the collection that reached the limit.
  EXPECT_EQ(event_names(sim), (Names{"on_enter", "on_collected", "on_round_end"}));
  EXPECT_EQ(events_of<events::RoundEnd>(sim).at(0).reason, "score");
}

TEST(Triggers, APlateTintsCountsAndDrivesItsDoor) {
  Zones zones(2);
  Simulation& sim = zones.simulation;
  // Reads the colour the plate's Primitive currently has, as opposed to its stored base_color.
  const auto tint = [&] {
    return sim.world.entities.get<vexa_core::world::Primitive>(zones.object("плита").entity)->color;
  };
  const vexa_core::Rgb base = zones.object("плита").base_color;
  const auto times = [&](float f) { return vexa_core::Rgb{base.x * f, base.y * f, base.z * f}; };

  zones.at(1, {19, 1, 0});
  EXPECT_EQ(zones.step(), (Names{"on_enter", "on_plate"}));
  // One of the two required players gives 1.6 times the base colour, two give 3.0 times, none
  // gives the base colour again.
  EXPECT_EQ(tint(), times(1.6F));
  const auto one = events_of<events::Plate>(sim).at(0);
  EXPECT_EQ(std::tie(one.plate, one.count, one.required), std::tuple("плита", 1U, 2U));

  zones.at(2, {21, 1, 0});
  // step() advances the tick, so the pressing happens at the current tick + 1.
  const std::uint64_t pressed_at = sim.tick + 1;
  EXPECT_EQ(zones.step(), (Names{"on_enter", "on_plate", "on_activated"}));
  EXPECT_EQ(tint(), times(3.0F));
  EXPECT_EQ(events_of<events::Plate>(sim).at(0).count, 2U);
  EXPECT_TRUE(events_of<events::Activated>(sim).at(0).on);
  // The door starts moving 12 ticks after the tick that pressed the plate, going from 0 to 1.
  EXPECT_EQ(zones.object("ворота").door, (game::DoorMotion{pressed_at + 12, 0.0F, 1.0F}));
  // A plate that stays fully pressed emits nothing more.
  EXPECT_EQ(zones.step(), Names{});

  zones.away(1);
  zones.away(2);
  // The plate drops to 0 of 2 and switches off once both players have left in the same tick.
  EXPECT_EQ(zones.step(), (Names{"on_leave", "on_leave", "on_plate", "on_activated"}));
  EXPECT_EQ(tint(), times(1.0F));
  EXPECT_EQ(events_of<events::Plate>(sim).at(0).count, 0U);
  EXPECT_FALSE(events_of<events::Activated>(sim).at(0).on);
  EXPECT_EQ(zones.object("ворота").door.to, 0.0F);
}

TEST(Triggers, APlateNeedingNobodyIsPressedFromItsFirstTick) {
  // No players at all: "плита 0" needs none, so it counts as pressed on the first tick.
  Simulation sim = Simulation::from_game(trigger_game(), 1, true);
  sim.step();
  const auto activated = events_of<events::Activated>(sim);
  ASSERT_EQ(activated.size(), 1U);
  EXPECT_EQ(activated[0].object, "плита 0");
  EXPECT_TRUE(activated[0].on);
  // It switches to on without emitting any Plate event.
  EXPECT_TRUE(events_of<events::Plate>(sim).empty());
  sim.runtime.events.clear();
  sim.step();
  EXPECT_TRUE(sim.runtime.events.empty());
}

TEST(Triggers, ATouchPickUpGoesToTheFirstPlayerWithRoom) {
  Zones zones(2);
  Simulation& sim = zones.simulation;
  // The game has one inventory slot, so this stone leaves player 1 with no room.
  ASSERT_TRUE(sim.give_item(PlayerId{1}, "камень", 1));  // one slot: full
  zones.at(1, {0, 1, 20.3F});
  // Both players are 0.3 m from the quiver; player 1 is skipped because it has no room.
  zones.at(2, {0, 1, 19.7F});
  zones.step();
  const auto pickups = events_of<events::Pickup>(sim);
  ASSERT_EQ(pickups.size(), 1U);
  EXPECT_EQ(pickups[0].player, PlayerId{2});
  // Player 2 gets the whole count of 6, and the quiver is then removed.
  EXPECT_EQ(pickups[0].count, 6U);
  EXPECT_FALSE(sim.runtime.live_by_name("колчан"));
}

TEST(Triggers, DetectorsSweepFastObjectsAndLiquidsCatchFloatingOnes) {
  // No players, so only objects move through the detectors. Both "озеро" and "сухая мишень" span y
  // 0 to 2, and each float starts centred at y = 2.3.
  Zones zones(0);
  Simulation& sim = zones.simulation;
  // The first tick already saw the floats: the liquid's lowered test finds its
  // own, the dry detector at the same heights does not.
  EXPECT_EQ(zones.object("озеро").objects_inside, (std::set<NetId>{zones.object("поплавок").net_id}));
  EXPECT_TRUE(zones.object("сухая мишень").objects_inside.empty());

  // 300 m/s: 5 m in one tick, through a 0.2 m thick target.
  sim.physics.set_velocity(*zones.object("снаряд").body, {0, 0, 300});
  EXPECT_EQ(zones.step(), (Names{"on_object_enter"}));
  const auto entered = events_of<events::ObjectEnter>(sim).at(0);
  EXPECT_EQ(entered.zone, "мишень");
  EXPECT_EQ(entered.object, "снаряд");
  EXPECT_GT(zones.object("снаряд").last_position.value_or(Vec3{}).z, -19.0F);
  // On the next tick the shot is no longer in the target, so it leaves.
  EXPECT_EQ(zones.step(), (Names{"on_object_leave"}));
}

TEST(Triggers, PlayersTouchOnceAndOnlyWithinOneScope) {
  Zones zones(4);
  Simulation& sim = zones.simulation;
  zones.at(1, {40, 1, 0});
  zones.at(2, {41, 1, 0});  // 1 m: within the 1.1 m radius
  // Players 3 and 4 are also 1 m apart, but player 3 is moved to an arena scope just below.
  zones.at(3, {40, 1, 10});
  zones.at(4, {41, 1, 10});
  sim.set_player_scope(PlayerId{3}, Scope::arena(0));
  EXPECT_EQ(zones.step(), (Names{"on_player_touch"}));
  const auto touch = events_of<events::PlayerTouch>(sim).at(0);
  EXPECT_EQ(std::pair(touch.a, touch.b), std::pair(PlayerId{1}, PlayerId{2}));
  // Both pairs are stored, (1,2) and (3,4), though only (1,2) was reported because its players
  // share a scope.
  EXPECT_EQ(sim.runtime.player_touches.size(), 2U);  // the pair across scopes is remembered
  sim.set_player_scope(PlayerId{3}, Scope::lobby());
  // Once player 3 is back in the lobby, the remembered pair stays silent.
  EXPECT_EQ(zones.step(), Names{});
  zones.away(2);
  // One tick apart lets the pair (1,2) be forgotten, so coming back reports a new touch.
  zones.step();
  zones.at(2, {41, 1, 0});
  EXPECT_EQ(zones.step(), (Names{"on_player_touch"}));
}

TEST(Triggers, DynamicObjectsHitPlayersOnceButNeverTheirOwner) {
  Zones zones(2);
  Simulation& sim = zones.simulation;
  const std::size_t crate = index_of(sim, "ящик");
  // Player 2 owns the crate, so only player 1 can be hit by it.
  sim.runtime.objects[crate].owner = PlayerId{2};
  // Beside corners: inside the grown box, clear of the crate itself, which
  // would otherwise be shoved away.
  zones.at(1, {30.85F, 0.92F, 0.85F});
  zones.at(2, {29.15F, 0.92F, -0.85F});
  EXPECT_EQ(zones.step(), (Names{"on_hit"}));
  const auto hit = events_of<events::Hit>(sim).at(0);
  EXPECT_EQ(hit.object, "ящик");
  EXPECT_EQ(hit.player, PlayerId{1});
  EXPECT_TRUE(sim.runtime.object_touches.contains({zones.object("ящик").net_id, PlayerId{1}}));
  // A hit is reported once while the player stays in contact.
  EXPECT_EQ(zones.step(), Names{});
}

}  // namespace
}  // namespace vexa_sim
