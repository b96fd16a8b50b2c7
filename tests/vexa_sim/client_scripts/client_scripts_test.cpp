/*
 * Tests ClientScripts, which loads a game's client-side scripts and runs their handlers on each
 * update against a simulation. The fixture builds the small test game with one server script, the
 * given client scripts and one declared action "note" taking a string. It then creates the
 * simulation and the ClientScripts, and its update passes player 1 at (0, 1, 0) with the player
 * records, events and scope. The tests check handler order across scripts, the recording of
 * failures and disabling of scripts, which outputs persist across updates, how the view names
 * things per scope, and the caps on logging.
 */
#include "vexa_sim/client_scripts/client_scripts.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../sim_fixture.hpp"
#include "logger_capture.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::client_scripts {
namespace {

using vexa_game::file::Side;

using vexa_test::LoggerCapture;

// Fills only id, name and scope; score, team, data and inventory stay at their defaults.
ClientPlayer player(PlayerId id, std::string name, Scope scope) {
  ClientPlayer record;
  record.id = id;
  record.name = std::move(name);
  record.scope = scope;
  return record;
}

// The small test game with the given client scripts, one server script and
// one declared action; the player 1 stands in the lobby.
struct Scripts : ::testing::Test {
  std::optional<Simulation> simulation;
  std::optional<ClientScripts> scripts;
  std::vector<ClientPlayer> players{player(PlayerId{1}, "Аня", Scope::lobby())};

  // create's result must succeed, and the outer assert checks that; it must also hold scripts,
  // which the inner assert checks, since a game without client scripts yields an empty one.
  void start(std::vector<std::pair<std::string, std::string>> client) {
    vexa_game::validate::Game game = testing::small_game();
    game.scripts = {{"правила", "function on_start() end", Side::server}};
    for (auto& [name, source] : client) game.scripts.push_back({name, source, Side::client});
    vexa_game::validate::Action note;
    note.name = "note";
    note.args = {vexa_game::file::ArgType::string};
    game.actions = {note};
    simulation.emplace(Simulation::from_game(game, 1, true));
    auto made = ClientScripts::create(game);
    ASSERT_TRUE(made);
    ASSERT_TRUE(*made);
    scripts.emplace(std::move(**made));
  }
  std::vector<Send> update(std::vector<ClientEvent> events = {}, Scope scope = Scope::lobby()) {
    return scripts->update(*simulation, UpdateInput{PlayerId{1}, Vec3{0, 1, 0}, players, events, scope});
  }
};

TEST(ClientScriptsCreate, AGameWithoutClientScriptsGetsNone) {
  vexa_game::validate::Game game = testing::small_game();
  game.scripts = {{"правила", "function on_start() end", Side::server}};
  const auto made = ClientScripts::create(game);
  ASSERT_TRUE(made);
  EXPECT_FALSE(*made);
}

// On each update, every handler runs for every enabled script in load order before the next
// handler starts: on_start (first update only), then each event in the given order, then
// on_update.
TEST_F(Scripts, CallsRunInUpdateOrderAcrossScripts) {
  const std::string body = R"(
    local function say(...) local parts = {} for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end log(NAME .. " " .. table.concat(parts, " ")) end
    function on_start() say("start") end
    function on_button(id) say("button", id) end
    function on_effect(name, value) say("effect", name, value) end
    function on_click(object, point) say("click", object, point.y) end
    function on_update() say("update") end
  )";
  // The middle script does not compile. It leaves one error prefixed with its name, and its loaded
  // entry is disabled, while the scripts on either side still run.
  start({{"один", "local NAME = 'один'" + body}, {"сломан", "function ("}, {"два", "local NAME = 'два'" + body}});
  ASSERT_EQ(scripts->errors.size(), 1U);
  EXPECT_TRUE(scripts->errors[0].starts_with("сломан: ")) << scripts->errors[0];
  EXPECT_FALSE(scripts->loaded[1].enabled);
  scripts->errors.clear();

