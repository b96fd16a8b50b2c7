// A busy frame of the game view: the world visuals (64 players, 2,000
// objects), the landscape instances (20,000 objects) and the HUD model,
// against copying the same number of instance bytes; and the frame's world
// draw list (culling, looks, last frame's matrices) over those visuals and the
// cached landscape. Warm frames' heap allocations are counted through the
// global operator new (vexa_heap_count). And an online crowd: the world
// visuals of a snapshot with 256 other players and 4,096 objects against the
// same with 200,000 players and 10,000 objects, of which a frame draws the
// same budget; the time per other player is the figure to compare.

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../support/bench_smoke.hpp"
#include "vexa_client/hud/build_hud.hpp"
#include "vexa_client/game/landscape_visuals.hpp"
#include "vexa_client/game/prediction.hpp"
#include "vexa_client/game/world_visuals.hpp"
#include "vexa_client/view/world_draw_list.hpp"
#include "vexa_render/profile/profile.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_heap_count/heap_count.hpp"
#include "vexa_net/player_state.hpp"
#include "vexa_sim/simulation.hpp"



namespace {

using vexa_client::game::LandscapeItem;
using vexa_client::game::Visual;
using vexa_core::world::PlayerId;

// Counts the busy world is built with: players seated, template objects spawned and landscape
// objects inserted.
struct Sizes {
  std::uint32_t players;
  std::uint32_t objects;
  std::uint32_t landscape;
};

// A smoke run shrinks the world to 8 players, 100 objects and 500 landscape objects; otherwise it
// is 64, 2,000 and 20,000.
Sizes sizes() { return vexa_bench::smoke_run() ? Sizes{8, 100, 500} : Sizes{64, 2000, 20000}; }

// Builds the bundled game's simulation once, then rebuilds visuals, landscape items and HUD on
// each frame() into these same members, so warm frames can reuse the capacity earlier frames left
// behind.
struct BusyWorld {
  vexa_game::validate::Game game = vexa_game::bundled();
  vexa_sim::Simulation simulation = vexa_sim::Simulation::from_world(game, std::nullopt, 1, true);
  vexa_client::game::WorldVisuals visuals;
  std::vector<Visual> list;
  std::vector<LandscapeItem> landscape;
  vexa_client::game::Hud hud;
  // Handed to the HUD by pointer on every frame, so it must outlive each build_hud call.
  std::deque<std::pair<double, std::string>> announcements{{0.0, "Раунд 1"}, {30.0, "Игрок в игре"}};
  double clock = 0.0;

  BusyWorld() {
    const Sizes n = sizes();
    for (std::uint32_t p = 0; p < n.players; ++p) {
      simulation.add_player(PlayerId{p}, "Игрок " + std::to_string(p));
    }
    for (std::uint32_t k = 0; k < n.objects; ++k) {
      // A grid 40 wide, 0.5 m apart in x and 0.4 m in z, 3 m up: k = 0 lands at (70, 3, -10), k =
      // 41 at (70.5, 3, -9.6).
      const vexa_core::Vec3 at{80.0F + static_cast<float>(k % 40) * 0.5F - 10.0F, 3.0F, static_cast<float>(k / 40) * 0.4F - 10.0F};
      (void)simulation.spawn_from_template("корона", at, "груз " + std::to_string(k), vexa_core::world::Scope::lobby());
    }
    // Filled here and only then attached to the simulation as a shared landscape.
    auto scenery = std::make_shared<vexa_game::landscape::Landscape>();
    for (std::uint32_t k = 0; k < n.landscape; ++k) {
      vexa_game::landscape::LandscapeObject object;
      // Ids run upward from 0x800000, one per k, so no two landscape objects share an id.
      object.id = vexa_core::world::NetId{0x800000 + k};
      // Rows of 200, 3 m apart from -300: k = 201 lands at (-297, 0.5, -297); 20,000 objects fill
      // 100 rows.
      object.position = {static_cast<float>(k % 200) * 3.0F - 300.0F, 0.5F, static_cast<float>(k / 200) * 3.0F - 300.0F};
      object.size = {1.0F, 1.0F, 1.0F};
      scenery->insert(std::nullopt, object);
    }
    simulation.landscape = scenery;
    simulation.step();
  }

