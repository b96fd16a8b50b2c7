/*
 * Applies queued script commands to a simulation through ScriptRunner::apply and checks both the
 * changed state and the error texts. Each refusal is reported as "name: text", or "name(\"key\"):
 * text" for commands about a named thing, in the order the commands were queued. A refused command
 * does not stop the ones after it. Applied tests player commands in a character world with two
 * players. AppliedMatches tests match commands in a world with a launch zone, a two-player arena
 * and an own-world arena. Each test's fixture builds a fresh simulation and runner, so no state
 * carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../character_fixture.hpp"
#include "../match_fixture.hpp"
#include "queued_by.hpp"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {
namespace {

using vexa_core::character::Face;
using vexa_core::character::Socket;
using vexa_core::world::Visibility;

// The character world with health, a look variant, a body, a template to
// wear, one declared data key, two inventory slots and a round; player 1 and 2
// stand in the lobby.
vexa_game::validate::Game applied_game(bool health) {
  // The health flag lets one fixture run with and without players.health, so the health commands
  // can be checked both ways.
  auto game = testing::character_game();
  if (health) game.players.health = 100.0F;
  vexa_core::character::CharacterLook giant;
  giant.scale = 2.5F;
  game.looks.variants.emplace("великан", giant);
  vexa_core::body::BodyParams bee;
  bee.kind = vexa_core::body::BodyKind::Flyer;
  bee.collider = vexa_core::body::Collider::capsule(0.3F, 0.3F);
  game.bodies.emplace("пчела", vexa_game::validate::BodySpec{bee, std::nullopt});
  game.templates.emplace("шляпа", testing::object("", 0, {}, {0.3F, 0.2F, 0.3F}));
  game.player_data = {{"приз", Visibility::All}};
  // An empty round section gives the lobby a round that waits, so end_round can be refused by
  // phase.
  game.round = vexa_game::file::RoundDef{};
  return game;
}

// Rebuilds the simulation and runner on each start, so a test can switch to a game without health
// partway through.
struct Applied : ::testing::Test {
  std::optional<Simulation> simulation;
  std::optional<ScriptRunner> runner;
  const PlayerId one{1};
  const PlayerId two{2};

  void start(bool health = true) {
    const auto game = applied_game(health);
    simulation.emplace(Simulation::from_game(game, 1, true));
    // Two inventory slots, so a third distinct item has no room.
    simulation->runtime.inventory_slots = 2;
    simulation->add_player(one, "первый");
    simulation->add_player(two, "второй");
    auto made = ScriptRunner::create(game);
    ASSERT_TRUE(made);
    runner.emplace(std::move(*made));
  }
  void SetUp() override { start(); }

  // Applies the commands as a lobby script would; answers the new errors.
  std::vector<std::string> apply(testing::FunctionCommands commands) {
    // Clearing first makes the returned list hold only the refusals of this batch.
    runner->errors.clear();
    Announcements announcements;
    auto queue = testing::queued_by(std::move(commands));
    // Applied as if queued by a lobby script at tick 0; announcements are collected and discarded.
    runner->apply(*simulation, Scope::lobby(), 0, queue, announcements);
    return runner->errors;
  }
  const game::PlayerInfo& info(PlayerId player) const { return *simulation->player_info(player); }
};

TEST_F(Applied, SeatsSpawnsAndMovementTraits) {
  // Player one takes seat 0, so player two asking for seat 0 is refused.
  EXPECT_EQ(apply({{"enter", commands::Enter{one, "машина", std::nullopt}},
                   {"enter", commands::Enter{two, "машина", 0}},
                   {"enter", commands::Enter{two, "нет", std::nullopt}}}),
            (std::vector<std::string>{"enter: свободного места нет", "enter: there is no object \"нет\""}));
  ASSERT_TRUE(simulation->vehicle_of(one));
  EXPECT_EQ(simulation->vehicle_of(one)->seat, 0U);
  EXPECT_FALSE(simulation->vehicle_of(two));
  // Leaving when not seated is no error.
  EXPECT_TRUE(
      apply({{"leave_vehicle", commands::LeaveVehicle{one}}, {"leave_vehicle", commands::LeaveVehicle{two}}}).empty());
  EXPECT_FALSE(simulation->vehicle_of(one));

  EXPECT_TRUE(apply({{"set_spawn", commands::SetSpawn{one, Vec3{5, 1, 5}}},
                     {"set_speed", commands::SetMovement{one, 2.0F, {}, {}}},
                     {"freeze", commands::SetMovement{one, {}, {}, true}},
                     {"allow", commands::Allow{one, commands::Ability::Swim, true}},
                     {"allow", commands::Allow{one, commands::Ability::Dive, false}},
                     {"set_breath", commands::SetBreath{one, 4.0F}},
                     // A player without a record is skipped quietly.
                     {"set_speed", commands::SetMovement{PlayerId{9}, 3.0F, {}, {}}},
                     {"set_breath", commands::SetBreath{PlayerId{9}, 1.0F}}})
                  .empty());
  EXPECT_EQ(info(one).spawn, (Vec3{5, 1, 5}));
  EXPECT_EQ(info(one).traits.speed, 2.0F);
  // The movement commands leave the traits they do not name at their previous values.
  EXPECT_EQ(info(one).traits.jump, 1.0F);  // each command changes only its own trait
  EXPECT_TRUE(info(one).traits.frozen);
  EXPECT_EQ(info(one).traits.swim, true);
  EXPECT_EQ(info(one).traits.dive, false);
  EXPECT_EQ(info(one).breath_limit, 4.0F);
  // An empty value resets an ability and the spawn point to unset.
  EXPECT_TRUE(apply({{"allow", commands::Allow{one, commands::Ability::Swim, std::nullopt}},
                     {"set_spawn", commands::SetSpawn{one, std::nullopt}}})
                  .empty());
  EXPECT_EQ(info(one).traits.swim, std::nullopt);
  EXPECT_EQ(info(one).spawn, std::nullopt);
}

TEST_F(Applied, LooksPosesAndParts) {
  const auto errors = apply({
      {"set_look", commands::SetLook{one, "великан"}},
      {"set_look", commands::SetLook{one, "гном"}},
      {"set_face", commands::SetFace{one, Face::Happy}},
      {"set_face", commands::SetFace{PlayerId{9}, Face::Sad}},
      {"set_player_visibility", commands::SetPlayerVisibility{one, Visibility::Team}},
      {"set_player_visibility", commands::SetPlayerVisibility{PlayerId{9}, Visibility::Team}},
      {"set_pose", commands::SetPose{one, "cheer", 2.0F}},
      {"set_pose", commands::SetPose{one, "сальто", 2.0F}},
      {"attach", commands::Attach{one, Socket::HeadTop, "шляпа", Vec3{0, 0.05F, 0}}},
      {"attach", commands::Attach{one, Socket::Back, "зонт", Vec3{}}},
      {"set_part",
       commands::SetPart{one, "head", Vec3{0.5F, 0.5F, 0.5F}, TeamColour{}, vexa_core::world::Shape::Sphere}},
      {"set_part", commands::SetPart{one, "хвост", std::nullopt, KeepColour{}, std::nullopt}},
      {"set_body", commands::SetBody{two, "пчела"}},
      {"set_scale", commands::SetScale{two, 2.0F}},
  });
  // Only refusals appear; the commands between them still applied, as the checks below show.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "set_look: варианта облика \"гном\" нет в файле игры",
                        "set_face: такого игрока нет",
                        "set_player_visibility: такого игрока нет",
                        "set_pose: позы \"сальто\" нет ни среди встроенных, ни в файле игры",
                        "attach: шаблона \"зонт\" нет",
                        "set_part: части \"хвост\" в сборке нет",
                    }));
  // The "великан" variant sets the look's scale to 2.5.
  EXPECT_EQ(info(one).look.scale, 2.5F);
  EXPECT_EQ(info(one).look.face, Face::Happy);
  EXPECT_EQ(info(one).visibility, Visibility::Team);
  ASSERT_TRUE(info(one).pose);
  EXPECT_EQ(info(one).pose->name, "cheer");
  ASSERT_EQ(info(one).look.attachments.size(), 1U);
  EXPECT_EQ(info(one).look.attachments[0].socket, Socket::HeadTop);
  EXPECT_EQ(info(one).look.part("head")->shape, vexa_core::world::Shape::Sphere);
  EXPECT_EQ(info(two).body_name, "пчела");
  EXPECT_EQ(info(two).traits.scale, 2.0F);

  // A detach with no socket clears every attachment, and a pose with duration 0 clears the pose.
  EXPECT_TRUE(apply({{"detach", commands::Detach{one, std::nullopt}},
                     {"set_player_color", commands::SetPlayerColor{one, Vec3{0, 1, 0}}},
                     {"set_pose", commands::SetPose{one, "cheer", 0.0F}}})
                  .empty());
  EXPECT_TRUE(info(one).look.attachments.empty());
  EXPECT_FALSE(info(one).pose);
  // The colour lands on the Primitive component of the player's character entity.
  const auto* primitive =
      simulation->world.entities.get<vexa_core::world::Primitive>(simulation->players.at(one).character);
  ASSERT_NE(primitive, nullptr);
  EXPECT_EQ(primitive->color, (Vec3{0, 1, 0}));
}

TEST_F(Applied, HealthChangesByKindAndRefusalsNameTheFunction) {
  EXPECT_TRUE(apply({{"damage", commands::Health{commands::HealthChange::Damage, one, 30, "стрела"}},
                     {"heal", commands::Health{commands::HealthChange::Heal, one, 10, "зелье"}},
                     {"set_health", commands::Health{commands::HealthChange::Set, two, 5, "скрипт"}}})
                  .empty());
  // 100 - 30 + 10 = 80.
  EXPECT_EQ(info(one).health, 80.0F);
  EXPECT_EQ(info(two).health, 5.0F);
  EXPECT_EQ(apply({{"heal", commands::Health{commands::HealthChange::Heal, PlayerId{9}, 1, "x"}}}),
            (std::vector<std::string>{"heal: такого игрока нет"}));

  // Rebuilt without players.health: both damage and set_health are refused with the same hint.
  start(false);
  EXPECT_EQ(apply({{"damage", commands::Health{commands::HealthChange::Damage, one, 30, "стрела"}},
                   {"set_health", commands::Health{commands::HealthChange::Set, one, 3, "x"}}}),
            (std::vector<std::string>{"damage: у игры нет здоровья: задайте players.health",
                                      "set_health: у игры нет здоровья: задайте players.health"}));
}

TEST_F(Applied, DataItemsAndRounds) {
  const auto errors = apply({
      {"set_player_data", commands::SetPlayerData{one, "приз", Scalar::boolean(true)}},
      {"set_player_data", commands::SetPlayerData{one, "клад", Scalar::number(1)}},
      {"give", commands::Give{one, "стрела", 5}},
      {"give", commands::Give{one, "лук", 1}},
      {"give", commands::Give{one, "зелье", 1}},
      {"take", commands::Take{one, "стрела", 2}},
      {"take", commands::Take{one, "стрела", 99}},
      {"place_item", commands::PlaceItem{"яблоко", "яблоко #1", 3, Vec3{2, 0.5F, 2}}},
      {"end_round", commands::EndRound{"gate"}},
  });
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "set_player_data(\"клад\"): ключ \"клад\" не объявлен в разделе player_data",
                        "give(\"зелье\"): в инвентаре нет места",
                        "end_round: раунд не идёт, фаза waiting",
                    }));
  EXPECT_EQ(info(one).player_data.at("приз"), Scalar::boolean(true));
  // Both slots are filled, so зелье is refused; taking 2 leaves 3 arrows, and taking 99 leaves
  // them unchanged and reports nothing.
  EXPECT_EQ(info(one).inventory,
            (std::vector<game::InventorySlot>{{"стрела", 3}, {"лук", 1}}));
  // The placed item is a live object found by its given name, in the scope of the script that
  // placed it.
  ASSERT_TRUE(simulation->runtime.live_by_name("яблоко #1"));
  EXPECT_EQ(simulation->runtime.objects[*simulation->runtime.live_by_name("яблоко #1")].scope, Scope::lobby());
}

// The match world: a launch zone "старт", two slots of "поле" for two players
// each, an arena "остров" played in a world of its own, and three players.
struct AppliedMatches : ::testing::Test {
  // MatchWorld holds the simulation and helpers to walk players into the zone and step ticks.
  std::optional<testing::MatchWorld> world;
  std::optional<ScriptRunner> runner;

  void SetUp() override {
    auto game = testing::match_game(testing::launcher({vexa_game::validate::LaunchStart::Button{0}}, 1, 2, 0));
    auto island = game.arenas.at("поле");
    island.name = "остров";
    island.own_world = true;
    game.arenas.emplace("остров", island);
    // Three players with ids 0 to 2, all in the lobby.
    world.emplace(game, 3);
    auto made = ScriptRunner::create(game);
    ASSERT_TRUE(made);
    runner.emplace(std::move(*made));
  }
  Simulation& simulation() { return world->simulation; }
  std::vector<std::string> apply(testing::FunctionCommands commands, Scope scope = Scope::lobby()) {
    runner->errors.clear();
    Announcements announcements;
    auto queue = testing::queued_by(std::move(commands));
    runner->apply(simulation(), scope, 0, queue, announcements);
    return runner->errors;
  }
};

TEST_F(AppliedMatches, StartMatchTakesTheZonesPlayersOrTheWholeLobby) {
  // Three lobby players do not fit a slot for two.
  EXPECT_EQ(apply({{"start_match", commands::StartMatch{"поле", std::nullopt}}}),
            (std::vector<std::string>{"start_match(\"поле\"): нет свободного экземпляра"}));
  // Players 0 and 2 walk into the zone, and a step registers them there.
  world->walk_in(0);
  world->walk_in(2);
  world->step_at(1);
  // Naming the zone takes only the players standing in it into the first free instance.
  EXPECT_TRUE(apply({{"start_match", commands::StartMatch{"поле", "старт"}}}).empty());
  EXPECT_EQ(world->scope(0), Scope::arena(0));
  EXPECT_EQ(world->scope(2), Scope::arena(0));
  EXPECT_EQ(world->scope(1), Scope::lobby());

  // With no zone, the whole lobby goes; for an own-world arena that is a recorded launch, not a
  // move into an arena scope.
  EXPECT_TRUE(apply({{"start_match", commands::StartMatch{"остров", std::nullopt}}}).empty());
  ASSERT_EQ(simulation().runtime.own_world_launches.size(), 1U);
  EXPECT_EQ(simulation().runtime.own_world_launches[0].players, testing::ids({1}));
}

TEST_F(AppliedMatches, EndMatchAndSendToLobbyReportTheirRefusals) {
  // Players 0 and 1 start in arena 0 directly, without going through a script.
  ASSERT_TRUE(simulation().start_match(0, testing::ids({0, 1})));
  EXPECT_TRUE(apply({{"send_to_lobby", commands::SendToLobby{PlayerId{0}}}}, Scope::arena(0)).empty());
  EXPECT_EQ(world->scope(0), Scope::lobby());
  // From the lobby scope, end_match is refused because the calling area runs no match.
  EXPECT_EQ(apply({{"send_to_lobby", commands::SendToLobby{PlayerId{0}}}, {"end_match", commands::EndMatch{"script"}}}),
            (std::vector<std::string>{"send_to_lobby: игрок и так в лобби", "end_match: матч не идёт"}));
  EXPECT_TRUE(apply({{"end_match", commands::EndMatch{"победа"}}}, Scope::arena(0)).empty());
  EXPECT_EQ(world->scope(1), Scope::lobby());
  // Ending the match sends the remaining player back with the end text attached.
  EXPECT_EQ(simulation().player_info(PlayerId{1})->carried_text, "победа");
}

TEST_F(AppliedMatches, LaunchMakesAnOwnedObjectInTheCallingArea) {
  ASSERT_TRUE(simulation().start_match(0, testing::ids({0})));
  EXPECT_EQ(apply({{"launch", commands::Launch{"ящик", "снаряд", PlayerId{0}, Vec3{0, 3, 0}, Vec3{1, 0, 0}, 10}},
                   {"launch", commands::Launch{"пушка", "ядро", std::nullopt, Vec3{0, 3, 0}, Vec3{1, 0, 0}, 10}}},
                  Scope::arena(0)),
            (std::vector<std::string>{"launch(\"пушка\"): шаблона \"пушка\" нет в разделе templates"}));
  // The launched object's name is the template's name prefixed by the arena and its instance.
  const auto index = simulation().runtime.live_by_name("поле#0/снаряд");
  ASSERT_TRUE(index);
  EXPECT_EQ(simulation().runtime.objects[*index].owner, PlayerId{0});
  EXPECT_EQ(simulation().runtime.objects[*index].scope, Scope::arena(0));
}

}  // namespace
}  // namespace vexa_sim::scripting
