#pragma once
// The game data of one player: team, inventory, look, body, scope, health and
// the rest that the rules read and change. One per player, in GameRuntime.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_core/world/visibility.hpp"
#include "vexa_physics/traits.hpp"

namespace vexa_sim::game {

// A pose held for a while; it counts as absent once the tick reaches `until`.
struct TimedPose {
  std::string name;
  std::uint64_t since = 0;
  std::uint64_t until = 0;
  friend bool operator==(const TimedPose&, const TimedPose&) = default;
};

struct InventorySlot {
  std::string kind;
  std::uint32_t count = 0;
  friend bool operator==(const InventorySlot&, const InventorySlot&) = default;
};

struct SeatRef {
  vexa_core::world::NetId vehicle;
  std::uint32_t seat = 0;
  friend bool operator==(const SeatRef&, const SeatRef&) = default;
};

inline constexpr std::string_view walker_body_name = "walker";

struct PlayerInfo {
  std::optional<std::size_t> team;           // index into the teams of the player's area
  std::optional<std::size_t> selected_slot;  // only ever below inventory.size()
  std::optional<std::uint64_t> item_used_at;
  std::string name;
  std::vector<InventorySlot> inventory;
  vexa_core::character::CharacterLook look;
  std::string body_name{walker_body_name};
  std::optional<TimedPose> pose;
  std::optional<vexa_core::character::Rig> own_rig;  // kept while a body with its own rig is worn
  std::optional<std::string> carried_text;           // reason of the last finished match
  vexa_core::body::BodyParams body;                  // the walker body by default
  std::optional<vexa_core::Vec3> spawn;              // respawn point chosen by a script
  std::optional<vexa_core::world::NetId> liquid;
  std::optional<float> breath_limit;  // seconds; 0 = unlimited
  vexa_core::world::Scope scope = vexa_core::world::Scope::lobby();
  std::optional<std::uint32_t> match_index;
  std::optional<vexa_core::body::BodyParams> driving;  // own body, kept while at a wheel
  vexa_physics::Traits traits;
  std::map<std::string, vexa_core::world::Scalar> player_data;
  std::uint64_t liquid_due = 0;
  std::map<std::size_t, std::uint64_t> action_used_at;
  std::optional<SeatRef> seat;
  std::int32_t score = 0;
  float breath = 0.0F;
  float health = 0.0F;
  vexa_core::world::Visibility visibility = vexa_core::world::Visibility::All;

  friend bool operator==(const PlayerInfo&, const PlayerInfo&) = default;
};

}  // namespace vexa_sim::game
