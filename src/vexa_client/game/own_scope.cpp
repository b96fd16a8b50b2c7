/*
 * Resolves the own player's scope by falling back through up to three sources, most authoritative
 * first.
 */
#include "vexa_client/game/own_scope.hpp"

#include "vexa_net/player_state.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {

vexa_core::world::Scope own_scope(const vexa_sim::Simulation& simulation,
                                  std::optional<vexa_core::world::PlayerId> own_id,
                                  const vexa_net::PlayerState* own_state) {
  if (own_state != nullptr) return own_state->scope;
  // Without an id the lookup is skipped, and an id the simulation does not know also ends in the
  // lobby.
  const auto* record = own_id ? simulation.runtime.known_player(*own_id) : nullptr;
  return record != nullptr ? record->scope : vexa_core::world::Scope::lobby();
}

}  // namespace vexa_client::game