  void frame() {
    // Advancing the clock by one per frame gives every build a new time, as a running game would.
    clock += 1.0;
    visuals.build(vexa_client::game::VisualsInput{.simulation = simulation, .clock = clock, .own_id = PlayerId{0}}, list);
    // Clearing keeps the capacity, so the keep callback's push_back reallocates only when a frame
    // yields more items than any frame before it.
    landscape.clear();
    auto keep = [&](const LandscapeItem& item) { landscape.push_back(item); };
    vexa_client::game::landscape_visuals(simulation, keep);
    vexa_client::game::build_hud(vexa_client::game::HudSource{.simulation = simulation,
                                                              .own_id = PlayerId{0},
                                                              .clock = clock,
                                                              .announcements = &announcements},
                                 hud);
  }
};

void BusyFrame(benchmark::State& state) {
  BusyWorld world;
  world.frame();
  world.frame();  // warm: every list and motion exists
  // The third frame is the one counted: after two warm frames, any allocation left is one a steady
  // frame pays each time.
  const std::size_t warm_allocations = vexa_heap_count::heap_use_of([&] { world.frame(); }).allocations;
  for (auto _ : state) {
    world.frame();
    benchmark::DoNotOptimize(world.list.data());
    benchmark::DoNotOptimize(world.landscape.data());
  }
  // These counters describe the last timed frame.
  state.counters["visuals"] = static_cast<double>(world.list.size());
  state.counters["landscape"] = static_cast<double>(world.landscape.size());
  state.counters["warm_allocations"] = static_cast<double>(warm_allocations);
}
BENCHMARK(BusyFrame)->Unit(benchmark::kMillisecond);

// The world draw list of the busy frame, the landscape already cached.
void BusyDrawList(benchmark::State& state) {
  BusyWorld world;
  world.frame();
  const glm::vec3 eye{80.0F, 12.0F, 30.0F};
  // The eye looks down toward (80, 2, 0), over the grid of spawned objects.
  const vexa_render::frame::Camera camera{eye, {80.0F, 2.0F, 0.0F}, 1.0F, 0.1F, 1000.0F};
  // Culling is computed once outside the loop, so timed fills measure only filling the list.
  const auto culling = vexa_render::renderer::culling(camera, {1280, 720}, glm::normalize(glm::vec3(0.3F, -1.0F, 0.2F)),
                                                      vexa_render::profile::full_quality);
  vexa_client::view::WorldDrawState draw_state;
  vexa_render::renderer::DrawList list;
  auto fill = [&] {
    vexa_client::view::fill_world_draw_list(
        list, draw_state,
        vexa_client::view::WorldFrame{.simulation = world.simulation, .visuals = world.list, .culling = culling, .eye = eye});
    // Closing the frame on draw_state after each fill makes the warm-up, counted and timed fills
    // whole frames alike.
    draw_state.end_frame();
  };
  fill();
  fill();
  // Counted on the third fill, after two have sized the list and the draw state.
  const std::size_t warm_allocations = vexa_heap_count::heap_use_of(fill).allocations;
  for (auto _ : state) {
    fill();
    benchmark::DoNotOptimize(list.main[0].data());
  }
  state.counters["drawn"] = static_cast<double>(list.len());
  state.counters["shadow"] = static_cast<double>(list.shadow_len());
  state.counters["warm_allocations"] = static_cast<double>(warm_allocations);
}
BENCHMARK(BusyDrawList)->Unit(benchmark::kMillisecond);

// Args: other players, objects. Players stand on a grid 2 m apart around the
// own one at the origin, objects on a grid 1 m apart.
void OnlineCrowd(benchmark::State& state) {
  // A smoke run takes 300 players and 300 objects whatever the arguments.
  const auto others = static_cast<std::uint32_t>(vexa_bench::smoke_run() ? 300 : state.range(0));
  const auto objects = static_cast<std::uint32_t>(vexa_bench::smoke_run() ? 300 : state.range(1));
  const vexa_sim::Simulation simulation = vexa_sim::Simulation::empty();
  vexa_client::game::Snapshot snapshot;
  // Rows of 100, 1 m apart: k = 150 lands at (0, 0.5, -49).
  for (std::uint32_t k = 0; k < objects; ++k) {
    snapshot.objects.push_back(vexa_net::ObjectState{
        .id = vexa_core::world::NetId{0x200000 + k},
        .translation = {static_cast<float>(k % 100) - 50.0F, 0.5F, static_cast<float>(k / 100) - 50.0F}});
  }
  std::vector<vexa_net::PlayerState> players;
  for (std::uint32_t k = 0; k < others; ++k) {
    // Player ids start at 2. Character ids start at 0x100000 and object ids at 0x200000, so even
    // 200,000 characters stay below the object range.
    vexa_net::PlayerState player{.player = PlayerId{2 + k}, .character = vexa_core::world::NetId{0x100000 + k}};
    // Rows of 500, 2 m apart: k = 500 lands at (-500, 0.9, -398).
    player.state.position = {static_cast<float>(k % 500) * 2.0F - 500.0F, 0.9F, static_cast<float>(k / 500) * 2.0F - 400.0F};
    player.name = "Игрок " + std::to_string(k);
    players.push_back(player);
  }
  // The snapshot gets a copy; the vector itself is also passed to each build as the players list.
  snapshot.players = players;
  // Both ends point at the same snapshot, so interpolating between them leaves every position as
  // the snapshot gives it.
  const vexa_client::game::Interpolation between{&snapshot, &snapshot, 100.0, 1.0F};
  vexa_client::game::WorldVisuals visuals;
  std::vector<Visual> list;
  double clock = 100.0;
  const auto frame = [&] {
    clock += 1.0;
    visuals.build(vexa_client::game::VisualsInput{.simulation = simulation,
                                                  .clock = clock,
                                                  .own_position = vexa_core::Vec3{0.0F, 0.9F, 0.0F},
                                                  .online = true,
                                                  .interpolation = &between,
                                                  .players = players},
                  list);
  };
  frame();
  frame();
  // As above, the third build is counted, after two have warmed the lists.
  const std::size_t warm_allocations = vexa_heap_count::heap_use_of(frame).allocations;
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["visuals"] = static_cast<double>(list.size());
  // Players that received a character this frame, which the crowd's draw budget caps when there
  // are many others.
  state.counters["characters_drawn"] = static_cast<double>(visuals.drawn_characters().size());
  state.counters["warm_allocations"] = static_cast<double>(warm_allocations);
}
BENCHMARK(OnlineCrowd)->Args({256, 4096})->Args({200000, 10000})->Unit(benchmark::kMillisecond);

// The baseline: the bytes of as many renderer instances as the frame makes, copied.
void CopyInstanceBytes(benchmark::State& state) {
  BusyWorld world;
  world.frame();
  // Instances one busy frame makes: world visuals plus landscape items.
  const std::size_t count = world.list.size() + world.landscape.size();
  std::vector<vexa_render::renderer::DrawInstance> from(count);
  std::vector<vexa_render::renderer::DrawInstance> to(count);
  for (auto _ : state) {
    // The whole block of instance bytes moves in one copy; no instance is built or read field by
    // field.
    std::memcpy(to.data(), from.data(), count * sizeof(vexa_render::renderer::DrawInstance));
    benchmark::DoNotOptimize(to.data());
    // Makes the copied memory count as observed, so the copy is not dropped from the loop.
    benchmark::ClobberMemory();
  }
  state.counters["instances"] = static_cast<double>(count);
}
BENCHMARK(CopyInstanceBytes)->Unit(benchmark::kMillisecond);

}  // namespace


