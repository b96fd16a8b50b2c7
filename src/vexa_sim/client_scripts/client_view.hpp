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

struct ObjectView {
  std::vector<std::string> tags;
  std::optional<float> distance;  // from the own position; none while it is unknown
  Vec3 position;
  bool removed = false;  // counts as absent for every function
  std::optional<bool> door_open;  // none for an object without a door
};

struct ScreenText {
  std::string text;  // at most 120 characters
  Vec3 color{1, 1, 1};  // linear RGB
  friend bool operator==(const ScreenText&, const ScreenText&) = default;
};

using DeclaredAction = std::pair<std::string, std::vector<vexa_game::file::ArgType>>;

// Object and zone names are as the own arena instance sees them.
struct View {
  std::vector<DeclaredAction> actions;  // set at creation, in game order
  std::optional<PlayerId> me;
  std::map<PlayerId, ClientPlayer> players;  // of the own scope
  std::map<PlayerId, std::string> names;     // of every handed-over player
  std::map<std::uint32_t, scripting::MatchView> matches;
  std::map<PlayerId, std::uint32_t> match_of;
  std::map<std::string, std::optional<std::uint64_t>> launchers;  // zone → launch tick
  std::uint64_t tick = 0;
  std::map<std::string, std::int32_t> team_scores;
  std::map<std::string, Scalar> state;
  std::map<std::string, ObjectView> objects;
  double time = 0;
  std::uint32_t round = 0;
  std::string phase = "playing";
  std::optional<double> time_left;
};

}  // namespace vexa_sim::client_scripts
