#pragma once
// Which of a player's data values another player may see.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/visibility.hpp"

namespace vexa_sim::game {

struct DataReader {
  vexa_core::world::PlayerId player;
  std::optional<std::size_t> team;
};

using PlayerDataKeys = std::vector<std::pair<std::string, vexa_core::world::Visibility>>;
using PlayerDataList = std::vector<std::pair<std::string, vexa_core::world::Scalar>>;

// The owner's entries the viewer may see, in key order; an undeclared key is
// the owner's alone. Written over `visible`, whose entries and texts are reused.
void visible_player_data(const PlayerDataKeys& keys, DataReader viewer, DataReader owner,
                         const std::map<std::string, vexa_core::world::Scalar>& data, PlayerDataList& visible);

}  // namespace vexa_sim::game
