#pragma once
// The joint pose of a character and the six built-in animated poses.

#include <array>
#include <optional>
#include <string_view>

namespace vexa_core::character {

// Angles in radians, in the order of the game file's pose keys.
struct JointPose {
  float arm_l = 0.0F;
  float arm_r = 0.0F;
  float arm_spread = 0.0F;
  float leg_l = 0.0F;
  float leg_r = 0.0F;
  float head_yaw = 0.0F;
  float head_pitch = 0.0F;
  float sink = 0.0F;  // how far the character sinks, 0..1

  // Every angle finite within ±π, sink within [0, 1].
  bool is_sane() const;

  friend constexpr bool operator==(const JointPose&, const JointPose&) = default;
};

inline constexpr std::array<std::string_view, 6> builtin_pose_names{"wave", "sit", "dance", "point", "cheer", "bow"};

// The built-in pose of that exact name at `seconds` since it started, or nothing.
std::optional<JointPose> builtin_pose(std::string_view name, float seconds);

}  // namespace vexa_core::character