  LoggerCapture log("vexa_sim::client_scripts");
  // The click has no object, so it prints nil, and point.y prints 2 from (1, 2, 3); an effect
  // without a value arrives as nil.
  update({{ClientEvent::Button{"b"}}, {ClientEvent::Effect{"hit", std::nullopt}},
          {ClientEvent::Click{std::nullopt, {1, 2, 3}}}});
  update({{ClientEvent::Effect{"pickup", Scalar::text("лук")}}});
  const std::vector<std::string> expected = {
      "[клиентский скрипт] один start",     "[клиентский скрипт] два start",
      "[клиентский скрипт] один button b",  "[клиентский скрипт] два button b",
      "[клиентский скрипт] один effect hit nil", "[клиентский скрипт] два effect hit nil",
      "[клиентский скрипт] один click nil 2", "[клиентский скрипт] два click nil 2",
      "[клиентский скрипт] один update",    "[клиентский скрипт] два update",
      // The second update: no on_start again.
      "[клиентский скрипт] один effect pickup лук", "[клиентский скрипт] два effect pickup лук",
      "[клиентский скрипт] один update",    "[клиентский скрипт] два update"};
  EXPECT_EQ(log.lines(), expected);
  EXPECT_TRUE(scripts->errors.empty());
}

TEST_F(Scripts, FailuresGoToTheErrorsAndTheThirdInARowDisables) {
  start({{"хрупкий", "function on_update() error('boom') end"}});
  // Four updates leave four errors: three failures and then the disable notice, so once disabled
  // the script adds nothing of its own on the fourth update.
  for (int n = 0; n < 4; ++n) update();
  ASSERT_EQ(scripts->errors.size(), 4U);
  EXPECT_NE(scripts->errors[0].find("boom"), std::string::npos);
  EXPECT_EQ(scripts->errors[3], "хрупкий: скрипт отключён после 3 сбоев подряд");
}

