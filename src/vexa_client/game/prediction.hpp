#pragma once
// Online motion: server snapshots are buffered and everything but the own
// character is drawn 7 ticks behind the estimated server time, between the
// two snapshots around that moment. The own character is predicted locally,
// reset to the server's state on each snapshot with the unacknowledged
// inputs replayed, and the jump is hidden by a decaying correction. The
// pure rules of it live here so they can be tested alone.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_net/object_state.hpp"
#include "vexa_net/player_state.hpp"

namespace vexa_client::game {

using vexa_core::Vec3;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;

inline constexpr double interpolation_delay_ticks = 7.0;
inline constexpr std::size_t max_snapshots = 40;
inline constexpr std::size_t max_pending_inputs = 120;
// A clock estimate this far off is replaced rather than smoothed.
inline constexpr double clock_reset_ticks = 60.0;
inline constexpr double clock_smoothing = 0.1;
inline constexpr float backlog_smoothing = 0.1F;
// Inputs the client keeps waiting at the server, so that a late packet never
// leaves the server without one.
inline constexpr float target_backlog = 2.0F;
inline constexpr float correction_decay_rate = 12.0F;  // per second
// A correction or a step longer than this is shown at once, not smoothed.
inline constexpr float snap_distance = 3.0F;
inline constexpr float max_stair_offset = 0.35F;
inline constexpr float min_stair_step = 0.002F;

// One accepted server snapshot.
struct Snapshot {
  std::vector<std::pair<NetId, vexa_core::world::Transform>> transforms;  // ascending NetId, as received
  std::vector<vexa_net::ObjectState> objects;  // the server's objects, by NetId
  std::vector<vexa_net::PlayerState> players;  // the other players, by character NetId
  std::uint64_t tick = 0;
  std::size_t bytes = 0;  // what its storage held when it was kept (kept_snapshots.hpp)
};

// The two snapshots around the render tick.
struct Interpolation {
  const Snapshot* from = nullptr;
  const Snapshot* to = nullptr;
  double tick = 0.0;
  float alpha = 0.0F;

  // The object's pose at the render tick; none when `to` lacks it.
  std::optional<vexa_core::world::Transform> moved(NetId id) const;
};

// The own character between ticks: predicted positions before and after the
// last tick, the correction still hidden, and the stair offsets.
struct OwnView {
  Vec3 prev_position;
  Vec3 position;
  Vec3 correction;
  float prev_step_offset = 0.0F;
  float step_offset = 0.0F;
  bool grounded = false;
  bool ready = false;
};

// Server tick minus local clock after one more snapshot at `server_tick`.
double smoothed_clock_offset(std::optional<double> previous, std::uint64_t server_tick, double clock);
// The smoothed count of own inputs waiting at the server.
float smoothed_backlog(std::optional<float> previous, std::int8_t reported);
// The rate of local time that brings the backlog towards its target.
float time_scale_for(float backlog);

// The render tick and its snapshots; `snapshots` oldest first.
template <class Snapshots>
std::optional<Interpolation> interpolate(const Snapshots& snapshots, std::optional<double> clock_offset, double clock);

// The own view after a tick that moved the character to `now`; `on_mover`
// when it stands on a moving object.
void advance_own_view(OwnView& view, Vec3 now, bool grounded_now, bool on_mover);
// A new prediction `predicted` from a snapshot, the old one kept hidden.
void reconcile_own_view(OwnView& view, Vec3 predicted);
// Where the own character is drawn; `fraction` of the next tick accumulated.
Vec3 smoothed_position(const OwnView& view, float fraction);

template <class Snapshots>
std::optional<Interpolation> interpolate(const Snapshots& snapshots, std::optional<double> clock_offset,
                                         double clock) {
  if (!clock_offset || snapshots.empty()) return std::nullopt;
  const double oldest = static_cast<double>(snapshots.front().tick);
  const double newest = static_cast<double>(snapshots.back().tick);
  double t = *clock_offset + clock - interpolation_delay_ticks;
  t = t < oldest ? oldest : (t > newest ? newest : t);
  std::size_t to = 0;
  while (to + 1 < snapshots.size() && static_cast<double>(snapshots[to].tick) < t) ++to;
  const std::size_t from = to == 0 ? 0 : to - 1;
  Interpolation result{&snapshots[from], &snapshots[to], t, 1.0F};
  const double span = static_cast<double>(snapshots[to].tick) - static_cast<double>(snapshots[from].tick);
  if (span > 0.0) result.alpha = static_cast<float>((t - static_cast<double>(snapshots[from].tick)) / span);
  return result;
}

}  // namespace vexa_client::game
