#pragma once
// The three settings of our kinematic character controller. Common to all: up
// is +Y, a skin of 0.02 m kept between the shape and what it touches, sliding
// along obstacles, and 45° as both the steepest climbable slope and the least
// sliding slope.

#include <numbers>
#include <optional>

namespace vexa_physics {

struct AutoStep {
  float max_height = 0.0F;  // highest ledge climbed without jumping, metres
  float min_width = 0.0F;   // least free floor needed on top of the ledge, metres
};

struct ControllerSettings {
  float offset = 0.02F;  // skin, metres
  bool slide = true;
  float max_slope_climb_angle = std::numbers::pi_v<float> / 4.0F;
  float min_slope_slide_angle = std::numbers::pi_v<float> / 4.0F;
  float normal_nudge_factor = 1.0e-4F;
  std::optional<AutoStep> autostep;
  bool step_onto_dynamic = false;
  std::optional<float> snap_to_ground;  // metres
};

inline constexpr ControllerSettings walk_controller{
    .autostep = AutoStep{0.35F, 0.2F}, .step_onto_dynamic = false, .snap_to_ground = 0.2F};
inline constexpr ControllerSettings drive_controller{
    .autostep = AutoStep{0.5F, 0.3F}, .step_onto_dynamic = false, .snap_to_ground = 0.3F};
inline constexpr ControllerSettings free_controller{};

}  // namespace vexa_physics
