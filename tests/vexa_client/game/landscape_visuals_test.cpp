// Landscape instances by tier with the overrides a game sets on them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vexa_client/game/landscape_visuals.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {
namespace {

using vexa_game::landscape::Chunk;
using vexa_game::landscape::Landscape;
using vexa_game::landscape::LandscapeObject;
using vexa_render::renderer::MeshKind;
using vexa_core::world::NetId;

// Each test object's id equals its x position, which emit relies on to recover the id from the
// item's centre; all share a 2 by 2 by 1 size.
LandscapeObject object(std::uint32_t id, vexa_core::Vec3 at, bool visible = true,
                       vexa_core::world::Shape shape = vexa_core::world::Shape::Cube) {
  LandscapeObject made;
  made.id = NetId{id};
  made.position = at;
  made.size = {2.0F, 2.0F, 1.0F};
  made.shape = shape;
  made.color = {0.2F, 0.3F, 0.4F};
  // Roughness 0.7, metallic 0.1, glow 0.5 and checker on: the checks below read roughness back in
  // the colour's alpha and the rest in the material vector with opacity 1.
  made.material = {0.7F, 0.1F, 0.5F, true};
  made.visible = visible;
  return made;
}

// order holds each emitted item's id and tier in emission order; items holds the whole item for
// checks on its instance data.
struct Emitted {
  std::vector<std::pair<std::uint32_t, LandscapeTier>> order;
  std::vector<LandscapeItem> items;
};

Emitted emit(const vexa_sim::Simulation& simulation) {
  Emitted emitted;
  auto sink = [&](const LandscapeItem& item) {
    emitted.items.push_back(item);
    // The id is not in the item; the test objects carry it in their x position.
    emitted.order.emplace_back(static_cast<std::uint32_t>(item.centre.x), item.tier);
  };
  landscape_visuals(simulation, sink);
  return emitted;
}

TEST(LandscapeVisuals, TiersAndOverridesDecideWhatIsDrawn) {
  vexa_sim::Simulation simulation = vexa_sim::Simulation::empty();
  auto loaded = std::make_shared<Landscape>();
  loaded->insert(std::nullopt, object(1, {1, 0, 0}));
  loaded->insert(std::nullopt, object(2, {2, 0, 0}, false));  // hidden by its own flag
  loaded->insert(std::nullopt, object(3, {3, 0, 0}, false));  // hidden, shown by an override
  loaded->insert(std::nullopt, object(4, {4, 0, 0}));         // removed
  loaded->insert(std::nullopt, object(5, {5, 0, 0}));         // recoloured
  auto far = std::make_shared<Landscape>();
  far->insert_chunk(Chunk{vexa_game::landscape::ChunkKey{0, 0}, {object(6, {6, 0, 0})}});  // also loaded: skipped
  far->insert_chunk(Chunk{vexa_game::landscape::ChunkKey{5, 0}, {object(330, {330, 0, 0}, false), object(331, {331, 0, 0}),
                                                                  object(332, {332, 0, 0})}});
  simulation.landscape = loaded;
  simulation.far = far;
  // The coarse object is hidden by its own flag, yet it is expected among the drawn items.
  simulation.coarse = std::make_shared<const std::vector<LandscapeObject>>(std::vector{object(900, {900, 0, 0}, false)});
  simulation.landscape_overrides[NetId{3}].visible = true;
  simulation.landscape_overrides[NetId{4}].removed = true;
  simulation.landscape_overrides[NetId{5}].colour = vexa_core::Rgb{1, 0, 0};
  simulation.landscape_overrides[NetId{331}].visible = false;
  simulation.landscape_overrides[NetId{332}].passable = true;  // an override with visibility unset

  const Emitted emitted = emit(simulation);
  // Tiers come loaded, then view-only, then coarse; 2 and 4 drop, 3 is shown by its override, 330
  // is drawn despite its own flag, 331 is hidden by its override, and 332's override leaves
  // visibility as it was.
  const std::vector<std::pair<std::uint32_t, LandscapeTier>> expected = {
      {1, LandscapeTier::Loaded},     {3, LandscapeTier::Loaded},     {5, LandscapeTier::Loaded},
      {330, LandscapeTier::ViewOnly}, {332, LandscapeTier::ViewOnly}, {900, LandscapeTier::Coarse}};
  EXPECT_EQ(emitted.order, expected);

  // The third emitted item is object 5, after 1 and 3.
  const LandscapeItem& recoloured = emitted.items[2];
  EXPECT_EQ(recoloured.instance.color, glm::vec4(1.0F, 0.0F, 0.0F, 0.7F));   // colour changed, roughness kept
  EXPECT_EQ(recoloured.instance.material, glm::vec4(0.1F, 0.5F, 1.0F, 1.0F));  // metallic, glow, checker, opacity
  EXPECT_EQ(emitted.items[0].instance.color, glm::vec4(0.2F, 0.3F, 0.4F, 0.7F));
  // Landscape does not move, so the previous model matrix equals the current one.
  EXPECT_EQ(emitted.items[0].instance.model, emitted.items[0].instance.prev_model);
  // The radius is half the box's diagonal: half of 2, 2 and 1 is 1, 1 and 0.5, and the square root
  // of 1 + 1 + 0.25 is 1.5.
  EXPECT_FLOAT_EQ(emitted.items[0].radius, 1.5F);
  // The fourth column carries the position (1, 0, 0) and the first column the x size of 2.
  EXPECT_EQ(emitted.items[0].instance.model[3], glm::vec4(1.0F, 0.0F, 0.0F, 1.0F));
  EXPECT_EQ(emitted.items[0].instance.model[0], glm::vec4(2.0F, 0.0F, 0.0F, 0.0F));
}

TEST(LandscapeVisuals, ShapesPickTheirMeshesByName) {
  using vexa_core::world::Shape;
  EXPECT_EQ(mesh_for(Shape::Cube), MeshKind::Cube);
  EXPECT_EQ(mesh_for(Shape::Capsule), MeshKind::Capsule);
  // index_of pins the slot numbers of the meshes: capsule 1, sphere 2, cylinder 3.
  EXPECT_EQ(index_of(mesh_for(Shape::Capsule)), 1U);
  EXPECT_EQ(index_of(mesh_for(Shape::Sphere)), 2U);
  EXPECT_EQ(index_of(mesh_for(Shape::Cylinder)), 3U);
}

}  // namespace
}  // namespace vexa_client::game
