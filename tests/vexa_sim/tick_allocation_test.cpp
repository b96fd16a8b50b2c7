// A warm tick allocates nothing: neither our code (counted through the
// counting heap library, which replaces this test program's operator new) nor
// the physics engine (counted through Bullet's allocation hook).

#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "sim_fixture.hpp"
#include "vexa_heap_count/heap_count.hpp"

namespace {

std::atomic<bool> counting_bullet{false};
std::atomic<std::size_t> bullet_allocations{0};

void* counted_bullet_alloc(std::size_t size) {
  if (counting_bullet.load(std::memory_order_relaxed)) bullet_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void bullet_free(void* block) { std::free(block); }

}  // namespace

namespace vexa_sim {
namespace {

using testing::object;
using vexa_game::file::BodyDef;

TEST(WarmTick, AllocatesNothing) {
  btAlignedAllocSetCustom(counted_bullet_alloc, bullet_free);
  auto game = testing::small_game();
  for (int n = 0; n < 20; ++n) {
    game.objects.push_back(object("груз " + std::to_string(n), static_cast<std::uint32_t>(100 + n),
                                  {static_cast<float>(n % 5) * 2 - 4, 3.0F + static_cast<float>(n / 5), -6},
                                  {0.8F, 0.8F, 0.8F}, BodyDef::dynamic));
  }
  auto ground = std::make_shared<vexa_game::landscape::Landscape>();
  for (int n = 0; n < 200; ++n) {
    vexa_game::landscape::LandscapeObject rock;
    rock.id = NetId{static_cast<std::uint32_t>(2'000'000 + n)};
    rock.position = {static_cast<float>(n % 20) * 9 - 90, 0.5F, static_cast<float>(n / 20) * 9 - 45};
    rock.size = {1, 1, 1};
    ground->insert(std::nullopt, rock);
  }
  game.landscape = ground;
  Simulation simulation = Simulation::from_game(game, 1, true);
  for (std::uint32_t id = 0; id < 8; ++id) simulation.add_player(PlayerId{id}, "игрок");
  // Two more stand on the plate, touching: zones and touches that stay as they are.
  simulation.add_player(PlayerId{8}, "игрок");
  simulation.add_player(PlayerId{9}, "игрок");
  simulation.teleport(PlayerId{8}, {0, 1, 5});
  simulation.teleport(PlayerId{9}, {0.8F, 1, 5.5F});
  const std::size_t gate = *simulation.runtime.live_by_name("дверь");

  // Players walk small circles inside their chunks; the door opens and closes.
  const auto tick_once = [&] {
    const float angle = static_cast<float>(simulation.tick) * 0.05F;
    for (std::uint32_t id = 0; id < 8; ++id) {
      vexa_core::world::CharacterState state;
      state.position = {10.0F + 4 * static_cast<float>(id) + std::cos(angle), 1, 10.0F + std::sin(angle)};
      simulation.set_player_state(PlayerId{id}, state);
    }
    if (simulation.tick % 50 == 0) simulation.runtime.schedule_door(gate, simulation.tick % 100 == 0, simulation.tick);
    simulation.step();
  };
  for (int n = 0; n < 300; ++n) tick_once();
  simulation.runtime.events.clear();

  bullet_allocations = 0;
  counting_bullet = true;
  const auto use = vexa_heap_count::heap_use_of([&] {
    for (int n = 0; n < 200; ++n) tick_once();
  });
  counting_bullet = false;
  btAlignedAllocSetCustom(nullptr, nullptr);
  EXPECT_EQ(use.allocations, 0U);
  EXPECT_EQ(bullet_allocations.load(), 0U);
  EXPECT_FALSE(simulation.chunk_bodies.empty());
  EXPECT_EQ(simulation.players_in_zone("плита").size(), 2U);
  EXPECT_EQ(simulation.runtime.player_touches.size(), 1U);
}

}  // namespace
}  // namespace vexa_sim
