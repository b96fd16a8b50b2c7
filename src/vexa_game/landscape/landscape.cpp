/*
 * Indexes the static scenery of a landscape. chunks_ holds every loaded chunk in a dense vector.
 * tiles_ groups cells into square tiles; a tile's chunks array maps each cell to its chunk's index
 * or no_chunk, and its cover lists name the other chunks whose objects reach into each cell.
 * places_, by_name_ and names_ map ids to places and link names with ids. insert and insert_chunk
 * fill all of these, remove_chunk undoes them, and the query methods read them. Removing from
 * chunks_ or tiles_ moves the last element into the gap, so the indices that point at it are
 * patched on each move.
 */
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

// Cell bounds widened to 64 bits, so that around can clamp its square to the cells an int32 can
// name.
constexpr std::int64_t lowest_cell = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t highest_cell = std::numeric_limits<std::int32_t>::max();

// Floors rather than truncates, so with 64 m chunks -0.5 m lies in cell -1 and 63.9 m in cell 0.
// saturating_cast clamps far positions into the int32 range.
std::int32_t cell_coordinate(float metres) {
  return vexa_core::saturating_cast<std::int32_t>(std::floor(metres / chunk_size));
}

// The square of cells an object of the chunk at `key` covers, its own cell
// (`home`) included; the callers skip that one. Bounds are 64-bit so that a
// loop to the largest 32-bit cell ends.
struct CoverRange {
  // The cell of the object's own position, which for_each_other_cell skips.
  ChunkKey home;
  // Defaults form an empty range, with max below min. It is returned for a reach above
  // max_cover_reach, so such an object covers no other cell.
  std::int64_t min_cx = 0;
  std::int64_t max_cx = -1;
  std::int64_t min_cz = 0;
  std::int64_t max_cz = -1;

  template <class Visit>
  void for_each_other_cell(Visit&& visit) const {
    for (std::int64_t cx = min_cx; cx <= max_cx; ++cx) {
      for (std::int64_t cz = min_cz; cz <= max_cz; ++cz) {
        // Every bound comes from either an int32 cell or a clamp against one, so it lies in the
        // int32 range and the casts keep its value.
        const ChunkKey cell{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)};
        if (cell != home) visit(cell);
      }
    }
  }
};

// Spans the cells that the object's reach circle touches in the x–z plane, clipped to
// max_cover_cells cells on either side of `key`. For example, with 64 m chunks, an object at x =
// 62 with reach 5 spans the x cells 0 and 1.
CoverRange cover_range(ChunkKey key, const LandscapeObject& object) {
  CoverRange range;
  range.home = cell_of(object.position);
  const float reach = reach_of(object);
  if (!(reach <= max_cover_reach)) return range;  // also refuses NaN and infinity
  const Vec3& at = object.position;
  range.min_cx = std::max<std::int64_t>(cell_coordinate(at.x - reach), std::int64_t{key.cx} - max_cover_cells);
  range.max_cx = std::min<std::int64_t>(cell_coordinate(at.x + reach), std::int64_t{key.cx} + max_cover_cells);
  range.min_cz = std::max<std::int64_t>(cell_coordinate(at.z - reach), std::int64_t{key.cz} - max_cover_cells);
  range.max_cz = std::min<std::int64_t>(cell_coordinate(at.z + reach), std::int64_t{key.cz} + max_cover_cells);
  return range;
}

// Joins two 32-bit draws into one 64-bit seed for the hashes of this landscape.
std::uint64_t random_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

}  // namespace

// Height is ignored, since cells divide only the x–z plane.
ChunkKey cell_of(Vec3 position) { return {cell_coordinate(position.x), cell_coordinate(position.z)}; }

// Half the box diagonal: the radius of a sphere around the centre that holds the box at any
// rotation. For example, a size of 2, 3, 6 has a diagonal of 7 and a reach of 3.5.
float reach_of(const LandscapeObject& object) {
  const Vec3& size = object.size;
  return 0.5F * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
}

// The four hashed containers are remade here so that all of them use the one seeded hash.
Landscape::Landscape() {
  const SeededHash hash{random_seed()};
  tile_index_ = decltype(tile_index_)(hash);
  by_name_ = decltype(by_name_)(0, hash);
  names_ = decltype(names_)(0, hash);
  places_ = decltype(places_)(hash);
}

