#include "vexa_core/character/pose.hpp"

#include <cmath>

namespace vexa_core::character {
namespace {

constexpr float pi = 3.1415927F;
constexpr float pose_frequency = 8.0F;  // radians per second of the animated poses

// Each value is base + swing · sin(8t); a zero swing means "does not move".
struct PoseRow {
  std::string_view name;
  JointPose base;
  JointPose swing;
};

// Field order: arm_l, arm_r, arm_spread, leg_l, leg_r, head_yaw, head_pitch, sink.
constexpr PoseRow builtin_poses[] = {
    {"wave", {0, -2.8F, 0.5F, 0, 0, 0, 0, 0}, {0, 0, 0.35F, 0, 0, 0, 0, 0}},
    {"sit", {-0.6F, -0.6F, 0, -1.5F, -1.5F, 0, 0, 0.55F}, {}},
    {"dance", {-1.0F, -1.0F, 0.9F, 0, 0, 0, 0, 0}, {0.8F, -0.8F, 0, 0.25F, -0.25F, 0.4F, 0, 0}},
    {"point", {0, -1.5F, 0, 0, 0, 0, 0, 0}, {}},
    {"cheer", {-3.0F, -3.0F, 0.3F, 0, 0, 0, 0, 0}, {0, 0, 0.15F, 0, 0, 0, 0, 0}},
    {"bow", {0.4F, 0.4F, 0, 0, 0, 0, 0.9F, 0}, {}},
};

static_assert([] {
  if (std::size(builtin_poses) != builtin_pose_names.size()) return false;
  for (std::size_t index = 0; index < builtin_pose_names.size(); ++index) {
    if (builtin_poses[index].name != builtin_pose_names[index]) return false;
  }
  return true;
}());

float animate(float base, float swing, float wave) { return swing == 0.0F ? base : base + swing * wave; }

bool angle_sane(float angle) { return std::isfinite(angle) && std::abs(angle) <= pi; }

}  // namespace

bool JointPose::is_sane() const {
  return angle_sane(arm_l) && angle_sane(arm_r) && angle_sane(arm_spread) && angle_sane(leg_l) && angle_sane(leg_r) &&
         angle_sane(head_yaw) && angle_sane(head_pitch) && sink >= 0.0F && sink <= 1.0F;
}

std::optional<JointPose> builtin_pose(std::string_view name, float seconds) {
  for (const PoseRow& row : builtin_poses) {
    if (row.name != name) continue;
    float wave = std::sin(pose_frequency * seconds);
    // A non-finite time would turn every swinging joint into NaN; pose it as at t = 0.
    if (!std::isfinite(wave)) wave = 0.0F;
    const JointPose& b = row.base;
    const JointPose& s = row.swing;
    return JointPose{
        animate(b.arm_l, s.arm_l, wave),           animate(b.arm_r, s.arm_r, wave),
        animate(b.arm_spread, s.arm_spread, wave), animate(b.leg_l, s.leg_l, wave),
        animate(b.leg_r, s.leg_r, wave),           animate(b.head_yaw, s.head_yaw, wave),
        animate(b.head_pitch, s.head_pitch, wave), animate(b.sink, s.sink, wave),
    };
  }
  return std::nullopt;
}

}  // namespace vexa_core::character
