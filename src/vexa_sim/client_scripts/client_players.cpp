#include "vexa_sim/client_scripts/client_players.hpp"

#include "vexa_sim/simulation.hpp"

namespace vexa_sim::client_scripts {

std::vector<ClientPlayer> client_players(const Simulation& simulation, std::optional<PlayerId> viewer) {
  std::vector<ClientPlayer> players;
  players.reserve(simulation.runtime.players.size());
  for (const auto& [id, info] : simulation.runtime.players) {
    ClientPlayer& player = players.emplace_back();
    player.id = id;
    player.name = info.name;
    player.scope = info.scope;
    player.score = info.score;
    if (const game::Area* area = simulation.runtime.area(info.scope); area != nullptr && info.team) {
      if (*info.team < area->teams.size()) player.team = area->teams[*info.team].name;
    }
    if (viewer) player.data = simulation.player_data_for(*viewer, id);
    player.inventory.reserve(info.inventory.size());
    for (const game::InventorySlot& slot : info.inventory) player.inventory.emplace_back(slot.kind, slot.count);
    player.held = info.selected_slot;
  }
  return players;
}

}  // namespace vexa_sim::client_scripts