// Returns the tile holding `cell` and creates an empty one when there is none. A newly made
// TileRef must read no_chunk for the append to happen. The reference points into tiles_, so the
// next tile creation can invalidate it.
Landscape::Tile& Landscape::tile_holding(ChunkKey cell) {
  const ChunkKey key = tile_of(cell);
  TileRef& ref = tile_index_[key];
  if (ref.index != no_chunk) return tiles_[ref.index];
  ref.index = static_cast<std::uint32_t>(tiles_.size());
  tiles_.emplace_back().key = key;
  return tiles_.back();
}

// A tile stays while any of its cells holds a chunk or any cover entry remains.
bool Landscape::Tile::empty() const {
  return covering.empty() && std::ranges::all_of(chunks, [](std::uint32_t chunk) { return chunk == no_chunk; });
}

// Drops an empty tile by moving the last tile into its slot and repointing that tile's index
// entry. Afterwards `tile`, and any other Tile reference, may refer to a different tile.
void Landscape::forget_if_empty(const Tile& tile) {
  if (!tile.empty()) return;
  // The key and index are taken before the erase and the move, which would overwrite them.
  const ChunkKey key = tile.key;
  const std::uint32_t index = tile_index_.find(key)->index;
  tile_index_.erase(key);
  if (index + 1 != tiles_.size()) {
    tiles_[index] = std::move(tiles_.back());
    tile_index_.find(tiles_[index].key)->index = index;
  }
  tiles_.pop_back();
}

// Lists `key` in the cover list of every other cell the object reaches into.
void Landscape::cover(ChunkKey key, const LandscapeObject& object) {
  const CoverRange range = cover_range(key, object);
  // Most objects lie well inside their own cell: nothing to list then.
  if (range.min_cx == range.max_cx && range.min_cz == range.max_cz && range.min_cx == range.home.cx &&
      range.min_cz == range.home.cz) {
    return;
  }
  // tile_holding may create tiles for cells that hold no chunk of their own.
  range.for_each_other_cell([&](ChunkKey cell) { tile_holding(cell).add_cover(index_in_tile(cell), key); });
}

// covering holds the lists of all cells back to back. cover_starts[c] is where the list of cell c
// begins and cover_starts[c + 1] where it ends. For example, with starts 0,2,2,5, adding a key to
// cell 1 inserts it at position 2 and turns the starts into 0,2,3,6.
void Landscape::Tile::add_cover(std::size_t cell, ChunkKey key) {
  const std::span<const ChunkKey> listed = covering_of(cell);
  // The objects of one chunk arrive together, so the key is usually the last.
  if (!listed.empty() && listed.back() == key) return;
  // Each chunk is listed at most once per cell.
  if (std::ranges::find(listed, key) != listed.end()) return;
  covering.insert(covering.begin() + cover_starts[cell + 1], key);
  for (std::size_t later = cell + 1; later < cover_starts.size(); ++later) ++cover_starts[later];
}

// A key that is not listed for the cell is ignored; otherwise every later start moves down by one.
void Landscape::Tile::remove_cover(std::size_t cell, ChunkKey key) {
  const auto begin = covering.begin() + cover_starts[cell];
  const auto end = covering.begin() + cover_starts[cell + 1];
  const auto found = std::find(begin, end, key);
  if (found == end) return;
  covering.erase(found);
  for (std::size_t later = cell + 1; later < cover_starts.size(); ++later) --cover_starts[later];
}

