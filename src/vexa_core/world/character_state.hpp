#pragma once
// The per-tick movement state of a character, carried in each player's state
// of a snapshot. Field order is the wire order.

#include <optional>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"

namespace vexa_core::world {

struct CharacterState {
  Vec3 position;                // metres
  float vertical_speed = 0.0F;  // metres per second, up positive
  bool grounded = false;
  std::optional<NetId> platform;  // the moving object that carries the character
  float heading = 0.0F;           // facing of the body, radians
  Vec2 velocity;                  // horizontal (x, z), kept by vehicle movers
  float immersion = 0.0F;         // fraction of the height below a liquid's surface, 0..1
  bool swimming = false;

  friend constexpr bool operator==(const CharacterState&, const CharacterState&) = default;
};

}  // namespace vexa_core::world
