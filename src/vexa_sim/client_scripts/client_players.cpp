#include "vexa_sim/client_scripts/client_players.hpp"

#include "vexa_sim/simulation.hpp"

namespace vexa_sim::client_scripts {

std::vector<ClientPlayer> client_players(const Simulation& simulation, std::optional<PlayerId> viewer) {
  std::vector<ClientPlayer> players;
  client_players(simulation, viewer, players);
  return players;
}

void client_players(const Simulation& simulation, std::optional<PlayerId> viewer, std::vector<ClientPlayer>& players) {
  players.resize(simulation.runtime.players.size());
  auto player = players.begin();
  for (const auto& [id, info] : simulation.runtime.players) {
    player->id = id;
    player->name = info.name;
    player->scope = info.scope;
    player->score = info.score;
    const game::Area* area = simulation.runtime.area(info.scope);
    if (area != nullptr && info.team && *info.team < area->teams.size()) {
      player->team = area->teams[*info.team].name;
    } else {
      player->team.reset();
    }
    if (viewer) {
      simulation.player_data_for(*viewer, id, player->data);
    } else {
      player->data.clear();
    }
    player->inventory.resize(info.inventory.size());
    for (std::size_t slot = 0; slot < info.inventory.size(); ++slot) {
      player->inventory[slot].first = info.inventory[slot].kind;
      player->inventory[slot].second = info.inventory[slot].count;
    }
    player->held = info.selected_slot;
    ++player;
  }
}

}  // namespace vexa_sim::client_scripts
