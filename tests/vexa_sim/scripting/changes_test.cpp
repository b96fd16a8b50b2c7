/*
 * Checks the GameApi functions that change the world. Each test calls a server function by name
 * through the manifest's list, then reads either the error text or the last queued command,
 * together with the view the call corrected. The fixture fills one area's view with two templates,
 * two live objects and a landscape rock stored under the area prefix, so name, template and object
 * lookups have something to find. Failing calls are also checked to queue nothing, and several
 * tests pin down the order of checks: argument types, then existence, then ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/game_api.hpp"

namespace vexa_sim::scripting {
namespace {

using vexa_script::Vector;

// Quiet NaN, passed where a finite number is required; the tests expect every range check to
// reject it, since any comparison with NaN is false.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A GameApi whose view holds one area with a template, two live objects and a
// landscape object, as the runner would have filled it.
class Changes : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each TEST_F, so commands, names and state queued in one test
  // never reach another.
  GameApi api;

  // The view holds templates ящик and шар, live objects дверь (at 1, 2, 3) and лифт, and the
  // landscape object камень, with the area prefix set to a1/.
  Changes() {
    api.view.templates() = {"ящик", "шар"};
    api.view.objects()["дверь"] = ObjectView{{1, 2, 3}, {}, {}};
    api.view.objects()["лифт"] = ObjectView{};
    api.view.prefix = "a1/";
    auto landscape = std::make_shared<vexa_game::landscape::Landscape>();
    vexa_game::landscape::LandscapeObject rock;
    rock.id = vexa_core::world::NetId{7};
    rock.size = {1, 1, 1};
    // The rock is stored under its prefixed name, yet the visibility test reaches it as камень and
    // fails with a1/камень.
    landscape->insert("a1/камень", rock);
    api.view.landscape = landscape;
  }

  // GCC 12 (at -O1, with the sanitizers) takes the move of a script value into
  // an answer for a read of alternatives the value does not hold.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  // Finds the function's position in api::server_functions and calls the API by that index, as
  // scripts do. A name missing from the manifest records a gtest failure and answers nil.
  Answer run(std::string_view name, std::vector<Value> arguments = {}) {
    const auto& names = api::server_functions();
    for (std::uint32_t index = 0; index < names.size(); ++index) {
      if (names[index] == name) return api.call(index, arguments);
    }
    ADD_FAILURE() << "no function " << name;
    return Value();
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  // The error of a call that must fail, with nothing queued.
  std::string error(std::string_view name, std::vector<Value> arguments = {}) {
    // The queue length before the call exposes any command that a failing call queued anyway.
    const std::size_t before = api.commands.size();
    const Answer answer = run(name, std::move(arguments));
    EXPECT_EQ(api.commands.size(), before) << name << " queued on failure";
    // A call that unexpectedly succeeds yields the text ok, which then fails the caller's
    // comparison with the expected message.
    return answer ? std::string("ok") : answer.error();
  }

  // Returns the newest queued command as type C and records a failure if it is another kind, so
  // later field checks fail instead of dereferencing null.
  template <typename C>
  const C& last() {
    EXPECT_FALSE(api.commands.empty());
    const C* command = std::get_if<C>(&api.commands.back().command);
    EXPECT_NE(command, nullptr);
    // A static default-built C gives a reference that outlives the call when the newest command
    // has another type.
    static const C none{};
    return command != nullptr ? *command : none;
  }
};

// White #ffffff times glow 50 gives 50 per channel. A nil or non-number glow leaves the colour at
// 1, while 51, 0.5 and NaN fall outside 1 to 50 and fail.
TEST_F(Changes, SetColorMultipliesByAGlowFromOneToFifty) {
  ASSERT_TRUE(run("set_color", {"дверь", "#ffffff", 50.0}));
  EXPECT_EQ(last<commands::SetColor>().colour, (Vec3{50, 50, 50}));
  EXPECT_EQ(last<commands::SetColor>().object, "дверь");
  ASSERT_TRUE(run("set_color", {"дверь", "#ffffff", Value()}));
  EXPECT_EQ(last<commands::SetColor>().colour, (Vec3{1, 1, 1}));
  ASSERT_TRUE(run("set_color", {"дверь", "#ffffff", "яркий"}));
  EXPECT_EQ(last<commands::SetColor>().colour, (Vec3{1, 1, 1}));
  for (const double glow : {51.0, 0.5, nan}) {
    EXPECT_EQ(error("set_color", {"дверь", "#ffffff", glow}), "glow must be between 1 and 50") << glow;
  }
  EXPECT_EQ(error("set_color", {"дверь", "white"}), "color \"white\" must look like \"#ff8800\"");
  // With both the object and the colour wrong, the type of argument 1 is reported first.
  EXPECT_EQ(error("set_color", {1.0, "white"}), "argument 1 must be a string");
}

// The template must exist before the position argument's type is looked at, and the position's
// range is checked before the name is.
TEST_F(Changes, SpawnChecksTemplateThenPositionThenName) {
  EXPECT_EQ(error("spawn", {"пушка", 5.0}), "there is no template \"пушка\"");
  EXPECT_EQ(error("spawn", {"ящик", 5.0}), "argument 2 must be a vector");
  // 10001 exceeds the 10 km bound on a coordinate, while 10000 and -10000 below still pass.
  EXPECT_EQ(error("spawn", {"ящик", Vector{0, 10001, 0}}), "position must be finite and within 10 km");
  EXPECT_EQ(error("spawn", {"ящик", Vector{0, std::numeric_limits<float>::infinity(), 0}}),
            "position must be finite and within 10 km");
  EXPECT_EQ(error("spawn", {"ящик", Vector{0, 0, 0}, "дверь"}), "the name \"дверь\" is already taken");

  // A name with surrounding spaces is not blank, so it is kept untouched and the object enters the
  // view at once.
  const Answer made = run("spawn", {"ящик", Vector{10000, -10000, 0}, " мой ящик "});
  ASSERT_TRUE(made);
  EXPECT_EQ(*made->text(), " мой ящик ");  // a given name is kept as written
  EXPECT_EQ(last<commands::Spawn>().name, " мой ящик ");
  EXPECT_EQ(last<commands::Spawn>().template_name, "ящик");
  EXPECT_EQ(api.view.objects().at(" мой ящик ").position, (Vec3{10000, -10000, 0}));
  // The second spawn of the same name in one call sees the first.
  EXPECT_EQ(error("spawn", {"ящик", Vector{0, 0, 0}, " мой ящик "}), "the name \" мой ящик \" is already taken");
}

// An existing шар #2 is skipped by the shared counter: ящик gets 1, шар finds 2 taken and gets 3,
// then ящик gets 4. The counter ends at 4, and fresh_name continues at 5.
TEST_F(Changes, AutomaticNamesCountAcrossTemplatesAndSkipTakenOnes) {
  api.view.objects()["шар #2"] = ObjectView{};
  // Blank texts, numbers and nil all ask for an automatic name.
  EXPECT_EQ(*run("spawn", {"ящик", Vector{0, 0, 0}, " \u00a0 "})->text(), "ящик #1");
  EXPECT_EQ(*run("spawn", {"шар", Vector{0, 0, 0}, 5.0})->text(), "шар #3");
  EXPECT_EQ(*run("spawn", {"ящик", Vector{0, 0, 0}})->text(), "ящик #4");
  EXPECT_EQ(api.view.name_counter, 4U);
  // fresh_name, called directly with a null third argument, also reserves the name in the view's
  // objects.
  auto named = GameApi::fresh_name(api.view, "предмет", nullptr);
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, "предмет #5");
  EXPECT_TRUE(api.view.objects().contains("предмет #5"));
}

TEST_F(Changes, RemoveDoorsAndMoves) {
  ASSERT_TRUE(run("remove", {"дверь"}));
  EXPECT_FALSE(api.view.objects().contains("дверь"));
  ASSERT_TRUE(run("remove", {"никто"}));  // the simulation reports what is missing
  ASSERT_TRUE(run("open", {"ворота"}));
  EXPECT_TRUE(last<commands::Door>().open);
  ASSERT_TRUE(run("close", {"ворота"}));
  EXPECT_FALSE(last<commands::Door>().open);

  struct Case {
    double seconds;
    std::uint64_t ticks;
  };
  // Seconds become ticks at 60 per second: 0.01 s, 0.6 of a tick, still gives 1, 1.5 s gives 90,
  // and the upper bound of 600 s gives 36000.
  for (const Case c : {Case{0, 0}, Case{0.01, 1}, Case{1.5, 90}, Case{600, 36000}}) {
    ASSERT_TRUE(run("move_to", {"лифт", Vector{0, 5, 0}, c.seconds})) << c.seconds;
    EXPECT_EQ(last<commands::MoveTo>().ticks, c.ticks) << c.seconds;
  }
  EXPECT_EQ(error("move_to", {"лифт", Vector{0, 5, 0}, 600.5}), "target must be finite, seconds from 0 to 600");
  EXPECT_EQ(error("move_to", {"лифт", Vector{0, 5, 0}, nan}), "target must be finite, seconds from 0 to 600");
  // A target 20 km up fails with the same message as a bad duration.
  EXPECT_EQ(error("move_to", {"лифт", Vector{0, 20000, 0}, 1.0}), "target must be finite, seconds from 0 to 600");
  // Argument types first, then the object, then the ranges.
  EXPECT_EQ(error("move_to", {"нет", Vector{0, 5, 0}, "1"}), "argument 3 must be a number");
  EXPECT_EQ(error("move_to", {"нет", Vector{0, 5, 0}, 700.0}), "there is no object \"нет\"");
}

// Each case runs against the landscape rock for visibility and the live лифт for solidity. A
// missing flag means true, false and nil mean false, and any other value, even 0 or a text, means
// true.
TEST_F(Changes, VisibilityAndSolidityTakeLiveOrLandscapeObjects) {
  struct Case {
    std::vector<Value> extra;
    bool flag;
  };
  const Case cases[] = {{{}, true}, {{Value(false)}, false}, {{Value(true)}, true},
                        {{Value()}, false}, {{Value(0.0)}, true}, {{Value("нет")}, true}};
  for (const Case& c : cases) {
    std::vector<Value> arguments{"камень"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    ASSERT_TRUE(run("set_visible", arguments));
    EXPECT_EQ(last<commands::SetVisible>().visible, c.flag);
    EXPECT_EQ(last<commands::SetVisible>().object, "камень");  // without the area's prefix
    arguments[0] = Value("лифт");
    ASSERT_TRUE(run("set_solid", arguments));
    EXPECT_EQ(last<commands::SetSolid>().solid, c.flag);
  }
  // The full stored name fails, since lookups go by the short name only.
  EXPECT_EQ(error("set_visible", {"a1/камень"}), "there is no object \"a1/камень\"");
  EXPECT_EQ(error("set_solid", {"туман"}), "there is no object \"туман\"");
}

// set_state writes the view at once and queues the same value, so later reads see it before the
// simulation applies the command.
TEST_F(Changes, StateTimersAndRestart) {
  ASSERT_TRUE(run("set_state", {"фаза", "бой"}));
  EXPECT_EQ(api.view.state().at("фаза"), Scalar::text("бой"));
  EXPECT_EQ(last<commands::SetState>().value, Scalar::text("бой"));
  // A vector is no state value: it erases the key like nil.
  ASSERT_TRUE(run("set_state", {"фаза", Vector{1, 2, 3}}));
  EXPECT_FALSE(api.view.state().contains("фаза"));
  EXPECT_FALSE(last<commands::SetState>().value.has_value());
  api.view.state()["счёт"] = Scalar::number(3);
  // A missing value erases the key, the same as nil.
  ASSERT_TRUE(run("set_state", {"счёт"}));
  EXPECT_FALSE(api.view.state().contains("счёт"));

  // The upper bound of 3600 s is 216000 ticks at 60 per second.
  ASSERT_TRUE(run("set_timer", {"конец", 3600.0}));
  EXPECT_EQ(last<commands::SetTimer>().ticks, 216000U);
  // The time range is checked before the name's type: 5 as a name still gets the range message
  // here, and argument 1 fails only once the time is valid.
  EXPECT_EQ(error("set_timer", {5.0, -1.0}), "timer must be between 0 and 3600 seconds");
  EXPECT_EQ(error("set_timer", {"конец", nan}), "timer must be between 0 and 3600 seconds");
  EXPECT_EQ(error("set_timer", {5.0, 1.0}), "argument 1 must be a string");
  ASSERT_TRUE(run("clear_timer", {"конец"}));
  EXPECT_EQ(last<commands::ClearTimer>().name, "конец");
  ASSERT_TRUE(run("restart"));
  EXPECT_TRUE(std::holds_alternative<commands::Restart>(api.commands.back().command));
}

// Failures in check order: template, then vector and number types, finite values and speed bounds,
// owner id and its player, and last the name; speed 200 itself is allowed.
TEST_F(Changes, LaunchChecksThenNamesTheProjectileWithItsOwner) {
  api.view.players()[PlayerId{1}] = PlayerView{"Игрок", {}, 0};
  const Vector from{0, 1, 0};
  const Vector up{0, 1, 0};
  struct Case {
    std::vector<Value> arguments;
    std::string_view message;
  };
  const Case failures[] = {
      {{"пушка", from, up, 1.0}, "there is no template \"пушка\""},
      {{"шар", from, 1.0, 1.0}, "argument 3 must be a vector"},
      {{"шар", from, up}, "argument 4 must be a number"},
      {{"шар", from, up, 200.5}, "position and direction must be finite, speed from 0 to 200"},
      {{"шар", from, up, -1.0}, "position and direction must be finite, speed from 0 to 200"},
      {{"шар", from, Vector{0, static_cast<float>(nan), 0}, 1.0},
       "position and direction must be finite, speed from 0 to 200"},
      {{"шар", Vector{0, 10001, 0}, up, 1.0}, "position and direction must be finite, speed from 0 to 200"},
      {{"шар", from, up, 1.0, 1.5}, "argument 5 is not a player id"},
      {{"шар", from, up, 1.0, 2.0}, "no such player"},
      {{"шар", from, up, 1.0, Value(), "дверь"}, "the name \"дверь\" is already taken"},
  };
  for (const Case& c : failures) EXPECT_EQ(error("launch", c.arguments), c.message);

  // An owned launch gets the automatic name шар #1 and enters the view at the start point,
  // carrying its owner.
  const Answer owned = run("launch", {"шар", from, up, 200.0, 1.0});
  ASSERT_TRUE(owned);
  EXPECT_EQ(*owned->text(), "шар #1");
  EXPECT_EQ(last<commands::Launch>().owner, PlayerId{1});
  EXPECT_EQ(last<commands::Launch>().speed, 200.0F);
  EXPECT_EQ(api.view.objects().at("шар #1").owner, PlayerId{1});
  EXPECT_EQ(api.view.objects().at("шар #1").position, (Vec3{0, 1, 0}));
  // Speed 0 and a nil owner are accepted; the given name is used as written, and the command
  // carries no owner.
  const Answer loose = run("launch", {"шар", from, up, 0.0, Value(), "снаряд"});
  ASSERT_TRUE(loose);
  EXPECT_EQ(*loose->text(), "снаряд");
  EXPECT_EQ(last<commands::Launch>().owner, std::nullopt);
}

// place_item draws from the same counter as spawn, giving яблоко #1, яблоко #2 and then ящик #3. A
// count of 999 is the upper bound.
TEST_F(Changes, PlacedItemsAndSpawnsShareOneNameCounter) {
  EXPECT_EQ(*run("place_item", {"яблоко", 2.0, Vector{1, 0, 1}})->text(), "яблоко #1");
  EXPECT_EQ(last<commands::PlaceItem>().count, 2U);
  EXPECT_EQ(*run("place_item", {"яблоко", 999.0, Vector{1, 0, 1}})->text(), "яблоко #2");
  EXPECT_EQ(*run("spawn", {"ящик", Vector{0, 0, 0}})->text(), "ящик #3");
  // Zero items and a position 20 km out both fail.
  EXPECT_EQ(error("place_item", {"яблоко", 0.0, Vector{0, 0, 0}}), "argument 2 must be a whole number from 1 to 999");
  EXPECT_EQ(error("place_item", {"яблоко", 1.0, Vector{0, 0, 20000}}), "position must be finite and within 10 km");
  EXPECT_EQ(error("place_item", {3.0, 1.0, Vector{0, 0, 0}}), "argument 1 must be a string");
}

// end_round turns a non-text reason into script and refuses an empty or too long one. In the
// lobby, start_match needs a known zone or nil, and end_match is refused.
TEST_F(Changes, RoundsAndMatches) {
  api.view.players()[PlayerId{1}] = PlayerView{"Игрок", {}, 0};
  api.view.arenas() = {"поле"};
  api.view.zones()["старт"] = {};
  // 33 characters, one over the limit.
  const std::string long_reason(33, 'r');
  ASSERT_TRUE(run("end_round", {5.0}));
  EXPECT_EQ(last<commands::EndRound>().reason, "script");
  ASSERT_TRUE(run("end_round", {"ворота"}));
  EXPECT_EQ(last<commands::EndRound>().reason, "ворота");
  EXPECT_EQ(error("end_round", {""}), "reason must be a word of up to 32 characters");
  EXPECT_EQ(error("end_round", {long_reason}), "reason must be a word of up to 32 characters");

  ASSERT_TRUE(run("start_match", {"поле", Value()}));
  EXPECT_EQ(last<commands::StartMatch>().zone, std::nullopt);
  ASSERT_TRUE(run("start_match", {"поле", "старт"}));
  EXPECT_EQ(last<commands::StartMatch>().zone, "старт");
  EXPECT_EQ(error("start_match", {"поле", "финиш"}), "there is no zone \"финиш\"");
  EXPECT_EQ(error("end_match", {"time"}), "end_match works only in the rules of a match");
  ASSERT_TRUE(run("send_to_lobby", {1.0}));
  EXPECT_EQ(last<commands::SendToLobby>().player, PlayerId{1});
  EXPECT_EQ(error("send_to_lobby", {2.0}), "no such player");

  // In an arena: a known arena is refused for the place, an unknown one first for its name.
  api.view.scope = Scope::arena(0);
  EXPECT_EQ(error("start_match", {"луг"}), "there is no arena \"луг\"");
  EXPECT_EQ(error("start_match", {"поле"}), "only the lobby rules start matches");
  EXPECT_EQ(error("end_match", {long_reason}), "reason must be a word of up to 32 characters");
  // Without a reason, end_match falls back to script, as end_round does for a non-text reason.
  ASSERT_TRUE(run("end_match"));
  EXPECT_EQ(last<commands::EndMatch>().reason, "script");
}

}  // namespace
}  // namespace vexa_sim::scripting
