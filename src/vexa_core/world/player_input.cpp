#include "vexa_core/world/player_input.hpp"

#include <algorithm>
#include <cmath>

namespace vexa_core::world {
namespace {

// One turn as the 32-bit float the wrap is defined with.
constexpr float full_turn = 6.2831855F;
constexpr float pitch_limit = 1.5F;

Vec2 bounded_move(Vec2 move) {
  if (!std::isfinite(move.x) || !std::isfinite(move.y)) return {};
  float length_squared = move.x * move.x + move.y * move.y;
  if (!(length_squared > 1.0F)) return move;
  if (std::isinf(length_squared)) {
    // Huge components overflow the square; scale them down first so that the
    // result still points the right way instead of collapsing to zero.
    const float largest = std::max(std::abs(move.x), std::abs(move.y));
    move = {move.x / largest, move.y / largest};
    length_squared = move.x * move.x + move.y * move.y;
  }
  const float length = std::sqrt(length_squared);
  return {move.x / length, move.y / length};
}

float wrapped_yaw(float yaw) {
  if (!std::isfinite(yaw)) return 0.0F;
  float rest = std::fmod(yaw, full_turn);
  if (rest < 0.0F) rest += full_turn;
  return rest;
}

}  // namespace

PlayerInput PlayerInput::sanitized() const {
  PlayerInput result = *this;
  result.move = bounded_move(move);
  result.yaw = wrapped_yaw(yaw);
  result.pitch = std::isfinite(pitch) ? std::clamp(pitch, -pitch_limit, pitch_limit) : 0.0F;
  if (std::isfinite(stick.x) && std::isfinite(stick.y)) {
    result.stick = {std::clamp(stick.x, -1.0F, 1.0F), std::clamp(stick.y, -1.0F, 1.0F)};
  } else {
    result.stick = {};
  }
  return result;
}

}  // namespace vexa_core::world
