#pragma once
// One player's state in a snapshot: movement, look, score, data, inventory and
// traits. Field order is the wire order.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/world/character_state.hpp"
#include "vexa_core/world/held_item.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_core/world/visibility.hpp"

namespace vexa_net {

struct InventoryEntry {
  std::string kind;  // item kind
  std::uint32_t count = 0;
  friend bool operator==(const InventoryEntry&, const InventoryEntry&) = default;
};

// A pose by name and the server tick at which it started.
struct PoseStart {
  std::string name;
  std::uint64_t start_tick = 0;
  friend bool operator==(const PoseStart&, const PoseStart&) = default;
};

// Breath left and breath total, in seconds.
struct Breath {
  float left = 0.0F;
  float total = 0.0F;
  friend constexpr bool operator==(const Breath&, const Breath&) = default;
};

struct Health {
  float current = 0.0F;
  float maximum = 0.0F;
  friend constexpr bool operator==(const Health&, const Health&) = default;
};

struct PlayerState {
  vexa_core::world::PlayerId player;
  vexa_core::world::NetId character;  // drawn objects and name tags are matched by it
  std::uint32_t acked_input = 0;      // seq of the last input the server applied
  std::int8_t input_backlog = 0;      // inputs waiting on the server; the client paces itself by it
  vexa_core::world::CharacterState state;
  vexa_core::world::Primitive primitive;  // coloured by the player's team
  std::string name;
  std::optional<std::uint8_t> team;  // index into the teams of the player's area
  std::int32_t score = 0;
  std::vector<std::pair<std::string, vexa_core::world::Scalar>> data;
  bool connected = true;  // false while the server keeps a lost player for a return
  std::vector<InventoryEntry> inventory;
  std::optional<std::uint8_t> slot;  // selected inventory slot
  std::optional<vexa_core::world::HeldItem> held;
  float speed_factor = 1.0F;  // 0 to 4
  float jump_factor = 1.0F;   // 0 to 4
  bool frozen = false;        // movement input ignored
  float scale = 1.0F;         // 0.5 to 3
  std::optional<bool> swim;   // the player's own permission; absent: the liquid decides
  std::optional<bool> dive;
  float aim_yaw = 0.0F;
  float aim_pitch = 0.0F;
  bool charging = false;
  std::optional<PoseStart> pose;
  vexa_core::world::Visibility visibility = vexa_core::world::Visibility::All;  // carried, not used
  std::optional<Breath> breath;                                                 // while in a liquid with limited breath
  std::optional<Health> health;                                                 // absent when the game has no health
  vexa_core::body::BodyParams body;
  vexa_core::world::Scope scope;

  friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

}  // namespace vexa_net
