// The client scripts of the loaded game: loading them, feeding them players,
// events and the own state every 6 ticks through the offline loop (online as
// well), and taking back their actions,
// effects and buttons; with the announcement lines and screen texts that the
// server (or the scripts run offline) fill.

#include <algorithm>
#include <span>

#include "vexa_client/game/game.hpp"
#include "vexa_client/game/game_log.hpp"
#include "vexa_client/game/own_scope.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_sim/client_scripts/client_players.hpp"

namespace vexa_client::game {

namespace {

bool is_anchor(std::string_view anchor) { return anchor == "top" || anchor == "center" || anchor == "bottom"; }

// The newest snapshot's players as the client scripts see them, in the
// server's order, written over `out` as offline play writes its own.
void snapshot_client_players(const vexa_sim::Simulation& sim, std::span<const vexa_net::PlayerState> states,
                             std::vector<vexa_sim::client_scripts::ClientPlayer>& out) {
  out.resize(states.size());
  for (std::size_t k = 0; k < states.size(); ++k) {
    const vexa_net::PlayerState& state = states[k];
    vexa_sim::client_scripts::ClientPlayer& player = out[k];
    vexa_sim::client_scripts::write_client_player(
        sim,
        {.id = state.player,
         .name = state.name,
         .scope = state.scope,
         .team = state.team ? std::optional<std::size_t>(*state.team) : std::nullopt,
         .score = state.score,
         .held = state.slot ? std::optional<std::size_t>(*state.slot) : std::nullopt},
        player);
    player.data = state.data;
    vexa_sim::client_scripts::write_inventory(state.inventory, player);
  }
}

}  // namespace

void Game::load_client_scripts(const ValidatedGame& validated) {
  std::optional<std::string> error;
  client_scripts = vexa_sim::offline::start_client_scripts(validated, error);
  if (error) game_log()->error(say(texts::client_scripts_not_started, *error));
  action_times.assign(validated.actions.size(), never);
  last_use = never;
  input_settings = validated.input;
  client_events.clear();
  client_effects.clear();
  script_buttons.clear();
  looks.clear();
}

void Game::queue_client_event(ClientEvent event) {
  vexa_sim::offline::queue_client_event(client_scripts, client_events, std::move(event));
}

vexa_sim::offline::LoopParts Game::loop_parts() { return {sim, runner, client_scripts, client_events}; }

void Game::run_client_scripts() {
  if (status.is<Status::Offline>()) {
    vexa_sim::client_scripts::client_players(sim, own_id, client_players_);
  } else {
    snapshot_client_players(sim, players, client_players_);
  }
  const Scope scope = own_scope(sim, own_id, server_own_state());
  const vexa_sim::client_scripts::UpdateInput input{
      own_id, own.ready ? std::optional<Vec3>(own.position) : std::nullopt, client_players_, client_events, scope};
  offline_loop_.run_client(loop_parts(), input);
  auto& outputs = offline_loop_.last_client;
  for (const std::string& error : outputs.errors) game_log()->warn(say(texts::client_script_failed, error));
  client_effects.insert(client_effects.end(), std::make_move_iterator(outputs.effects.begin()),
                        std::make_move_iterator(outputs.effects.end()));
  script_buttons = client_scripts->api().buttons;  // a copy over the last reuses its texts
  for (auto& [name, arguments] : outputs.actions) send_action(name, std::move(arguments));
}

void Game::show(std::string_view anchor, std::string text, Vec3 colour) {
  if (!is_anchor(anchor)) return;
  if (vexa_core::text::is_blank(text)) {
    screen_texts.erase(std::string(anchor));
    return;
  }
  screen_texts[std::string(anchor)] = ScreenText{std::move(text), colour};
}

void Game::announce(std::string text) {
  if (repeated_announcements_.occurred(clock)) {
    game_log()->info(say(texts::announcement, text));
  } else {
    last_announcement_ = text;
  }
  if (!announcements.empty() && announcements.back().second == text) {
    announcements.back().first = clock;
    return;
  }
  announcements.emplace_back(clock, std::move(text));
}

void Game::tell_repeated_announcements() {
  if (const std::uint64_t untold = repeated_announcements_.summary_due(clock)) {
    game_log()->info(say(texts::announcements_repeated, untold, last_announcement_));
  }
}

}  // namespace vexa_client::game
