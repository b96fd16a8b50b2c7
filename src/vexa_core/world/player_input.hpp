#pragma once
// One tick of a player's control. Field order is the wire order.

#include "vexa_core/math/vec.hpp"

namespace vexa_core::world {

struct PlayerInput {
  Vec2 move;  // ground-plane direction (x, z), already turned by the camera; length at most 1
  bool jump = false;
  float yaw = 0.0F;    // heading of the view, radians
  float pitch = 0.0F;  // pitch of the view, radians
  bool charging = false;
  Vec2 stick;  // raw control axes before the camera turn, each in [-1, 1]
  bool descend = false;

  friend constexpr bool operator==(const PlayerInput&, const PlayerInput&) = default;

  // A bounded copy: non-finite parts become zero, move is cut to length 1, yaw
  // wraps into [0, 2π], pitch is clamped to ±1.5 and the stick axes to ±1.
  // Everything that applies an input to a simulation bounds it this way first.
  PlayerInput sanitized() const;
};

}  // namespace vexa_core::world
