#pragma once
// What the client scripts read: a snapshot of the game as this client holds
// it, rebuilt at the start of every update, and the player records the client
// game view hands over for it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_game/file/script_defs.hpp"
#include "vexa_sim/scripting/view.hpp"

namespace vexa_sim::client_scripts {

using vexa_core::Vec3;
using vexa_core::world::PlayerId;
using vexa_core::world::Scalar;
using vexa_core::world::Scope;

// One player as this client knows it: offline from the local simulation,
// online from the player states the server sent.
struct ClientPlayer {
  PlayerId id;
  std::string name;
  Scope scope = Scope::lobby();
  std::optional<std::string> team;
  std::int32_t score = 0;
  std::vector<std::pair<std::string, Scalar>> data;  // only what the server lets this client see
  std::vector<std::pair<std::string, std::uint32_t>> inventory;  // (kind, count) per slot
  std::optional<std::size_t> held;  // index into `inventory`
  friend bool operator==(const ClientPlayer&, const ClientPlayer&) = default;
};

struct ScreenText {
  std::string text;  // at most 120 characters
  Vec3 color{1, 1, 1};  // linear RGB
  friend bool operator==(const ScreenText&, const ScreenText&) = default;
};

using DeclaredAction = std::pair<std::string, std::vector<vexa_game::file::ArgType>>;

// Object and zone names are as the own arena instance sees them.
struct View {
  // What the readings both sides share read, filled as this client knows it:
  // the players of the own scope with their data and inventories, the names of
  // every handed-over player, the matches, the launch zones, the own area's
  // round, teams and state, and its objects that are present (a removed
  // object is left out) with their doors. No static scenery.
  scripting::View shared;
  std::vector<DeclaredAction> actions;  // set at creation, in game order
  std::optional<PlayerId> me;
  std::map<std::string, float> distances;  // of present objects, while the own position is known
};

// Enters a handed-over player: its name always, and, when it is of the own
// scope, its score, team, data and inventory.
void enter_player(scripting::View& view, const ClientPlayer& player, bool own_scope);

}  // namespace vexa_sim::client_scripts
