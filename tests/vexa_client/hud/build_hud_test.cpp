// The HUD model built from the game view's state, offline and online.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vexa_client/hud/build_hud.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_net/player_state.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {
namespace {

using vexa_core::world::RoundPhase;
using vexa_core::world::Scope;
using vexa_sim::client_scripts::ScreenText;

// The own player in these tests: world_with_areas gives PlayerId 1 a lobby record with score 5 and
// team 0, and tests pass it as own_id to say whose view the HUD is built for.
constexpr PlayerId me{1};

// Every area gets the same arena name and the Countdown phase, so each expected match entry reads
// {"арена", count, RoundPhase::Countdown} and only the player count varies between cases.
vexa_sim::game::Area area(Scope scope, std::optional<std::uint32_t> match, std::vector<vexa_sim::game::TeamState> teams = {}) {
  vexa_sim::game::Area made;
  made.scope = scope;
  made.match_id = match;
  made.teams = std::move(teams);
  made.arena = "арена";
  made.phase = RoundPhase::Countdown;
  return made;
}

// Leaving team unset gives a roster entry whose team is std::nullopt, as "Второй" shows in the
// offline roster.
vexa_sim::game::PlayerInfo player(std::string name, Scope scope, std::int32_t score, std::optional<std::size_t> team = {}) {
  vexa_sim::game::PlayerInfo info;
  info.name = std::move(name);
  info.scope = scope;
  info.score = score;
  info.team = team;
  return info;
}

// The default NetId{} stands for a player with no character; only players whose character matches
// a DrawnCharacter can get a name tag.
vexa_net::PlayerState state(std::uint32_t id, std::string name, Scope scope, NetId character = {}) {
  vexa_net::PlayerState made;
  made.player = PlayerId{id};
  made.name = std::move(name);
  made.scope = scope;
  made.character = character;
  return made;
}

// A simulation with a lobby, one running match in arena 0 and one idle arena.
vexa_sim::Simulation world_with_areas() {
  // Player 3 sits in arena 0 while me and player 2 sit in the lobby, so the offline roster is
  // built from the lobby pair and arena 0's match counts the one record in it; arena 1 has no
  // match id and so never appears in hud.matches.
  vexa_sim::Simulation simulation = vexa_sim::Simulation::empty();
  simulation.runtime.lobby = area(Scope::lobby(), std::nullopt, {{"красные", {1, 0, 0}, 4}});
  simulation.runtime.arenas.push_back(area(Scope::arena(0), 7, {{"синие", {0, 0, 1}, 9}}));
  simulation.runtime.arenas.push_back(area(Scope::arena(1), std::nullopt));
  simulation.runtime.players[PlayerId{3}] = player("Третий", Scope::arena(0), 2);
  simulation.runtime.players[me] = player("Игрок", Scope::lobby(), 5, 0);
  simulation.runtime.players[PlayerId{2}] = player("Второй", Scope::lobby(), 1);
  simulation.runtime.inventory_slots = 4;
  return simulation;
}

// Only the last four pushed entries are kept, in queue order and not sorted by time: "первое" is
// dropped. At clock 600, "пятое" (age 0) gives 1.0 and "третье" (age 390) gives 0.5, while
// "четвёртое" (age 420) and "второе" (age 570) give 0.0. Entries with zero alpha still stay in the
// list.
TEST(HudModel, AnnouncementsKeepTheNewestFourAndFadeAfterSixSeconds) {
  const vexa_sim::Simulation simulation = vexa_sim::Simulation::empty();
  const std::deque<std::pair<double, std::string>> queued = {
      {0.0, "первое"}, {30.0, "второе"}, {600.0 - 390.0, "третье"}, {600.0 - 420.0, "четвёртое"}, {600.0, "пятое"}};
  const Hud hud = build_hud(HudSource{.simulation = simulation, .clock = 600.0, .announcements = &queued});
  const std::vector<std::pair<std::string, float>> expected = {
      {"второе", 0.0F}, {"третье", 0.5F}, {"четвёртое", 0.0F}, {"пятое", 1.0F}};
  EXPECT_EQ(hud.announcements, expected);
}

// Offline, the roster holds only players in the own player's scope (the lobby), so player 3 in
// arena 0 is left out; teams come from the lobby area. Roster fields here read as team, name,
// score, is-me, connected.
TEST(HudModel, OfflineRosterTeamsAndMatchesComeFromTheSimulation) {
  const vexa_sim::Simulation simulation = world_with_areas();
  const Hud hud = build_hud(HudSource{.simulation = simulation, .offline = true, .own_id = me});
  EXPECT_FALSE(hud.in_arena);
  EXPECT_EQ(hud.teams, (std::vector<HudTeam>{{"красные", {1, 0, 0}, 4}}));
  EXPECT_EQ(hud.roster, (std::vector<HudPlayer>{{0, "Игрок", 5, true, true}, {std::nullopt, "Второй", 1, false, true}}));
  EXPECT_EQ(hud.matches, (std::vector<HudMatch>{{"арена", 1, RoundPhase::Countdown}}));
  EXPECT_EQ(hud.slots, 4U);
  EXPECT_TRUE(hud.labels.empty());  // no name tags offline

  // No own player: the lobby, and nobody is "me".
  const Hud nobody = build_hud(HudSource{.simulation = simulation, .offline = true});
  // With no own_id the view falls back to the lobby, so the same two lobby players are listed.
  EXPECT_FALSE(nobody.in_arena);
  EXPECT_EQ(nobody.roster.size(), 2U);
  EXPECT_FALSE(nobody.roster[0].me);
}

TEST(HudModel, OnlineRosterAndNameTagsComeFromTheSnapshot) {
  const vexa_sim::Simulation simulation = world_with_areas();
  // Online, the roster comes from the snapshot players that share the own state's scope (arena 0):
  // ids 1, 4 and 5, but not 6 in the lobby. Each score is 0 because these states never set one.
  // Arena 0's match count becomes 3 for the same reason.
  std::vector<vexa_net::PlayerState> players = {state(1, "Игрок", Scope::arena(0), NetId{10}),
                                                state(4, "Гость", Scope::arena(0), NetId{40}),
                                                state(5, "Чужой", Scope::arena(0), NetId{50}),
                                                state(6, "Лобби", Scope::lobby(), NetId{60})};
  players[1].team = 0;
  // A disconnected player stays in the roster with its last field false, and still gets a name
  // tag.
  players[1].connected = false;
  players[2].team = 3;  // beyond the area's teams: no colour
  // Character 10 is the own one and gets no tag. Tags sit 1.25 above each position: 40 at y 2
  // gives 3.25, and 50 at y 0 gives 1.25. Team 0 takes the blue of arena 0's only team, while team
  // 3 has no team to take a colour from.
  const std::vector<DrawnCharacter> drawn = {{NetId{10}, {}}, {NetId{40}, {1, 2, 3}}, {NetId{50}, {5, 0, 5}}};
  const Hud hud = build_hud(HudSource{.simulation = simulation, .offline = false, .online = true, .own_id = me,
                                      .own_state = &players[0], .players = players, .characters = drawn});
  EXPECT_TRUE(hud.in_arena);
  EXPECT_EQ(hud.teams, (std::vector<HudTeam>{{"синие", {0, 0, 1}, 9}}));
  EXPECT_EQ(hud.roster, (std::vector<HudPlayer>{{std::nullopt, "Игрок", 0, true, true},
                                                {0, "Гость", 0, false, false},
                                                {3, "Чужой", 0, false, true}}));
  EXPECT_EQ(hud.matches, (std::vector<HudMatch>{{"арена", 3, RoundPhase::Countdown}}));
  // Other players with a drawn character get a tag 1.25 m above its first piece;
  // the own player and the undrawn lobby player get none.
  const std::vector<WorldLabel> tags = {{"Гость", vexa_core::Rgb{0, 0, 1}, {1, 3.25F, 3}, true},
                                        {"Чужой", std::nullopt, {5, 1.25F, 5}, true}};
  EXPECT_EQ(hud.labels, tags);
  // Not yet online (connecting, reconnecting): no tags.
  EXPECT_TRUE(build_hud(HudSource{.simulation = simulation, .offline = false, .own_id = me, .own_state = &players[0],
                                  .players = players, .characters = drawn})
                  .labels.empty());
}

TEST(HudModel, HeldItemTellsWhatItLacksAndHowItIsUsed) {
  vexa_sim::Simulation simulation = world_with_areas();
  vexa_core::world::HeldItem bow;
  bow.needs = "стрелы";
  bow.usable = false;
  simulation.runtime.held_looks["лук"] = bow;
  // This is a reference into the simulation's map, so changes to own below (like resetting
  // selected_slot) change what later build_hud calls read.
  auto& own = simulation.runtime.players[me];
  own.inventory = {{"лук", 1}};
  own.selected_slot = 0;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::uint32_t>> inventory;
    std::optional<std::string> missing;
  };
  // Missing is reported both when the needed item is absent and when its count is 0; a count of 3
  // clears it. hold_release stays false in every case because the bow's look says usable = false.
  const Case cases[] = {{"no arrows", {{"лук", 1}}, "стрелы"},
                        {"arrows used up", {{"лук", 1}, {"стрелы", 0}}, "стрелы"},
                        {"arrows", {{"лук", 1}, {"стрелы", 3}}, std::nullopt}};
  for (const Case& c : cases) {
    const Hud hud = build_hud(HudSource{.simulation = simulation, .own_id = me, .inventory = c.inventory, .selected = 0});
    EXPECT_EQ(hud.missing, c.missing) << c.name;
    EXPECT_FALSE(hud.hold_release) << c.name;
    EXPECT_EQ(hud.inventory, c.inventory) << c.name;
  }
  // Once the record's selected slot is cleared and no inventory is passed, hold_release turns true
  // and nothing is missing, even though the source still says selected = 0.
  own.selected_slot.reset();
  const Hud empty_handed = build_hud(HudSource{.simulation = simulation, .own_id = me, .selected = 0});
  EXPECT_TRUE(empty_handed.hold_release);
  EXPECT_FALSE(empty_handed.missing.has_value());
}

