/*
 * Drives the player-changing server functions through `GameApi::call`, looking each function up by
 * its name in the server manifest. The fixture seeds the view with one player (id 1), a position,
 * a body list, a template, an object and a current vehicle, so each check has real data to pass or
 * fail against. A successful call must queue exactly one command and may correct the view at once.
 * A failed call must queue nothing and must return the message for the first bad argument. `last`
 * and `error` read back, respectively, the newest queued command and the failure text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/game_api.hpp"

namespace vexa_sim::scripting {
namespace {

using vexa_script::Vector;

// Each test gets a fresh `GameApi`, so commands and view edits never leak from one test into
// another.
class PlayerChanges : public ::testing::Test {
 protected:
  GameApi api;

  // Here "лодка" is only a body name and the player's current vehicle, never an object, while
  // "машина" is only an object. This lets enter tell an unknown object from a known one.
  PlayerChanges() {
    api.view.players()[PlayerId{1}] = PlayerView{"Игрок", {}, 0};
    api.view.positions()[PlayerId{1}] = Vec3{1, 1, 1};
    api.view.bodies() = {"лодка"};
    api.view.templates() = {"корона"};
    api.view.objects()["машина"] = ObjectView{};
    api.view.vehicle_of()[PlayerId{1}] = "лодка";
  }

  template <typename C>
  const C& last() {
    EXPECT_FALSE(api.commands.empty());
    // `get_if` yields null when the newest command holds a different alternative. Together with
    // the empty check, this turns a wrong command into a recorded failure instead of a bad read.
    const C* command = api.commands.empty() ? nullptr : std::get_if<C>(&api.commands.back().command);
    EXPECT_NE(command, nullptr);
    // A default-constructed C, one per instantiation, is returned after a failed expectation so
    // that callers can keep reading fields without dereferencing null.
    static const C none{};
    return command != nullptr ? *command : none;
  }

  // GCC 12 (at -O1, with the sanitizers) takes the move of a script value into
  // an answer for a read of alternatives the value does not hold.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  // The name is turned into its call index by a linear search of the server list, so a test breaks
  // if a name leaves the manifest. An unknown name records a failure and answers nil.
  Answer run(std::string_view name, std::vector<Value> arguments) {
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

  // Besides giving back the message, this checks that a failed call left the command queue at its
  // earlier length. A success comes back as "ok" so that a wrong expectation shows up as a
  // mismatch.
  std::string error(std::string_view name, std::vector<Value> arguments) {
    const std::size_t before = api.commands.size();
    const Answer answer = run(name, std::move(arguments));
    EXPECT_EQ(api.commands.size(), before) << name << " queued on failure";
    return answer ? std::string("ok") : answer.error();
  }
};

TEST_F(PlayerChanges, TeleportWithinTheLimitMovesTheViewAtOnce) {
  // 10000 on one axis is accepted while 10000.5 is refused below, so the 10 km limit includes its
  // edge.
  ASSERT_TRUE(run("teleport", {1.0, Vector{0, 10000, 0}}));
  // The view moves before any command is applied, so later calls in the same script already see
  // the new position.
  EXPECT_EQ(api.view.positions().at(PlayerId{1}), (Vec3{0, 10000, 0}));
  const auto* command = std::get_if<commands::Teleport>(&api.commands.back().command);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->position, (Vec3{0, 10000, 0}));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(error("teleport", {1.0, Vector{0, 10000.5F, 0}}), "position must be finite and within 10 km");
  EXPECT_EQ(error("teleport", {1.0, Vector{nan, 0, 0}}), "position must be finite and within 10 km");
  EXPECT_EQ(error("teleport", {2.0, Vector{0, 0, 0}}), "no such player");
  // The id 1.5 is a number but not a whole one, so it gets a different message than a missing
  // player (2.0) does.
  EXPECT_EQ(error("teleport", {1.5, Vector{0, 0, 0}}), "argument 1 is not a player id");
  // None of the four refused teleports touched the view: it still holds the position from the one
  // success.
  EXPECT_EQ(api.view.positions().at(PlayerId{1}), (Vec3{0, 10000, 0}));
}

TEST_F(PlayerChanges, SetBodyTakesWalkerOrAGameBody) {
  ASSERT_TRUE(run("set_body", {1.0, "лодка"}));
  EXPECT_EQ(api.view.body_of().at(PlayerId{1}), "лодка");
  // "walker" is accepted although the fixture's body list holds only "лодка", while an unknown
  // name such as "дракон" is refused.
  ASSERT_TRUE(run("set_body", {1.0, "walker"}));
  EXPECT_EQ(api.view.body_of().at(PlayerId{1}), "walker");
  EXPECT_EQ(std::get<commands::SetBody>(api.commands.back().command).body, "walker");
  EXPECT_EQ(error("set_body", {1.0, "дракон"}), "there is no body \"дракон\" in the bodies section");
  EXPECT_EQ(error("set_body", {2.0, "дракон"}), "no such player");
}

TEST_F(PlayerChanges, RespawnNeedsAPlayer) {
  ASSERT_TRUE(run("respawn", {1.0}));
  EXPECT_EQ(std::get<commands::Respawn>(api.commands.back().command).player, PlayerId{1});
  // A string that happens to be a player's name is not accepted as a player id.
  EXPECT_EQ(error("respawn", {"Игрок"}), "argument 1 must be a number");
}

// Every function's failures, in its check order: the first bad argument wins.
TEST_F(PlayerChanges, FailuresFollowTheCheckOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string_view function;
    std::vector<Value> arguments;
    std::string_view message;
  };
  // Several cases carry two bad arguments. For example, set_pose with 2.0 and 601.0 reports
  // argument 2, so the name is checked before the seconds. Likewise enter with "лодка" and seat 9
  // reports the object, not the seat.
  const Case cases[] = {
      {"set_player_color", {2.0, "#ffffff"}, "no such player"},
      {"set_player_color", {1.0, 5.0}, "argument 2 must be a string"},
      {"set_player_color", {1.0, "#fff"}, "color \"#fff\" must look like \"#ff8800\""},
      {"set_spawn", {1.0, 5.0}, "argument 2 must be a vector"},
      {"set_spawn", {1.0, Vector{0, -10001, 0}}, "position must be finite and within 10 km"},
      {"enter", {1.0, 3.0}, "argument 2 must be a string"},
      {"enter", {1.0, "лодка", 9.0}, "there is no object \"лодка\""},
      {"enter", {1.0, "машина", 8.0}, "seat must be an integer from 0 to 7 or nil"},
      {"enter", {1.0, "машина", -1.0}, "seat must be an integer from 0 to 7 or nil"},
      {"enter", {1.0, "машина", 1.5}, "seat must be an integer from 0 to 7 or nil"},
      {"enter", {1.0, "машина", "1"}, "seat must be an integer from 0 to 7 or nil"},
      {"leave_vehicle", {"1"}, "argument 1 must be a number"},
      {"set_speed", {1.0, 4.01}, "factor must be between 0 and 4"},
      {"set_speed", {1.0, -0.5}, "factor must be between 0 and 4"},
      {"set_jump", {1.0, static_cast<double>(nan)}, "factor must be between 0 and 4"},
      {"set_jump", {1.0}, "argument 2 must be a number"},
      {"freeze", {3.0}, "no such player"},
      {"set_look", {1.0, Value()}, "argument 2 must be a string"},
      {"set_scale", {1.0, 3.5}, "scale must be between 0.5 and 3"},
      {"set_scale", {1.0, 0.49}, "scale must be between 0.5 and 3"},
      {"set_player_visibility", {1.0, "Team"}, "there is no visibility \"Team\": all, team or owner"},
      {"set_face", {1.0, "Happy"}, "there is no face \"Happy\""},
      {"set_pose", {1.0, "cheer", 601.0}, "seconds must be between 0 and 600"},
      {"set_pose", {1.0, "cheer", -1.0}, "seconds must be between 0 and 600"},
      {"set_pose", {1.0, 2.0, 601.0}, "argument 2 must be a string"},
      {"attach", {1.0, "tail", "шляпа"}, "there is no socket \"tail\": head_top, face, back, hand_l or hand_r"},
      {"attach", {1.0, "face", "шляпа"}, "there is no template \"шляпа\""},
      {"attach", {1.0, "face", "корона", 1.0}, "offset must be a vector or nil"},
      {"attach", {1.0, "face", "корона", Vector{0, 2.1F, 0}}, "offset must be within two meters"},
      {"attach", {1.0, "face", "корона", Vector{nan, 0, 0}}, "offset must be within two meters"},
      {"detach", {1.0, "tail"}, "there is no socket \"tail\": head_top, face, back, hand_l or hand_r"},
      {"set_part", {1.0, ""}, "part must be a name of up to 32 characters"},
      {"set_part", {1.0, std::string(33, 'p')}, "part must be a name of up to 32 characters"},
      {"set_part", {1.0, "head", 1.0}, "size must be a vector or nil"},
      {"set_part", {1.0, "head", Value(), "#12345"}, "color \"#12345\" must look like \"#ff8800\""},
      {"set_part", {1.0, "head", Value(), Value(), "capsule"}, "there is no shape \"capsule\": cube, sphere or cylinder"},
  };
  // Each case runs through `error`, so every one of these failures is also checked to queue
  // nothing.
  for (const Case& c : cases) EXPECT_EQ(error(c.function, c.arguments), c.message) << c.function;
  // Every refused enter call left the vehicle that the fixture seeded in place.
  EXPECT_EQ(api.view.vehicle_of().at(PlayerId{1}), "лодка");
}

TEST_F(PlayerChanges, SeatsAndSpawnsQueueWhatWasAskedAndCorrectTheView) {
  // Seat 7 is the top of the accepted range and is queued as given.
  ASSERT_TRUE(run("enter", {1.0, "машина", 7.0}));
  EXPECT_EQ(last<commands::Enter>().seat, std::optional<std::uint8_t>(7));
  EXPECT_EQ(api.view.vehicle_of().at(PlayerId{1}), "машина");
  // A nil seat is queued as no seat, leaving the choice to whatever applies the command.
  ASSERT_TRUE(run("enter", {1.0, "машина", Value()}));
  EXPECT_EQ(last<commands::Enter>().seat, std::nullopt);
  ASSERT_TRUE(run("leave_vehicle", {1.0}));
  // Leaving removes the player's entry rather than storing an empty vehicle.
  EXPECT_FALSE(api.view.vehicle_of().contains(PlayerId{1}));

  // set_spawn leaves the current position alone.
  ASSERT_TRUE(run("set_spawn", {1.0, Vector{3, 4, 5}}));
  EXPECT_EQ(last<commands::SetSpawn>().position, (Vec3{3, 4, 5}));
  EXPECT_EQ(api.view.positions().at(PlayerId{1}), (Vec3{1, 1, 1}));
  // A nil position is queued as no position, unlike teleport, which needs a vector.
  ASSERT_TRUE(run("set_spawn", {1.0, Value()}));
  EXPECT_EQ(last<commands::SetSpawn>().position, std::nullopt);
}

TEST_F(PlayerChanges, MovementCommandsCarryOnlyTheirOwnTrait) {
  ASSERT_TRUE(run("set_speed", {1.0, 4.0}));
  // 4.0 is accepted, so the 0..4 factor range includes both of its ends.
  EXPECT_EQ(last<commands::SetMovement>().speed, 4.0F);
  // Each movement field is optional, so one command changes one trait and leaves the others as
  // they are.
  EXPECT_FALSE(last<commands::SetMovement>().jump || last<commands::SetMovement>().frozen);
  ASSERT_TRUE(run("set_jump", {1.0, 0.0}));
  EXPECT_EQ(last<commands::SetMovement>().jump, 0.0F);
  EXPECT_FALSE(last<commands::SetMovement>().speed || last<commands::SetMovement>().frozen);
  struct Freeze {
    std::vector<Value> extra;
    bool frozen;
  };
  // Only false and nil unfreeze: a missing flag, 0 and any string all freeze, which matches script
  // truthiness.
  const Freeze cases[] = {{{}, true}, {{Value(true)}, true}, {{Value(0.0)}, true},
                          {{Value("no")}, true}, {{Value(false)}, false}, {{Value()}, false}};
  for (const Freeze& c : cases) {
    // The player id always comes first, and the optional flag is appended only when the case
    // supplies one.
    std::vector<Value> arguments{1.0};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    ASSERT_TRUE(run("freeze", arguments));
    EXPECT_EQ(last<commands::SetMovement>().frozen, c.frozen);
    EXPECT_FALSE(last<commands::SetMovement>().speed);
  }
}

TEST_F(PlayerChanges, LookCommandsCarryTheirChoices) {
  using vexa_core::character::Face;
  using vexa_core::character::Socket;
  // 0.5 and 3.0 are the edges of the accepted scale range, while 0.49 and 3.5 were refused above.
  ASSERT_TRUE(run("set_scale", {1.0, 0.5}));
  ASSERT_TRUE(run("set_scale", {1.0, 3.0}));
  EXPECT_EQ(last<commands::SetScale>().scale, 3.0F);
  ASSERT_TRUE(run("set_player_visibility", {1.0, "team"}));
  EXPECT_EQ(last<commands::SetPlayerVisibility>().visibility, vexa_core::world::Visibility::Team);
  ASSERT_TRUE(run("set_face", {1.0, "sleepy"}));
  EXPECT_EQ(last<commands::SetFace>().face, Face::Sleepy);
  ASSERT_TRUE(run("set_look", {1.0, "герой"}));
  EXPECT_EQ(last<commands::SetLook>().variant, "герой");

  // A nil duration falls back to 3 seconds, whereas 0 is kept as 0.
  ASSERT_TRUE(run("set_pose", {1.0, "cheer", Value()}));
  EXPECT_EQ(last<commands::SetPose>().seconds, 3.0F);
  ASSERT_TRUE(run("set_pose", {1.0, "cheer", 0.0}));
  EXPECT_EQ(last<commands::SetPose>().seconds, 0.0F);

  // An offset of exactly 2 metres passes, while 2.1 was refused, so the limit includes two metres.
  ASSERT_TRUE(run("attach", {1.0, "head_top", "корона", Vector{0, 2, 0}}));
  EXPECT_EQ(last<commands::Attach>().socket, Socket::HeadTop);
  EXPECT_EQ(last<commands::Attach>().offset, (Vec3{0, 2, 0}));
  // A nil offset becomes the zero vector instead of being left out.
  ASSERT_TRUE(run("attach", {1.0, "hand_r", "корона", Value()}));
  EXPECT_EQ(last<commands::Attach>().offset, (Vec3{0, 0, 0}));

  ASSERT_TRUE(run("detach", {1.0, "back"}));
  EXPECT_EQ(last<commands::Detach>().socket, Socket::Back);
  // Nil and a number both queue a detach with no socket, while an unknown socket name is refused.
  for (const Value& every : {Value(), Value(2.0)}) {
    ASSERT_TRUE(run("detach", {1.0, every}));
    EXPECT_EQ(last<commands::Detach>().socket, std::nullopt);
  }

  // The colour "team" selects the team-colour alternative instead of a parsed hex value.
  ASSERT_TRUE(run("set_part", {1.0, "head", Vector{1, 2, 3}, "team", "sphere"}));
  EXPECT_TRUE(std::holds_alternative<TeamColour>(last<commands::SetPart>().colour));
  EXPECT_EQ(last<commands::SetPart>().size, (Vec3{1, 2, 3}));
  EXPECT_EQ(last<commands::SetPart>().shape, vexa_core::world::Shape::Sphere);
  // A 32-character name is the longest accepted. A colour that is not a string keeps the current
  // colour, and a shape that is not a string queues no shape; bad strings in those places are
  // refused.
  ASSERT_TRUE(run("set_part", {1.0, std::string(32, 'p'), Value(), 5.0, 3.0}));
  EXPECT_TRUE(std::holds_alternative<KeepColour>(last<commands::SetPart>().colour));
  EXPECT_EQ(last<commands::SetPart>().shape, std::nullopt);
  ASSERT_TRUE(run("set_part", {1.0, "голова", Value(), "#ffffff"}));
  // Hex channels are scaled to 0..1, so "#ffffff" gives 1, 1, 1 and "#000000" gives 0, 0, 0.
  EXPECT_EQ(std::get<Vec3>(last<commands::SetPart>().colour), (Vec3{1, 1, 1}));
  ASSERT_TRUE(run("set_player_color", {1.0, "#000000"}));
  EXPECT_EQ(last<commands::SetPlayerColor>().colour, (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace vexa_sim::scripting
