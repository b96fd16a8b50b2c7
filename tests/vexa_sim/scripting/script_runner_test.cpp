/*
 * Runs a lobby rules script through `ScriptRunner` against a small simulation and checks what it
 * announces and which errors it records. A test first calls `start`, which builds the game with a
 * server rules script and a client script, the simulation and the runner. Then a test either
 * queues game events and calls `run`, which hands each event to its handler and applies the
 * commands the handlers queue, or feeds ready-made commands to `apply` directly. The checks cover
 * once-per-generation starts, event arguments, departing players, chain limits, disabling after
 * repeated failures, name resolution by area, text limits and the record of the last call's
 * commands.
 */
#include "vexa_sim/scripting/script_runner.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../sim_fixture.hpp"
#include "queued_by.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {
namespace {

namespace ev = game::events;
using vexa_core::world::NetId;

// Only the text of each announcement is kept; the first member of each pair is dropped.
std::vector<std::string> texts(const Announcements& announcements) {
  std::vector<std::string> result;
  for (const auto& entry : announcements) result.push_back(entry.second);
  return result;
}

// The small test game with the lobby rules script "правила" (script 0) and a
// client script (script 1) that the runner must leave alone.
struct Runner : ::testing::Test {
  // Both are optional because each test builds them inside `start`, from that test's own script
  // text.
  std::optional<Simulation> simulation;
  std::optional<ScriptRunner> runner;

