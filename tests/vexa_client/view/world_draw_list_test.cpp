// The world's draw list over the frame's visuals: last frame's matrices for
// motion, found by piece, and a busy warm frame (visuals and draw list) that
// takes nothing from the heap.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vexa_heap_count/heap_count.hpp"
#include "vexa_client/game/world_visuals.hpp"
#include "vexa_client/view/world_draw_list.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_render/profile/profile.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::view {
namespace {

using game::NetId;
using game::PlayerId;
using game::Visual;
using vexa_render::renderer::DrawList;
using vexa_render::renderer::MeshKind;

vexa_render::renderer::Culling looking_at(glm::vec3 eye, glm::vec3 target) {
  const vexa_render::frame::Camera camera{eye, target, 1.0F, 0.1F, 1000.0F};
  return vexa_render::renderer::culling(camera, {1280, 720}, glm::normalize(glm::vec3(0.3F, -1.0F, 0.2F)),
                                        vexa_render::profile::full_quality);
}

Visual cube(NetId owner, std::uint8_t part, vexa_core::Vec3 at) {
  Visual visual{std::nullopt, {}, owner, part, {}};
  visual.transform.translation = at;
  return visual;
}

TEST(WorldDrawList, EachPieceMovesFromItsOwnPreviousMatrix) {
  const vexa_sim::Simulation simulation = vexa_sim::Simulation::empty();
  const auto culling = looking_at({0, 2, 10}, {0, 0, 0});
  WorldDrawState state;
  DrawList list;
  // Two owners whose ids differ above bit 24 and two parts of one owner: four
  // pieces, each with its own history.
  const NetId low{7};
  const NetId high{7 + (1U << 24)};
  std::vector<Visual> visuals{cube(high, 0, {1, 0, 0}), cube(low, 0, {0, 0, 0}), cube(low, 1, {0, 1, 0}),
                              cube(high, 1, {1, 1, 0})};
  auto frame = [&] {
    fill_world_draw_list(list, state, WorldFrame{.simulation = simulation, .visuals = visuals, .culling = culling,
                                                 .eye = {0, 2, 10}});
    state.end_frame();
  };
  frame();
  // The first frame has no history: each piece is its own previous matrix.
  const auto& cubes = list.main[vexa_render::renderer::index_of(MeshKind::Cube)];
  ASSERT_EQ(cubes.size(), 4U);
  for (const auto& instance : cubes) EXPECT_EQ(instance.prev_model, instance.model);

  // Every piece moves up by its index; a new piece appears.
  for (std::size_t k = 0; k < visuals.size(); ++k) visuals[k].transform.translation.y += static_cast<float>(k + 1);
  visuals.push_back(cube(NetId{3}, 0, {-1, 0, 0}));
  frame();
  ASSERT_EQ(cubes.size(), 5U);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(cubes[k].model[3].y - cubes[k].prev_model[3].y, static_cast<float>(k + 1)) << "piece " << k;
    EXPECT_EQ(cubes[k].prev_model[3].x, cubes[k].model[3].x) << "piece " << k;
  }
  EXPECT_EQ(cubes[4].prev_model, cubes[4].model);
}

// The built-in game, busy: players (one seated in a vehicle), spawned
// objects, a landscape, and a flashed and a highlighted object.
struct BusyGame {
  vexa_game::validate::Game game = vexa_game::bundled();
  vexa_sim::Simulation simulation = vexa_sim::Simulation::from_world(game, std::nullopt, 1, true);
  game::WorldVisuals visuals;
  std::vector<Visual> list;
  WorldDrawState state;
  DrawList draw;
  vexa_render::renderer::Culling culling = looking_at({70, 12, 30}, {80, 2, 0});

  BusyGame() {
    for (std::uint32_t p = 0; p < 16; ++p) simulation.add_player(PlayerId{p}, "Игрок " + std::to_string(p));
    for (std::uint32_t k = 0; k < 300; ++k) {
      const vexa_core::Vec3 at{70.0F + static_cast<float>(k % 20), 3.0F, static_cast<float>(k / 20) - 10.0F};
      (void)simulation.spawn_from_template("корона", at, "груз " + std::to_string(k), vexa_core::world::Scope::lobby());
    }
    auto scenery = std::make_shared<vexa_game::landscape::Landscape>();
    for (std::uint32_t k = 0; k < 1000; ++k) {
      vexa_game::landscape::LandscapeObject object;
      object.id = NetId{0x800000 + k};
      object.position = {static_cast<float>(k % 40) * 3.0F, 0.5F, static_cast<float>(k / 40) * 3.0F - 40.0F};
      object.size = {1.0F, 1.0F, 1.0F};
      scenery->insert(std::nullopt, object);
    }
    simulation.landscape = scenery;
    for (const NetId vehicle : simulation.vehicles()) {
      const auto index = simulation.runtime.live_by_net_id(vehicle);
      if (index && simulation.seat_offset(vehicle, 0)) {
        simulation.seat_player(PlayerId{1}, *index, 0);
        break;
      }
    }
    simulation.step();
  }

  void frame(double clock) {
    visuals.build(game::VisualsInput{.simulation = simulation, .clock = clock, .own_id = PlayerId{0}}, list);
    fill_world_draw_list(draw, state, WorldFrame{.simulation = simulation, .visuals = list, .culling = culling,
                                                 .eye = {70, 12, 30}, .own_character = simulation.player_state(PlayerId{0})->first});
    state.end_frame();
  }
};

TEST(WorldDrawList, ABusyWarmFrameTakesNothingFromTheHeap) {
  BusyGame busy;
  ASSERT_TRUE(busy.simulation.vehicle_of(PlayerId{1}).has_value());
  busy.frame(1.0);
  busy.state.flashes[busy.list.front().owner] = {flash_seconds, {1, 0, 0}};
  busy.state.highlights.insert(busy.list.back().owner);
  for (int clock = 2; clock <= 3; ++clock) {
    busy.simulation.step();
    busy.frame(clock);
  }
  busy.simulation.step();
  const vexa_heap_count::HeapUse use = vexa_heap_count::heap_use_of([&] { busy.frame(4.0); });
  EXPECT_EQ(use.allocations, 0U);
  // The frame was busy: hundreds of pieces, most of them drawn, some casting shadows.
  EXPECT_GT(busy.list.size(), 500U);
  EXPECT_GT(busy.draw.len(), 300U);
  EXPECT_GT(busy.draw.shadow_len(), 300U);
  EXPECT_EQ(busy.state.motion.previous.size(), busy.list.size());
}

}  // namespace
}  // namespace vexa_client::view
