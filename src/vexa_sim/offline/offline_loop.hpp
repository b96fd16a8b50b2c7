#pragma once
// Playing a game without a server: the simulation is authoritative, the
// server scripts run after every tick, and what they say to one local player
// (announcements of its area, private texts, events for its client scripts)
// is routed to that player; the player's client scripts run every 6 ticks
// with the events queued meanwhile. `OfflineLoop` is that loop: the client
// game view drives it over its own simulation and scripts, and a
// HeadlessGame (headless_game.hpp) over a set of its own, for tests and
// benchmarks of whole games.

#include <cstddef>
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
// Events for the client scripts wait at most this many; the oldest go first.
inline constexpr std::size_t max_client_events = 256;

// Whether the client scripts, last run at tick `last_run`, run again at `now`.
constexpr bool client_scripts_due(std::uint64_t last_run, std::uint64_t now) {
  return now >= last_run + client_script_interval;
}

// Queues an event for the client scripts: only while they exist (nobody
// else would ever take it), and at most max_client_events.
void queue_client_event(const std::optional<client_scripts::ClientScripts>& scripts,
                        std::vector<client_scripts::ClientEvent>& queue, client_scripts::ClientEvent event);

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

// The parts a game is played on, lent by their owner for one call of the
// loop. The client's game view lends its own members (its simulation and
// client scripts serve online play as well); a HeadlessGame owns a set.
struct LoopParts {
  Simulation& simulation;
  std::optional<scripting::ScriptRunner>& runner;  // the server scripts; none online
  std::optional<client_scripts::ClientScripts>& client;
  std::vector<client_scripts::ClientEvent>& queued;  // waiting for the next client-script run
};

// The loop of offline play. The owner steps the simulation with the inputs
// in the player slots, calls `after_step` after every tick, and `run_client`
// whenever `client_scripts_due` says so; the outputs of the newest calls
// stay here for the owner to read.
class OfflineLoop {
 public:
  ScriptOutputs last;               // of the newest tick
  ClientScriptOutputs last_client;  // of the newest client-script run

  // The scripts' share of a tick just stepped: the server scripts, whose
  // events for the local player join the client scripts' queue. Without
  // server scripts the tick's game events are dropped, as nobody would ever
  // take them.
  void after_step(const LoopParts& parts);
  // One run of the client scripts with `input`, which carries the queued
  // events; the queue is emptied afterwards.
  void run_client(const LoopParts& parts, const client_scripts::UpdateInput& input);
};

}  // namespace vexa_sim::offline
