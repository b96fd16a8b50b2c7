/*
 * Checks that the function manifest keeps each function's call index, which sides each function
 * belongs to, and how the server API answers an index it does not have. The server and client name
 * lists come from the manifest. Each list is compared by position against a fixed copy of every
 * name. Counting the manifest's rows by side shows that the first 25 names are shared by both
 * sides. Some rows are also spot-checked for their docs, parameters and return type. A `GameApi`
 * serves the server list and refuses an index one past its end.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/game_api.hpp"

namespace vexa_sim::api {
namespace {

// The call index of every function is its position here; scripts and the
// client's script machine depend on it, so every name is checked.
constexpr std::string_view server_names[] = {
      "log", "players", "player_name", "score_of", "team_of", "team_score", "player_data", "state", "is_open",
      "time", "round", "round_phase", "time_left", "position_of", "has_tag", "objects_with", "item_count",
      "held_item", "inventory", "match_of", "matches", "match_players", "arena_of", "match_phase",
      "launch_in", "players_in", "player_position", "owner_of", "random", "aim_direction", "announce", "tell",
      "show_to", "effect", "effect_to", "set_color", "add_score", "set_score", "set_team_score", "set_team",
      "set_player_color", "teleport", "enter", "leave_vehicle", "vehicle_of", "set_body", "body_of",
      "driver_of", "set_spawn", "set_speed", "set_jump", "damage", "heal", "set_health", "health_of", "allow",
      "set_breath", "liquid_of", "breath_of", "freeze", "set_look", "set_scale", "set_player_visibility",
      "set_face", "set_pose", "attach", "detach", "set_part", "respawn", "set_state", "set_player_data",
      "spawn", "launch", "remove", "open", "close", "move_to", "set_visible", "set_solid", "set_timer",
      "clear_timer", "restart", "end_round", "start_match", "end_match", "send_to_lobby", "give", "take",
      "place_item",
};
constexpr std::string_view client_names[] = {
      "log", "players", "player_name", "score_of", "team_of", "team_score", "player_data", "state", "is_open",
      "time", "round", "round_phase", "time_left", "position_of", "has_tag", "objects_with", "item_count",
      "held_item", "inventory", "match_of", "matches", "match_players", "arena_of", "match_phase",
      "launch_in", "show", "label", "send", "me", "distance_to", "play_sound", "flash", "shake", "highlight",
      "camera", "controls", "button",
};

TEST(Manifest, EveryNameSitsAtItsCallIndex) {
  const auto& server = server_functions();
  const auto& client = client_functions();
  // The sizes are asserted before the loops so that neither loop can read past the end of the
  // shorter array.
  ASSERT_EQ(server.size(), std::size(server_names));
  ASSERT_EQ(client.size(), std::size(client_names));
  for (std::size_t index = 0; index < server.size(); ++index) EXPECT_EQ(server[index], server_names[index]) << index;
  for (std::size_t index = 0; index < client.size(); ++index) EXPECT_EQ(client[index], client_names[index]) << index;
  // These spot checks pin each list's first entry after the shared prefix and its last entry, so
  // an index shift fails even if both tables are shifted together.
  EXPECT_EQ(server[25], "players_in");
  EXPECT_EQ(server[88], "place_item");
  EXPECT_EQ(client[25], "show");
  EXPECT_EQ(client[36], "button");
}

TEST(Manifest, SidesAndTheSharedPrefix) {
  std::size_t counts[3] = {};
  // The side enum is cast to an int and used as an index into counts, so this only works while
  // every side value is 0, 1 or 2.
  for (const Function& function : manifest()) ++counts[static_cast<int>(function.side())];
  EXPECT_EQ(manifest().size(), 101U);
  // The counts add up to the list sizes: 64 + 25 = 89 server names and 12 + 25 = 37 client names,
  // so the 25 in counts[2] are the rows both sides share.
  EXPECT_EQ(counts[0], 64U);
  EXPECT_EQ(counts[1], 12U);
  EXPECT_EQ(counts[2], 25U);
  // The shared prefix matters because a shared function keeps the same call index on both sides.
  for (std::size_t index = 0; index < 25; ++index) EXPECT_EQ(server_functions()[index], client_functions()[index]);
  EXPECT_EQ(manifest()[0].doc, "Пишет значение в журнал автора игры.");
  EXPECT_EQ(manifest()[29].params.size(), 3U);
  EXPECT_EQ(manifest()[29].params[2].name, "speed");
  EXPECT_EQ(manifest()[100].returns, "()");
}

TEST(Manifest, TheServerApiServesItsListAndNamesAnIndexPastTheEnd) {
  vexa_sim::scripting::GameApi api;
  EXPECT_EQ(api.functions(), server_functions());
  // Index 89 is one past the last server function, so the call must fail with an error value
  // rather than reach any implementation.
  const auto answer = api.call(static_cast<std::uint32_t>(server_functions().size()), {});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "function \"\" is in the manifest but not implemented");
}

}  // namespace
}  // namespace vexa_sim::api
