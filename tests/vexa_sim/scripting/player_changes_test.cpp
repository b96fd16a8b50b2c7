#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/game_api.hpp"

namespace vexa_sim::scripting {
namespace {

using vexa_script::Vector;

class PlayerChanges : public ::testing::Test {
 protected:
  GameApi api;

  PlayerChanges() {
    api.view.players()[PlayerId{1}] = PlayerView{"Игрок", {}, 0};
    api.view.positions()[PlayerId{1}] = Vec3{1, 1, 1};
    api.view.bodies() = {"лодка"};
  }

  Answer run(std::string_view name, std::vector<Value> arguments) {
    const auto& names = api::server_functions();
    for (std::uint32_t index = 0; index < names.size(); ++index) {
      if (names[index] == name) return api.call(index, arguments);
    }
    ADD_FAILURE() << "no function " << name;
    return Value();
  }

  std::string error(std::string_view name, std::vector<Value> arguments) {
    const std::size_t before = api.commands.size();
    const Answer answer = run(name, std::move(arguments));
    EXPECT_EQ(api.commands.size(), before) << name << " queued on failure";
    return answer ? std::string("ok") : answer.error();
  }
};

TEST_F(PlayerChanges, TeleportWithinTheLimitMovesTheViewAtOnce) {
  ASSERT_TRUE(run("teleport", {1.0, Vector{0, 10000, 0}}));
  EXPECT_EQ(api.view.positions().at(PlayerId{1}), (Vec3{0, 10000, 0}));
  const auto* command = std::get_if<commands::Teleport>(&api.commands.back());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->position, (Vec3{0, 10000, 0}));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(error("teleport", {1.0, Vector{0, 10000.5F, 0}}), "position must be finite and within 10 km");
  EXPECT_EQ(error("teleport", {1.0, Vector{nan, 0, 0}}), "position must be finite and within 10 km");
  EXPECT_EQ(error("teleport", {2.0, Vector{0, 0, 0}}), "no such player");
  EXPECT_EQ(error("teleport", {1.5, Vector{0, 0, 0}}), "argument 1 is not a player id");
  EXPECT_EQ(api.view.positions().at(PlayerId{1}), (Vec3{0, 10000, 0}));
}

TEST_F(PlayerChanges, SetBodyTakesWalkerOrAGameBody) {
  ASSERT_TRUE(run("set_body", {1.0, "лодка"}));
  EXPECT_EQ(api.view.body_of().at(PlayerId{1}), "лодка");
  ASSERT_TRUE(run("set_body", {1.0, "walker"}));
  EXPECT_EQ(api.view.body_of().at(PlayerId{1}), "walker");
  EXPECT_EQ(std::get<commands::SetBody>(api.commands.back()).body, "walker");
  EXPECT_EQ(error("set_body", {1.0, "дракон"}), "there is no body \"дракон\" in the bodies section");
  EXPECT_EQ(error("set_body", {2.0, "дракон"}), "no such player");
}

TEST_F(PlayerChanges, RespawnNeedsAPlayer) {
  ASSERT_TRUE(run("respawn", {1.0}));
  EXPECT_EQ(std::get<commands::Respawn>(api.commands.back()).player, PlayerId{1});
  EXPECT_EQ(error("respawn", {"Игрок"}), "argument 1 must be a number");
}

}  // namespace
}  // namespace vexa_sim::scripting
