#pragma once
// The landscape: static scenery indexed in 64 m chunks, with look-ups by id and
// by name, the lists of chunks whose objects reach into neighbouring cells, and
// the two cheaper tiers drawn far from a player (far and coarse).
//
// Validation fills one by `insert`; the simulation and the client change their
// streaming copies only by whole chunks (`insert_chunk`, `remove_chunk`).
// Nothing here fails: absent ids, names and cells give none.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_game/landscape/chunk.hpp"
#include "vexa_game/landscape/flat_map.hpp"
#include "vexa_game/landscape/seeded_hash.hpp"

namespace vexa_game::landscape {

// Side of a chunk's square cell in metres.
inline constexpr float chunk_size = 64.0F;

// Side of a coarse-tier cell in metres.
inline constexpr float coarse_cell_size = 128.0F;

// The largest reach that puts an object on the cover lists of other cells. A
// chunk from a game server can carry any size; beyond this an object covers no
// other cell, so one object costs at most 10 × 10 cells. 256 m is four chunks:
// enough for the scenery of a game file (a flat ground of 360 × 360 m), while a
// larger object is still found through its own chunk.
inline constexpr float max_cover_reach = 256.0F;

// The cover of a chunk's objects stays within this many cells of the chunk's
// own cell, so that a hostile chunk whose objects lie elsewhere cannot grow the
// cover lists of far cells. An object in its own cell with a counted reach never
// reaches that far (256 / 64 = 4 cells, one to spare for rounding).
inline constexpr std::int64_t max_cover_cells = 5;

// The first id of the coarse tier; its boxes count down from here.
inline constexpr std::uint32_t coarse_first_id = 4294967295U;

// The cell of a point: ⌊x / 64⌋, ⌊z / 64⌋, saturated to 32 bits, NaN as 0.
ChunkKey cell_of(vexa_core::Vec3 position);

// Half the diagonal of an object's size box: the radius of the sphere around it
// (the rotation is ignored). Infinite or NaN for a hostile size.
float reach_of(const LandscapeObject& object);

// Where an object lies: its chunk's key and its index in the chunk's objects.
struct Place {
  ChunkKey key;
  std::uint32_t index = 0;
};

class Landscape {
 public:
  Landscape();

  // Adds one object to the chunk of its position, with an optional name (an
  // empty name counts as a name). A later object with the same id or name wins
  // the look-ups.
  void insert(std::optional<std::string> name, LandscapeObject object);

  // Stores a whole chunk under its key, replacing the one there. Its box is
  // taken as received.
  void insert_chunk(Chunk chunk);

  // Takes the chunk out with the index entries that point into it; none when
  // absent.
  std::optional<Chunk> remove_chunk(ChunkKey key);

  // Read access, valid until the next change of the landscape; null when absent.
  const LandscapeObject* get(vexa_core::world::NetId id) const;
  const Chunk* chunk(ChunkKey key) const;
  // The object with the key of the chunk that holds it (a streamed chunk may
  // hold objects outside its own cell); none when absent.
  struct Located {
    const LandscapeObject* object = nullptr;
    ChunkKey key;
  };
  std::optional<Located> locate(vexa_core::world::NetId id) const;

  // Every chunk, in no particular order (removing a chunk moves the last one
  // into its place). Valid until the next change of the landscape.
  std::span<const Chunk> chunks() const { return chunks_; }
  std::size_t chunk_count() const { return chunks_.size(); }

  std::optional<vexa_core::world::NetId> id_of(std::string_view name) const;
  // The view stays valid until the next change of the landscape.
  std::optional<std::string_view> name_of(vexa_core::world::NetId id) const;
  bool contains(vexa_core::world::NetId id) const;

  // The objects held in all chunks, each counted (an id that appears twice
  // counts twice).
  std::size_t object_count() const { return object_count_; }

  // The keys of every chunk whose objects can reach into the square of cells
  // within `radius` of `centre`: the chunks inside it and those outside whose
  // objects reach in. Ascending, each once; empty for a negative radius.
  std::vector<ChunkKey> around(ChunkKey centre, std::int32_t radius) const;
  // The same into a caller's buffer (replacing its contents), so that asking
  // every tick allocates nothing once the buffer has grown.
  void around(ChunkKey centre, std::int32_t radius, std::vector<ChunkKey>& keys) const;

