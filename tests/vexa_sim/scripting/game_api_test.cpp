/*
 * Tests the GameApi's reading functions, its output, scoring, health and inventory commands, log
 * formatting, the random draw, throw aiming and colour parsing. The fixture fills the view by hand
 * and each call goes through the manifest's function list by name, so every answer comes from that
 * view alone. Every change shows as a queued command plus a corrected view, which later reads in
 * the same test see. Errors count arguments from one and come before anything is queued.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/random.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/names.hpp"

namespace vexa_sim::scripting {
namespace {

using vexa_script::List;
using vexa_script::Nil;
using vexa_script::Vector;

// An API whose view holds two players of the area (1 and 2), one stranger (7)
// known only by name, teams and an inventory, filled by hand.
struct Api : ::testing::Test {
  // gtest builds a new fixture for each test, so queued commands and view changes never carry
  // over.
  GameApi api;

  // Players 1 (Аня, team красные, score 5) and 2 (Боря, no team, score 0) belong to the area,
  // while 7 appears only among the names. So player_name knows 7, but score and scoring calls fail
  // with no such player. Player 1 holds ключ and яблоко, has an empty data table, and held_item
  // answers ключ for it.
  void SetUp() override {
    View& view = api.view;
    view.players()[PlayerId{1}] = {"Аня", "красные", 5};
    view.players()[PlayerId{2}] = {"Боря", std::nullopt, 0};
    view.names() = {{PlayerId{1}, "Аня"}, {PlayerId{2}, "Боря"}, {PlayerId{7}, "Чужой"}};
    view.teams() = {{"красные", 3}, {"синие", 0}};
    view.inventory()[PlayerId{1}] = InventoryView{{{"ключ", 5}, {"яблоко", 2}}, 0};
    view.player_data()[PlayerId{1}] = {};
    view.doors()["дверь"] = true;
  }

  // Finds the function's index by name and calls through it, as scripts do.
  Answer call(std::string_view name, std::vector<Value> arguments = {}) {
    const auto& names = api::server_functions();
    const auto index = std::find(names.begin(), names.end(), name) - names.begin();
    return api.call(static_cast<std::uint32_t>(index), arguments);
  }
  // Expects failure; a success returns an empty string, so the caller's comparison with the
  // message fails too.
  std::string error(std::string_view name, std::vector<Value> arguments = {}) {
    auto answer = call(name, std::move(arguments));
    EXPECT_FALSE(answer) << name;
    return answer ? std::string() : answer.error();
  }
};

// Ids must be whole, non-negative and finite. A missing argument counts as the wrong type, and an
// id too large or known only by name is no such player.
TEST_F(Api, ReadersFailWithTheirMessagesCountingFromOne) {
  struct Case {
    std::string_view function;
    std::vector<Value> arguments;
    std::string message;
  };
  // The launcher name in its message keeps the quote escaped with a backslash.
  const Case cases[] = {
      {"score_of", {2.5}, "argument 1 is not a player id"},
      {"score_of", {-1.0}, "argument 1 is not a player id"},
      {"score_of", {std::numeric_limits<double>::quiet_NaN()}, "argument 1 is not a player id"},
      {"score_of", {"1"}, "argument 1 must be a number"},
      {"score_of", {}, "argument 1 must be a number"},
      {"score_of", {1e12}, "no such player"},
      {"score_of", {7.0}, "no such player"},
      {"team_score", {Nil{}}, "argument 1 must be a string"},
      {"has_tag", {"a"}, "argument 2 must be a string"},
      {"give", {1.0, "ключ", 0.0}, "argument 3 must be a whole number from 1 to 999"},
      {"give", {1.0, "ключ", 1000.0}, "argument 3 must be a whole number from 1 to 999"},
      {"give", {1.0, "ключ", 2.5}, "argument 3 must be a whole number from 1 to 999"},
      {"player_data", {2.0, 5.0}, "no such player"},  // no data entry: fails before the key
      {"is_open", {"стена"}, "no such door"},
      {"launch_in", {"зона\"1"}, "there is no launcher \"зона\\\"1\""},
      {"players_in", {"z"}, "there is no zone \"z\""},
  };
  for (const Case& c : cases) EXPECT_EQ(error(c.function, c.arguments), c.message) << c.function;
}

// Answers come straight from the view: an unknown player, a missing team or a missing data key
// gives nil, body_of answers walker with nothing set, and a negative match number gives an empty
// list.
TEST_F(Api, QueriesAnswerFromTheView) {
  EXPECT_EQ(*call("players"), Value(List{1.0, 2.0}));
  EXPECT_EQ(*call("player_name", {7.0}), Value("Чужой"));
  EXPECT_EQ(*call("player_name", {9.0}), Value());
  EXPECT_EQ(*call("team_of", {2.0}), Value());
  EXPECT_EQ(*call("team_score", {"красные"}), Value(3.0));
  EXPECT_EQ(*call("item_count", {1.0, "яблоко"}), Value(2.0));
  EXPECT_EQ(*call("held_item", {1.0}), Value("ключ"));
  EXPECT_EQ(*call("inventory", {1.0}), Value(List{"ключ", "яблоко"}));
  EXPECT_EQ(*call("player_data", {1.0, "нет"}), Value());
  EXPECT_EQ(*call("is_open", {"дверь"}), Value(true));
  EXPECT_EQ(*call("body_of", {1.0}), Value("walker"));
  EXPECT_EQ(*call("match_players", {-3.0}), Value(List{}));
  api.view.objects()["b"] = ObjectView{{1, 2, 3}, {"цель"}, PlayerId{2}};
  api.view.objects()["B"] = ObjectView{{}, {"цель"}, std::nullopt};
  // objects_with answers in sorted byte order, so Latin B comes before b.
  EXPECT_EQ(*call("objects_with", {"цель"}), Value(List{"B", "b"}));
  EXPECT_EQ(*call("position_of", {"b"}), Value(Vector{1, 2, 3}));
  EXPECT_EQ(*call("position_of", {"нигде"}), Value());
  EXPECT_EQ(*call("owner_of", {"b"}), Value(2.0));
  // With the view at tick 100, launcher старт answers 0 and launcher ждёт, whose first field is
  // empty, answers nil.
  api.view.tick = 100;
  api.view.launchers()["старт"] = LauncherView{90, 1};
  api.view.launchers()["ждёт"] = LauncherView{std::nullopt, 0};
  EXPECT_EQ(*call("launch_in", {"старт"}), Value(0.0));
  EXPECT_EQ(*call("launch_in", {"ждёт"}), Value());
}

// Each case is logged alone and must yield exactly one Log command: nil for no argument, shortest
// decimals, negative zero kept, 1e21 written in full, infinity as inf, vectors in parentheses and
// lists only by their length.
TEST_F(Api, LogWritesShortestDecimalsWithoutExponent) {
  const std::pair<std::vector<Value>, std::string> cases[] = {
      {{}, "nil"},
      {{Nil{}}, "nil"},
      {{3.0}, "3"},
      {{0.1}, "0.1"},
      {{-0.0}, "-0"},
      {{1e21}, "1000000000000000000000"},
      {{std::numeric_limits<double>::infinity()}, "inf"},
      {{true}, "true"},
      {{Vector{1.5F, 0, -2}}, "(1.5, 0, -2)"},
      {{Value(List{1.0, 2.0})}, "[2 items]"},
  };
  for (const auto& [arguments, text] : cases) {
    api.commands.clear();
    ASSERT_TRUE(call("log", arguments));
    ASSERT_EQ(api.commands.size(), 1U);
    EXPECT_EQ(std::get<commands::Log>(api.commands[0].command).text, text);
  }
}

TEST_F(Api, RandomAdvancesSplitMix64BeforeLookingAtItsArgument) {
  api.view.rng = 42;
  std::uint64_t state = 42;
  // Mirrors the draw: splitmix64 advances the state, and the top 53 bits of its output, scaled by
  // 2 to the -53, give a number in [0, 1). The view's rng must hold the advanced state afterward.
  const double u = static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53;
  EXPECT_EQ(*call("random"), Value(u));
  EXPECT_EQ(api.view.rng, state);
  // random(1) can only give 1, and random(6.9) gives a whole number from 1 to 6, never 7.
  EXPECT_EQ(*call("random", {1.0}), Value(1.0));
  const Answer drawn = call("random", {6.9});
  const double six = *drawn->number();
  EXPECT_TRUE(six >= 1 && six <= 6 && six == std::floor(six));
  // Failing calls advance too, and infinity fails like a number below 1.
  for (double n : {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const std::uint64_t before = api.view.rng;
    EXPECT_EQ(error("random", {n}), "random(n) needs n of at least 1");
    EXPECT_NE(api.view.rng, before);
  }
  // A non-number argument falls back to the unbounded draw, a fraction in [0, 1).
  const Answer unbounded = call("random", {"x"});
  const double* any = unbounded->number();
  ASSERT_NE(any, nullptr);
  EXPECT_TRUE(*any >= 0 && *any < 1);
}

TEST_F(Api, AimDirectionThrowsOverTheViewsGravity) {
  api.view.gravity = 9.81F;
  // Level range 10 m at 10 m/s under g 9.81 gives sin 2θ = 10 × 9.81 / 100 = 0.981, so θ ≈ 39.4°
  // and the unit direction ≈ (cos θ, sin θ, 0) = (0.773, 0.635, 0).
  const Answer aimed = call("aim_direction", {Vector{0, 0, 0}, Vector{10, 0, 0}, 10.0});
  ASSERT_TRUE(aimed);
  const Vector* direction = aimed->vector();
  ASSERT_NE(direction, nullptr);
  // 10 m at 10 m/s under 9.81: about 39.4 degrees up.
  EXPECT_NEAR(direction->x, 0.773F, 0.001F);
  EXPECT_NEAR(direction->y, 0.635F, 0.001F);
  EXPECT_NEAR(direction->z, 0.0F, 0.001F);
  // A target straight overhead needs no arc, and the direction is +y.
  const Answer straight_up = call("aim_direction", {Vector{0, 0, 0}, Vector{0, 5, 0}, 10.0});
  EXPECT_EQ(*straight_up, Value(Vector{0, 1, 0}));

  constexpr std::string_view message = "points must be finite and speed positive";
  for (const double speed : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(error("aim_direction", {Vector{0, 0, 0}, Vector{1, 0, 0}, speed}), message) << speed;
  }
  // A point beyond 10 km fails with the same message as a bad speed.
  EXPECT_EQ(error("aim_direction", {Vector{0, 0, 0}, Vector{10001, 0, 0}, 1.0}), message);
  EXPECT_EQ(error("aim_direction", {Vector{0, 0, 0}, 1.0, 1.0}), "argument 2 must be a vector");
}

TEST(ParseColor, SixHexDigitsAfterAHash) {
  // Upper-case hex is accepted. 0x88 is 136/255 ≈ 0.533 in sRGB, and the sRGB-to-linear conversion
  // gives ≈ 0.2462, so the channels come back as linear values.
  const auto orange = parse_color("#FF8800");
  ASSERT_TRUE(orange);
  EXPECT_FLOAT_EQ(orange->x, 1.0F);
  EXPECT_NEAR(orange->y, 0.2462F, 1e-4);
  EXPECT_FLOAT_EQ(orange->z, 0.0F);
  // Rejected: no hash, a trailing space, five digits, and non-hex digits.
  for (std::string_view bad : {"ff8800", "#ff8800 ", "#ff880", "#gg8800"}) {
    const auto parsed = parse_color(bad);
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.error(), "color \"" + std::string(bad) + "\" must look like \"#ff8800\"");
  }
}

// Every case fails before queueing, so the queue is still empty after them all; then six valid
// calls queue one command each, in call order.
TEST_F(Api, OutputChecksInOrderAndQueuesOnlyOnSuccess) {
  struct Case {
    std::string_view function;
    std::vector<Value> arguments;
    std::string message;
  };
  const Case cases[] = {
      {"show_to", {1.0, "middle"}, "there is no screen slot \"middle\""},
      {"show_to", {1.0, "top", "x", "red"}, "color \"red\" must look like \"#ff8800\""},
      {"show_to", {1.0, "top"}, "argument 3 must be a string"},
      {"effect", {""}, "effect name must be a word of up to 32 characters"},
      {"effect", {std::string(33, 'a')}, "effect name must be a word of up to 32 characters"},
      {"effect_to", {7.0, ""}, "no such player"},
      {"add_score", {7.0, 1500000.0}, "score is out of range"},
      {"add_score", {7.0, "x"}, "argument 2 must be a number"},
      {"add_score", {7.0, 1.0}, "no such player"},
      {"set_team_score", {"зелёные", 1.0}, "there is no team \"зелёные\""},
      {"set_team_score", {"синие", std::numeric_limits<double>::infinity()}, "score is out of range"},
      {"set_team", {1.0, "зелёные"}, "there is no team \"зелёные\""},
      {"damage", {1.0, 100001.0}, "amount must be between 0 and 100000"},
      {"damage", {1.0, -1.0}, "amount must be between 0 and 100000"},
      {"damage", {1.0, 1.0, 5.0}, "argument 3 must be a string"},
      {"allow", {1.0, "fly"}, "allow knows only \"swim\" and \"dive\""},
      {"allow", {1.0, "swim", 1.0}, "allowed must be true, false or nil"},
      {"set_breath", {1.0, 601.0}, "seconds must be between 0 and 600 or nil"},
      {"set_breath", {1.0, "x"}, "seconds must be between 0 and 600 or nil"},
      {"set_breath", {1.0, std::numeric_limits<double>::quiet_NaN()}, "seconds must be between 0 and 600 or nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(error(c.function, c.arguments), c.message) << c.function;
  EXPECT_TRUE(api.commands.empty());

  ASSERT_TRUE(call("show_to", {1.0, "top", "привет", Nil{}}));
  ASSERT_TRUE(call("effect", {std::string(32, 'a'), Vector{}}));
  std::string cyrillic;
  // 32 Cyrillic letters take 64 bytes in UTF-8 yet pass the 32-character limit, so the length
  // counts characters, not bytes.
  for (int n = 0; n < 32; ++n) cyrillic += "я";
  ASSERT_TRUE(call("effect_to", {2.0, cyrillic, 4.0}));
  ASSERT_TRUE(call("damage", {1.0, 100000.0, Nil{}}));
  ASSERT_TRUE(call("allow", {1.0, "dive", Nil{}}));
  ASSERT_TRUE(call("set_breath", {1.0, 600.0}));
  ASSERT_EQ(api.commands.size(), 6U);
  const auto& show = std::get<privates::Show>(std::get<commands::Private>(api.commands[0].command).output.value);
  // A nil colour falls back to white.
  EXPECT_EQ(show.colour, (Vec3{1, 1, 1}));
  const auto& broadcast = std::get<privates::Event>(std::get<commands::Private>(api.commands[1].command).output.value);
  EXPECT_EQ(std::get<Scope>(broadcast.target), Scope::lobby());
  EXPECT_FALSE(std::get<client_scripts::Effect>(broadcast.event.value).value);
  const auto& one = std::get<privates::Event>(std::get<commands::Private>(api.commands[2].command).output.value);
  EXPECT_EQ(std::get<PlayerId>(one.target), PlayerId{2});
  EXPECT_EQ(std::get<commands::Health>(api.commands[3].command).cause, "damage");
  EXPECT_FALSE(std::get<commands::Allow>(api.commands[4].command).allowed);
}

TEST_F(Api, EveryCommandCarriesTheFunctionThatQueuedIt) {
  // Functions that queue the same kind of command stay told apart, and a
  // health change's cause defaults to its function's name.
  const std::string_view functions[] = {"set_speed", "set_jump", "freeze", "heal", "set_health", "close"};
  ASSERT_TRUE(call("set_speed", {1.0, 2.0}));
  ASSERT_TRUE(call("set_jump", {1.0, 0.0}));
  ASSERT_TRUE(call("freeze", {1.0}));
  ASSERT_TRUE(call("heal", {1.0, 5.0}));
  ASSERT_TRUE(call("set_health", {1.0, 5.0}));
  ASSERT_TRUE(call("close", {"дверь"}));
  ASSERT_EQ(api.commands.size(), std::size(functions));
  for (std::size_t n = 0; n < api.commands.size(); ++n) {
    ASSERT_NE(api.commands[n].function, nullptr);
    EXPECT_EQ(api.commands[n].function->name, functions[n]);
  }
  EXPECT_EQ(std::get<commands::Health>(api.commands[3].command).cause, "heal");
  EXPECT_EQ(std::get<commands::Health>(api.commands[4].command).cause, "set_health");
}

// Score changes are truncated toward zero: 5 + 2.9 gives 7, and 7 − 2.9 gives 5.
TEST_F(Api, ScoreAndTeamChangesShowInLaterReads) {
  ASSERT_TRUE(call("add_score", {1.0, 2.9}));
  EXPECT_EQ(*call("score_of", {1.0}), Value(7.0));
  ASSERT_TRUE(call("add_score", {1.0, -2.9}));
  EXPECT_EQ(*call("score_of", {1.0}), Value(5.0));
  // 1000000 is accepted, while 1500000 was out of range.
  ASSERT_TRUE(call("set_score", {2.0, 1000000.0}));
  EXPECT_EQ(*call("score_of", {2.0}), Value(1000000.0));
  ASSERT_TRUE(call("set_team_score", {"синие", 9.0}));
  EXPECT_EQ(*call("team_score", {"синие"}), Value(9.0));
  ASSERT_TRUE(call("set_team", {1.0, 4.0}));  // not a text: out of all teams
  EXPECT_EQ(*call("team_of", {1.0}), Value());
  EXPECT_FALSE(std::get<commands::SetTeam>(api.commands.back().command).team);
  ASSERT_TRUE(call("set_player_data", {1.0, "уровень", 3.0}));
  EXPECT_EQ(*call("player_data", {1.0, "уровень"}), Value(3.0));
  // A vector as the value erases the key, so the read gives nil.
  ASSERT_TRUE(call("set_player_data", {1.0, "уровень", Vector{}}));
  EXPECT_EQ(*call("player_data", {1.0, "уровень"}), Value());
}

TEST_F(Api, HealthInTheViewStaysNilWithoutHealthAndIsClampedWithIt) {
  // The view has no max_health yet, so the damage is queued while health_of stays nil; once it is
  // set, changes clamp to 0..100.
  ASSERT_TRUE(call("damage", {1.0, 30.0}));
  EXPECT_EQ(*call("health_of", {1.0}), Value());
  EXPECT_EQ(api.commands.size(), 1U);  // the simulation will refuse it, not the API

  api.view.max_health = 100.0F;
  api.view.health_of()[PlayerId{1}] = 100.0F;
  ASSERT_TRUE(call("damage", {1.0, 30.0}));
  EXPECT_EQ(*call("health_of", {1.0}), Value(70.0));
  // Healing 500 from 70 stops at 100, and damage 500 then stops at 0.
  ASSERT_TRUE(call("heal", {1.0, 500.0}));
  EXPECT_EQ(*call("health_of", {1.0}), Value(100.0));
  ASSERT_TRUE(call("damage", {1.0, 500.0}));
  EXPECT_EQ(*call("health_of", {1.0}), Value(0.0));
  ASSERT_TRUE(call("set_health", {1.0, 40.0, "яд"}));
  EXPECT_EQ(*call("health_of", {1.0}), Value(40.0));
  EXPECT_EQ(std::get<commands::Health>(api.commands.back().command).kind, commands::HealthChange::Set);
}

// give adds to an existing item or appends a new one. take answers false for 6 of 5 keys, while
// exactly 5 queues one command, removes ключ from the list and leaves held_item nil.
TEST_F(Api, GiveAndTakeCorrectTheInventory) {
  ASSERT_TRUE(call("give", {1.0, "яблоко", 1.0}));
  ASSERT_TRUE(call("give", {1.0, "груша", 4.0}));
  EXPECT_EQ(*call("item_count", {1.0, "яблоко"}), Value(3.0));
  EXPECT_EQ(*call("take", {1.0, "ключ", 6.0}), Value(false));
  const std::size_t queued = api.commands.size();
  EXPECT_EQ(*call("take", {1.0, "ключ", 5.0}), Value(true));
  EXPECT_EQ(api.commands.size(), queued + 1);
  EXPECT_EQ(*call("inventory", {1.0}), Value(List{"яблоко", "груша"}));
  EXPECT_EQ(*call("held_item", {1.0}), Value());
}

}  // namespace
}  // namespace vexa_sim::scripting