// The counter n makes the outputs appear only on the first update. Five sends are capped at four
// and belong to that update alone, while texts and labels stay until changed.
TEST_F(Scripts, OutputsPersistSendsBelongToOneUpdate) {
  start({{"экран", R"(
    local n = 0
    function on_update()
      n += 1
      if n == 1 then
        show("bottom", "низ") show("top", "верх")
        label("дверь", "дверь")
        for i = 1, 5 do send("note", "раз " .. i) end
      end
    end
  )"}});
  const auto sends = update();
  ASSERT_EQ(sends.size(), 4U);
  EXPECT_EQ(sends[0], (Send{"note", {Scalar::text("раз 1")}}));
  EXPECT_TRUE(update().empty());
  const auto texts = scripts->texts();
  ASSERT_EQ(texts.size(), 2U);
  // Listed top before bottom, although bottom was shown first.
  EXPECT_EQ(texts[0].first, "top");
  EXPECT_EQ(texts[1], (std::pair<std::string, ScreenText>{"bottom", {"низ", {1, 1, 1}}}));
  EXPECT_EQ(scripts->labels(), (std::vector<std::pair<std::string, std::string>>{{"дверь", "дверь"}}));
  // The labelled object goes: its label goes with the next update.
  ASSERT_TRUE(simulation->remove_by_name("дверь"));
  update();
  EXPECT_TRUE(scripts->labels().empty());
  EXPECT_FALSE(scripts->api().view.shared.objects().contains("дверь"));  // removed counts as absent
}

TEST_F(Scripts, AnArenaWithoutAnAreaReadsAsAnEmptyPlayingArea) {
  start({{"экран", R"(
    function on_update()
      show("top", tostring(round()) .. " " .. round_phase() .. " " .. tostring(time_left()) .. " " .. tostring(team_score("красные")))
    end
  )"}});
  // Arena 5 reads as round 0 with phase "playing", and time_left and team_score read as nil; the
  // lobby reads round 1 and a team score of 0.
  update({}, Scope::arena(5));
  EXPECT_EQ(scripts->texts().at(0).second.text, "0 playing nil nil");
  update({}, Scope::lobby());
  EXPECT_EQ(scripts->texts().at(0).second.text, "1 playing nil 0");
}

// Client scripts come from game servers: neither log nor print may flood
// the log, however long or often a script writes.
TEST_F(Scripts, LogAndPrintAreHeldPerRecordAndPerUpdate) {
  // Each update writes 100 records of 10000 characters through both log and print, far beyond
  // either allowance.
  start({{"болтун", R"(
    function on_update()
      local long = string.rep("ж", 10000)
      for i = 1, 100 do log(long) print(long) end
    end
  )"}});
  LoggerCapture log("vexa_sim::client_scripts");
  LoggerCapture print("vexa_script::print", spdlog::level::debug);
  update();
  const auto records = log.lines();
  // Only max_log_records records survive, each cut to log_record_characters.
  ASSERT_EQ(records.size(), max_log_records);
  std::string kept;
  for (std::size_t n = 0; n < log_record_characters; ++n) kept += "ж";
  EXPECT_EQ(records[0], "[клиентский скрипт] " + kept);
  const auto printed = print.lines();
  ASSERT_EQ(printed.size(), max_log_records);
  // Cut between characters: the line stays well-formed.
  EXPECT_TRUE(vexa_core::text::is_valid_utf8(printed[0]));
  EXPECT_LE(printed[0].size(), 1000U);
  // The allowance resets on each update, so the count doubles rather than staying capped.
  update();  // a new update, a new allowance
  EXPECT_EQ(log.lines().size(), 2 * max_log_records);
  EXPECT_TRUE(scripts->errors.empty());
}

// The view of the built-in game: in the arena the instance prefix is gone
// from object names; in the lobby names are whole and launchers listed.
TEST(ClientScriptsView, NamesAreAsTheOwnInstanceSeesThem) {
  // In arena scope the object "ворота" appears without its instance prefix, and the lobby launcher
  // is not listed. With no player position, ворота gets no distance.
  const vexa_game::validate::Game game = vexa_game::bundled();
  Simulation simulation = Simulation::from_world(game, std::nullopt, 1, true);
  auto made = ClientScripts::create(game);
  ASSERT_TRUE(made && *made);
  ClientScripts& scripts = **made;
  const std::vector<ClientPlayer> players{player(PlayerId{0}, "Игрок", Scope::arena(0))};
  scripts.update(simulation, UpdateInput{PlayerId{0}, std::nullopt, players, {}, Scope::arena(0)});
  View& view = scripts.api().view;
  EXPECT_EQ(view.shared.objects().count("ворота"), 1U);
  EXPECT_FALSE(view.shared.launchers().contains("площадка"));
  EXPECT_FALSE(view.distances.contains("ворота"));
  EXPECT_EQ(view.shared.match_of().size(), 0U);
  // Without a match the screen script takes the player for one in the lobby
  // and asks for the lobby's launcher, which the arena does not list.
  ASSERT_EQ(scripts.errors.size(), 1U);
  EXPECT_TRUE(scripts.errors[0].ends_with("there is no launcher \"площадка\"")) << scripts.errors[0];
  scripts.errors.clear();
  // At (80, 1, 0) in the lobby, the player stands inside the launcher's zone, so its distance is
  // 0. The player's own record is scoped to arena 0, so players() is empty, yet names() still
  // knows the player.
  scripts.update(simulation, UpdateInput{PlayerId{0}, Vec3{80, 1, 0}, players, {}, Scope::lobby()});
  EXPECT_TRUE(view.shared.launchers().contains("площадка"));
  EXPECT_FALSE(view.shared.objects().contains("ворота"));
  EXPECT_EQ(view.distances.at("площадка"), 0.0F);  // inside the zone
  EXPECT_TRUE(view.shared.players().empty());  // the player is handed over in the arena
  EXPECT_EQ(view.shared.names().at(PlayerId{0}), "Игрок");
  EXPECT_TRUE(scripts.errors.empty()) << scripts.errors.front();
}

}  // namespace
}  // namespace vexa_sim::client_scripts
