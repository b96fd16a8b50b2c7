/*
 * Validates movement bodies: is_sane checks each scalar field against fixed ranges and visits the
 * collider with ColliderSane to check the capsule or box dimensions.
 * Collider::vertical_half_extent gives the half height of either shape.
 */
#include "vexa_core/body/body_params.hpp"

#include <cmath>

namespace vexa_core::body {
namespace {

// Comparisons are false for NaN, so every check also refuses NaN; the finite
// bounds refuse infinities.
bool within(float value, float low, float high) { return value >= low && value <= high; }

constexpr float max_speed = 60.0F;
constexpr float max_accel = 60.0F;
constexpr float max_turn = 10.0F;
constexpr float max_climb = 30.0F;
constexpr float min_eye_height = -2.0F;
constexpr float max_eye_height = 5.0F;
constexpr float min_box_half_extent = 0.05F;
constexpr float max_box_half_extent = 10.0F;
constexpr float max_capsule_half_height = 5.0F;
constexpr float min_capsule_radius = 0.05F;
constexpr float max_capsule_radius = 5.0F;

struct ColliderSane {
  bool operator()(const Collider::Capsule& capsule) const {
    // A capsule may have zero half height, making it a sphere, but its radius must be at least
    // min_capsule_radius.
    return within(capsule.half_height, 0.0F, max_capsule_half_height) &&
           within(capsule.radius, min_capsule_radius, max_capsule_radius);
  }
  bool operator()(const Collider::Box& box) const {
    const Vec3 h = box.half_extents;
    return within(h.x, min_box_half_extent, max_box_half_extent) &&
           within(h.y, min_box_half_extent, max_box_half_extent) &&
           within(h.z, min_box_half_extent, max_box_half_extent);
  }
};

}  // namespace

float Collider::vertical_half_extent() const {
  // The default capsule of half height 0.5 and radius 0.4 gives 0.9.
  if (const auto* capsule = std::get_if<Capsule>(&value)) return capsule->half_height + capsule->radius;
  return std::get<Box>(value).half_extents.y;
}

// kind, swims and hands are not checked; the default walker body passes, since its zero accel,
// turn and climb lie on the lower bounds.
bool BodyParams::is_sane() const {
  return within(speed, 0.0F, max_speed) && within(accel, 0.0F, max_accel) && within(turn, 0.0F, max_turn) &&
         within(climb, 0.0F, max_climb) && within(eye_height, min_eye_height, max_eye_height) &&
         std::visit(ColliderSane{}, collider.value);
}

}  // namespace vexa_core::body