TEST(HudModel, ScriptTextsFillFreeSlotsAndLabelsNeedKnownObjects) {
  vexa_game::validate::Game game = vexa_game::bundled();
  const vexa_sim::Simulation simulation = vexa_sim::Simulation::from_world(game, std::nullopt, 1, true);
  const std::map<std::string, ScreenText> server = {{"bottom", {"снизу", {1, 1, 1}}},
                                                    {"top", {"от сервера", {1, 1, 1}}},
                                                    {"elsewhere", {"никогда", {1, 1, 1}}}};
  // Only known slots survive from the server map: "elsewhere" is dropped and "top" comes first, so
  // two texts remain.
  Hud hud = build_hud(HudSource{.simulation = simulation, .screen_texts = &server});
  ASSERT_EQ(hud.texts.size(), 2U);
  EXPECT_EQ(hud.texts[0].first, "top");

  const std::vector<std::pair<std::string, ScreenText>> scripts = {
      {"top", {"от скрипта", {0, 1, 0}}}, {"center", {"центр", {1, 1, 1}}}, {"сбоку", {"?", {1, 1, 1}}}};
  const std::string object = simulation.runtime.objects.front().name;
  const std::vector<std::pair<std::string, std::string>> labels = {{object, "вот"}, {"нет такого", "пусто"}};
  // The script's "top" does not replace the server's, "center" fills a free slot, and "сбоку" ends
  // up first in the order. Of the two labels, only the one naming an existing object is placed,
  // 0.35 above its object_top, with no colour and the false flag.
  add_script_outputs(hud, simulation, Scope::lobby(), scripts, labels);
  std::vector<std::string> order;
  for (const auto& [slot, text] : hud.texts) order.push_back(slot + "=" + text.text);
  EXPECT_EQ(order, (std::vector<std::string>{"сбоку=?", "top=от сервера", "center=центр", "bottom=снизу"}));
  ASSERT_EQ(hud.labels.size(), 1U);
  const auto top = simulation.object_top(object);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(hud.labels[0], (WorldLabel{"вот", std::nullopt, {top->x, top->y + 0.35F, top->z}, false}));
}

