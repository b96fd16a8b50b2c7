/*
 * Implements HeadlessGame by lending its own members to an OfflineLoop. The constructor builds the
 * simulation and, if asked, starts both script sets. `tick` steps the simulation and then hands
 * the parts to the loop. The client scripts run only when both script sets exist and the interval
 * has passed.
 */
#include "vexa_sim/offline/headless_game.hpp"

#include "vexa_sim/client_scripts/client_players.hpp"

namespace vexa_sim::offline {

HeadlessGame::HeadlessGame(vexa_game::validate::Game played, bool with_scripts)
    : game(std::move(played)), simulation(Simulation::from_world(game, std::nullopt, 1, true)) {
  simulation.add_player(local_player, local_player_name);
  if (!with_scripts) return;
  runner = start_server_scripts(game, runner_error);
  client = start_client_scripts(game, client_error);
}

bool HeadlessGame::tick() {
  simulation.step();
  return after_step();
}

bool HeadlessGame::after_step() {
  loop.after_step(parts());
  // last_client_tick_ starts at 0, so the first client run comes once the tick reaches 6, and each
  // later run comes at least 6 ticks after the previous one.
  if (!runner || !client || !client_scripts_due(last_client_tick_, simulation.tick)) return false;
  run_client();
  return true;
}

void HeadlessGame::run_client() {
  // The run is stamped before the scripts execute, so the next due check measures from this tick.
  last_client_tick_ = simulation.tick;
  client_scripts::client_players(simulation, local_player, players_);
  const client_scripts::UpdateInput input{local_player, simulation.player_position(local_player), players_, queued,
                                          simulation.scope_of(local_player)};
  loop.run_client(parts(), input);
}

}  // namespace vexa_sim::offline
