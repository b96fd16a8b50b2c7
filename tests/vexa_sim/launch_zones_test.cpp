/*
 * Tests launch zones: lobby trigger objects that queue the players who walk in. A start rule
 * (After, Every or Button) and min/max player counts decide when a countdown runs, and when it
 * ends, queued players move into an arena instance. MatchWorld walks players in and out and steps
 * the simulation to chosen ticks; 60 ticks make a second. Also covers overflow past max, a
 * once-a-second announcement while every arena is busy, own-world arenas recorded as launches
 * instead of scope moves, and zones inside arenas, which are never processed.
 */
#include <gtest/gtest.h>

#include "match_fixture.hpp"

namespace vexa_sim {
namespace {

using namespace testing;

std::vector<std::string> announcements(const Simulation& simulation) {
  std::vector<std::string> texts;
  // Every announcement here must be sent to the lobby scope; only the texts are returned.
  for (const auto& [scope, event] : scoped_events_of<events::Announce>(simulation)) {
    EXPECT_EQ(scope, Scope::lobby());
    texts.push_back(event.text);
  }
  return texts;
}

TEST(LaunchZones, AfterRuleWaitsCountsDownAndRestartsWhenAPlayerWalksOut) {
  // After 3 s, min 2, max 4, countdown 5 s.
  MatchWorld world(match_game(launcher({LaunchStart::After{180}}, 2, 4, 300)), 2);
  world.walk_in(0);
  world.step_at(100);
  EXPECT_EQ(world.zone().queue, ids({0}));
  // The After rule's timer runs from the arrival step: 100 + 180 = 280.
  EXPECT_EQ(world.zone().timer_at, 280U);
  world.walk_in(1);
  // Two players are queued, but no countdown starts before the timer ends.
  world.step_at(150);
  EXPECT_EQ(world.zone().countdown_at, std::nullopt);
  world.step_at(280);
  EXPECT_EQ(world.zone().timer_at, std::nullopt);
  // At 280 the timer ends with two queued, meeting the minimum, and the countdown runs to 280 +
  // 300 = 580.
  EXPECT_EQ(world.zone().countdown_at, 580U);

  world.walk_out(1);
  world.step_at(400);
  EXPECT_EQ(world.zone().queue, ids({0}));
  EXPECT_EQ(world.zone().countdown_at, 580U);  // the countdown runs on
  world.step_at(580);
  EXPECT_EQ(world.zone().countdown_at, std::nullopt);
  // Only one player is queued when the countdown ends, so nothing starts and the timer is set to
  // the current tick instead of another 180 ticks.
  EXPECT_EQ(world.zone().timer_at, 580U);  // too few at its end
  world.walk_in(1);
  world.step_at(610);
  // With two queued and the timer already due, the countdown starts at once: 610 + 300 = 910.
  EXPECT_EQ(world.zone().countdown_at, 910U);
  world.simulation.runtime.events.clear();
  world.step_at(910);
  EXPECT_EQ(world.scope(0), Scope::arena(0));
  EXPECT_EQ(world.scope(1), Scope::arena(0));
  EXPECT_EQ(events_of<events::MatchStart>(world.simulation).at(0).players, ids({0, 1}));
  EXPECT_TRUE(world.zone().queue.empty());
  EXPECT_EQ(world.zone().running, 1U);

  world.simulation.runtime.events.clear();
  // On the next step the players are in the arena, so the zone reports each one leaving, under its
  // name.
  world.step_at(911);
  const auto left = events_of<events::Leave>(world.simulation);
  ASSERT_EQ(left.size(), 2U);
  EXPECT_EQ(left[0].zone, "старт");
}

TEST(LaunchZones, OverflowStaysQueuedInOrderOfEntry) {
  // The zone's maximum of 4 is lower than the arena's 8 set below, so the zone's limit decides how
  // many start.
  auto game = match_game(launcher({LaunchStart::After{0}}, 1, 4, 10));
  game.arenas.at("поле").max_players = 8;
  MatchWorld world(game, 6);
  world.walk_in(5);
  world.walk_in(4);
  world.step_at(1);  // one tick's arrivals queue by id
  for (std::uint32_t id = 0; id < 4; ++id) world.walk_in(id);
  world.step_at(2);
  // Players 4 and 5 arrived a tick earlier and stay ahead of 0 to 3.
  EXPECT_EQ(world.simulation.players_in_zone("старт"), ids({4, 5, 0, 1, 2, 3}));
  // After{0} starts the countdown on the first arrival step: 1 + 10 = 11.
  EXPECT_EQ(world.zone().countdown_at, 11U);
  world.simulation.runtime.events.clear();
  world.step_at(11);

  std::vector<std::string_view> match_events;
  for (const auto name : event_names(world.simulation)) {
    if (name == "on_match_start" || name == "on_launch_full") match_events.push_back(name);
  }
  // The overflow report follows the match start.
  EXPECT_EQ(match_events, (std::vector<std::string_view>{"on_match_start", "on_launch_full"}));
  EXPECT_EQ(events_of<events::MatchStart>(world.simulation).at(0).players, ids({4, 5, 0, 1}));
  const auto full = scoped_events_of<events::LaunchFull>(world.simulation).at(0);
  EXPECT_EQ(full.first, Scope::lobby());
  EXPECT_EQ(full.second.zone, "старт");
  EXPECT_EQ(full.second.overflow, ids({2, 3}));
  world.step_at(12);
  EXPECT_EQ(world.zone().queue, ids({2, 3}));
  EXPECT_EQ(world.simulation.players_in_zone("нет такой"), ids({}));
}

TEST(LaunchZones, AFullHouseIsAnnouncedOnceASecondWhileTheQueueWaits) {
  MatchWorld world(match_game(launcher({LaunchStart::After{0}}, 1, 2, 0)), 3);
  Simulation& sim = world.simulation;
  // Both arena instances are taken, so the queued player can only wait.
  ASSERT_TRUE(sim.start_match(0, ids({0})));
  ASSERT_TRUE(sim.start_match(1, ids({1})));
  world.walk_in(2);
  sim.runtime.events.clear();
  world.step_at(1);
  EXPECT_EQ(announcements(sim), (std::vector<std::string>{"Все арены заняты, подождите"}));
  // With no free arena the zone announces once and pushes its countdown on by 60 ticks: 1 + 60 =
  // 61.
  EXPECT_EQ(world.zone().countdown_at, 61U);
  sim.runtime.events.clear();
  world.step_at(60);
  EXPECT_TRUE(announcements(sim).empty());
  world.step_at(61);
  EXPECT_EQ(announcements(sim).size(), 1U);
  EXPECT_EQ(world.zone().queue, ids({2}));
  // Each further try repeats the announcement and moves on another 60 ticks: 61 + 60 = 121.
  EXPECT_EQ(world.zone().countdown_at, 121U);

  ASSERT_TRUE(sim.send_to_lobby(PlayerId{1}));  // instance 1 is free again
  world.step_at(121);
  EXPECT_EQ(world.scope(2), Scope::arena(1));
}

TEST(LaunchZones, EveryRuleCountsFromTheStartThenFromTheEndOfItsMatch) {
  MatchWorld world(match_game(launcher({LaunchStart::Every{3600}}, 1, 2, 0)), 1);
  Simulation& sim = world.simulation;
  world.walk_in(0);
  world.step_at(1);
  // The Every timer counts from tick 0, not from the arrival at tick 1.
  EXPECT_EQ(world.zone().timer_at, 3600U);
  world.step_at(3599);
  EXPECT_EQ(world.scope(0), Scope::lobby());
  world.step_at(3600);
  EXPECT_EQ(world.scope(0), Scope::arena(0));

  sim.tick = 5000;
  ASSERT_TRUE(sim.end_match(Scope::arena(0), "конец"));
  // Once the match ends, the next start is counted from the end: 5000 + 3600 = 8600.
  EXPECT_EQ(world.zone().timer_at, 8600U);
  world.walk_in(0);
  world.step_at(8599);
  EXPECT_EQ(world.scope(0), Scope::lobby());
  world.step_at(8600);
  EXPECT_EQ(world.scope(0), Scope::arena(0));
  // The second match on instance 0 has match id 2.
  EXPECT_EQ(sim.runtime.arenas[0].match_id, 2U);
}

TEST(LaunchZones, ButtonPressesByQueuedPlayersStartTheCountdown) {
  auto game = match_game(launcher({LaunchStart::Button{5}}, 2, 2, 30));
  game.objects.push_back(object("кнопка", 11, {6, 0.5F, -10}));
  MatchWorld world(game, 3);
  Simulation& sim = world.simulation;
  const NetId button = id_of(sim, "кнопка");
  world.walk_in(0);
  world.step_at(1);
  // A Button rule sets no timer while players wait.
  EXPECT_EQ(world.zone().timer_at, std::nullopt);
  sim.press_launch_button(button, PlayerId{0});
  // A press with 1 of the 2 required queued only announces how many are still missing.
  EXPECT_EQ(announcements(sim), (std::vector<std::string>{"Для старта нужно ещё 1"}));
  sim.runtime.events.clear();
  sim.press_launch_button(button, PlayerId{2});  // not queued
  sim.press_launch_button(id_of(sim, "пол"), PlayerId{0});  // not this zone's button
  EXPECT_TRUE(sim.runtime.events.empty());

  world.walk_in(1);
  world.step_at(2);
  sim.press_launch_button(button, PlayerId{1});
  // With both queued, the press starts the countdown: 2 + 30 = 32.
  EXPECT_EQ(world.zone().countdown_at, 32U);
  sim.press_launch_button(button, PlayerId{0});
  EXPECT_EQ(world.zone().countdown_at, 32U);  // a running countdown stays
  world.step_at(31);
  EXPECT_EQ(world.scope(0), Scope::lobby());
  world.step_at(32);
  EXPECT_EQ(world.scope(0), Scope::arena(0));
  EXPECT_EQ(world.scope(1), Scope::arena(0));
}

vexa_game::validate::Game own_world_game(LaunchStart start) {
  // min 1 and max 1, with no countdown, so each launch takes one player.
  auto game = match_game(launcher(start, 1, 1, 0, "остров"));
  vexa_game::validate::ArenaSpec island;
  island.name = "остров";
  island.own_world = true;
  game.arenas.emplace("остров", island);
  return game;
}

TEST(LaunchZones, PlayersSentToAnOwnWorldAreNotQueuedAgainUntilTheyComeBack) {
  MatchWorld world(own_world_game({LaunchStart::After{0}}), 2);
  Simulation& sim = world.simulation;
  world.walk_in(0);
  world.walk_in(1);
  world.step_at(1);
  EXPECT_EQ(event_names(sim).back(), "on_match_start");
  EXPECT_EQ(events_of<events::LaunchFull>(sim).at(0).overflow, ids({1}));  // before the start
  EXPECT_EQ(events_of<events::MatchStart>(sim).at(0).players, ids({0}));
  world.step_at(2);  // the overflow goes next
  for (std::uint64_t t = 3; t <= 30; ++t) world.step_at(t);
  // Own-world starts are recorded in runtime.own_world_launches, and the players stay in the lobby
  // scope.
  ASSERT_EQ(sim.runtime.own_world_launches.size(), 2U);
  EXPECT_EQ(sim.runtime.own_world_launches[1].arena, "остров");
  EXPECT_EQ(sim.runtime.own_world_launches[1].players, ids({1}));
  EXPECT_TRUE(world.zone().queue.empty());
  // Player 0 is still inside the zone but was not queued again.
  EXPECT_EQ(world.scope(0), Scope::lobby());

  world.walk_out(0);
  world.step_at(31);
  world.walk_in(0);
  world.step_at(32);
  // Walking out and back in queues the player again, giving a third launch; match_index now reads
  // 3.
  ASSERT_EQ(sim.runtime.own_world_launches.size(), 3U);
  EXPECT_EQ(sim.runtime.own_world_launches[2].players, ids({0}));
  EXPECT_EQ(sim.player_info(PlayerId{0})->match_index, 3U);
}

TEST(LaunchZones, AnEveryRuleZoneKeepsLaunchingToOwnWorlds) {
  MatchWorld world(own_world_game({LaunchStart::Every{100}}), 2);
  world.walk_in(0);
  world.step_at(100);
  ASSERT_EQ(world.simulation.runtime.own_world_launches.size(), 1U);
  // Each own-world launch counts the Every period again from the tick it started: 100 + 100 = 200.
  EXPECT_EQ(world.zone().timer_at, 200U);
  world.walk_in(1);
  world.step_at(150);
  world.step_at(200);
  ASSERT_EQ(world.simulation.runtime.own_world_launches.size(), 2U);
  // Player 0, still inside since tick 100, is not in the second launch.
  EXPECT_EQ(world.simulation.runtime.own_world_launches[1].players, ids({1}));
}

TEST(LaunchZones, AZoneInAnArenaIsNeverProcessed) {
  auto game = match_game(launcher({LaunchStart::After{0}}, 1, 2, 0));
  game.arenas.at("поле").objects.push_back(
      object("выход", 1, {0, 1, 0}, {4, 2, 4}, BodyDef::trigger, {launcher({LaunchStart::After{0}}, 1, 2, 0)}));
  MatchWorld world(game, 1);
  Simulation& sim = world.simulation;
  ASSERT_TRUE(sim.start_match(0, ids({0})));
  sim.teleport(PlayerId{0}, {100, 1, 0});
  world.step_at(1);
  world.step_at(2);
  // The player stands inside the instanced zone's trigger, as players_inside confirms, but the
  // zone never queues anyone and the player stays in the arena.
  EXPECT_EQ(sim.players_in_zone("поле#0/выход"), ids({}));
  EXPECT_EQ(sim.runtime.objects[index_of(sim, "поле#0/выход")].players_inside, (std::set<PlayerId>{PlayerId{0}}));
  EXPECT_EQ(world.scope(0), Scope::arena(0));
}

}  // namespace
}  // namespace vexa_sim
