#pragma once
// Which snapshots the game view keeps for interpolation: the newest 40, as
// long as they fit a byte budget together. A server may send snapshots of any
// size, each with a new tick; kept by count alone, 40 of them holding a crowd
// of 200,000 players would take gigabytes. Past the budget the oldest go, but
// never the two newest, between which the render tick mostly falls.

#include <cstddef>
#include <span>

#include "vexa_client/game/prediction.hpp"
#include "vexa_client/game/ring.hpp"

namespace vexa_client::game {

// What the kept snapshots hold together at most, beyond the two newest. A
// frame draws at most 256 other characters and 4,096 objects; a snapshot of a
// world that size takes about 1 MB decoded (a player's state some 500 bytes,
// an object's some 200), so forty of them fit with room for their texts. A
// crowd past that is kept for fewer ticks: interpolation needs the newest few.
inline constexpr std::size_t max_kept_snapshot_bytes = std::size_t{64} << 20;
// A dropped snapshot's storage is reused for the next up to this size, or up
// to twice the next's, so that a steady stream allocates nothing once warm
// while a crowd's storage, once past, is given back instead of handed on.
inline constexpr std::size_t reused_snapshot_bytes = max_kept_snapshot_bytes / max_snapshots;

// The bytes a snapshot's storage holds: its lists at their capacities and
// the texts and lists inside their entries.
std::size_t storage_bytes(const Snapshot& snapshot);
// The same for the lists a snapshot is made of.
std::size_t storage_bytes(std::span<const std::pair<NetId, vexa_core::world::Transform>> transforms,
                          std::span<const vexa_net::ObjectState> objects,
                          std::span<const vexa_net::PlayerState> players);

// Drops the oldest kept snapshots until one of `incoming_bytes` more fits
// (in count and, beyond the newest kept, in bytes), and answers the storage
// to build it in: the last one dropped when it is of a reusable size.
Snapshot make_room_for_snapshot(Ring<Snapshot>& kept, std::size_t incoming_bytes);
// Keeps `snapshot` as the newest, its size measured, then drops the oldest
// while more than two are kept beyond the budget.
void keep_snapshot(Ring<Snapshot>& kept, Snapshot snapshot);

}  // namespace vexa_client::game
