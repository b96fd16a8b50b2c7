#include "vexa_game/landscape/landscape.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

#include "vexa_core/math/saturate.hpp"

namespace vexa_game::landscape {

using vexa_core::Vec3;
using vexa_core::world::NetId;

namespace {

constexpr std::int64_t LOWEST_CELL = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t HIGHEST_CELL = std::numeric_limits<std::int32_t>::max();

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
  cells_ = decltype(cells_)(hash);
  by_name_ = decltype(by_name_)(0, hash);
  names_ = decltype(names_)(0, hash);
  places_ = decltype(places_)(hash);
}

void Landscape::forget_if_empty(ChunkKey key, const Cell& cell) {
  if (cell.chunk == NO_CHUNK && cell.covering.empty()) cells_.erase(key);
}

void Landscape::cover(ChunkKey key, const LandscapeObject& object) {
  const CoverRange range = cover_range(key, object);
  // Most objects lie well inside their own cell: nothing to list then.
  if (range.min_cx == range.max_cx && range.min_cz == range.max_cz && range.min_cx == range.home.cx &&
      range.min_cz == range.home.cz) {
    return;
  }
  range.for_each_other_cell([&](ChunkKey cell) {
    cells_[cell].covering.add(key);
  });
}

void Landscape::CoverList::add(ChunkKey key) {
  const std::span<const ChunkKey> listed = keys();
  // The objects of one chunk arrive together, so the key is usually the last.
  if (!listed.empty() && listed.back() == key) return;
  if (std::ranges::find(listed, key) != listed.end()) return;
  if (size_ < inline_keys_.size()) {
    inline_keys_[size_++] = key;
    return;
  }
  if (size_ == inline_keys_.size()) spilled_.assign(inline_keys_.begin(), inline_keys_.end());
  spilled_.push_back(key);
  ++size_;
}

void Landscape::CoverList::remove(ChunkKey key) {
  if (size_ > inline_keys_.size()) {
    if (std::erase(spilled_, key) == 0) return;
    --size_;
    if (size_ == inline_keys_.size()) {
      std::ranges::copy(spilled_, inline_keys_.begin());
      spilled_ = {};
    }
    return;
  }
  const auto end = inline_keys_.begin() + size_;
  const auto found = std::find(inline_keys_.begin(), end, key);
  if (found == end) return;
  std::copy(found + 1, end, found);
  --size_;
}

void Landscape::insert(std::optional<std::string> name, LandscapeObject object) {
  const ChunkKey key = cell_of(object.position);
  cover(key, object);
  Cell& cell = cells_[key];
  if (cell.chunk == NO_CHUNK) {
    cell.chunk = static_cast<std::uint32_t>(chunks_.size());
    chunks_.emplace_back().key = key;
  }
  Chunk& chunk = chunks_[cell.chunk];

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
    places_[object.id] = Place{key, static_cast<std::uint32_t>(index)};
    cover(key, object);
  }
  for (const auto& [id, name] : chunk.names) {
    by_name_.insert_or_assign(name, id);
    names_.insert_or_assign(id, name);
  }
  object_count_ += chunk.objects.size();
  cells_[key].chunk = static_cast<std::uint32_t>(chunks_.size());
  chunks_.push_back(std::move(chunk));
}

