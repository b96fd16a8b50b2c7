// The walker mover. On land (and wading) it sweeps with the walk controller and
// snaps to the ground; in deep enough liquid it swims with the free controller,
// floating towards a depth just under the surface unless the player climbs,
// dives or leaps out.

#include "vexa_physics/movers/walker.hpp"

#include <algorithm>
#include <cmath>

#include "vexa_physics/movers/mover_math.hpp"

namespace vexa_physics::bodies::walker {
namespace {

using vexa_core::Vec3;
using vexa_core::body::BodyKind;
using vexa_core::liquid::LiquidParams;
using vexa_core::world::CharacterState;
using namespace vexa_physics::movers;

// Two thresholds, so that a swimmer at the edge does not flicker in and out.
constexpr float start_swimming = 0.6F;
constexpr float keep_swimming = 0.45F;
constexpr float walker_jump_speed = 7.0F;
constexpr float mount_min_turn_rate = 0.1F;   // rad/s
constexpr float mount_turn_dead_zone = 0.1F;  // movement length below which a mount keeps its facing
constexpr float carried_lift = 0.01F;         // lets a carried sweep start clear of its platform
constexpr float fully_submerged = 0.95F;
constexpr float swim_depth_share = 0.1F;  // of the scaled body height, below the surface
constexpr float surface_band = 0.05F;     // below the target depth, jump swims up instead of leaping
constexpr float swim_smoothing = 1.0F / 6.0F;
constexpr float idle_diver_rise = 0.3F;  // share of the swim speed an idle diver rises at
constexpr float settle_gain = 6.0F;      // per metre off the target depth, times buoyancy
constexpr float blocked_tolerance = 0.0001F;
constexpr float entry_speed_share = 0.3F;  // of the falling speed kept on entering the water
constexpr float entry_fastest_sink = -2.0F;

float length(vexa_core::Vec2 v) { return std::hypot(v.x, v.y); }

bool may_swim(const MoverContext& context, const LiquidParams& liquid) {
  return context.traits.swim.value_or(liquid.swim);
}

bool may_dive(const MoverContext& context, const LiquidParams& liquid) {
  return context.traits.dive.value_or(liquid.dive);
}

std::optional<Body> swim(PhysicsWorld& world, CharacterState& state, const MoverContext& context,
                         const LiquidParams& liquid) {
  const auto& input = context.input;
  const float lift = std::max(liquid.buoyancy, 0.1F);
  const float swim_speed = trait_multiplier(context.traits.speed) * liquid.swim_speed;
  const bool dive_allowed = may_dive(context, liquid);
  const float target_depth = context.medium.surface - swim_depth_share * full_height(context.params, context.scale);
  const bool submerged = context.medium.fraction >= fully_submerged;
  const float y = state.position.y;

  float vy = state.vertical_speed;
  if (!state.swimming) vy = std::max(entry_speed_share * vy, entry_fastest_sink);
  state.grounded = false;
  state.swimming = true;

  float along_x = input.move.x * swim_speed;
  float along_z = input.move.y * swim_speed;
  if (input.jump && ((submerged && dive_allowed) || y < target_depth - surface_band)) {
    vy += (swim_speed - vy) * swim_smoothing;
  } else if (input.jump) {
    vy = trait_multiplier(context.traits.jump) * walker_jump_speed;  // leap out at the surface
  } else if (input.descend && dive_allowed) {
    vy += (-swim_speed - vy) * swim_smoothing;
  } else if (submerged && dive_allowed) {
    // Swim along the view; an idle diver rises slowly.
    const float pitch_cos = std::cos(input.pitch);
    along_x *= pitch_cos;
    along_z *= pitch_cos;
    const float move_length = length(input.move);
    float goal = std::sin(input.pitch) * move_length * swim_speed;
    if (move_length < 0.1F) goal += idle_diver_rise * swim_speed;
    vy += (goal - vy) * swim_smoothing;
  } else {
    // Float towards the swimming depth from above as well as from below: keeping
    // an upward speed above it would carry the swimmer out of the water and let
    // it bob there forever.
    const float settle = std::clamp(settle_gain * lift * (target_depth - y), -swim_speed, swim_speed);
    vy += (settle - vy) * swim_smoothing;
  }

  const Vec3 wanted{along_x * tick_seconds, vy * tick_seconds, along_z * tick_seconds};
  const Movement movement = world.sweep(free_controller, context.body, context.shape, Pose{state.position, {}}, wanted);
  if (std::fabs(movement.translation.y - wanted.y) > blocked_tolerance) vy = 0.0F;

  state.vertical_speed = vy;
  state.position.x += movement.translation.x;
  state.position.y += movement.translation.y;
  state.position.z += movement.translation.z;
  state.velocity = {};
  state.platform.reset();
  world.commit(context.body, state.position, state.heading);
  return std::nullopt;
}

std::optional<Body> walk(PhysicsWorld& world, CharacterState& state, const MoverContext& context, bool was_swimming) {
  const auto& input = context.input;
  const auto& params = context.params;
  const float fraction = context.medium.fraction;
  const LiquidParams* liquid = context.medium.in_liquid() ? &context.medium.liquid->params : nullptr;
  const bool is_mount = params.kind == BodyKind::Mount;

  // Wading slows the walker the deeper it stands.
  const float wading = liquid != nullptr ? 1.0F / (liquid->drag * fraction + 1.0F) : 1.0F;

  float vy = state.vertical_speed;
  if (state.grounded && input.jump) {
    const float jump_speed = is_mount ? std::max(params.climb, walker_jump_speed) : walker_jump_speed;
    vy = (1.0F - 0.5F * fraction) * trait_multiplier(context.traits.jump) * jump_speed;
  }

  if (is_mount && length(input.move) > mount_turn_dead_zone) {
    const float target = std::atan2(input.move.x, input.move.y);
    const float most = std::max(params.turn, mount_min_turn_rate) * tick_seconds;
    state.heading += std::clamp(reduce_angle(target - state.heading), -most, most);
  }

  if (state.grounded && vy <= 0.0F) {
    vy = 0.0F;
  } else if (fraction > 0.0F && liquid != nullptr && !was_swimming) {
    vy = liquid_gravity(vy, liquid->buoyancy, liquid->drag, fraction);
  } else {
    vy -= gravity_per_tick;
  }

  const float speed = wading * trait_multiplier(context.traits.speed) * params.speed;
  const Vec3 wanted{input.move.x * speed * tick_seconds, vy * tick_seconds, input.move.y * speed * tick_seconds};
  Vec3 start = state.position;
  if (context.carried && state.grounded && vy <= 0.0F) start.y += carried_lift;
  const Movement movement = world.sweep(walk_controller, context.body, context.shape, Pose{start, {}}, wanted);

  if (vy > 0.0F && movement.translation.y < 0.5F * wanted.y) vy = 0.0F;  // head hit something
  state.grounded = movement.grounded;
  if (vy < 0.0F && state.grounded) vy = 0.0F;
  state.vertical_speed = vy;
  state.position.x += movement.translation.x;
  state.position.y += movement.translation.y;
  state.position.z += movement.translation.z;
  state.velocity = {};

  std::optional<Body> ground;
  if (state.grounded && vy <= 0.0F) {
    const GroundSnap snap = world.ground_snap(context.body, context.shape, state.position);
    state.position.y += snap.correction;
    ground = snap.ground;
  }
  world.commit(context.body, state.position, state.heading);
  return ground;
}

}  // namespace

std::optional<Body> step(PhysicsWorld& world, CharacterState& state, const MoverContext& context) {
  const bool was_swimming = state.swimming;
  const Medium& medium = context.medium;
  if (medium.in_liquid()) {
    const LiquidParams& liquid = medium.liquid->params;
    const float threshold = was_swimming ? keep_swimming : start_swimming;
    if (medium.fraction >= threshold && context.params.swims && may_swim(context, liquid)) {
      return swim(world, state, context, liquid);
    }
  }
  state.swimming = false;
  return walk(world, state, context, was_swimming);
}

}  // namespace vexa_physics::bodies::walker
