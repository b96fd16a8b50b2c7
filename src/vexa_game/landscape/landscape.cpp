#include "vexa_game/landscape/landscape.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "vexa_core/math/saturate.hpp"

namespace vexa_game::landscape {

using vexa_core::Vec3;
using vexa_core::world::NetId;

namespace {

std::int32_t cell_coordinate(float metres) {
  return vexa_core::saturating_cast<std::int32_t>(std::floor(metres / CHUNK_SIZE));
}

// The square of cells an object of the chunk at `key` covers, its own cell
// (`home`) included; the callers skip that one. Bounds are 64-bit so that a
// loop to the largest 32-bit cell ends.
struct CoverRange {
  ChunkKey home;
  std::int64_t min_cx = 0;
  std::int64_t max_cx = -1;
  std::int64_t min_cz = 0;
  std::int64_t max_cz = -1;

  template <class Visit>
  void for_each_other_cell(Visit&& visit) const {
    for (std::int64_t cx = min_cx; cx <= max_cx; ++cx) {
      for (std::int64_t cz = min_cz; cz <= max_cz; ++cz) {
        const ChunkKey cell{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)};
        if (cell != home) visit(cell);
      }
    }
  }
};

CoverRange cover_range(ChunkKey key, const LandscapeObject& object) {
  CoverRange range;
  range.home = cell_of(object.position);
  const float reach = reach_of(object);
  if (!(reach <= MAX_COVER_REACH)) return range;  // also refuses NaN and infinity
  const Vec3& at = object.position;
  range.min_cx = std::max<std::int64_t>(cell_coordinate(at.x - reach), std::int64_t{key.cx} - MAX_COVER_CELLS);
  range.max_cx = std::min<std::int64_t>(cell_coordinate(at.x + reach), std::int64_t{key.cx} + MAX_COVER_CELLS);
  range.min_cz = std::max<std::int64_t>(cell_coordinate(at.z - reach), std::int64_t{key.cz} - MAX_COVER_CELLS);
  range.max_cz = std::min<std::int64_t>(cell_coordinate(at.z + reach), std::int64_t{key.cz} + MAX_COVER_CELLS);
  return range;
}

std::uint64_t random_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

}  // namespace

ChunkKey cell_of(Vec3 position) { return {cell_coordinate(position.x), cell_coordinate(position.z)}; }

float reach_of(const LandscapeObject& object) {
  const Vec3& size = object.size;
  return 0.5F * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
}

Landscape::Landscape() {
  const SeededHash hash{random_seed()};
  chunks_ = decltype(chunks_)(0, hash);
  by_name_ = decltype(by_name_)(0, hash);
  names_ = decltype(names_)(0, hash);
  places_ = decltype(places_)(0, hash);
  covered_ = decltype(covered_)(0, hash);
}

void Landscape::cover(ChunkKey key, const LandscapeObject& object) {
  cover_range(key, object).for_each_other_cell([&](ChunkKey cell) {
    std::vector<ChunkKey>& keys = covered_[cell];
    // The objects of one chunk arrive together, so the key is usually the last.
    if (!keys.empty() && keys.back() == key) return;
    if (std::ranges::find(keys, key) == keys.end()) keys.push_back(key);
  });
}

void Landscape::insert(std::optional<std::string> name, LandscapeObject object) {
  const ChunkKey key = cell_of(object.position);
  cover(key, object);
  auto [entry, created] = chunks_.try_emplace(key);
  Chunk& chunk = entry->second;
  if (created) chunk.key = key;

  const float reach = reach_of(object);
  const Vec3& at = object.position;
  chunk.min = {std::min(chunk.min.x, at.x - reach), std::min(chunk.min.y, at.y - reach),
               std::min(chunk.min.z, at.z - reach)};
  chunk.max = {std::max(chunk.max.x, at.x + reach), std::max(chunk.max.y, at.y + reach),
               std::max(chunk.max.z, at.z + reach)};

  places_[object.id] = Place{key, static_cast<std::uint32_t>(chunk.objects.size())};
  if (name) {
    by_name_.insert_or_assign(*name, object.id);
    names_.insert_or_assign(object.id, *name);
    chunk.names.emplace_back(object.id, std::move(*name));
  }
  chunk.objects.push_back(object);
  ++object_count_;
}

void Landscape::insert_chunk(Chunk chunk) {
  const ChunkKey key = chunk.key;
  remove_chunk(key);
  for (std::size_t index = 0; index < chunk.objects.size(); ++index) {
    const LandscapeObject& object = chunk.objects[index];
    places_.insert_or_assign(object.id, Place{key, static_cast<std::uint32_t>(index)});
    cover(key, object);
  }
  for (const auto& [id, name] : chunk.names) {
    by_name_.insert_or_assign(name, id);
    names_.insert_or_assign(id, name);
  }
  object_count_ += chunk.objects.size();
  chunks_.insert_or_assign(key, std::move(chunk));
}

