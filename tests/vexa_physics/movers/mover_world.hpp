#pragma once
// A tiny world for mover scenarios: a physics world with boxes, one body moved
// through step_body each tick, and optionally one liquid volume whose medium is
// found the way the simulation finds it (or a fixed medium, to pin a fraction).

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/world/character_state.hpp"
#include "vexa_core/world/player_input.hpp"
#include "vexa_physics/physics_world.hpp"

namespace vexa_physics::movers_test {

using vexa_core::Vec2;
using vexa_core::Vec3;
using vexa_core::body::BodyKind;
using vexa_core::body::BodyParams;
using vexa_core::body::Collider;
using vexa_core::liquid::LiquidParams;
using vexa_core::world::CharacterState;
using vexa_core::world::PlayerInput;

// Test tables name each row; a failing row prints its name, not its bytes.
template <class Row>
requires requires(const Row& row, std::ostream& out) { out << row.name; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

inline constexpr float tick_seconds = 1.0F / 60.0F;
// Movers keep a skin of 0.02 m to the ground they stand on.
inline constexpr float rest_gap = 0.02F;

// An axis-aligned liquid box.
struct LiquidVolume {
  Vec3 centre;
  Vec3 size;
  LiquidParams params;
  float top() const { return centre.y + size.y / 2.0F; }
};

// The liquid around a body in one volume: inside it in x and z, and overlapping
// it in height with its lowest point at most 0.1 m above the surface; the
// fraction is the share of the body's height below the surface.
inline Medium medium_in(const LiquidVolume& volume, const BodyParams& params, float scale, Vec3 position) {
  const float half = scale * params.collider.vertical_half_extent();
  const float top = volume.top();
  const float bottom = volume.centre.y - volume.size.y / 2.0F;
  const bool inside_xz = std::fabs(position.x - volume.centre.x) <= volume.size.x / 2.0F &&
                         std::fabs(position.z - volume.centre.z) <= volume.size.z / 2.0F;
  if (!inside_xz || position.y - half - 0.1F > top || position.y + half < bottom) return Medium{};
  Medium medium;
  medium.surface = top;
  medium.fraction = std::clamp((top - (position.y - half)) / std::max(2.0F * half, 0.001F), 0.0F, 1.0F);
  medium.liquid = MediumLiquid{vexa_core::world::NetId{99}, volume.params};
  return medium;
}

// A medium pinned to a surface height and fraction, whatever the position.
inline Medium fixed_medium(float surface, float fraction, const LiquidParams& params) {
  return Medium{surface, fraction, MediumLiquid{vexa_core::world::NetId{99}, params}};
}

// The walker body of a fresh player.
inline BodyParams walker_body() { return BodyParams{}; }

inline BodyParams mount_body(float climb, float turn) {
  BodyParams params;
  params.kind = BodyKind::Mount;
  params.climb = climb;
  params.turn = turn;
  return params;
}

inline BodyParams vehicle_body(BodyKind kind, float speed, float accel, float turn, float climb, Vec3 half_extents) {
  BodyParams params;
  params.kind = kind;
  params.speed = speed;
  params.accel = accel;
  params.turn = turn;
  params.climb = climb;
  params.collider = Collider::box(half_extents);
  params.swims = false;
  params.hands = false;
  return params;
}

inline bool is_vehicle(BodyKind kind) { return kind != BodyKind::Walker && kind != BodyKind::Mount; }

struct MoverWorld {
  PhysicsWorld world;
  Body body{};
  CharacterState state;
  BodyParams params;
  Traits traits;
  std::optional<LiquidVolume> liquid;
  std::optional<Medium> pinned_medium;  // overrides the liquid volume
  std::optional<Body> ground;           // what the last tick stood on

  // A body of the given parameters at `position`; a vehicle body gets the
  // vehicle role, as a driver's character does.
  explicit MoverWorld(BodyParams body_params, Vec3 position = {0.0F, 0.0F, 0.0F}) : params(body_params) {
    body = world.add_character(position, vexa_core::world::PlayerId{1}).value();
    world.set_body_collider(body, params, 1.0F);
    if (is_vehicle(params.kind)) world.set_body_role(body, BodyRole::Vehicle);
    state.position = position;
  }

  float scale() const { return clamped_scale(traits.scale); }

  // A new scale trait rebuilds the collider, as the simulation does.
  void set_scale(float scale_trait) {
    traits.scale = scale_trait;
    world.set_body_collider(body, params, scale());
  }

  // Half the body's height at its scale.
  float half_height() const { return scale() * params.collider.vertical_half_extent(); }

  // A static box given by its lower and upper corners.
  Body add_box(Vec3 low, Vec3 high) {
    vexa_core::world::Transform transform;
    transform.translation = {(low.x + high.x) / 2.0F, (low.y + high.y) / 2.0F, (low.z + high.z) / 2.0F};
    transform.scale = {high.x - low.x, high.y - low.y, high.z - low.z};
    return world.add_static_box(transform).value();
  }

  // A wide floor whose top is at `top`.
  Body add_floor(float top = 0.0F) { return add_box({-200.0F, top - 2.0F, -200.0F}, {200.0F, top, 200.0F}); }

  // Places the body at rest on a floor whose top is at `floor_top`.
  void stand_at(float x, float z, float floor_top = 0.0F) {
    state.position = {x, floor_top + half_height() + rest_gap, z};
    state.grounded = true;
    state.vertical_speed = 0.0F;
    world.teleport_character(body, state.position);
    world.step();
  }

  Medium medium() const {
    if (pinned_medium) return *pinned_medium;
    if (liquid) return medium_in(*liquid, params, scale(), state.position);
    return Medium{};
  }

  // One tick: the mover, then the engine step that applies the committed pose.
  void tick(const PlayerInput& input = {}, bool carried = false) {
    ground = world.step_body(body, state, input, params, traits, medium(), carried);
    world.step();
  }

  void run(int ticks, const PlayerInput& input = {}) {
    for (int i = 0; i < ticks; ++i) tick(input);
  }

  // The forward speed of a vehicle along its heading.
  float forward_speed() const {
    return state.velocity.x * std::sin(state.heading) + state.velocity.y * std::cos(state.heading);
  }

  void set_forward_speed(float speed) {
    state.velocity = {speed * std::sin(state.heading), speed * std::cos(state.heading)};
  }
};

inline PlayerInput moving(float x, float z) {
  PlayerInput input;
  input.move = {x, z};
  return input;
}

inline PlayerInput jumping() {
  PlayerInput input;
  input.jump = true;
  return input;
}

inline PlayerInput descending() {
  PlayerInput input;
  input.descend = true;
  return input;
}

// Vehicle controls: steer right positive, throttle forward positive.
inline PlayerInput driving(float steer, float throttle) {
  PlayerInput input;
  input.stick = {steer, throttle};
  return input;
}

}  // namespace vexa_physics::movers_test
