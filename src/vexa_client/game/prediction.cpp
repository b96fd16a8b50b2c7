// The pure rules of online motion: the server clock, the time scale,
// interpolation between snapshots and the own character's smoothed view.

#include "vexa_client/game/prediction.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "vexa_core/time/fixed_step.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/math/vec_ops.hpp"

namespace vexa_client::game {

namespace {

// Binary search that relies on the transforms being sorted by ascending NetId; an id that is not
// present yields null.
const vexa_core::world::Transform* find_transform(const Snapshot& snapshot, NetId id) {
  const auto& list = snapshot.transforms;
  const auto at = std::lower_bound(list.begin(), list.end(), id,
                                   [](const auto& entry, NetId wanted) { return entry.first < wanted; });
  return at != list.end() && at->first == id ? &at->second : nullptr;
}

}  // namespace

double smoothed_clock_offset(std::optional<double> previous, std::uint64_t server_tick, double clock) {
  const double observed = static_cast<double>(server_tick) - clock;
  // With no previous estimate, or a jump of 60 ticks or more, the observation is taken as is.
  // Otherwise the estimate moves 10% of the way, e.g. previous 100 and observed 110 give 101.
  if (previous && std::abs(observed - *previous) < clock_reset_ticks) {
    return *previous + (observed - *previous) * clock_smoothing;
  }
  return observed;
}

float smoothed_backlog(std::optional<float> previous, std::int8_t reported) {
  const auto b = static_cast<float>(reported);
  // The first report is taken whole; each later one moves 10% toward the report, e.g. 2.0 then 5
  // gives 2.3.
  return previous ? *previous + (b - *previous) * backlog_smoothing : b;
}

float time_scale_for(float backlog) {
  // Short of the target the clock runs fast by 3% per missing input, up to 12%; above it, slow by
  // 1.5% per extra input, down to 3%. E.g. backlog 0 gives 1.06, backlog 5 gives 0.97, and exactly
  // 2 gives 1.0.
  const float missing = target_backlog - backlog;
  if (missing > 0.0F) return 1.0F + std::min(0.03F * missing, 0.12F);
  return 1.0F + std::max(0.015F * missing, -0.03F);
}

std::optional<vexa_core::world::Transform> Interpolation::moved(NetId id) const {
  const vexa_core::world::Transform* end = find_transform(*to, id);
  if (end == nullptr) return std::nullopt;
  const vexa_core::world::Transform* start = find_transform(*from, id);
  // An object new in `to` has no earlier pose, so it is drawn at its end pose without motion.
  if (start == nullptr) start = end;
  vexa_core::world::Transform result;
  result.rotation = vexa_core::from_glm(
      glm::slerp(vexa_core::to_glm(start->rotation), vexa_core::to_glm(end->rotation), alpha));
  result.translation = vexa_core::mix(start->translation, end->translation, alpha);
  result.scale = end->scale;
  return result;
}

void advance_own_view(OwnView& view, Vec3 now, bool grounded_now, bool on_mover) {
  if (vexa_core::length(now - view.position) > snap_distance) {
    view.prev_position = now;  // a teleport is shown at once
    view.step_offset = 0.0F;
  }
  // The stair offset decays by at most max(15·|offset|, 2) per second. Clamping by the offset
  // itself lets it reach zero but never cross it.
  const float limit = std::max(15.0F * std::abs(view.step_offset), 2.0F) * vexa_core::time::tick_seconds;
  view.step_offset -= std::clamp(view.step_offset, -limit, limit);
  // Only a height change between two grounded ticks, off a mover, counts, so jumps, falls and
  // riding platforms add no offset.
  if (!on_mover && view.grounded && grounded_now) {
    const float dy = now.y - view.position.y;
    // A step up a stair is drawn as a smooth rise instead of a jump.
    if (std::abs(dy) > min_stair_step) {
      // Subtracting dy keeps the drawn height where it was, to be eased in afterwards; e.g. a 0.2
      // rise makes the offset -0.2, within ±0.35.
      view.step_offset = std::clamp(view.step_offset - dy, -max_stair_offset, max_stair_offset);
    }
  }
  view.grounded = grounded_now;
  view.position = now;
}

void reconcile_own_view(OwnView& view, Vec3 predicted) {
  if (!view.ready) {
    // The first prediction starts the view at rest there, with no correction, and marks it ready.
    view = OwnView{predicted, predicted, {}, 0.0F, 0.0F, false, true};
    return;
  }
  // Both tick endpoints shift by the jump and the correction takes it back, so the drawn position
  // stays put; e.g. a 0.5 jump forward adds -0.5 to the correction.
  const Vec3 moved = predicted - view.position;
  view.prev_position += moved;
  view.position = predicted;
  view.correction -= moved;
  if (vexa_core::length(view.correction) > snap_distance) view.correction = {};
}

Vec3 smoothed_position(const OwnView& view, float fraction) {
  Vec3 result = vexa_core::mix(view.prev_position, view.position, fraction) + view.correction;
  result.y += view.prev_step_offset * (1.0F - fraction) + view.step_offset * fraction;
  return result;
}

}  // namespace vexa_client::game