  void start(std::string rules) {
    vexa_game::validate::Game game = testing::small_game();
    game.scripts = {{"правила", std::move(rules), vexa_game::file::Side::server},
                    {"экран", "error('never runs')", vexa_game::file::Side::client}};
    game.rules = 0;
    // The simulation and the runner are built from the same game value, so the runner's script
    // indices match the game's scripts.
    simulation.emplace(Simulation::from_game(game, 1, true));
    auto made = ScriptRunner::create(game);
    // ASSERT inside a helper only leaves the helper, so a test whose runner failed to build would
    // then use an empty optional.
    ASSERT_TRUE(made);
    runner.emplace(std::move(*made));
  }
  // Events are queued in the simulation's own event list, which is the list `run` drains, and they
  // default to the lobby scope.
  void queue(game::GameEvent event, Scope scope = Scope::lobby()) {
    simulation->runtime.events.push_back({scope, std::move(event)});
  }
  std::vector<std::string> run() { return texts(runner->run(*simulation)); }
  // The commands are applied as if script 0 had queued them in the given scope, bypassing any
  // script call.
  std::vector<std::string> apply(testing::FunctionCommands commands, Scope scope = Scope::lobby()) {
    Announcements announcements;
    auto queue = testing::queued_by(std::move(commands));
    runner->apply(*simulation, scope, 0, queue, announcements);
    return texts(announcements);
  }
};

TEST_F(Runner, OnStartRunsOncePerGenerationWithoutReloading) {
  start(R"(
    local starts = 0
    function on_start() starts += 1; announce("start " .. starts .. " round " .. round()) end
  )");
  // A second run in the same generation starts nothing, but rebuilding the lobby as generation 2
  // runs on_start again. The counter reaching 2 shows that the script's state was kept, not
  // reloaded.
  EXPECT_EQ(run(), (std::vector<std::string>{"start 1 round 1"}));
  EXPECT_TRUE(run().empty());
  simulation->build_area(Scope::lobby(), 2);
  EXPECT_EQ(run(), (std::vector<std::string>{"start 2 round 2"}));
  EXPECT_EQ(runner->scripts.size(), 2U);
  // The runner has a slot for each script, but the client script's slot stays empty, so its error
  // call never runs.
  EXPECT_FALSE(runner->scripts[1]);
}

TEST_F(Runner, EventsReachTheirHandlersWithArgumentsInOrder) {
  start(R"(
    local function say(...) local parts = {} for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end announce(table.concat(parts, "|")) end
    on_plate = function(...) say("plate", ...) end
    on_action = function(...) say("action", ...) end
    on_match_end = function(...) say("match_end", ...) end
    on_used = function(...) say("used", ...) end
    on_use_item = function(p, kind, at, charge) say("use_item", p, kind, at.y, charge) end
    on_launch_full = function(zone, players) say("launch_full", zone, #players, players[2]) end
    on_activated = function(...) say("activated", ...) end
    on_touch = function(...) say("touch", ...) end
  )");
  // The first run only fires on_start, so that the events queued next arrive on their own.
  run();
  queue(ev::Plate{"плита", 2, 3});
  queue(ev::Action{PlayerId{4}, "прыжок", {Scalar::number(1), Scalar::boolean(true), Scalar::text("x")}});
  queue(ev::MatchEnd{4, "поле", "time"});
  queue(ev::Use{NetId{1}, PlayerId{4}});  // the door has no script: only on_used
  queue(ev::UseItem{PlayerId{4}, "лук", {1, 2, 3}, 0.5F});
  queue(ev::LaunchFull{"старт", {PlayerId{5}, PlayerId{6}}});
  queue(ev::Activated{"дверь", true});
  queue(ev::Touch{NetId{1}, PlayerId{4}});  // no object script: nowhere
  queue(ev::Announce{"всем"});
  // Each handler gets its event's fields in order. The Announce event adds its text directly, and
  // the Touch event produces nothing.
  EXPECT_EQ(run(), (std::vector<std::string>{"plate|плита|2|3", "action|4|прыжок|1|true|x", "match_end|4|поле|time",
                                             "used|4|дверь", "use_item|4|лук|2|0.5", "launch_full|старт|2|6",
                                             "activated|дверь|true", "всем"}));
  // Handlers that are not defined are skipped silently and are not recorded as errors.
  EXPECT_TRUE(runner->errors.empty());
}

TEST_F(Runner, TheLeavingPlayerIsReadableOnlyDuringOnPlayerLeave) {
  start(R"(
    function on_player_leave(p) announce(player_name(p) .. " " .. score_of(p) .. " " .. tostring(player_position(p))) end
    function on_respawn(p) announce(tostring(player_name(p))) end
  )");
  run();
  auto info = std::make_shared<game::PlayerInfo>();
  info->name = "Ушёл";
  info->score = 9;
  queue(ev::PlayerLeave{PlayerId{5}, info});
  queue(ev::Respawn{PlayerId{5}});
  // While on_player_leave runs, the departing player's name and score come from the event's info,
  // but it has no position. The next handler no longer finds the player at all.
  EXPECT_EQ(run(), (std::vector<std::string>{"Ушёл 9 nil", "nil"}));
  EXPECT_FALSE(runner->departing);
}

TEST_F(Runner, TheLeavingPlayerIsForgottenEvenWhenItsHandlerFails) {
  start(R"(
    function on_player_leave(p) announce(player_name(p)) error("boom") end
    function on_respawn(p) announce(tostring(player_name(p))) end
  )");
  run();
  auto info = std::make_shared<game::PlayerInfo>();
  info->name = "Ушёл";
  queue(ev::PlayerLeave{PlayerId{5}, info});
  queue(ev::Respawn{PlayerId{5}});
  // The failing handler still announced before it raised, and the departing player was cleared
  // despite the error.
  EXPECT_EQ(run(), (std::vector<std::string>{"Ушёл", "nil"}));
  EXPECT_EQ(runner->errors.size(), 1U);
  EXPECT_FALSE(runner->departing);
}

// Each respawn a script asks for raises the next on_respawn: a chain that
// would never end is cut at four passes per run and carries on in the next.
TEST_F(Runner, ChainsOfScriptMadeEventsStopAfterFourPassesPerRun) {
  start(R"(
    local calls = 0
    function on_respawn(p) calls += 1; announce("respawn " .. calls); respawn(p) end
  )");
  // The player has to exist, so that each respawn call queues a respawn and that respawn raises
  // another event.
  simulation->add_player(PlayerId{1}, "Игрок");
  run();
  queue(ev::Respawn{PlayerId{1}});
  // Each pass turns the previous pass's respawn command into a new on_respawn, and passing stops
  // after the fourth pass.
  EXPECT_EQ(run(), (std::vector<std::string>{"respawn 1", "respawn 2", "respawn 3", "respawn 4"}));
  // The fifth respawn event stays queued rather than being dropped, and the next run picks it up.
  ASSERT_EQ(simulation->runtime.events.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<ev::Respawn>(simulation->runtime.events[0].event));
  EXPECT_EQ(run(), (std::vector<std::string>{"respawn 5", "respawn 6", "respawn 7", "respawn 8"}));
  EXPECT_TRUE(runner->errors.empty());
}

TEST_F(Runner, ThreeFailuresInARowDisableTheScript) {
  start(R"(
    function on_timer(name) if name == "bad" then error("boom") end announce("ok") end
  )");
  run();
  // Trace: two failures, then a success resets the count, then three failures in a row disable the
  // script, so the last "good" never runs. That makes five run errors plus one notice, six in all.
  for (const char* name : {"bad", "bad", "good", "bad", "bad", "bad", "good"}) queue(ev::Timer{name, std::nullopt});
  EXPECT_EQ(run(), (std::vector<std::string>{"ok"}));
  ASSERT_EQ(runner->errors.size(), 6U);
  EXPECT_NE(runner->errors[0].find("правила: ошибка выполнения скрипта: "), std::string::npos);
  EXPECT_NE(runner->errors[0].find("boom"), std::string::npos);
  EXPECT_EQ(runner->errors[5], "правила: скрипт отключён после 3 сбоев подряд");
}

TEST_F(Runner, ScriptErrorsAreClassifiedByStatusNotByText) {
  start(R"(
    function on_round_start() error("not enough memory") end
    function on_round_end() score_of("скрипт отключён") end
    function on_respawn() error("vexa-script: step limit") end
  )");
  run();
  // Each of the three handlers fails. Text that mentions memory or a step limit is still recorded
  // as an ordinary run error.
  queue(ev::RoundStart{});
  queue(ev::RoundEnd{"time"});
  queue(ev::Respawn{PlayerId{0}});
  run();
  // The third failure in a row also disables the script.
  ASSERT_EQ(runner->errors.size(), 4U) << ::testing::PrintToString(runner->errors);
  EXPECT_NE(runner->errors[0].find("ошибка выполнения скрипта: "), std::string::npos);
  EXPECT_NE(runner->errors[0].find("not enough memory"), std::string::npos) << runner->errors[0];
  // The round-end failure comes from the function's own argument check, since the string is not a
  // number.
  EXPECT_NE(runner->errors[1].find("argument 1 must be a number"), std::string::npos);
  EXPECT_NE(runner->errors[2].find("ошибка выполнения скрипта: "), std::string::npos);
}

TEST_F(Runner, AScriptThatDoesNotLoadNeverRuns) {
  // The script has a syntax error, so it is reported once when loaded and after that no event
  // reaches it.
  start("function on_start( announce('x') end");
  EXPECT_TRUE(run().empty());
  queue(ev::RoundStart{});
  EXPECT_TRUE(run().empty());
  ASSERT_EQ(runner->errors.size(), 1U);
  EXPECT_TRUE(runner->errors[0].starts_with("правила: ошибка в тексте скрипта: "));
}

TEST_F(Runner, RandomContinuesOneSequenceAcrossCalls) {
  start("function on_round_start() announce(tostring(random())) end");
  run();
  // Random draws advance the simulation's generator, so one sequence continues across calls and
  // across runs.
  const std::uint64_t before = simulation->runtime.rng;
  queue(ev::RoundStart{});
  queue(ev::RoundStart{});
  const auto drawn = run();
  ASSERT_EQ(drawn.size(), 2U);
  EXPECT_NE(drawn[0], drawn[1]);
  EXPECT_NE(simulation->runtime.rng, before);
}

TEST_F(Runner, CommandsAfterRestartLandInTheRebuiltArea) {
  start("");
  run();
  const std::uint32_t generation = simulation->runtime.lobby->generation;
  // Only the state written before the first restart is lost. The test expects the generation to
  // rise by one across both restarts, with "после" still present after them.
  apply({{"set_state", commands::SetState{"до", Scalar::number(1)}},
         {"restart", commands::Restart{}},
         {"set_state", commands::SetState{"после", Scalar::number(2)}},
         {"restart", commands::Restart{}}});
  EXPECT_EQ(simulation->runtime.lobby->generation, generation + 1);
  const auto state = simulation->state_of(Scope::lobby());
  EXPECT_FALSE(state.contains("до"));
  EXPECT_TRUE(state.contains("после"));
}

TEST_F(Runner, DoorsAndNamesResolveOnlyInTheCallingArea) {
  start("");
  run();
  // The arena is built without a match, and its wall is reachable under the qualified name
  // "поле#0/стена".
  simulation->build_area(Scope::arena(0), 1);  // the arena copy, with no match
  ASSERT_TRUE(simulation->runtime.live_by_name("поле#0/стена") ||
              simulation->net_id_of("поле#0/стена"));
  // From the lobby, neither an unknown name, the arena's door nor the arena's qualified wall name
  // resolves. Each one is refused with an error, not applied.
  apply({{"close", commands::Door{"нет", false}},
         {"remove", commands::Remove{"дверь"}},
         {"open", commands::Door{"дверь", true}},
         {"set_visible", commands::SetVisible{"поле#0/стена", false}},
         {"remove", commands::Remove{"поле#0/стена"}}});
  // The set_visible refusal also shows its argument, while the door and remove refusals name only
  // the function.
  EXPECT_EQ(runner->errors, (std::vector<std::string>{
                                "close: объекта \"нет\" нет",
                                "open: объекта \"дверь\" нет",
                                "set_visible(\"поле#0/стена\"): объекта \"поле#0/стена\" нет",
                                "remove: объекта \"поле#0/стена\" нет",
                            }));
  // The refused remove left the arena's wall in place.
  EXPECT_TRUE(simulation->runtime.live_by_name("поле#0/стена") || simulation->net_id_of("поле#0/стена"));
  // The arena's own scripts reach it by its bare name.
  runner->errors.clear();
  // In the arena's own scope, the bare name "стена" finds that same wall without error.
  apply({{"set_visible", commands::SetVisible{"стена", false}}}, Scope::arena(0));
  EXPECT_TRUE(runner->errors.empty());
}

TEST_F(Runner, RefusalsNameTheFunctionTheScriptCalled) {
  // Both queue a door command: only the function tells them apart.
  start(R"(function on_start() open("нет"); close("нет") end)");
  run();
  // Both errors name the function the script called, in call order, although both calls queue the
  // same kind of command.
  EXPECT_EQ(runner->errors, (std::vector<std::string>{
                                "open: объекта \"нет\" нет",
                                "close: объекта \"нет\" нет",
                            }));
}

TEST_F(Runner, AnnouncementsAreCutTo200Characters) {
  start("");
  std::string cyrillic;
  // 200 Cyrillic letters take 400 bytes in UTF-8.
  for (int n = 0; n < 200; ++n) cyrillic += "ж";
  const auto shown =
      apply({{"announce", commands::Announce{std::string(250, 'a')}}, {"announce", commands::Announce{cyrillic}}});
  ASSERT_EQ(shown.size(), 2U);
  // The 250-letter text is cut to 200, while the Cyrillic one is kept whole, so the limit counts
  // characters rather than bytes.
  EXPECT_EQ(shown[0], std::string(200, 'a'));
  EXPECT_EQ(shown[1], cyrillic);
}

TEST_F(Runner, TheLastCallsQueuedCommandsStayReadableInQueueOrder) {
  start(R"(
    function on_start() log("один"); announce("два"); set_state("ключ", 3) end
    function on_round_end() end
  )");
  run();
  // The record holds the commands of the latest handler call, in the order the script queued them.
  const std::vector<Queued>& queued = runner->last_queued();
  ASSERT_EQ(queued.size(), 3U);
  ASSERT_TRUE(std::holds_alternative<commands::Log>(queued[0].command));
  EXPECT_EQ(std::get<commands::Log>(queued[0].command).text, "один");
  ASSERT_TRUE(std::holds_alternative<commands::Announce>(queued[1].command));
  EXPECT_EQ(std::get<commands::Announce>(queued[1].command).text, "два");
  EXPECT_TRUE(std::holds_alternative<commands::SetState>(queued[2].command));
  // Keeping the record does not stop those commands from being applied to the lobby.
  EXPECT_EQ(simulation->runtime.lobby->state.at("ключ"), Scalar::number(3)) << "applied as well";
  queue(ev::RoundEnd{"time"});
  run();
  // A later call that queues nothing replaces the record with an empty one.
  EXPECT_TRUE(runner->last_queued().empty()) << "a call that queues nothing leaves nothing";
}

}  // namespace
}  // namespace vexa_sim::scripting