std::optional<Chunk> Landscape::remove_chunk(ChunkKey key) {
  Cell* cell = cells_.find(key);
  if (cell == nullptr || cell->chunk == NO_CHUNK) return std::nullopt;
  const std::uint32_t index = std::exchange(cell->chunk, NO_CHUNK);
  forget_if_empty(key, *cell);
  Chunk chunk = std::move(chunks_[index]);
  if (index + 1 != chunks_.size()) {
    chunks_[index] = std::move(chunks_.back());
    cells_.find(chunks_[index].key)->chunk = index;
  }
  chunks_.pop_back();
  object_count_ -= chunk.objects.size();

  // Only entries that point into this chunk go: the same id may also lie in
  // another loaded chunk, which keeps its look-ups.
  for (const LandscapeObject& object : chunk.objects) {
    const Place* place = places_.find(object.id);
    if (place != nullptr && place->key == key) places_.erase(object.id);
    cover_range(key, object).for_each_other_cell([&](ChunkKey covered_cell) {
      Cell* reached = cells_.find(covered_cell);
      if (reached == nullptr) return;
      reached->covering.remove(key);
      forget_if_empty(covered_cell, *reached);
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
  const auto found = locate(id);
  return found ? found->object : nullptr;
}

std::optional<Landscape::Located> Landscape::locate(NetId id) const {
  const Place* place = places_.find(id);
  if (place == nullptr) return std::nullopt;
  const Chunk* holder = chunk(place->key);
  if (holder == nullptr || place->index >= holder->objects.size()) return std::nullopt;
  return Located{&holder->objects[place->index], place->key};
}

const Chunk* Landscape::chunk(ChunkKey key) const {
  const Cell* cell = cells_.find(key);
  if (cell == nullptr || cell->chunk == NO_CHUNK) return nullptr;
  return &chunks_[cell->chunk];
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

std::span<const ChunkKey> Landscape::covered(ChunkKey key) const {
  const Cell* cell = cells_.find(key);
  if (cell == nullptr) return {};
  return cell->covering.keys();
}

std::vector<ChunkKey> Landscape::around(ChunkKey centre, std::int32_t radius) const {
  std::vector<ChunkKey> keys;
  around(centre, radius, keys);
  return keys;
}

void Landscape::around(ChunkKey centre, std::int32_t radius, std::vector<ChunkKey>& keys) const {
  keys.clear();
  if (radius < 0) return;
  const std::int64_t min_cx = std::int64_t{centre.cx} - radius;
  const std::int64_t max_cx = std::int64_t{centre.cx} + radius;
  const std::int64_t min_cz = std::int64_t{centre.cz} - radius;
  const std::int64_t max_cz = std::int64_t{centre.cz} + radius;
  const auto inside = [&](ChunkKey key) {
    return key.cx >= min_cx && key.cx <= max_cx && key.cz >= min_cz && key.cz <= max_cz;
  };
  const auto add_cell = [&](ChunkKey key, const Cell& cell) {
    if (cell.chunk != NO_CHUNK) keys.push_back(key);
    const std::span<const ChunkKey> covering = cell.covering.keys();
    keys.insert(keys.end(), covering.begin(), covering.end());
  };

  // A huge radius would visit billions of cells: then walking the cells known costs less.
  const std::uint64_t side = static_cast<std::uint64_t>(radius) * 2 + 1;
  const std::uint64_t known = cells_.size();
  if (side > known || side * side > known) {
    cells_.for_each([&](ChunkKey key, const Cell& cell) {
      if (inside(key)) add_cell(key, cell);
    });
    std::ranges::sort(keys);
    const auto duplicates = std::ranges::unique(keys);
    keys.erase(duplicates.begin(), duplicates.end());
    return;
  }
  // Cells are visited in key order, so their own chunks come sorted. A chunk
  // listed as covering a cell always exists (cover lists are kept with their
  // chunks), so one inside the square is added by its own cell: only those
  // outside, gathered at the end, call for sorting. They are never inside, so
  // they merge with the cells' own chunks without duplicates.
  const std::int64_t low_cx = std::max<std::int64_t>(min_cx, LOWEST_CELL);
  const std::int64_t high_cx = std::min<std::int64_t>(max_cx, HIGHEST_CELL);
  const std::int64_t low_cz = std::max<std::int64_t>(min_cz, LOWEST_CELL);
  const std::int64_t high_cz = std::min<std::int64_t>(max_cz, HIGHEST_CELL);
  const auto key_at = [](std::int64_t cx, std::int64_t cz) {
    return ChunkKey{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)};
  };
  // The cells lie scattered over the table: a row's slots are fetched while
  // the row before is read, so that their reads wait for memory together.
  const auto prefetch_row = [&](std::int64_t cx) {
    if (cx > high_cx) return;
    for (std::int64_t cz = low_cz; cz <= high_cz; ++cz) cells_.prefetch(key_at(cx, cz));
  };
  prefetch_row(low_cx);
  // Chunks from outside wait here; should there be more, they go into `keys`
  // and the whole list is sorted.
  std::array<ChunkKey, 64> outside;
  std::size_t outside_count = 0;
  bool overflow = false;
  for (std::int64_t cx = low_cx; cx <= high_cx; ++cx) {
    prefetch_row(cx + 1);
    for (std::int64_t cz = low_cz; cz <= high_cz; ++cz) {
      const Cell* cell = cells_.find(key_at(cx, cz));
      if (cell == nullptr) continue;
      if (cell->chunk != NO_CHUNK) keys.push_back(key_at(cx, cz));
      for (const ChunkKey covering : cell->covering.keys()) {
        if (inside(covering)) continue;
        if (outside_count < outside.size()) {
          outside[outside_count++] = covering;
        } else {
          keys.push_back(covering);
          overflow = true;
        }
      }
    }
  }
  if (overflow) {
    keys.insert(keys.end(), outside.begin(), outside.begin() + static_cast<std::ptrdiff_t>(outside_count));
    std::ranges::sort(keys);
    const auto duplicates = std::ranges::unique(keys);
    keys.erase(duplicates.begin(), duplicates.end());
    return;
  }
  if (outside_count == 0) return;
  const auto first = outside.begin();
  std::sort(first, first + static_cast<std::ptrdiff_t>(outside_count));
  const auto last = std::unique(first, first + static_cast<std::ptrdiff_t>(outside_count));
  // Merged from the back into the grown list; a chunk from outside is never
  // one of the square's own, so nothing is dropped here.
  std::size_t own = keys.size();
  std::size_t from_outside = static_cast<std::size_t>(last - first);
  keys.resize(own + from_outside);
  for (std::size_t to = keys.size(); from_outside > 0;) {
    --to;
    if (own > 0 && outside[from_outside - 1] < keys[own - 1]) {
      keys[to] = keys[--own];
    } else {
      keys[to] = outside[--from_outside];
    }
  }
}

}  // namespace vexa_game::landscape