// Adds one object to the chunk of its cell, creating the chunk on first use and growing the
// chunk's box by the object's reach sphere.
void Landscape::insert(std::optional<std::string> name, LandscapeObject object) {
  const ChunkKey key = cell_of(object.position);
  // Covering comes first because it may create tiles, which would invalidate the reference `held`
  // taken on the next line.
  cover(key, object);
  std::uint32_t& held = tile_holding(key).chunks[index_in_tile(key)];
  if (held == no_chunk) {
    // The chunk will sit at the current end of chunks_.
    held = static_cast<std::uint32_t>(chunks_.size());
    chunks_.emplace_back().key = key;
  }
  Chunk& chunk = chunks_[held];

  const float reach = reach_of(object);
  const Vec3& at = object.position;
  // Starting from an empty chunk's infinities, the first object sets the box. For example, an
  // object at y = 10 with reach 2 sets min.y to 8 and max.y to 12.
  chunk.min = {std::min(chunk.min.x, at.x - reach), std::min(chunk.min.y, at.y - reach),
               std::min(chunk.min.z, at.z - reach)};
  chunk.max = {std::max(chunk.max.x, at.x + reach), std::max(chunk.max.y, at.y + reach),
               std::max(chunk.max.z, at.z + reach)};

  // The index is taken before the push_back below, so it equals the new object's position in
  // chunk.objects.
  places_[object.id] = Place{key, static_cast<std::uint32_t>(chunk.objects.size())};
  if (name) {
    // A name already in use moves to this id in by_name_. chunk.names keeps the pair so that
    // remove_chunk can undo it.
    by_name_.insert_or_assign(*name, object.id);
    names_.insert_or_assign(object.id, *name);
    chunk.names.emplace_back(object.id, std::move(*name));
  }
  chunk.objects.push_back(object);
  ++object_count_;
}

// Replaces any chunk loaded at the same key, then indexes the given objects and names. The chunk's
// stored box is kept as it comes.
void Landscape::insert_chunk(Chunk chunk) {
  const ChunkKey key = chunk.key;
  // Removing first keeps object_count_ and the cover lists from counting the old chunk as well.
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
  // Done after the cover loop, whose tile creations could otherwise move the slot written here.
  tile_holding(key).chunks[index_in_tile(key)] = static_cast<std::uint32_t>(chunks_.size());
  chunks_.push_back(std::move(chunk));
}

