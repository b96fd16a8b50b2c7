/*
 * Filters one owner's data map into the list one viewer receives, deciding each key by its
 * declared visibility. The output vector is overwritten in place, so its strings keep their
 * storage across calls.
 */
#include "vexa_sim/game/player_data.hpp"

#include <algorithm>

namespace vexa_sim::game {

void visible_player_data(const PlayerDataKeys& keys, DataReader viewer, DataReader owner,
                         const std::map<std::string, vexa_core::world::Scalar>& data, PlayerDataList& visible) {
  using vexa_core::world::Visibility;
  const bool is_owner = viewer.player == owner.player;
  // Players without a team never count as teammates.
  const bool same_team = viewer.team && owner.team && *viewer.team == *owner.team;
  std::size_t count = 0;
  for (const auto& [key, value] : data) {
    // A linear search of the declared keys; an undeclared key falls back to Owner.
    const auto declared = std::ranges::find(keys, key, &std::pair<std::string, Visibility>::first);
    const Visibility visibility = declared == keys.end() ? Visibility::Owner : declared->second;
    const bool shown = is_owner || visibility == Visibility::All || (visibility == Visibility::Team && same_team);
    if (!shown) continue;
    if (count == visible.size()) visible.emplace_back();
    visible[count].first = key;
    visible[count].second = value;
    ++count;
  }
  // Drops any entries left over from a longer earlier result.
  visible.resize(count);
}

}  // namespace vexa_sim::game
