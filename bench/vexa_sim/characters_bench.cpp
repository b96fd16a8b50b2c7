// 64 players on the move: a third walk on a floor, a third swim in a pool, a
// third drive their own cars. Timed: the players stage and the vehicles stage
// of the tick per player, one step_body call of a walker (the baseline) and of
// a swimmer and a driver, one prediction replay of 10 ticks, and a whole tick.
// VEXA_BENCH_SMOKE=1 shrinks the world so that the smoke run stays quick under
// the sanitizers.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

// Reaches the private stages of the tick, one at a time.
struct StageTimer {
  static void players(Simulation& simulation) { simulation.move_players(simulation.tick + 1); }
  static void vehicles(Simulation& simulation) { simulation.sync_vehicles(simulation.tick + 1); }
};

namespace {

using vexa_core::Vec3;
using vexa_core::world::PlayerInput;
using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;
using vexa_game::validate::ObjectSpec;


int players_per_kind() { return vexa_bench::smoke_run() ? 2 : 21; }  // walkers get one more: 22 + 21 + 21 = 64

ObjectSpec box(std::string name, std::uint32_t id, Vec3 at, Vec3 size, BodyDef body) {
  ObjectSpec spec;
  spec.name = std::move(name);
  spec.id = NetId{id};
  spec.placement.translation = at;
  spec.placement.scale = size;
  spec.body = body;
  return spec;
}

vexa_game::validate::Game game() {
  vexa_game::validate::Game game;
  game.name = "бенч";
  game.objects.push_back(box("пол", 0, {0, -0.5F, 0}, {400, 1, 400}, BodyDef::static_));
  ObjectSpec pool = box("бассейн", 1, {-80, 2.5F, 0}, {60, 5, 60}, BodyDef::liquid);
  vexa_core::liquid::LiquidParams water;
  water.swim_speed = 3;
  water.drag = 1;
  pool.liquid = std::pair{std::string("вода"), water};
  game.objects.push_back(pool);
  vexa_core::body::BodyParams car;
  car.kind = vexa_core::body::BodyKind::Car;
  car.speed = 20;
  car.accel = 6;
  car.turn = 2;
  car.collider = vexa_core::body::Collider::box({1, 0.5F, 2});
  for (int n = 0; n < players_per_kind(); ++n) {
    game.objects.push_back(box("машина " + std::to_string(n), 10 + static_cast<std::uint32_t>(n),
                               {static_cast<float>(n) * 8.0F - 80.0F, 0.52F, 80}, {2, 1, 4}, BodyDef::kinematic));
    game.objects.back().behaviors.push_back(
        Behavior{Behavior::Vehicle{{{{-0.5F, 0.5F, 0}, true}, {{0.5F, 0.5F, -1}, false}}, car}});
  }
  game.landscape = std::make_shared<const vexa_game::landscape::Landscape>();
  game.far = std::make_shared<const vexa_game::landscape::Landscape>();
  game.coarse = std::make_shared<const std::vector<vexa_game::landscape::LandscapeObject>>();
  return game;
}

// Walkers and drivers go round in circles; swimmers paddle about.
PlayerInput input_for(std::uint32_t player, std::uint64_t tick) {
  const float angle = static_cast<float>(tick) * 0.02F + static_cast<float>(player);
  PlayerInput input;
  input.move = {std::cos(angle), std::sin(angle)};
  input.stick = {0.6F, 1.0F};
  input.jump = player % 7 == 0 && tick % 90 == 0;
  return input;
}

struct Crowd {
  Simulation simulation;
  PlayerId baseline{1000};  // a walker the baseline moves alone

  Crowd() : simulation(Simulation::from_game(game(), 1, true)) {
    const int kind = players_per_kind();
    std::uint32_t id = 0;
    for (int n = 0; n < kind + 1; ++n, ++id) {
      simulation.add_player(PlayerId{id}, "ходок");
      simulation.teleport(PlayerId{id}, {static_cast<float>(n % 8) * 6 - 20, 1, static_cast<float>(n / 8) * 6 - 10});
    }
    for (int n = 0; n < kind; ++n, ++id) {
      simulation.add_player(PlayerId{id}, "пловец");
      simulation.teleport(PlayerId{id}, {-100 + static_cast<float>(n % 6) * 7, 3, static_cast<float>(n / 6) * 7 - 20});
    }
    for (int n = 0; n < kind; ++n, ++id) {
      simulation.add_player(PlayerId{id}, "водитель");
      (void)simulation.enter(PlayerId{id}, *simulation.net_id_of("машина " + std::to_string(n)), std::nullopt);
    }
    simulation.add_player(baseline, "мерило");
    simulation.teleport(baseline, {40, 0.92F, -40});
    for (int n = 0; n < 120; ++n) advance();
    simulation.runtime.events.clear();
  }

