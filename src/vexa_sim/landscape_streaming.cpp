// The landscape near the players gets physics bodies, loaded and unloaded as
// they move; per-object changes live in overrides beside the shared tiers.

#include <algorithm>
#include <numeric>
#include <tuple>

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

// Chunks within this many chunks of a player are loaded ...
constexpr std::int32_t load_radius = 2;
// ... and stay loaded until no player is within this many.
constexpr std::int32_t keep_radius = 3;

void sort_unique(std::vector<ChunkKey>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

vexa_core::world::Transform box_of(const LandscapeObject& object) {
  return vexa_core::world::Transform{object.position, object.rotation, object.size};
}

}  // namespace

Landscape& Simulation::own_landscape() {
  // Copy on write: other holders of the shared landscape keep the old one.
  if (landscape.use_count() != 1) landscape = std::make_shared<const Landscape>(*landscape);
  return const_cast<Landscape&>(*landscape);
}

Landscape& Simulation::landscape_mut() {
  ++landscape_generation;
  return own_landscape();
}

Landscape& Simulation::far_mut() {
  ++landscape_generation;
  if (far.use_count() != 1) far = std::make_shared<const Landscape>(*far);
  return const_cast<Landscape&>(*far);
}

void Simulation::set_coarse(std::vector<LandscapeObject> objects) {
  ++landscape_generation;
  coarse = std::make_shared<const std::vector<LandscapeObject>>(std::move(objects));
}

std::optional<NetId> Simulation::landscape_id(std::string_view name) const {
  const auto id = landscape->id_of(name);
  if (!id) return std::nullopt;
  if (const LandscapeOverride* entry = landscape_override(*id); entry != nullptr && entry->removed) {
    return std::nullopt;
  }
  return id;
}

const LandscapeOverride* Simulation::landscape_override(NetId id) const {
  const auto found = landscape_overrides.find(id);
  return found == landscape_overrides.end() ? nullptr : &found->second;
}

LandscapeOverride& Simulation::override_for(NetId id) { return landscape_overrides[id]; }

void Simulation::settle_override(NetId id) {
  if (const auto found = landscape_overrides.find(id); found != landscape_overrides.end() && found->second.is_default()) {
    landscape_overrides.erase(found);
  }
}

bool Simulation::should_have_body(const LandscapeObject& object) const {
  if (!object.solid) return false;
  const LandscapeOverride* entry = landscape_override(object.id);
  return entry == nullptr || (!entry->passable && !entry->removed);
}

void Simulation::make_chunk_bodies(ChunkKey key) {
  auto& bodies = chunk_bodies[key];
  const auto* chunk = landscape->chunk(key);
  if (chunk == nullptr) return;
  for (const LandscapeObject& object : chunk->objects) {
    if (!should_have_body(object)) continue;
    if (const auto body = physics.add_static_box(box_of(object))) bodies.emplace_back(object.id, *body);
  }
  // Sorted by NetId, so that a snapshot's hundreds of overrides each find their
  // body quickly; a repeated id keeps its objects' order. Stable through an
  // ordinary sort of the positions: the library's stable sort takes its buffer
  // through a routine C++17 deprecated, which clang reports from inside it.
  std::vector<std::size_t> order(bodies.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    return std::tie(bodies[a].first, a) < std::tie(bodies[b].first, b);
  });
  std::vector<std::pair<NetId, vexa_physics::Body>> sorted;
  sorted.reserve(bodies.size());
  for (const std::size_t position : order) sorted.push_back(bodies[position]);
  bodies = std::move(sorted);
}

void Simulation::activate_landscape() {
  if (landscape->chunk_count() == 0) return;
  Scratch& s = scratch_;
  s.player_chunks.clear();
  for (const auto& [id, slot] : players) {
    if (const Character* character = world.entities.get<Character>(slot.character)) {
      s.player_chunks.push_back(cell_of(character->state.position));
    }
  }
  // The loaded set follows only from the players' chunks and the landscape:
  // while neither changed there is nothing to do (and nothing to allocate).
  if (s.player_chunks == s.last_player_chunks && s.last_streamed_generation == landscape_generation) return;
  s.last_player_chunks = s.player_chunks;
  s.last_streamed_generation = landscape_generation;

  s.load.clear();
  s.keep.clear();
  for (const ChunkKey key : s.player_chunks) {
    landscape->around(key, load_radius, s.near);
    s.load.insert(s.load.end(), s.near.begin(), s.near.end());
    landscape->around(key, keep_radius, s.near);
    s.keep.insert(s.keep.end(), s.near.begin(), s.near.end());
  }
  sort_unique(s.load);
  sort_unique(s.keep);

  s.unload.clear();
  for (const auto& [key, bodies] : chunk_bodies) {
    if (!std::binary_search(s.keep.begin(), s.keep.end(), key)) s.unload.push_back(key);
  }
  for (const ChunkKey key : s.unload) {
    for (const auto& [id, body] : chunk_bodies[key]) physics.remove_body(body);
    chunk_bodies.erase(key);
  }
  for (const ChunkKey key : s.load) {
    if (!chunk_bodies.contains(key) && landscape->chunk(key) != nullptr) make_chunk_bodies(key);
  }
}

void Simulation::refresh_landscape_body(NetId id) {
  const auto located = landscape->locate(id);
  if (!located) return;
  const auto loaded = chunk_bodies.find(located->key);
  if (loaded == chunk_bodies.end()) return;
  auto& bodies = loaded->second;
  const bool wanted = should_have_body(*located->object);
  const auto entry = std::ranges::lower_bound(bodies, id, {}, &std::pair<NetId, vexa_physics::Body>::first);
  if (entry != bodies.end() && entry->first == id) {
    if (wanted) return;
    physics.remove_body(entry->second);
    bodies.erase(entry);
    return;
  }
  if (!wanted) return;
  if (const auto body = physics.add_static_box(box_of(*located->object))) bodies.emplace(entry, id, *body);
}

void Simulation::unload_chunks(const std::vector<ChunkKey>& keys) {
  for (const ChunkKey key : keys) {
    if (const auto loaded = chunk_bodies.find(key); loaded != chunk_bodies.end()) {
      for (const auto& [id, body] : loaded->second) physics.remove_body(body);
      chunk_bodies.erase(loaded);
    }
    ++landscape_generation;
    own_landscape().remove_chunk(key);
  }
}

}  // namespace vexa_sim
