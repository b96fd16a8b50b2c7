#pragma once
// What the process tests of the program's standard descriptors share: a game
// server that lets the program play (an input a tick) while it announces, and
// the run's end: the announcements all sent, frames going on, then SIGTERM.

#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "vexa_client/support/client_process.hpp"
#include "vexa_client/support/test_game_server.hpp"

namespace vexa_test {

// Generous: the program runs under the sanitizers on the software rasteriser.
struct AnnouncingPlayLimits {
  std::chrono::milliseconds join{60'000};        // until the first inputs arrive
  std::chrono::milliseconds announcing{60'000};  // until the server sent every announcement
  std::chrono::milliseconds frames{30'000};      // until more inputs arrive
  std::chrono::milliseconds exit{5'000};         // waited for the status after SIGTERM
};

// Inputs the server waits for at each stage: half a second of ticks.
inline constexpr std::size_t inputs_of_frames = 30;

// A welcome to the game `name`, a snapshot with the own player (so the program
// plays and sends an input every tick), then `announcements` announcements
// `apart` from each other, which the program logs.
std::vector<vexa_client::testing::Step> announcing_game(std::string_view name, std::size_t announcements,
                                                        std::chrono::milliseconds apart);

std::size_t inputs(std::span<const vexa_client::testing::Frame> frames);

// Whether the program plays: its first inputs arrived within the limit.
bool plays(vexa_client::testing::TestGameServer& server, const AnnouncingPlayLimits& limits);

// Waits (with expectations) for every announcement to be sent and for frames
// to go on after them, then ends the program with SIGTERM; its exit status
// and how long the end took, which is also printed.
struct TerminatedRun {
  int status = -1;
  std::chrono::milliseconds took{};
};
TerminatedRun announce_then_terminate(vexa_client::testing::TestGameServer& server, ClientProcess& client,
                                      std::size_t announcements, const AnnouncingPlayLimits& limits,
                                      std::string_view run_name);

}  // namespace vexa_test