// Unloads the chunk at `key` and returns it, or nullopt when none is loaded there.
std::optional<Chunk> Landscape::remove_chunk(ChunkKey key) {
  Tile* tile = find_tile(tile_of(key));
  if (tile == nullptr || tile->chunks[index_in_tile(key)] == no_chunk) return std::nullopt;
  const std::uint32_t index = std::exchange(tile->chunks[index_in_tile(key)], no_chunk);
  // `tile` may be destroyed or moved here, so it is not used after this call.
  forget_if_empty(*tile);
  Chunk chunk = std::move(chunks_[index]);
  // The last chunk fills the gap, and its tile slot is pointed at its new index.
  if (index + 1 != chunks_.size()) {
    chunks_[index] = std::move(chunks_.back());
    const ChunkKey moved = chunks_[index].key;
    find_tile(tile_of(moved))->chunks[index_in_tile(moved)] = index;
  }
  chunks_.pop_back();
  object_count_ -= chunk.objects.size();

  // Only entries that point into this chunk go: the same id may also lie in
  // another loaded chunk, which keeps its look-ups.
  for (const LandscapeObject& object : chunk.objects) {
    const Place* place = places_.find(object.id);
    if (place != nullptr && place->key == key) places_.erase(object.id);
    // cover_range depends only on the key and the object, so it reaches the same cells that cover
    // listed the chunk in.
    cover_range(key, object).for_each_other_cell([&](ChunkKey covered_cell) {
      Tile* reached = find_tile(tile_of(covered_cell));
      if (reached == nullptr) return;
      reached->remove_cover(index_in_tile(covered_cell), key);
      // A tile whose last cover entry has just gone is dropped; `reached` is not used afterwards.
      forget_if_empty(*reached);
    });
  }
  // names_ loses the id only when the id is no longer placed and still carries this name. by_name_
  // loses the name only when it still points to this id and either the id is gone or the id now
  // has another name. An id that is still loaded elsewhere under the same name keeps both entries.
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

// The pointer is into chunks_, so any insertion or removal of a chunk may invalidate it.
const LandscapeObject* Landscape::get(NetId id) const {
  const auto found = locate(id);
  return found ? found->object : nullptr;
}

std::optional<Landscape::Located> Landscape::locate(NetId id) const {
  const Place* place = places_.find(id);
  if (place == nullptr) return std::nullopt;
  const Chunk* holder = chunk(place->key);
  // A stale place is answered with nullopt rather than a read past the chunk's objects.
  if (holder == nullptr || place->index >= holder->objects.size()) return std::nullopt;
  return Located{&holder->objects[place->index], place->key};
}

const Chunk* Landscape::chunk(ChunkKey key) const {
  const Tile* tile = find_tile(tile_of(key));
  if (tile == nullptr) return nullptr;
  const std::uint32_t index = tile->chunks[index_in_tile(key)];
  return index == no_chunk ? nullptr : &chunks_[index];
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

// The span points into the tile's cover list, so it is valid only until the cover lists change.
std::span<const ChunkKey> Landscape::covered(ChunkKey key) const {
  const Tile* tile = find_tile(tile_of(key));
  if (tile == nullptr) return {};
  return tile->covering_of(index_in_tile(key));
}

std::vector<ChunkKey> Landscape::around(ChunkKey centre, std::int32_t radius) const {
  std::vector<ChunkKey> keys;
  around(centre, radius, keys);
  return keys;
}

// Fills `keys`, sorted and without duplicates, with the keys of the chunks loaded in the square of
// cells within `radius` of `centre`, plus the chunks whose objects reach into it. A negative
// radius gives an empty list.
void Landscape::around(ChunkKey centre, std::int32_t radius, std::vector<ChunkKey>& keys) const {
  keys.clear();
  if (radius < 0) return;
  // 64-bit bounds keep centre ± radius from overflowing.
  const std::int64_t min_cx = std::int64_t{centre.cx} - radius;
  const std::int64_t max_cx = std::int64_t{centre.cx} + radius;
  const std::int64_t min_cz = std::int64_t{centre.cz} - radius;
  const std::int64_t max_cz = std::int64_t{centre.cz} + radius;
  const auto inside = [&](ChunkKey key) {
    return key.cx >= min_cx && key.cx <= max_cx && key.cz >= min_cz && key.cz <= max_cz;
  };
  const auto key_at = [](std::int64_t cx, std::int64_t cz) {
    return ChunkKey{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)};
  };

  // A huge radius would visit billions of cells: then walking the cells known costs less.
  const std::uint64_t side = static_cast<std::uint64_t>(radius) * 2 + 1;
  // The number of cells in loaded tiles. For example, radius 1000 gives a side of 2001, which is
  // about four million cells, so fewer known cells than that makes walking the tiles cheaper.
  const std::uint64_t known = tiles_.size() * tile_cells;
  if (side > known || side * side > known) {
    for (const Tile& tile : tiles_) {
      for (std::size_t cell = 0; cell < tile_cells; ++cell) {
        // A cell's index holds its x offset in the high bits and its z offset in the low bits.
        const ChunkKey key = key_at(std::int64_t{tile.key.cx} * tile_side + static_cast<std::int64_t>(cell >> tile_shift),
                                    std::int64_t{tile.key.cz} * tile_side + static_cast<std::int64_t>(cell & (tile_side - 1)));
        if (!inside(key)) continue;
        if (tile.chunks[cell] != no_chunk) keys.push_back(key);
        const std::span<const ChunkKey> covering = tile.covering_of(cell);
        keys.insert(keys.end(), covering.begin(), covering.end());
      }
    }
    // Tiles come in no particular order and cover lists repeat chunks, hence the sort and the
    // unique.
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
  const std::int64_t low_cx = std::max<std::int64_t>(min_cx, lowest_cell);
  const std::int64_t high_cx = std::min<std::int64_t>(max_cx, highest_cell);
  const std::int64_t low_cz = std::max<std::int64_t>(min_cz, lowest_cell);
  const std::int64_t high_cz = std::min<std::int64_t>(max_cz, highest_cell);
  // Chunks from outside wait here; should there be more, they go into `keys`
  // and the whole list is sorted.
  std::array<ChunkKey, 64> outside;
  std::size_t outside_count = 0;
  bool overflow = false;
  const auto add_cell = [&](const Tile& tile, ChunkKey key) {
    const std::size_t cell = index_in_tile(key);
    if (tile.chunks[cell] != no_chunk) keys.push_back(key);
    for (const ChunkKey covering : tile.covering_of(cell)) {
      // A covering chunk inside the square is skipped here because its own cell adds it.
      if (inside(covering)) continue;
      if (outside_count < outside.size()) {
        outside[outside_count++] = covering;
      } else {
        keys.push_back(covering);
        overflow = true;
      }
    }
  };
  // Arithmetic shifts floor negative cells, so cell -1 lies in tile -1.
  const std::int64_t low_tile_cz = low_cz >> tile_shift;
  const std::int64_t high_tile_cz = high_cz >> tile_shift;
  const std::int64_t low_tile_cx = low_cx >> tile_shift;
  const std::int64_t high_tile_cx = high_cx >> tile_shift;
  // A small square's tiles are found once, not once per row of cells, and all
  // are fetched before any is read, so that their reads wait for memory
  // together: first the tiles, then the cover lists they point to.
  const std::int64_t tile_columns = high_tile_cz - low_tile_cz + 1;
  std::array<const Tile*, 16> known_tiles{};
  // The fetching ahead applies only when the square spans at most 16 tiles.
  const bool small = (high_tile_cx - low_tile_cx + 1) * tile_columns <= static_cast<std::int64_t>(known_tiles.size());
  if (small) {
    std::size_t at = 0;
    for (std::int64_t tile_cx = low_tile_cx; tile_cx <= high_tile_cx; ++tile_cx) {
      for (std::int64_t tile_cz = low_tile_cz; tile_cz <= high_tile_cz; ++tile_cz, ++at) {
        // The slot index is (tile_cx - low_tile_cx) * tile_columns + (tile_cz - low_tile_cz),
        // which is the formula used to read it back below.
        known_tiles[at] = find_tile(key_at(tile_cx, tile_cz));
        if (known_tiles[at] != nullptr) __builtin_prefetch(known_tiles[at]);
      }
    }
    for (std::size_t tile = 0; tile < at; ++tile) {
      if (known_tiles[tile] != nullptr) known_tiles[tile]->prefetch();
    }
  }
  for (std::int64_t tile_cx = low_tile_cx; tile_cx <= high_tile_cx; ++tile_cx) {
    // Clips the square's rows to the rows of this tile.
    const std::int64_t first_cx = std::max(low_cx, tile_cx * tile_side);
    const std::int64_t last_cx = std::min(high_cx, tile_cx * tile_side + (tile_side - 1));
    for (std::int64_t cx = first_cx; cx <= last_cx; ++cx) {
      // A row of the square crosses its tiles one after another; each holds a
      // run of the row's cells side by side.
      for (std::int64_t tile_cz = low_tile_cz; tile_cz <= high_tile_cz; ++tile_cz) {
        const Tile* tile =
            small ? known_tiles[static_cast<std::size_t>((tile_cx - low_tile_cx) * tile_columns + tile_cz - low_tile_cz)]
                  : find_tile(key_at(tile_cx, tile_cz));
        if (tile == nullptr) continue;
        const std::int64_t first_cz = std::max(low_cz, tile_cz * tile_side);
        const std::int64_t last_cz = std::min(high_cz, tile_cz * tile_side + (tile_side - 1));
        for (std::int64_t cz = first_cz; cz <= last_cz; ++cz) add_cell(*tile, key_at(cx, cz));
      }
    }
  }
  // Once the buffer has spilled, the spilled keys lie unsorted in `keys`, so the whole list is
  // sorted and deduplicated.
  if (overflow) {
    keys.insert(keys.end(), outside.begin(), outside.begin() + static_cast<std::ptrdiff_t>(outside_count));
    std::ranges::sort(keys);
    const auto duplicates = std::ranges::unique(keys);
    keys.erase(duplicates.begin(), duplicates.end());
    return;
  }
  if (outside_count == 0) return;
  const auto first = outside.begin();
  // Several cells may list the same outside chunk, so the buffer is sorted and deduplicated before
  // merging.
  std::sort(first, first + static_cast<std::ptrdiff_t>(outside_count));
  const auto last = std::unique(first, first + static_cast<std::ptrdiff_t>(outside_count));
  // Merged from the back into the grown list; a chunk from outside is never
  // one of the square's own, so nothing is dropped here.
  std::size_t own = keys.size();
  std::size_t from_outside = static_cast<std::size_t>(last - first);
  keys.resize(own + from_outside);
  // Merges from the back so that no element is overwritten before it is moved. For example, own
  // keys (0,0),(1,0) and outside key (0,5) end as (0,0),(0,5),(1,0).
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
