// Objects launched along a direction, and the aim of a throw at a target.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

// A direction this short or shorter has no heading; the launch goes along −Z.
constexpr float shortest_direction = 0.001F;
// Beyond this the flight is so close to ±Z that the shortest arc is the
// identity or a half turn (cos of about 0.04 degrees).
constexpr float parallel_cosine = 0.99999976F;

vexa_core::Quat rotation_onto(Vec3 direction) {
  if (direction.z > parallel_cosine) return vexa_core::Quat{};
  if (direction.z < -parallel_cosine) return vexa_core::Quat{0.0F, 1.0F, 0.0F, 0.0F};
  // Half-way quaternion: (+Z × d, 1 + +Z·d), normalised.
  const float x = -direction.y;
  const float y = direction.x;
  const float w = 1.0F + direction.z;
  const float length = std::sqrt(x * x + y * y + w * w);
  return vexa_core::Quat{x / length, y / length, 0.0F, w / length};
}

// The unit direction of flight; huge finite components are scaled down first
// so that the length cannot overflow.
Vec3 flight_direction(Vec3 direction) {
  constexpr Vec3 fallback{0.0F, 0.0F, -1.0F};
  if (!is_finite(direction)) return fallback;
  float length = vexa_core::length(direction);
  if (!std::isfinite(length)) {
    const float largest = std::max({std::abs(direction.x), std::abs(direction.y), std::abs(direction.z)});
    direction = direction * (1.0F / largest);
    length = vexa_core::length(direction);
  } else if (length <= shortest_direction) {
    return fallback;
  }
  return direction * (1.0F / length);
}

}  // namespace

Vec3 ballistic_direction(Vec3 from, Vec3 to, float speed, float gravity) {
  const Vec3 d = to - from;
  const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
  if (horizontal < 0.001F) return d.y >= 0.0F ? Vec3{0.0F, 1.0F, 0.0F} : Vec3{0.0F, -1.0F, 0.0F};
  const float ux = d.x / horizontal;
  const float uz = d.z / horizontal;
  const float g = std::max(gravity, 0.001F);
  const float v2 = speed * speed;
  const float discriminant = v2 * v2 - g * (g * horizontal * horizontal + 2.0F * d.y * v2);
  // Out of reach: 45 degrees throws farthest.
  const float angle = discriminant < 0.0F ? std::numbers::pi_v<float> / 4.0F
                                          : std::atan((v2 - std::sqrt(discriminant)) / (g * horizontal));
  return Vec3{ux * std::cos(angle), std::sin(angle), uz * std::cos(angle)};
}

std::expected<std::size_t, std::string> Simulation::launch(std::string_view template_name, Vec3 position,
                                                           Vec3 direction, float speed, std::string_view name,
                                                           std::optional<PlayerId> owner, Scope scope) {
  const Vec3 flight = flight_direction(direction);
  const auto spawned = spawn_from_template_at(template_name, position, rotation_onto(flight), name, scope);
  if (!spawned) return spawned;
  game::RuntimeObject& object = runtime.objects[*spawned];
  object.owner = owner;
  if (object.body) {
    physics.set_velocity(*object.body, flight * speed);
    if (owner) physics.set_owner(*object.body, *owner);
  }
  return spawned;
}

}  // namespace vexa_sim
