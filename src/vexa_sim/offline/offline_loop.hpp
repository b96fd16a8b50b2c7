#pragma once
// Playing a game without a server: the simulation is authoritative, the
// server scripts run after every tick, and what they say to one local player
// (announcements of its area, private texts, events for its client scripts)
// is routed to that player; the player's client scripts run every 6 ticks
// with the events queued meanwhile. The client game view plays the built-in
// game through these pieces, and `OfflineLoop` is the same loop without a
// window, for tests and benchmarks of whole games.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa_game/validate/game.hpp"
#include "vexa_sim/client_scripts/client_scripts.hpp"
#include "vexa_sim/scripting/command.hpp"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::offline {

// The player of an offline game: id 0, named "Игрок".
inline constexpr PlayerId local_player{0};
inline constexpr std::string_view local_player_name = "Игрок";
// Ticks between two runs of the client scripts: ten runs a second at 60 ticks.
inline constexpr std::uint64_t client_script_interval = 6;

// What one script pass after a tick produced for one player. The lists are
// reused between ticks, so a warm loop allocates only for what scripts say.
struct ScriptOutputs {
  scripting::Announcements announcements;  // every area's, in order; the player sees those of its scope
  std::vector<std::string> told;           // private announcements to the player, in order
  std::vector<scripting::privates::Show> shown;       // private screen texts for the player, in order
  std::vector<client_scripts::ClientEvent> events;    // for the player's client scripts, in order
  std::vector<std::string> errors;                    // script failures of the pass
  Scope scope = Scope::lobby();                       // the player's scope after the pass

  void clear();
};

// The server scripts after one tick; outputs addressed to other players are
// dropped. The runner's error and private lists are left empty.
void run_server_scripts(Simulation& simulation, scripting::ScriptRunner& runner, PlayerId player, ScriptOutputs& out);

// What one run of the client scripts asked for.
struct ClientScriptOutputs {
  std::vector<client_scripts::Send> actions;  // to send, in call order
  std::vector<client_scripts::ClientEffect> effects;
  std::vector<std::string> errors;
};

// One client-script run with the events queued since the last one, in order;
// the caller empties its queue afterwards. `out` is written over, its lists reused.
void run_client_scripts(client_scripts::ClientScripts& scripts, const Simulation& simulation,
                        const client_scripts::UpdateInput& input, ClientScriptOutputs& out);

// The scripts of a game, or none with `error` set to why they did not start
// (a game without client scripts has none and no error).
std::optional<scripting::ScriptRunner> start_server_scripts(const vexa_game::validate::Game& game,
                                                            std::optional<std::string>& error);
std::optional<client_scripts::ClientScripts> start_client_scripts(const vexa_game::validate::Game& game,
                                                                  std::optional<std::string>& error);

// A game played offline by the local player, stepped tick by tick with
// inputs already in the player slots.
class OfflineLoop {
 public:
  vexa_game::validate::Game game;
  Simulation simulation;
  std::optional<scripting::ScriptRunner> runner;
  std::optional<client_scripts::ClientScripts> client;
  ScriptOutputs last;                             // of the newest tick
  ClientScriptOutputs last_client;                // of the newest client-script run
  std::vector<client_scripts::ClientEvent> queued;  // waiting for the next client-script run
  std::optional<std::string> runner_error;  // why the server scripts did not start
  std::optional<std::string> client_error;  // why the client scripts did not start

  // Seed 1, authoritative, the local player added; without scripts the
  // simulation runs alone.
  explicit OfflineLoop(vexa_game::validate::Game played, bool with_scripts = true);

  // One tick: step, then `after_step`.
  bool tick();
  // The scripts' share of a tick: the server scripts, and the client scripts
  // when due (answers whether they ran). Without scripts the tick's queued
  // game events are dropped, as nobody would ever take them.
  bool after_step();
  // One run of the client scripts with what the local player sees now.
  void run_client();

 private:
  std::uint64_t last_client_tick_ = 0;
  std::vector<client_scripts::ClientPlayer> players_;  // handed to the client scripts, reused
};

}  // namespace vexa_sim::offline
