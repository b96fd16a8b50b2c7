#pragma once
// Where the own player is: one rule for the HUD, the script labels and the
// client scripts.

#include <optional>

#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scope.hpp"

namespace vexa_net {
struct PlayerState;
}
namespace vexa_sim {
class Simulation;
}

namespace vexa_client::game {

// The server's newest state of the own player when there is one (the game
// view holds it while online or waiting to return, never offline), else the
// simulation's record of the own player, else the lobby.
vexa_core::world::Scope own_scope(const vexa_sim::Simulation& simulation,
                                  std::optional<vexa_core::world::PlayerId> own_id,
                                  const vexa_net::PlayerState* own_state);

}  // namespace vexa_client::game
