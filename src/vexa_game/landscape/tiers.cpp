// The two tiers drawn far from a player, computed once from a full landscape:
// the far tier keeps the large visible objects, the coarse tier one box per
// 128 m cell for all visible scenery in it.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexa_core/math/saturate.hpp"
#include "vexa_game/landscape/landscape.hpp"

namespace vexa_game::landscape {

using vexa_core::Vec3;

namespace {

// Smaller objects are not worth drawing from afar; a 3 m rod just qualifies.
constexpr float far_min_reach = 1.5F;

// Coarse boxes are never thinner than this, so a flat ground still shows.
constexpr float coarse_min_size = 0.5F;
constexpr float coarse_roughness = 0.6F;
// Keeps the mean colour finite for a cell of zero-size objects only.
constexpr float coarse_min_weight = 0.001F;

struct CoarseCell {
  Vec3 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
           std::numeric_limits<float>::infinity()};
  Vec3 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
           -std::numeric_limits<float>::infinity()};
  vexa_core::Rgb colour_sum;
  float weight_sum = 0.0F;
};

std::int32_t coarse_coordinate(float metres) {
  return vexa_core::saturating_cast<std::int32_t>(std::floor(metres / coarse_cell_size));
}

}  // namespace

Landscape Landscape::far_tier() const {
  Landscape far;
  for (const Chunk& chunk : chunks()) {
    for (const LandscapeObject& object : chunk.objects) {
      if (object.visible && reach_of(object) >= far_min_reach) far.insert(std::nullopt, object);
    }
  }
  return far;
}

std::vector<LandscapeObject> Landscape::coarse_tier() const {
  FlatMap<ChunkKey, CoarseCell, SeededHash> cells(tile_index_.hash_function());
  for (const Chunk& chunk : chunks()) {
    for (const LandscapeObject& object : chunk.objects) {
      if (!object.visible) continue;
      const Vec3& at = object.position;
      CoarseCell& cell = cells[ChunkKey{coarse_coordinate(at.x), coarse_coordinate(at.z)}];
      const Vec3 half{object.size.x / 2, object.size.y / 2, object.size.z / 2};
      cell.min = {std::min(cell.min.x, at.x - half.x), std::min(cell.min.y, at.y - half.y),
                  std::min(cell.min.z, at.z - half.z)};
      cell.max = {std::max(cell.max.x, at.x + half.x), std::max(cell.max.y, at.y + half.y),
                  std::max(cell.max.z, at.z + half.z)};
      // The full diagonal, so that large objects set the colour of their cell.
      const float weight = 2.0F * reach_of(object);
      cell.colour_sum = {cell.colour_sum.x + weight * object.color.x, cell.colour_sum.y + weight * object.color.y,
                         cell.colour_sum.z + weight * object.color.z};
      cell.weight_sum += weight;
    }
  }

  std::vector<LandscapeObject> boxes;
  boxes.reserve(cells.size());
  std::uint32_t id = coarse_first_id;
  cells.for_each([&](ChunkKey, const CoarseCell& cell) {
    LandscapeObject box;
    box.id = vexa_core::world::NetId{id--};
    box.position = {(cell.min.x + cell.max.x) / 2, (cell.min.y + cell.max.y) / 2, (cell.min.z + cell.max.z) / 2};
    box.size = {std::max(cell.max.x - cell.min.x, coarse_min_size), std::max(cell.max.y - cell.min.y, coarse_min_size),
                std::max(cell.max.z - cell.min.z, coarse_min_size)};
    box.shape = vexa_core::world::Shape::Cube;
    const float weight = std::max(cell.weight_sum, coarse_min_weight);
    box.color = {cell.colour_sum.x / weight, cell.colour_sum.y / weight, cell.colour_sum.z / weight};
    box.material = {.roughness = coarse_roughness, .metallic = 0.0F, .emissive = 0.0F, .checker = false};
    box.visible = true;
    box.solid = false;
    boxes.push_back(box);
  });
  // Ids are distinct, so any sort gives the one order: the last cell walked first.
  std::ranges::sort(boxes, {}, [](const LandscapeObject& box) { return box.id; });
  return boxes;
}

}  // namespace vexa_game::landscape
