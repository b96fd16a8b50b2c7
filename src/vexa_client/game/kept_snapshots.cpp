// The kept snapshots' budget: what a snapshot's storage holds, and the
// dropping and reuse of the oldest.

#include "vexa_client/game/kept_snapshots.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vexa_client::game {
namespace {

// A short text lives inside the string itself and holds nothing beyond it.
std::size_t heap_bytes(const std::string& text) {
  // A text stored inline has its data pointer inside the string object's own bytes and owns no
  // further storage. A text on the heap counts its capacity plus one byte for the terminator:
  // capacity 40 counts 41.
  const char* inside = reinterpret_cast<const char*>(&text);
  const bool in_place = text.data() >= inside && text.data() < inside + sizeof(text);
  return in_place ? 0 : text.capacity() + 1;
}

std::size_t heap_bytes(const std::optional<std::string>& text) { return text ? heap_bytes(*text) : 0; }

std::size_t heap_bytes(const vexa_core::world::Scalar& value) {
  return value.is_text() ? heap_bytes(value.as_text()) : 0;
}

std::size_t heap_bytes(const vexa_net::InventoryEntry& entry) { return heap_bytes(entry.kind); }

std::size_t heap_bytes(const std::pair<std::string, vexa_core::world::Scalar>& entry) {
  return heap_bytes(entry.first) + heap_bytes(entry.second);
}

// Declared ahead because the overloads below count the lists inside a player's or an object's
// state, while its own definition needs entries_bytes.
template <class T>
std::size_t heap_bytes(const std::vector<T>& list);

std::size_t heap_bytes(const vexa_net::PlayerState& player) {
  return heap_bytes(player.name) + heap_bytes(player.data) + heap_bytes(player.inventory) +
         (player.held ? heap_bytes(player.held->needs) : 0) + (player.pose ? heap_bytes(player.pose->name) : 0);
}

std::size_t heap_bytes(const vexa_net::ObjectState& object) { return heap_bytes(object.name) + heap_bytes(object.rig); }

// A transform entry owns nothing beyond its slot, which the list's capacity already counts.
std::size_t heap_bytes(const std::pair<NetId, vexa_core::world::Transform>&) { return 0; }

template <class T>
std::size_t entries_bytes(std::span<const T> entries) {
  std::size_t bytes = 0;
  for (const T& entry : entries) bytes += heap_bytes(entry);
  return bytes;
}

// A list at its capacity: slots past its size hold nothing further.
template <class T>
std::size_t heap_bytes(const std::vector<T>& list) {
  return list.capacity() * sizeof(T) + entries_bytes(std::span<const T>(list));
}

std::size_t kept_bytes(const Ring<Snapshot>& kept) {
  std::size_t bytes = 0;
  for (const Snapshot& snapshot : kept) bytes += snapshot.bytes;
  return bytes;
}

}  // namespace

std::size_t storage_bytes(const Snapshot& snapshot) {
  return sizeof(Snapshot) + heap_bytes(snapshot.transforms) + heap_bytes(snapshot.objects) +
         heap_bytes(snapshot.players);
}

std::size_t storage_bytes(std::span<const std::pair<NetId, vexa_core::world::Transform>> transforms,
                          std::span<const vexa_net::ObjectState> objects,
                          std::span<const vexa_net::PlayerState> players) {
  // Counts the lists at their sizes rather than their capacities, as the estimate for a snapshot
  // still to be built from them.
  return sizeof(Snapshot) + transforms.size_bytes() + objects.size_bytes() + entries_bytes(objects) +
         players.size_bytes() + entries_bytes(players);
}

Snapshot make_room_for_snapshot(Ring<Snapshot>& kept, std::size_t incoming_bytes) {
  // Dropped storage is handed on only up to the larger of the fixed reuse size and twice the
  // incoming size. For 5 MB incoming, any dropped snapshot of up to 10 MB is reused.
  const std::size_t reusable = std::max(reused_snapshot_bytes, 2 * incoming_bytes);
  std::size_t bytes = kept_bytes(kept);
  Snapshot spare;
  // The count cap may empty the ring, but the byte budget stops once two remain. A later reusable
  // drop replaces an earlier spare, whose storage is then freed.
  while (kept.size() >= max_snapshots || (kept.size() >= 2 && bytes + incoming_bytes > max_kept_snapshot_bytes)) {
    Snapshot dropped = std::move(kept.front());
    kept.pop_front();
    bytes -= dropped.bytes;
    if (dropped.bytes <= reusable) spare = std::move(dropped);  // else its storage is given back here
  }
  return spare;
}

void keep_snapshot(Ring<Snapshot>& kept, Snapshot snapshot) {
  snapshot.bytes = storage_bytes(snapshot);
  kept.push_back(std::move(snapshot));
  std::size_t bytes = kept_bytes(kept);
  // The two newest always stay, however large: two snapshots of 100 MB each are both kept.
  while (kept.size() > 2 && bytes > max_kept_snapshot_bytes) {
    bytes -= kept.front().bytes;
    Snapshot dropped = std::move(kept.front());  // its storage is given back
    kept.pop_front();
  }
}

}  // namespace vexa_client::game
