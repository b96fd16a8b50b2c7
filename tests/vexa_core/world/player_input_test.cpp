/*
 * Tests PlayerInput::sanitized, which returns a bounded copy of an input. move is shortened to
 * length 1 keeping its direction, and stick is clamped to [-1, 1] per axis. yaw is wrapped into
 * one turn and pitch is clamped to ±1.5. A NaN or infinite component zeroes its whole vector or
 * angle, and buttons are copied unchanged.
 */
#include "vexa_core/world/player_input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa_core::world {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
// One full turn, 2π, as the nearest float.
constexpr float turn = 6.2831855F;

TEST(PlayerInputSanitized, BoundsMoveAndStick) {
  struct Case {
    const char* name;
    Vec2 move;
    Vec2 stick;
    Vec2 expected_move;
    Vec2 expected_stick;
  };
  // A move such as (3e38, -3e38), whose squared length overflows a float, must still come out as
  // the unit diagonal 0.70710677.
  const Case cases[] = {
      {"long move is cut to length 1", {3, 4}, {}, {0.6F, 0.8F}, {}},
      {"short move stays", {0.3F, 0.4F}, {}, {0.3F, 0.4F}, {}},
      {"unit move stays", {0, -1}, {}, {0, -1}, {}},
      {"NaN move component zeroes both", {nan, 0.5F}, {}, {0, 0}, {}},
      {"infinite move zeroes both", {0.2F, -inf}, {}, {0, 0}, {}},
      {"huge move still points the same way", {1e30F, 0}, {}, {1, 0}, {}},
      {"huge diagonal move keeps its direction", {3e38F, -3e38F}, {}, {0.70710677F, -0.70710677F}, {}},
      {"stick clamps each axis", {}, {2, -3}, {}, {1, -1}},
      {"stick inside stays", {}, {0.5F, -0.25F}, {}, {0.5F, -0.25F}},
      {"NaN stick axis zeroes both", {}, {0.5F, nan}, {}, {0, 0}},
  };
  for (const auto& c : cases) {
    PlayerInput input;
    input.move = c.move;
    input.stick = c.stick;
    const PlayerInput out = input.sanitized();
    EXPECT_FLOAT_EQ(out.move.x, c.expected_move.x) << c.name;
    EXPECT_FLOAT_EQ(out.move.y, c.expected_move.y) << c.name;
    EXPECT_FLOAT_EQ(out.stick.x, c.expected_stick.x) << c.name;
    EXPECT_FLOAT_EQ(out.stick.y, c.expected_stick.y) << c.name;
  }
}

TEST(PlayerInputSanitized, WrapsYawAndClampsPitch) {
  struct Case {
    const char* name;
    float yaw;
    float pitch;
    float expected_yaw;
    float expected_pitch;
  };
  // Yaw wraps into one turn: -π/2 becomes 3π/2 ≈ 4.712389, 7 becomes 7 - turn, exactly one turn
  // becomes 0, and a non-finite yaw becomes 0.
  const Case cases[] = {
      {"negative quarter turn wraps up", -1.5707964F, 0, 4.712389F, 0},
      {"beyond one turn wraps down", 7, 0, 7 - turn, 0},
      {"several turns", 3 * turn + 1, 0, 1, 0},
      {"infinite yaw", inf, 0, 0, 0},
      {"NaN yaw", nan, 0, 0, 0},
      {"exactly one turn", turn, 0, 0, 0},
      {"pitch above the limit", 1, 2, 1, 1.5F},
      {"pitch below the limit", 1, -7, 1, -1.5F},
      {"pitch inside stays", 1, -1.2F, 1, -1.2F},
      {"NaN pitch", 1, nan, 1, 0},
      {"infinite pitch", 1, -inf, 1, 0},
  };
  for (const auto& c : cases) {
    PlayerInput input;
    input.yaw = c.yaw;
    input.pitch = c.pitch;
    const PlayerInput out = input.sanitized();
    // The 2e-6 tolerance allows for float precision lost when wrapping several turns, as in 3
    // turns + 1.
    EXPECT_NEAR(out.yaw, c.expected_yaw, 2e-6F) << c.name;
    EXPECT_FLOAT_EQ(out.pitch, c.expected_pitch) << c.name;
  }
}

// Adding a turn to -1e-9 rounds to exactly one turn in float, so this checks only that the result
// stays within [0, turn], with turn itself allowed.
TEST(PlayerInputSanitized, TinyNegativeYawStaysWithinOneTurn) {
  PlayerInput input;
  input.yaw = -1e-9F;
  const float yaw = input.sanitized().yaw;
  EXPECT_GE(yaw, 0.0F);
  EXPECT_LE(yaw, turn);
}

TEST(PlayerInputSanitized, CopiesButtons) {
  PlayerInput input;
  input.jump = true;
  input.charging = false;
  input.descend = true;
  const PlayerInput out = input.sanitized();
  EXPECT_TRUE(out.jump);
  EXPECT_FALSE(out.charging);
  EXPECT_TRUE(out.descend);
  EXPECT_EQ(out, input);  // an already bounded input comes back unchanged
}

}  // namespace
}  // namespace vexa_core::world
