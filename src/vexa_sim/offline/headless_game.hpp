#pragma once
// A game played offline by the local player without a window: the offline
// loop over a simulation and scripts of its own, stepped tick by tick with
// inputs already in the player slots, for tests and benchmarks of whole games.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexa_game/validate/game.hpp"
#include "vexa_sim/offline/offline_loop.hpp"

namespace vexa_sim::offline {

class HeadlessGame {
 public:
  vexa_game::validate::Game game;
  Simulation simulation;
  std::optional<scripting::ScriptRunner> runner;
  std::optional<client_scripts::ClientScripts> client;
  std::vector<client_scripts::ClientEvent> queued;  // waiting for the next client-script run
  OfflineLoop loop;                         // with the outputs of the newest tick and client-script run
  std::optional<std::string> runner_error;  // why the server scripts did not start
  std::optional<std::string> client_error;  // why the client scripts did not start

  // Seed 1, authoritative, the local player added; without scripts the
  // simulation runs alone.
  explicit HeadlessGame(vexa_game::validate::Game played, bool with_scripts = true);

  // One tick: step, then `after_step`.
  bool tick();
  // The scripts' share of a tick: the server scripts, and the client scripts
  // when due (answers whether they ran).
  bool after_step();
  // One run of the client scripts with what the local player sees now.
  void run_client();

  LoopParts parts() { return {simulation, runner, client, queued}; }

 private:
  std::uint64_t last_client_tick_ = 0;
  std::vector<client_scripts::ClientPlayer> players_;  // handed to the client scripts, reused
};

}  // namespace vexa_sim::offline