TEST(HudModel, ScriptLabelsInAnArenaNameTheInstancesObjects) {
  vexa_game::validate::Game game = vexa_game::bundled();
  const vexa_sim::Simulation simulation = vexa_sim::Simulation::from_world(game, std::nullopt, 1, true);
  ASSERT_FALSE(simulation.instances.empty());
  // In an arena scope a script label's name is looked up with the instance prefix put in front.
  // The bare name is no object, so the same label in the lobby finds nothing and is dropped.
  const std::string prefixed = simulation.instances[0].prefix + "батут";
  const auto top = simulation.object_top(prefixed);
  ASSERT_TRUE(top.has_value()) << prefixed;
  ASSERT_FALSE(simulation.object_top("батут").has_value());
  const std::vector<std::pair<std::string, std::string>> labels = {{"батут", "Зажми прыжок"}};
  Hud in_arena;
  add_script_outputs(in_arena, simulation, Scope::arena(0), {}, labels);
  ASSERT_EQ(in_arena.labels.size(), 1U);
  EXPECT_EQ(in_arena.labels[0].position, (vexa_core::Vec3{top->x, top->y + 0.35F, top->z}));
  Hud in_lobby;
  add_script_outputs(in_lobby, simulation, Scope::lobby(), {}, labels);
  EXPECT_TRUE(in_lobby.labels.empty());
}

TEST(HudModel, BreathAndHealthOfflineComeFromThePlayerRecord) {
  vexa_sim::Simulation simulation = world_with_areas();
  simulation.runtime.max_health = 100.0F;
  simulation.runtime.players[me].health = 40.0F;
  // Offline, health pairs the record's health with runtime.max_health, and breath stays empty.
  const Hud hud = build_hud(HudSource{.simulation = simulation, .own_id = me});
  EXPECT_EQ(hud.health, (std::pair{40.0F, 100.0F}));
  EXPECT_FALSE(hud.breath.has_value());

  std::vector<vexa_net::PlayerState> players = {state(1, "Игрок", Scope::lobby())};
  players[0].breath = vexa_net::Breath{3.0F, 8.0F};
  const Hud online =
      build_hud(HudSource{.simulation = simulation, .offline = false, .own_id = me, .own_state = &players[0], .players = players});
  EXPECT_EQ(online.breath, (std::pair{3.0F, 8.0F}));
  EXPECT_FALSE(online.health.has_value());
}

}  // namespace
}  // namespace vexa_client::game