std::optional<Chunk> Landscape::remove_chunk(ChunkKey key) {
  auto node = chunks_.extract(key);
  if (node.empty()) return std::nullopt;
  Chunk chunk = std::move(node.mapped());
  object_count_ -= chunk.objects.size();

  // Only entries that point into this chunk go: the same id may also lie in
  // another loaded chunk, which keeps its look-ups.
  for (const LandscapeObject& object : chunk.objects) {
    const auto place = places_.find(object.id);
    if (place != places_.end() && place->second.key == key) places_.erase(place);
    cover_range(key, object).for_each_other_cell([&](ChunkKey cell) {
      const auto keys = covered_.find(cell);
      if (keys != covered_.end()) std::erase(keys->second, key);
    });
  }
  for (const auto& [id, name] : chunk.names) {
    const bool id_gone = !places_.contains(id);
    const auto named = names_.find(id);
    const bool name_still_held = named != names_.end() && named->second == name;
    if (id_gone && name_still_held) names_.erase(named);
    const auto by_name = by_name_.find(name);
    if (by_name != by_name_.end() && by_name->second == id && (id_gone || !name_still_held)) by_name_.erase(by_name);
  }
  return chunk;
}

const LandscapeObject* Landscape::get(NetId id) const {
  const auto place = places_.find(id);
  if (place == places_.end()) return nullptr;
  const Chunk* holder = chunk(place->second.key);
  if (holder == nullptr || place->second.index >= holder->objects.size()) return nullptr;
  return &holder->objects[place->second.index];
}

const Chunk* Landscape::chunk(ChunkKey key) const {
  const auto found = chunks_.find(key);
  return found == chunks_.end() ? nullptr : &found->second;
}

std::optional<NetId> Landscape::id_of(std::string_view name) const {
  const auto found = by_name_.find(name);
  if (found == by_name_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string_view> Landscape::name_of(NetId id) const {
  const auto found = names_.find(id);
  if (found == names_.end()) return std::nullopt;
  return std::string_view(found->second);
}

bool Landscape::contains(NetId id) const { return places_.contains(id); }

std::span<const ChunkKey> Landscape::covered(ChunkKey cell) const {
  const auto found = covered_.find(cell);
  if (found == covered_.end()) return {};
  return found->second;
}

std::vector<ChunkKey> Landscape::around(ChunkKey centre, std::int32_t radius) const {
  std::vector<ChunkKey> keys;
  if (radius < 0) return keys;
  const std::int64_t min_cx = std::int64_t{centre.cx} - radius;
  const std::int64_t max_cx = std::int64_t{centre.cx} + radius;
  const std::int64_t min_cz = std::int64_t{centre.cz} - radius;
  const std::int64_t max_cz = std::int64_t{centre.cz} + radius;
  const auto inside = [&](ChunkKey cell) {
    return cell.cx >= min_cx && cell.cx <= max_cx && cell.cz >= min_cz && cell.cz <= max_cz;
  };
  const auto add_cell = [&](ChunkKey cell, bool has_chunk, const std::vector<ChunkKey>* covering) {
    if (has_chunk) keys.push_back(cell);
    if (covering != nullptr) keys.insert(keys.end(), covering->begin(), covering->end());
  };

  // A huge radius would visit billions of cells: then walking the maps costs less.
  const std::uint64_t side = static_cast<std::uint64_t>(radius) * 2 + 1;
  const std::uint64_t entries = chunks_.size() + covered_.size();
  if (side > entries || side * side > entries) {
    for (const auto& [cell, chunk] : chunks_) {
      if (inside(cell)) keys.push_back(cell);
    }
    for (const auto& [cell, covering] : covered_) {
      if (inside(cell)) add_cell(cell, false, &covering);
    }
  } else {
    for (std::int64_t cx = min_cx; cx <= max_cx; ++cx) {
      for (std::int64_t cz = min_cz; cz <= max_cz; ++cz) {
        if (cx < INT32_MIN || cx > INT32_MAX || cz < INT32_MIN || cz > INT32_MAX) continue;
        const ChunkKey cell{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)};
        const auto covering = covered_.find(cell);
        add_cell(cell, chunks_.contains(cell), covering == covered_.end() ? nullptr : &covering->second);
      }
    }
  }
  std::ranges::sort(keys);
  const auto duplicates = std::ranges::unique(keys);
  keys.erase(duplicates.begin(), duplicates.end());
  return keys;
}

}  // namespace vexa_game::landscape
