#include <gtest/gtest.h>

#include <cmath>

#include "character_fixture.hpp"

// Cases name only the traits or input they set; GCC 12 still reports the
// defaulted rest as missing initializers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace vexa_sim {
namespace {

using namespace testing;
using vexa_core::world::CharacterState;
using vexa_core::world::PlayerInput;
namespace events = game::events;

PlayerInput moving(float x, float z) {
  PlayerInput input;
  input.move = {x, z};
  return input;
}

// A player of the character world, standing 0.02 m above the floor at `at`.
struct Walker {
  Simulation simulation;
  PlayerId player{0};

  explicit Walker(const vexa_game::validate::Game& game, Vec3 at = {0, 0.92F, 10}, bool authoritative = true)
      : simulation(Simulation::from_game(game, 1, authoritative)) {
    simulation.add_player(player, "ходок");
    stand(at);
    simulation.runtime.events.clear();
  }
  void stand(Vec3 at) {
    CharacterState state;
    state.position = at;
    state.grounded = true;
    simulation.set_player_state(player, state);
  }
  CharacterState state() const { return simulation.player_state(player).value().second; }
  void steps(int count, const PlayerInput& input = {}) {
    simulation.set_input(player, input);
    for (int n = 0; n < count; ++n) simulation.step();
  }
};

TEST(PlayerMovement, WalksAtItsBodySpeedTimesTheSpeedTrait) {
  const auto game = character_game();
  Walker walker(game);
  walker.steps(30, moving(1, 0));
  EXPECT_NEAR(walker.state().position.x, 3.0F, 1e-3F);  // 6 m/s for half a second
  EXPECT_NEAR(walker.state().position.y, 0.92F, 0.03F);
  EXPECT_TRUE(walker.state().grounded);

  walker.simulation.set_traits(walker.player, vexa_physics::Traits{.speed = 0.5F});
  walker.steps(30, moving(1, 0));
  EXPECT_NEAR(walker.state().position.x, 4.5F, 1e-3F);
  // The character entity is drawn where the state is.
  const auto* transform =
      walker.simulation.world.entities.get<vexa_core::world::Transform>(walker.simulation.players.at(walker.player).character);
  EXPECT_EQ(transform->translation, walker.state().position);
}

TEST(PlayerMovement, NonFiniteTraitsCountAsOneAndNeverReachThePhysicsWorld) {
  const auto game = character_game();
  Walker walker(game);
  const float nan = std::nanf("");
  walker.simulation.set_traits(walker.player, vexa_physics::Traits{.speed = nan, .jump = INFINITY, .scale = nan});
  const vexa_physics::Traits stored = walker.simulation.traits(walker.player);
  EXPECT_EQ(stored.speed, 1.0F);
  EXPECT_EQ(stored.jump, 1.0F);
  EXPECT_EQ(stored.scale, 1.0F);
  walker.steps(30, moving(1, 0));
  EXPECT_NEAR(walker.state().position.x, 3.0F, 1e-3F);

  // A value written past set_traits (as a snapshot might) is still read as 1.
  walker.simulation.runtime.players.at(walker.player).traits.speed = nan;
  walker.simulation.runtime.players.at(walker.player).traits.scale = -INFINITY;
  walker.steps(30, moving(1, 0));
  EXPECT_NEAR(walker.state().position.x, 6.0F, 1e-3F);
  const auto body = walker.simulation.world.entities.get<Character>(walker.simulation.players.at(walker.player).character)->body;
  const auto pose = walker.simulation.physics.pose(body);
  ASSERT_TRUE(pose);
  EXPECT_TRUE(std::isfinite(pose->translation.x) && std::isfinite(pose->translation.y));
  EXPECT_EQ(walker.simulation.physics.shape(body)->radius, 0.4F);
}

TEST(PlayerTraits, AreClampedAndTheColliderFollowsAChangedScale) {
  Simulation simulation = Simulation::empty();
  const PlayerId player{0};
  simulation.add_player(player, "a");
  const auto body = simulation.world.entities.get<Character>(simulation.players.at(player).character)->body;
  struct Case {
    vexa_physics::Traits given;
    float speed, jump, scale;
  };
  const Case cases[] = {
      {{.speed = 7, .jump = -1, .scale = 5}, 4, 0, 3},
      {{.speed = 2, .jump = 4, .scale = 0.1F}, 2, 4, 0.5F},
      {{.speed = 1, .jump = 1, .scale = 1}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    simulation.set_traits(player, c.given);
    const auto stored = simulation.traits(player);
    EXPECT_EQ(stored.speed, c.speed);
    EXPECT_EQ(stored.jump, c.jump);
    EXPECT_EQ(stored.scale, c.scale);
    EXPECT_FLOAT_EQ(simulation.physics.shape(body)->radius, 0.4F * c.scale);
  }
  // allow changes only the permissions it is asked to.
  simulation.allow(player, PermissionChange::Forbidden, PermissionChange::Allowed);
  EXPECT_EQ(simulation.traits(player).swim, false);
  EXPECT_EQ(simulation.traits(player).dive, true);
  simulation.allow(player, PermissionChange::Keep, PermissionChange::LiquidDefault);
  EXPECT_EQ(simulation.traits(player).swim, false);
  EXPECT_EQ(simulation.traits(player).dive, std::nullopt);
  // A player the simulation does not hold has the default traits.
  EXPECT_EQ(simulation.traits(PlayerId{5}), vexa_physics::Traits{});
}

TEST(PlayerMovement, AnAreaThatIsNotPlayingFreezesInputButNotGravity) {
  const auto game = character_game();
  Walker walker(game, {0, 3, 10});
  walker.simulation.runtime.lobby->phase = vexa_core::world::RoundPhase::Countdown;
  walker.steps(60, moving(1, 0));
  EXPECT_FLOAT_EQ(walker.state().position.x, 0.0F);
  EXPECT_NEAR(walker.state().position.y, 0.92F, 0.05F);
}

TEST(PlayerMovement, FallingBelowTheWorldRespawnsWithAnEmptyCause) {
  const auto game = character_game();
  for (const bool authoritative : {true, false}) {
    Walker walker(game, {150, -59.9F, 150}, authoritative);
    walker.simulation.set_spawn(walker.player, Vec3{5, 1, 5});
    int ticks = 0;
    while (walker.state().position.y < 0.0F && ticks < 60) walker.steps(1), ++ticks;
    ASSERT_LT(ticks, 60);
    // 0.1 m under gravity of 20 m/s² takes 0.1 s.
    EXPECT_NEAR(ticks, 6, 1);
    CharacterState expected;
    expected.position = {5, 1, 5};
    EXPECT_EQ(walker.state(), expected);
    if (authoritative) {
      EXPECT_EQ(event_names(walker.simulation), (std::vector<std::string_view>{"on_died", "on_respawn"}));
      EXPECT_EQ(events_of<events::Died>(walker.simulation).at(0).cause, "");
    } else {
      EXPECT_TRUE(walker.simulation.runtime.events.empty());
    }
  }
}

TEST(PlayerMovement, AKillZoneGivesItsNameAsTheCause) {
  const auto game = character_game();
  Walker walker(game, {30, 0.92F, 30});
  walker.steps(1);
  EXPECT_EQ(events_of<events::Died>(walker.simulation).at(0).cause, "пропасть");
  // No spawn of its own: the lobby's ring point for player 0.
  EXPECT_EQ(walker.state().position, (Vec3{3, 2, 4}));
}

TEST(PlayerMovement, AJumpPadThrowsUpUnlessAlreadyRisingFast) {
  const auto game = character_game();
  struct Case {
    bool jump;
    float rising;
    float expected;
  };
  // 12 m/s, × 1.35 with jump held; a character rising at 10 m/s is left to
  // gravity (10 − 1/3 after the tick).
  for (const Case& c : {Case{false, 0, 12.0F}, Case{true, 0, 16.2F}, Case{false, 10, 10.0F - 1.0F / 3.0F}}) {
    Walker walker(game, {30, 0.92F, -30});
    CharacterState state = walker.state();
    state.vertical_speed = c.rising;
    state.grounded = c.rising == 0;
    walker.simulation.set_player_state(walker.player, state);
    PlayerInput input;
    input.jump = c.jump;
    // A held jump on the ground jumps first: the pad then takes over at 7 m/s.
    walker.steps(1, input);
    EXPECT_NEAR(walker.state().vertical_speed, c.expected, 1e-4F) << c.jump << " " << c.rising;
    EXPECT_FALSE(walker.state().grounded);
  }
}

TEST(PlayerMovement, APlatformCarriesItsRiderAndReconcilingReplaysInputsWithoutMovingIt) {
  const auto game = character_game();
  Walker walker(game);
  const NetId lift = id_of(walker.simulation, "лифт");
  walker.steps(60);
  ASSERT_EQ(walker.simulation.tick, 60U);

  // The server's state from tick 0 on the lift: the lift has risen 4 × (0.5 − 0.5 cos(π/4)) since.
  CharacterState server;
  server.position = {0, 1.32F, -20};
  server.grounded = true;
  server.platform = lift;
  walker.simulation.reconcile_player(walker.player, server, 0, {});
  EXPECT_NEAR(walker.state().position.y, 1.32F + 4.0F * (0.5F - 0.5F * std::cos(std::numbers::pi_v<float> / 4)),
              1e-5F);

  // Ten replayed inputs on the floor walk 1 m; the tick does not move.
  CharacterState floor;
  floor.position = {0, 0.92F, 10};
  floor.grounded = true;
  const std::vector<PlayerInput> inputs(10, moving(1, 0));
  walker.simulation.reconcile_player(walker.player, floor, 55, inputs);
  EXPECT_NEAR(walker.state().position.x, 1.0F, 1e-4F);
  EXPECT_EQ(walker.simulation.tick, 60U);

  // Standing on the lift while ticking, the character is carried up with it.
  const std::size_t lift_index = index_of(walker.simulation, "лифт");
  walker.stand({0, walker.simulation.runtime.objects[lift_index].position_at(walker.simulation.tick).y + 0.2F + 0.92F, -20});
  walker.steps(2);
  EXPECT_EQ(walker.state().platform, lift);
  const float before = walker.state().position.y;
  const float lift_rise = walker.simulation.runtime.mover_delta(lift, 62, 122)->y;
  walker.steps(60);
  EXPECT_NEAR(walker.state().position.y - before, lift_rise, 0.03F);
}

// A snapshot places the lift where the server had it at its tick, behind the
// client's own tick; the rider replayed up to the client's tick must still
// find the lift under its feet there.
TEST(PlayerMovement, ARiderReplayedAfterItsLiftWasMirroredAtTheServersTickStaysOnIt) {
  const auto game = character_game();
  Walker walker(game);
  Simulation& simulation = walker.simulation;
  const NetId lift = id_of(simulation, "лифт");
  const game::RuntimeObject& lift_object = simulation.runtime.objects[index_of(simulation, "лифт")];
  walker.steps(100);
  walker.stand({0, lift_object.position_at(simulation.tick).y + 0.2F + 0.92F, -20});
  walker.steps(20);  // tick 120: the lift rises at its fastest, 2.6 cm a tick
  ASSERT_EQ(walker.state().platform, lift);
  const CharacterState at_server_tick = walker.state();
  const std::uint64_t server_tick = simulation.tick;
  vexa_core::world::Transform mirrored = lift_object.placement;
  mirrored.translation = lift_object.position_at(server_tick);

  walker.steps(3);
  const CharacterState stepped = walker.state();
  simulation.mirror_pose(lift, mirrored);
  const std::vector<PlayerInput> pending(3);
  simulation.reconcile_player(walker.player, at_server_tick, server_tick, pending);
  EXPECT_EQ(walker.state().platform, lift);
  EXPECT_TRUE(walker.state().grounded);
  EXPECT_NEAR(walker.state().position.y, stepped.position.y, 0.005F);
}

TEST(PlayerMovement, AClosedArenaKeepsItsMatchPlayersInAndOthersOut) {
  const auto game = character_game_with_arena();
  struct Case {
    const char* name;
    bool member;
    bool match;
    Vec3 start;
    float furthest_x;  // the character may not pass this x
  };
  const Case cases[] = {
      {"match player inside", true, true, {62, 0.92F, 60}, 65.0F},
      {"outsider outside", false, true, {52, 0.92F, 60}, 55.0F},
      {"no match: free to go", true, false, {62, 0.92F, 60}, 100.0F},
  };
  for (const Case& c : cases) {
    Walker walker(game, c.start);
    if (c.member) walker.simulation.set_player_scope(walker.player, Scope::arena(0));
    if (c.match) walker.simulation.runtime.arenas[0].match_id = 1;
    walker.steps(90, moving(1, 0));
    const float x = walker.state().position.x;
    EXPECT_LE(x, c.furthest_x) << c.name;
    EXPECT_GT(x, std::min(c.furthest_x, c.start.x + 9.0F) - 0.2F) << c.name;
  }
}

TEST(AimPoint, StopsAtTheFirstHitWithinEightyMetres) {
  const auto game = character_game();
  Walker walker(game, {0, 0.92F, 10});
  Simulation& simulation = walker.simulation;
  walker.steps(1);
  // Down from above the character: its own body is left out, the floor is hit.
  const Vec3 down = simulation.aim_point(walker.player, {0, 5, 10}, {0, -2, 0});
  EXPECT_NEAR(down.y, 0.0F, 1e-4F);
  const Vec3 hits_self = simulation.aim_point(std::nullopt, {0, 5, 10}, {0, -2, 0});
  EXPECT_NEAR(hits_self.y, 0.92F + 0.9F, 0.03F);
  // A zero direction looks along −z; nothing in the way gives 80 m.
  EXPECT_EQ(simulation.aim_point(std::nullopt, {0, 50, 0}, {0, 0, 0}), (Vec3{0, 50, -80}));
}

TEST(PlayerAccessors, TeleportSpawnAndTheWalkerBodyOfUnknownPlayers) {
  const auto game = character_game();
  Walker walker(game);
  walker.simulation.teleport(walker.player, {1, 2, 3});
  CharacterState expected;
  expected.position = {1, 2, 3};
  EXPECT_EQ(walker.state(), expected);
  EXPECT_EQ(walker.simulation.player_position(walker.player), (Vec3{1, 2, 3}));
  EXPECT_EQ(walker.simulation.player_body(PlayerId{8}), vexa_core::body::BodyParams{});
  EXPECT_FALSE(walker.simulation.player_state(PlayerId{8}));
  EXPECT_EQ(walker.simulation.player_info(PlayerId{8}), nullptr);
  PlayerInput wild;
  wild.move = {3, 4};
  wild.pitch = 2;
  walker.simulation.set_input(walker.player, wild);
  EXPECT_FLOAT_EQ(walker.simulation.players.at(walker.player).input.move.x, 0.6F);
  EXPECT_FLOAT_EQ(walker.simulation.players.at(walker.player).input.pitch, 1.5F);
}

}  // namespace
}  // namespace vexa_sim