  // The keys of the chunks listed as reaching into `cell` from another cell.
  std::span<const ChunkKey> covered(ChunkKey cell) const;

  // The large visible objects, inserted anew without names.
  Landscape far_tier() const;

  // One box per occupied 128 m cell standing for all its visible objects,
  // sorted by id.
  std::vector<LandscapeObject> coarse_tier() const;

 private:
  static constexpr std::uint32_t no_chunk = 0xffffffffU;

  // Cells are kept in tiles of 4 × 4, so that the 25 cells of a streaming
  // square are found with a few look-ups in a small table and read from a few
  // contiguous blocks rather than from 25 scattered slots.
  static constexpr std::int32_t tile_shift = 2;
  static constexpr std::int32_t tile_side = 1 << tile_shift;
  static constexpr std::size_t tile_cells = tile_side * tile_side;

  // What the landscape knows of 16 cells: each cell's chunk, and the chunks
  // reaching into each cell from other cells, grouped by cell (cell i's list
  // runs from cover_starts[i] to cover_starts[i + 1]) in the order they came.
  struct Tile {
    ChunkKey key;  // the tile's own key: cell key >> tile_shift
    std::array<std::uint32_t, tile_cells> chunks;
    // A cell is covered only by chunks at most max_cover_cells away, 121 at
    // most, so a tile's lists stay far below 65536 keys.
    std::array<std::uint16_t, tile_cells + 1> cover_starts{};
    std::vector<ChunkKey> covering;

    Tile() { chunks.fill(no_chunk); }
    std::span<const ChunkKey> covering_of(std::size_t cell) const {
      return {covering.data() + cover_starts[cell], covering.data() + cover_starts[cell + 1]};
    }
    bool empty() const;
    // Starts loading the rest of the tile and its cover lists.
    void prefetch() const {
      __builtin_prefetch(reinterpret_cast<const char*>(this) + 64);
      if (covering.empty()) return;
      __builtin_prefetch(covering.data());
      __builtin_prefetch(reinterpret_cast<const char*>(covering.data()) + 64);
    }
    // Adds `key` to the cell's list unless listed.
    void add_cover(std::size_t cell, ChunkKey key);
    void remove_cover(std::size_t cell, ChunkKey key);
  };

  static ChunkKey tile_of(ChunkKey cell) { return {cell.cx >> tile_shift, cell.cz >> tile_shift}; }
  static std::size_t index_in_tile(ChunkKey cell) {
    return static_cast<std::size_t>(((cell.cx & (tile_side - 1)) << tile_shift) | (cell.cz & (tile_side - 1)));
  }
  // A tile's place in tiles_; a new entry has none yet.
  struct TileRef {
    std::uint32_t index = no_chunk;
  };
  const Tile* find_tile(ChunkKey tile) const {
    const TileRef* ref = tile_index_.find(tile);
    return ref == nullptr ? nullptr : &tiles_[ref->index];
  }
  Tile* find_tile(ChunkKey tile) { return const_cast<Tile*>(std::as_const(*this).find_tile(tile)); }
  // The tile holding `cell`, made when absent.
  Tile& tile_holding(ChunkKey cell);

  // Lists `key` for every cell other than the object's own that the object
  // reaches into (each key at most once per cell). Only for an object of the
  // chunk at `key`: `around` counts on every listed chunk existing.
  void cover(ChunkKey key, const LandscapeObject& object);

  // Drops a tile whose cells have neither chunks nor cover lists left, so that
  // a landscape streamed for hours does not keep every cell it ever saw.
  void forget_if_empty(const Tile& tile);

  std::vector<Chunk> chunks_;
  std::vector<Tile> tiles_;
  FlatMap<ChunkKey, TileRef, SeededHash> tile_index_;
  std::unordered_map<std::string, vexa_core::world::NetId, SeededHash, std::equal_to<>> by_name_;
  std::unordered_map<vexa_core::world::NetId, std::string, SeededHash> names_;
  FlatMap<vexa_core::world::NetId, Place, SeededHash> places_;
  std::size_t object_count_ = 0;
};

}  // namespace vexa_game::landscape
