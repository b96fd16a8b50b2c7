/*
 * Routes the script outputs of an offline game to the single local player. After each step the
 * server scripts run, and only their private outputs for that player are kept. The player's events
 * wait in a capped queue, where the oldest is dropped first. The next client-script run consumes
 * that queue and the loop then empties it. The start helpers turn a creation failure into an empty
 * optional and set the caller's error string.
 */
#include "vexa_sim/offline/offline_loop.hpp"

#include <type_traits>
#include <variant>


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
  // An event aimed at a scope reaches the player only if that scope equals the player's scope
  // after the pass. Otherwise the target is a player id and must match exactly.
  if (const auto* target = std::get_if<Scope>(&event.target)) return *target == scope;
  return std::get<PlayerId>(event.target) == player;
}

}  // namespace

void run_server_scripts(Simulation& simulation, scripting::ScriptRunner& runner, PlayerId player, ScriptOutputs& out) {
  out.clear();
  runner.run(simulation, out.announcements);
  // `out.errors` was just cleared, so the swap leaves the runner holding an empty list, and the
  // pass's failures end up in `out`.
  out.errors.swap(runner.errors);
  runner.errors.clear();
  // The scope after the pass: a script may just have moved the player.
  out.scope = simulation.scope_of(player);
  // Announce, Show and Event outputs addressed to anyone else are skipped. They are then lost when
  // the list is cleared below.
  for (scripting::Private& output : runner.privates) {
    if (auto* announce = std::get_if<scripting::privates::Announce>(&output.value)) {
      if (announce->player == player) out.told.push_back(std::move(announce->text));
    } else if (auto* show = std::get_if<scripting::privates::Show>(&output.value)) {
      if (show->player == player) out.shown.push_back(std::move(*show));
    } else if (auto* event = std::get_if<scripting::privates::Event>(&output.value)) {
      if (addressed_to(*event, player, out.scope)) out.events.push_back(std::move(event->event));
    }
  }
  // Emptying the privates here means the next pass never sees this tick's outputs again.
  runner.privates.clear();
}

void run_client_scripts(client_scripts::ClientScripts& scripts, const Simulation& simulation,
                        const client_scripts::UpdateInput& input, ClientScriptOutputs& out) {
  out.actions = scripts.update(simulation, input);
  // The clear comes before the swap so that the scripts' error list is left empty for their next
  // run.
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

void queue_client_event(const std::optional<client_scripts::ClientScripts>& scripts,
                        std::vector<client_scripts::ClientEvent>& queue, client_scripts::ClientEvent event) {
  if (!scripts) return;
  // For example, with 256 events already waiting, the 257th event pushes out the oldest one, which
  // sits at the front.
  if (queue.size() >= max_client_events) queue.erase(queue.begin());
  queue.push_back(std::move(event));
}

void OfflineLoop::after_step(const LoopParts& parts) {
  if (!parts.runner) {
    // With no server scripts, nothing reads the tick's game events, so they are discarded. `last`
    // is also cleared so the owner reads empty outputs.
    parts.simulation.runtime.events.clear();
    last.clear();
    return;
  }
  run_server_scripts(parts.simulation, *parts.runner, local_player, last);
  for (client_scripts::ClientEvent& event : last.events) queue_client_event(parts.client, parts.queued, std::move(event));
}

void OfflineLoop::run_client(const LoopParts& parts, const client_scripts::UpdateInput& input) {
  run_client_scripts(*parts.client, parts.simulation, input, last_client);
  // The input passed to this run already carried the queue, so emptying it now stops those events
  // being delivered twice.
  parts.queued.clear();
}

}  // namespace vexa_sim::offline
