/*
 * Scripts the fake server's side of the descriptor process tests and ends each run.
 * announcing_game yields a welcome, a snapshot holding the own player and then each announcement
 * followed by a pause. inputs counts the client's Input frames, and both plays and
 * announce_then_terminate wait on that count. The ending waits for every Announce, then for more
 * inputs, and only then sends SIGTERM and times the exit.
 */
#include "announcing_play.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "vexa_client/app/termination.hpp"

namespace vexa_test {

using vexa_client::testing::Frame;
using vexa_client::testing::Step;
namespace step = vexa_client::testing::step;

std::vector<Step> announcing_game(std::string_view name, std::size_t announcements, std::chrono::milliseconds apart) {
  constexpr vexa_core::world::PlayerId own_player{1};
  vexa_net::ServerMsg::Snapshot snapshot;
  snapshot.tick = 1;
  vexa_net::PlayerState own;
  own.player = own_player;
  own.character = vexa_core::world::NetId{0x100001};
  own.state.position = {0.0F, 1.0F, 0.0F};
  own.state.grounded = true;
  own.name = "игрок";
  snapshot.players.push_back(own);
  // The name is spliced into the JSON as it stands, so "x" gives {"format": 1, "name": "x"}.
  const std::string game_file = R"({"format": 1, "name": ")" + std::string(name) + R"("})";
  std::vector<Step> steps{step::Receive{}, step::Welcome{own_player, {}, game_file},
                          step::Send{vexa_net::ServerMsg{std::move(snapshot)}}};
  // Each announcement adds two steps, so three announcements make 3 + 2·3 = 9 steps in all.
  for (std::size_t k = 0; k < announcements; ++k) {
    steps.push_back(step::Send{vexa_net::ServerMsg{vexa_net::ServerMsg::Announce{"объявление " + std::to_string(k)}}});
    steps.push_back(step::Pause{apart});
  }
  return steps;
}

std::size_t inputs(std::span<const Frame> frames) {
  return static_cast<std::size_t>(
      std::ranges::count_if(frames, [](const Frame& frame) { return frame.from_client && frame.kind == "Input"; }));
}

bool plays(vexa_client::testing::TestGameServer& server, const AnnouncingPlayLimits& limits) {
  return server.wait_until([](auto frames) { return inputs(frames) >= inputs_of_frames; }, limits.join);
}

TerminatedRun announce_then_terminate(vexa_client::testing::TestGameServer& server, ClientProcess& client,
                                      std::size_t announcements, const AnnouncingPlayLimits& limits,
                                      std::string_view run_name) {
  EXPECT_TRUE(server.wait_for_kind("Announce", announcements, limits.announcing));
  // Counting from the current total means the wait needs 30 new inputs after the announcements,
  // showing frames still go on.
  const std::size_t before = inputs(server.frames());
  EXPECT_TRUE(server.wait_until([&](auto frames) { return inputs(frames) >= before + inputs_of_frames; }, limits.frames))
      << "frames stopped";
  // Timing starts before the signal, so took includes the wait of up to limits.exit for the
  // status.
  const auto asked = std::chrono::steady_clock::now();
  TerminatedRun run;
  run.status = client.stop(SIGTERM, limits.exit);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  std::fprintf(stderr, "%.*s: SIGTERM to exit %lld ms, grace %lld ms\n", static_cast<int>(run_name.size()),
               run_name.data(), static_cast<long long>(run.took.count()),
               static_cast<long long>(vexa_client::termination_grace.count()));
  return run;
}

}  // namespace vexa_test
