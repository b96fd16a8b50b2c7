#include "vexa_sim/offline/offline_loop.hpp"

#include <type_traits>
#include <variant>

#include "vexa_sim/client_scripts/client_players.hpp"

namespace vexa_sim::offline {

void ScriptOutputs::clear() {
  announcements.clear();
  told.clear();
  shown.clear();
  events.clear();
  errors.clear();
}

namespace {

bool addressed_to(const scripting::privates::Event& event, PlayerId player, Scope scope) {
  if (const auto* target = std::get_if<Scope>(&event.target)) return *target == scope;
  return std::get<PlayerId>(event.target) == player;
}

}  // namespace

void run_server_scripts(Simulation& simulation, scripting::ScriptRunner& runner, PlayerId player, ScriptOutputs& out) {
  out.clear();
  runner.run(simulation, out.announcements);
  out.errors.swap(runner.errors);
  runner.errors.clear();
  // The scope after the pass: a script may just have moved the player.
  out.scope = simulation.scope_of(player);
  for (scripting::Private& output : runner.privates) {
    if (auto* announce = std::get_if<scripting::privates::Announce>(&output.value)) {
      if (announce->player == player) out.told.push_back(std::move(announce->text));
    } else if (auto* show = std::get_if<scripting::privates::Show>(&output.value)) {
      if (show->player == player) out.shown.push_back(std::move(*show));
    } else if (auto* event = std::get_if<scripting::privates::Event>(&output.value)) {
      if (addressed_to(*event, player, out.scope)) out.events.push_back(std::move(event->event));
    }
  }
  runner.privates.clear();
}

void run_client_scripts(client_scripts::ClientScripts& scripts, const Simulation& simulation,
                        const client_scripts::UpdateInput& input, ClientScriptOutputs& out) {
  out.actions = scripts.update(simulation, input);
  out.errors.clear();
  out.errors.swap(scripts.errors);
  out.effects.clear();
  scripts.take_effects(out.effects);
}

std::optional<scripting::ScriptRunner> start_server_scripts(const vexa_game::validate::Game& game,
                                                            std::optional<std::string>& error) {
  auto runner = scripting::ScriptRunner::create(game);
  if (runner) return std::move(*runner);
  error = runner.error().message();
  return std::nullopt;
}

std::optional<client_scripts::ClientScripts> start_client_scripts(const vexa_game::validate::Game& game,
                                                                  std::optional<std::string>& error) {
  auto client = client_scripts::ClientScripts::create(game);
  if (client) return std::move(*client);
  error = client.error().message();
  return std::nullopt;
}

OfflineLoop::OfflineLoop(vexa_game::validate::Game played, bool with_scripts)
    : game(std::move(played)), simulation(Simulation::from_world(game, std::nullopt, 1, true)) {
  simulation.add_player(local_player, local_player_name);
  if (!with_scripts) return;
  runner = start_server_scripts(game, runner_error);
  client = start_client_scripts(game, client_error);
}

bool OfflineLoop::tick() {
  simulation.step();
  return after_step();
}

bool OfflineLoop::after_step() {
  if (!runner) {
    simulation.runtime.events.clear();
    last.clear();
    return false;
  }
  run_server_scripts(simulation, *runner, local_player, last);
  queued.insert(queued.end(), std::make_move_iterator(last.events.begin()), std::make_move_iterator(last.events.end()));
  if (!client || simulation.tick < last_client_tick_ + client_script_interval) return false;
  run_client();
  return true;
}

void OfflineLoop::run_client() {
  last_client_tick_ = simulation.tick;
  client_scripts::client_players(simulation, local_player, players_);
  const client_scripts::UpdateInput input{local_player, simulation.player_position(local_player), players_, queued,
                                          simulation.scope_of(local_player)};
  run_client_scripts(*client, simulation, input, last_client);
  queued.clear();
}

}  // namespace vexa_sim::offline