  void set_inputs() {
    for (auto& [id, slot] : simulation.players) {
      if (id != baseline) simulation.set_input(id, input_for(id.value, simulation.tick));
    }
  }
  void advance() {
    set_inputs();
    simulation.step();
    simulation.runtime.events.clear();
  }
  std::size_t moving_players() const { return simulation.players.size() - 1; }
};

Crowd& crowd() {
  static Crowd shared;
  return shared;
}

// Baseline: one step_body of a walker standing on the floor, as the players stage calls it.
void BM_StepBodyWalker(benchmark::State& state) {
  Crowd& world = crowd();
  Simulation& simulation = world.simulation;
  const auto* character = simulation.world.entities.get<Character>(simulation.players.at(world.baseline).character);
  const vexa_physics::Body body = character->body;
  const vexa_core::world::CharacterState start = character->state;
  const vexa_core::body::BodyParams params;
  const vexa_physics::Traits traits;
  const Medium medium;
  PlayerInput input;
  std::uint64_t n = 0;
  for (auto _ : state) {
    vexa_core::world::CharacterState moved = start;
    input.move = {std::cos(static_cast<float>(n) * 0.1F), std::sin(static_cast<float>(n) * 0.1F)};
    ++n;
    benchmark::DoNotOptimize(simulation.physics.step_body(body, moved, input, params, traits, medium, false));
    benchmark::DoNotOptimize(moved);
  }
}
BENCHMARK(BM_StepBodyWalker);

// One step_body of a player of the crowd, as the players stage calls it: the
// same mover, shape, traits and medium; the first swimmer and the first driver.
void step_body_of(benchmark::State& state, PlayerId player) {
  Crowd& world = crowd();
  Simulation& simulation = world.simulation;
  const auto* character = simulation.world.entities.get<Character>(simulation.players.at(player).character);
  const vexa_physics::Body body = character->body;
  const vexa_core::world::CharacterState start = character->state;
  const vexa_core::body::BodyParams params = simulation.player_info(player)->body;
  const vexa_physics::Traits traits;
  const Medium medium = simulation.medium_at(params, 1.0F, start.position, simulation.tick);
  std::uint64_t n = 0;
  for (auto _ : state) {
    vexa_core::world::CharacterState moved = start;
    const PlayerInput input = input_for(player.value, n++);
    benchmark::DoNotOptimize(simulation.physics.step_body(body, moved, input, params, traits, medium, false));
    benchmark::DoNotOptimize(moved);
  }
}
void BM_StepBodySwimmer(benchmark::State& state) {
  step_body_of(state, PlayerId{static_cast<std::uint32_t>(players_per_kind() + 1)});
}
BENCHMARK(BM_StepBodySwimmer);
void BM_StepBodyDriver(benchmark::State& state) {
  step_body_of(state, PlayerId{static_cast<std::uint32_t>(2 * players_per_kind() + 1)});
}
BENCHMARK(BM_StepBodyDriver);

// The same walker moved through the simulation: platform, medium, mover,
// arenas, kill zones and pads around the one step_body call.
void BM_MovePlayerWalker(benchmark::State& state) {
  Crowd& world = crowd();
  Simulation& simulation = world.simulation;
  const auto start = simulation.player_state(world.baseline)->second;
  PlayerInput input;
  std::uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    simulation.set_player_state(world.baseline, start);
    state.ResumeTiming();
    input.move = {std::cos(static_cast<float>(n) * 0.1F), std::sin(static_cast<float>(n) * 0.1F)};
    ++n;
    simulation.move_player_between(world.baseline, input, simulation.tick, simulation.tick + 1);
  }
}
BENCHMARK(BM_MovePlayerWalker);

// The players stage: every player moved by its input; the time is per player.
void BM_PlayersStagePerPlayer(benchmark::State& state) {
  Crowd& world = crowd();
  for (auto _ : state) {
    state.PauseTiming();
    world.advance();
    state.ResumeTiming();
    StageTimer::players(world.simulation);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * world.moving_players()));
}
BENCHMARK(BM_PlayersStagePerPlayer);

// The vehicles stage: cars follow their drivers, passengers ride, run-over checks.
void BM_VehiclesStagePerPlayer(benchmark::State& state) {
  Crowd& world = crowd();
  for (auto _ : state) {
    state.PauseTiming();
    world.advance();
    state.ResumeTiming();
    StageTimer::vehicles(world.simulation);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * world.moving_players()));
}
BENCHMARK(BM_VehiclesStagePerPlayer);

// The client's correction after a snapshot: the server's state, then 10 inputs replayed.
void BM_PredictionReplayOf10Ticks(benchmark::State& state) {
  Crowd& world = crowd();
  Simulation& simulation = world.simulation;
  const PlayerId player{0};
  const auto server = simulation.player_state(player)->second;
  std::vector<PlayerInput> inputs;
  for (std::uint64_t tick = 0; tick < 10; ++tick) inputs.push_back(input_for(player.value, tick));
  for (auto _ : state) simulation.reconcile_player(player, server, simulation.tick - 10, inputs);
}
BENCHMARK(BM_PredictionReplayOf10Ticks);

// A whole authoritative tick of the crowd, for scale.
void BM_WholeTick(benchmark::State& state) {
  Crowd& world = crowd();
  for (auto _ : state) world.advance();
}
BENCHMARK(BM_WholeTick);

}  // namespace
}  // namespace vexa_sim
