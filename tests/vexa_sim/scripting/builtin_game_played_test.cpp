// The built-in game "Собери кубики" played end to end without a window, as
// offline play runs it: three players wait on the lobby's launch zone, go to
// the field, the local player collects cubes while the two helpers hold the
// plate, walks through the opened gate to the finish and wins the round for
// the red team; after the pause the match ends and everyone is back in the
// lobby. Checked are what the four scripts say, show and play, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../offline_game.hpp"

namespace vexa_sim {
namespace {

using testing::local_player;
using vexa_core::world::Scalar;

constexpr PlayerId guest{1};
constexpr PlayerId helper{2};

// Walks each player along its waypoints (arena coordinates, y unused).
struct Routes {
  std::map<PlayerId, std::deque<Vec3>> waypoints;

  void steer(Simulation& simulation) {
    for (auto& [player, route] : waypoints) {
      vexa_core::world::PlayerInput input;
      const auto at = simulation.player_position(player);
      while (at && !route.empty()) {
        const float dx = route.front().x - at->x;
        const float dz = route.front().z - at->z;
        const float length = std::hypot(dx, dz);
        if (length < 0.25F) {
          route.pop_front();
          continue;
        }
        input.move = {dx / length, dz / length};
        input.yaw = std::atan2(dx, dz);
        break;
      }
      simulation.set_input(player, input);
    }
  }
};

// The texts of "tick: text" records.
std::vector<std::string> texts(const std::vector<std::string>& records) {
  std::vector<std::string> result;
  for (const std::string& record : records) result.push_back(record.substr(record.find(": ") + 2));
  return result;
}

// "tick slot: text" records of one slot, the clock cut off, repeats dropped.
std::vector<std::string> slot_texts(const std::vector<std::string>& screen, std::string_view slot) {
  std::vector<std::string> result;
  const std::string marker = " " + std::string(slot) + ": ";
  for (const std::string& record : screen) {
    const auto at = record.find(marker);
    if (at == std::string::npos) continue;
    std::string text = record.substr(at + marker.size());
    text = text.substr(0, text.find("   "));
    if (result.empty() || result.back() != text) result.push_back(std::move(text));
  }
  return result;
}

std::string_view tick_of(const std::string& record) { return std::string_view(record).substr(0, record.find(':')); }

TEST(BuiltinGamePlayed, FromTheLobbyThroughARoundWonAtTheGateAndBack) {
  testing::OfflineGame game;
  game.add_helper(guest, "Гость");
  game.add_helper(helper, "Помощник");
  ASSERT_TRUE(game.runner);
  ASSERT_TRUE(game.client);

  // Everyone stands in the lobby's launch zone: the field's match starts at
  // tick 121, its round after the 3 s countdown at tick 301.
  game.run_until(310);
  ASSERT_EQ(game.own_scope(), Scope::arena(0));
  EXPECT_EQ(game.simulation.state_of(Scope::arena(0)).at("left"), Scalar::number(12));

  // The local player walks over four cubes towards the plate; the helpers
  // take the long way round the cubes onto the plate.
  Routes routes;
  routes.waypoints[local_player] = {{0.78F, 0, 3.74F}, {-1.73F, 0, 3.29F}, {1.02F, 0, -1.47F}, {4.2F, 0, -4.64F},
                                    {5, 0, -9}};
  routes.waypoints[guest] = {{6, 0, 6}, {6, 0, -9}, {3.5F, 0, -10}};
  routes.waypoints[helper] = {{6, 0, 6}, {6, 0, -8}, {2.5F, 0, -10}};
  const auto said = [&](std::string_view text) {
    return std::ranges::any_of(game.announcements, [&](const std::string& a) { return a.ends_with(text); });
  };
  bool sent_to_gate = false;
  while (!said("прошёл ворота. Победа команды красные") && game.simulation.tick < 3000) {
    if (!sent_to_gate && said("Ворота открываются") && routes.waypoints[local_player].empty()) {
      routes.waypoints[local_player] = {{3, 0, -13}, {3, 0, -17}};
      sent_to_gate = true;
    }
    routes.steer(game.simulation);
    game.tick();
  }
  ASSERT_LT(game.simulation.tick, 3000U) << "the local player never reached the finish";
  const std::uint64_t gate_tick = game.simulation.tick;

  // The finish named the winner and ended the round; the screen follows at
  // its next update.
  game.run_until(game.simulation.tick + testing::client_update_interval);
  const Scope field = Scope::arena(0);
  EXPECT_EQ(game.simulation.state_of(field).at("left"), Scalar::number(8));
  EXPECT_EQ(game.simulation.state_of(field).at("winner"), Scalar::text("красные"));
  EXPECT_EQ(game.simulation.round_phase_in(field), vexa_core::world::RoundPhase::Ended);
  EXPECT_EQ(game.simulation.player_info(local_player)->score, 4);
  const auto teams = game.simulation.teams_in(field);
  ASSERT_EQ(teams.size(), 2U);
  EXPECT_EQ(teams[0].score, 4);  // красные: the local player's cubes
  EXPECT_EQ(teams[1].score, 0);
  EXPECT_EQ(game.simulation.player_pose(local_player)->first, "победа");
  EXPECT_FLOAT_EQ(game.simulation.player_look(local_player)->scale, 1.4F);  // the hero look
  EXPECT_EQ(game.screen_text("top"), "Победа команды красные. Новый раунд через 6");

  // After the 6 s pause the match ends and the players are back in the lobby.
  routes.waypoints.clear();
  game.run_until(gate_tick + 360 + testing::client_update_interval);
  EXPECT_EQ(game.own_scope(), Scope::lobby());

  EXPECT_EQ(texts(game.announcements),
            (std::vector<std::string>{"Игрок в игре", "Гость в игре", "Помощник в игре",
                                      "Матч 1 на арене «поле»: игроков 3",
                                      "Раунд 1. Три минуты на кубики, потом вдвоём на плиту и к воротам",
                                      "На плите 1 из 2. Позовите ещё игрока", "Ворота открываются",
                                      "Игрок прошёл ворота. Победа команды красные",
                                      "Матч 1 кончился: round. Площадка снова открыта"}));
  EXPECT_EQ(tick_of(game.announcements[3]), "121");
  EXPECT_EQ(tick_of(game.announcements[4]), "301");
  EXPECT_EQ(tick_of(game.announcements[7]), std::to_string(gate_tick));
  // The match ends 6 s after the gate ended the round.
  const std::string match_end = std::to_string(gate_tick + 360);
  EXPECT_EQ(tick_of(game.announcements.back()), match_end);
  EXPECT_EQ(game.told, (std::vector<std::string>{"1: Вы в лобби. Матч на поле начнётся через пару секунд",
                                                 "121: Добро пожаловать. Кубики в счёт команды, лук у старта",
                                                 match_end + ": Вы в лобби. Матч на поле начнётся через пару секунд"}));

  std::vector<std::string> rules_events;
  for (const std::string& event : texts(game.events)) {
    for (const char* kind : {"on_match_start", "on_round_start", "on_collected", "on_activated", "on_touch",
                             "on_match_end"}) {
      if (event == kind) rules_events.push_back(event);
    }
    if (event == "on_match_end") break;  // the emptied field's plate after it goes nowhere
  }
  EXPECT_EQ(rules_events, (std::vector<std::string>{"on_match_start", "on_round_start", "on_collected",
                                                    "on_collected", "on_collected", "on_collected", "on_activated",
                                                    "on_touch", "on_match_end"}));

  EXPECT_EQ(slot_texts(game.screen, "top"),
            (std::vector<std::string>{"На поле через 1", "Раунд 1", "Осталось кубиков: 12", "Осталось кубиков: 11",
                                      "Осталось кубиков: 10", "Осталось кубиков: 9", "Осталось кубиков: 8",
                                      "Победа команды красные. Новый раунд через 6",
                                      "Победа команды красные. Новый раунд через 5",
                                      "Победа команды красные. Новый раунд через 4",
                                      "Победа команды красные. Новый раунд через 3",
                                      "Победа команды красные. Новый раунд через 2",
                                      "Победа команды красные. Новый раунд через 1", "На поле через 1"}));
  EXPECT_EQ(slot_texts(game.screen, "center"),
            (std::vector<std::string>{"Старт через 3", "Старт через 2", "Старт через 1", ""}));
  EXPECT_EQ(slot_texts(game.screen, "bottom"),
            (std::vector<std::string>{"Лук лежит у старта: подойдите и нажмите F", ""}));
  std::vector<std::string> plate_labels;
  for (const std::string& record : game.labels) {
    if (record.find(" плита:") != std::string::npos) plate_labels.push_back(record.substr(record.find(' ') + 1));
  }
  EXPECT_EQ(plate_labels, (std::vector<std::string>{"плита: Нужны двое", "плита:"}));

  // One tick per countdown number, then the winners' sound at the round's end;
  // the unarmed player's targets are never highlighted.
  std::vector<std::string> sounds;
  for (const auto& effect : game.effects) {
    if (const auto* sound = std::get_if<client_scripts::ClientEffect::Sound>(&effect.value)) {
      sounds.push_back(sound->name);
    } else if (const auto* highlight = std::get_if<client_scripts::ClientEffect::Highlight>(&effect.value)) {
      EXPECT_FALSE(highlight->on) << highlight->object;
    }
  }
  EXPECT_EQ(sounds, (std::vector<std::string>{"tick", "tick", "tick", "success"}));
  EXPECT_TRUE(game.errors.empty()) << game.errors.front();
}

}  // namespace
}  // namespace vexa_sim
