/*
 * Tests seating players in the character game's car. Entering takes the first free seat. The
 * driver's character then takes the car's kind, collision groups and box collider, and the car's
 * own bodies are removed. Passengers ride at their seat offset, turned by the car's heading.
 * Leaving hands the car a body again, with the state it was driven to. Each Garage builds the
 * simulation and adds players 7, 8 and 9 before clearing events, so the event checks see only what
 * a test itself causes. Teleport, kill, area rebuild, mirror-side seating and run-over contacts
 * are covered too.
 */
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
using vexa_physics::BodyRole;
using vexa_physics::CollisionGroups;
namespace events = game::events;

// Holds the simulation and the car's NetId. The car's runtime record is looked up by name on every
// call rather than kept, and a player's physics body is read through its character entity.
struct Garage {
  Simulation simulation;
  NetId car;

  // The world is built with seed 1 and is authoritative unless asked otherwise. The three players
  // join before the events are cleared.
  explicit Garage(const vexa_game::validate::Game& game, bool authoritative = true)
      : simulation(Simulation::from_game(game, 1, authoritative)), car(id_of(simulation, "машина")) {
    for (std::uint32_t id : {7U, 8U, 9U}) simulation.add_player(PlayerId{id}, "игрок");
    simulation.runtime.events.clear();
  }
  vexa_physics::Body body_of(PlayerId player) const {
    return simulation.world.entities.get<Character>(simulation.players.at(player).character)->body;
  }
  const game::RuntimeObject& vehicle() const { return simulation.runtime.objects[index_of(simulation, "машина")]; }
};

TEST(EnterVehicle, TakesTheDriverSeatFirstAndTheCharacterBecomesTheCar) {
  const auto game = character_game();
  Garage garage(game);
  Simulation& simulation = garage.simulation;
  const std::size_t bodies = simulation.physics.body_count();

  // With no seat asked, enter returns the index of the first free seat. Here that is 0, the
  // driver's seat.
  ASSERT_EQ(simulation.enter(PlayerId{7}, garage.car, std::nullopt), 0);
  const game::PlayerInfo& driver = *simulation.player_info(PlayerId{7});
  EXPECT_EQ(driver.seat, (game::SeatRef{garage.car, 0}));
  // The walker's default BodyParams are kept in driving while the player's body takes the car
  // kind. Leaving restores them, as the leave test checks.
  EXPECT_EQ(driver.driving, vexa_core::body::BodyParams{});  // the walker body, kept
  EXPECT_EQ(driver.body.kind, vexa_core::body::BodyKind::Car);
  // Vehicle role: groups (2 | 8, 1 | 2 | 8); the collider is the car's box.
  EXPECT_EQ(simulation.physics.groups(garage.body_of(PlayerId{7})), (CollisionGroups{10, 11}));
  EXPECT_EQ(simulation.physics.shape(garage.body_of(PlayerId{7})), vexa_physics::Shape::box({1, 0.5F, 2}));
  EXPECT_EQ(simulation.player_state(PlayerId{7})->second.position, car_at);
  // The car's own moving pair is gone while it is driven.
  EXPECT_FALSE(garage.vehicle().body);
  // The body count is taken before entering, so this counts exactly the two bodies of the car that
  // were removed.
  EXPECT_EQ(simulation.physics.body_count(), bodies - 2);
  const auto entered = events_of<events::EnterVehicle>(simulation);
  ASSERT_EQ(entered.size(), 1U);
  EXPECT_EQ(entered[0].vehicle, "машина");
  EXPECT_EQ(entered[0].seat, 0);

  // Asking again for one's own seat gives it back without an event.
  EXPECT_EQ(simulation.enter(PlayerId{7}, garage.car, 0), 0);
  // The count is still one: asking for the seat one already holds queued no second EnterVehicle.
  EXPECT_EQ(simulation.runtime.events.size(), 1U);

  // The next player sits behind, at the seat offset (0.5, 0.5, −1) turned by the car's yaw 0.
  EXPECT_EQ(simulation.enter(PlayerId{8}, garage.car, std::nullopt), 1);
  // Both masks are zero for a passenger, unlike the driver's vehicle groups.
  EXPECT_EQ(simulation.physics.groups(garage.body_of(PlayerId{8})), (CollisionGroups{0, 0}));
  // At yaw 0 the offset adds unchanged. With the driver's position equal to car_at, the result
  // (10.5, 1.0, −1.0) puts car_at at (10, 0.5, 0).
  EXPECT_EQ(simulation.player_state(PlayerId{8})->second.position, (Vec3{10.5F, 1.0F, -1.0F}));
  EXPECT_TRUE(simulation.player_state(PlayerId{8})->second.grounded);
  EXPECT_EQ(simulation.seats_of(garage.car), (std::vector<std::pair<PlayerId, std::uint8_t>>{
                                                 {PlayerId{7}, 0}, {PlayerId{8}, 1}}));
  EXPECT_EQ(simulation.driver_of(garage.car), PlayerId{7});
  EXPECT_EQ(simulation.vehicle_kind(garage.car), vexa_core::body::BodyKind::Car);
  // The offset comes with a flag, which is false for this seat. Asking for seat 2 gives nothing,
  // since the car has only seats 0 and 1.
  EXPECT_EQ(simulation.seat_offset(garage.car, 1), (std::pair{Vec3{0.5F, 0.5F, -1}, false}));
  EXPECT_FALSE(simulation.seat_offset(garage.car, 2));
}

// Each case fails only the first check it reaches: the player, then the target, then the seat,
// then the player's area.
TEST(EnterVehicle, RefusesInItsOrder) {
  auto game = character_game_with_arena();
  Garage garage(game);
  Simulation& simulation = garage.simulation;
  using game::Refusal;
  ASSERT_TRUE(simulation.enter(PlayerId{7}, garage.car, 0));
  ASSERT_TRUE(simulation.enter(PlayerId{8}, garage.car, 1));
  simulation.runtime.events.clear();

  // Player 5 was never added, so the refusal comes before the target or seat is looked at.
  EXPECT_EQ(simulation.enter(PlayerId{5}, garage.car, 0).error(), Refusal::NoPlayer);
  // The floor object exists but is not a vehicle, so it counts as no target.
  EXPECT_EQ(simulation.enter(PlayerId{9}, id_of(simulation, "пол"), 0).error(), Refusal::NoTarget);
  // A seat index past the last seat is refused the same way as a taken seat.
  EXPECT_EQ(simulation.enter(PlayerId{9}, garage.car, 2).error(), Refusal::NoFreeSeat);
  EXPECT_EQ(simulation.enter(PlayerId{9}, garage.car, 0).error(), Refusal::NoFreeSeat);
  // Both seats are held by 7 and 8, so letting the simulation pick a seat finds none either.
  EXPECT_EQ(simulation.enter(PlayerId{9}, garage.car, std::nullopt).error(), Refusal::NoFreeSeat);
  EXPECT_EQ(game::text_of(Refusal::NoFreeSeat), "свободного места нет");
  // A player of another area is refused after the seat was found.
  simulation.leave_vehicle(PlayerId{8});
  simulation.set_player_scope(PlayerId{9}, Scope::arena(0));
  // Seat 1 is free again once 8 has left, so only the scope check is left to refuse.
  EXPECT_EQ(simulation.enter(PlayerId{9}, garage.car, std::nullopt).error(), Refusal::NoTarget);
  EXPECT_EQ(game::text_of(Refusal::NoTarget), "такого действия или объекта нет");
  // Player 9 sits nowhere, so leaving is refused with NoTarget as well.
  EXPECT_EQ(simulation.leave_vehicle(PlayerId{9}).error(), Refusal::NoTarget);
  // None of the refused enters or leaves queued an EnterVehicle.
  EXPECT_EQ(events_of<events::EnterVehicle>(simulation).size(), 0U);
}

TEST(LeaveVehicle, TheCarStopsWhereItWasDrivenAndTheDriverStepsOutOnItsSeatSide) {
  const auto game = character_game();
  Garage garage(game);
  Simulation& simulation = garage.simulation;
  ASSERT_TRUE(simulation.enter(PlayerId{7}, garage.car, std::nullopt));
  ASSERT_TRUE(simulation.enter(PlayerId{8}, garage.car, std::nullopt));
  vexa_core::world::PlayerInput throttle;
  // stick.y is the throttle. The forward speed shows up later in velocity.y.
  throttle.stick = {0, 1};
  simulation.set_input(PlayerId{7}, throttle);
  simulation.set_input(PlayerId{8}, vexa_core::world::PlayerInput{.move = {1, 0}});  // a passenger's input does nothing
  // At 60 ticks a second and 6 m/s², the ideal is 3 m and 6 m/s. The checks below use lower bounds
  // under those figures.
  for (int n = 0; n < 60; ++n) simulation.step();

  const CharacterState driven = simulation.player_state(PlayerId{7})->second;
  EXPECT_GT(driven.position.z, 1.5F);  // accelerating at 6 m/s² for a second
  EXPECT_GT(driven.velocity.y, 5.0F);
  const auto pose = simulation.vehicle_pose(garage.car);
  ASSERT_TRUE(pose);
  // While driven, the car's pose and its runtime placement both follow the driver's character
  // position exactly.
  EXPECT_EQ(pose->translation, driven.position);
  EXPECT_EQ(garage.vehicle().placement.translation, driven.position);
  // The passenger rides at its seat.
  const Vec3 seat = driven.position + vexa_core::turned({0.5F, 0.5F, -1}, driven.heading);
  const Vec3 passenger = simulation.player_state(PlayerId{8})->second.position;
  EXPECT_NEAR(passenger.x, seat.x, 1e-5F);
  EXPECT_NEAR(passenger.z, seat.z, 1e-5F);

  simulation.runtime.events.clear();
  ASSERT_TRUE(simulation.leave_vehicle(PlayerId{7}));
  EXPECT_EQ(events_of<events::LeaveVehicle>(simulation).at(0).vehicle, "машина");
  // The car has its own body again, at the spot it was driven to, with its momentum.
  const game::RuntimeObject& car = garage.vehicle();
  ASSERT_TRUE(car.body);
  EXPECT_EQ(simulation.physics.pose(*car.body)->translation, driven.position);
  // The state the car keeps is equal to the driver's last state, velocity included, so the car
  // keeps moving after the driver gets out.
  EXPECT_EQ(car.vehicle->state, driven);
  // Seat x −0.5: out on the left, (2/2 + 0.4 + 0.3) m from the middle, feet
  // 0.05 m above the car's bottom.
  const CharacterState out = simulation.player_state(PlayerId{7})->second;
  // The step-out distance is 1.7 m. At heading 0 this is x − 1.7 with z unchanged, the mirror of
  // the right-hand exit in the non-finite seat test.
  EXPECT_NEAR(out.position.x, driven.position.x - 1.7F * std::cos(driven.heading), 1e-4F);
  EXPECT_NEAR(out.position.z, driven.position.z + 1.7F * std::sin(driven.heading), 1e-4F);
  EXPECT_NEAR(out.position.y, driven.position.y - 0.5F + 0.9F + 0.05F, 1e-4F);
  EXPECT_EQ(simulation.player_body(PlayerId{7}), vexa_core::body::BodyParams{});
  EXPECT_FALSE(simulation.player_info(PlayerId{7})->driving);
  // The groups are back to the walker values {2, 9}, replacing the vehicle's {10, 11}.
  EXPECT_EQ(simulation.physics.groups(garage.body_of(PlayerId{7})), (CollisionGroups{2, 9}));
  EXPECT_EQ(simulation.physics.shape(garage.body_of(PlayerId{7})), vexa_physics::Shape::capsule(0.5F, 0.4F));

  // The undriven car keeps rolling by itself and slows to a stop.
  for (int n = 0; n < 300; ++n) simulation.step();
  EXPECT_GT(garage.vehicle().vehicle->state.position.z, driven.position.z);
  // The speed reaches exactly zero within 300 ticks, not merely close to it.
  EXPECT_EQ(garage.vehicle().vehicle->state.velocity.y, 0.0F);
}

TEST(Seats, TeleportAndKillTakeAPlayerOutOfItsSeatFirst) {
  const auto game = character_game();
  Garage garage(game);
  Simulation& simulation = garage.simulation;
  ASSERT_TRUE(simulation.enter(PlayerId{7}, garage.car, std::nullopt));
  ASSERT_TRUE(simulation.enter(PlayerId{8}, garage.car, std::nullopt));
  // Teleporting the passenger unseats it first. The player then lands at the target with walker
  // groups.
  simulation.teleport(PlayerId{8}, {0, 5, 0});
  EXPECT_FALSE(simulation.vehicle_of(PlayerId{8}));
  EXPECT_EQ(simulation.player_position(PlayerId{8}), (Vec3{0, 5, 0}));
  EXPECT_EQ(simulation.physics.groups(garage.body_of(PlayerId{8})), (CollisionGroups{2, 9}));

  // Killing the driver unseats it. The car gets its own body back, and with 8 already gone the
  // seat list is empty.
  simulation.kill(PlayerId{7}, "");
  EXPECT_FALSE(simulation.vehicle_of(PlayerId{7}));
  EXPECT_TRUE(garage.vehicle().body);
  EXPECT_EQ(simulation.player_body(PlayerId{7}), vexa_core::body::BodyParams{});
  EXPECT_TRUE(simulation.seats_of(garage.car).empty());
}

TEST(Seats, ADriverWhoDiesLeavesTheVehicleWhereItWasNotAtTheSpawn) {
  auto game = character_game();
  // The kill-zone trigger is centred on car_at and is 6 × 4 × 6, so the seated driver is inside it
  // on the first step.
  game.objects.push_back(object("обрыв", 40, car_at, {6, 4, 6}, BodyDef::trigger, {Behavior{Behavior::KillZone{}}}));
  Garage garage(game);
  Simulation& simulation = garage.simulation;
  ASSERT_TRUE(simulation.enter(PlayerId{7}, garage.car, std::nullopt));
  simulation.runtime.events.clear();
  simulation.step();
  EXPECT_EQ(events_of<events::Died>(simulation).at(0).cause, "обрыв");
  EXPECT_FALSE(simulation.vehicle_of(PlayerId{7}));
  const game::RuntimeObject& car = garage.vehicle();
  ASSERT_TRUE(car.body);
  // The freed car stays within 0.01 m of where the driver died.
  EXPECT_NEAR(car.vehicle->state.position.x, car_at.x, 0.01F);
  EXPECT_NEAR(car.vehicle->state.position.z, car_at.z, 0.01F);
  // The driver is back at its own spawn point, on foot.
  EXPECT_EQ(simulation.player_position(PlayerId{7}), simulation.runtime.lobby->spawn_point(7));
}

TEST(Seats, RebuildingAnAreaUnseatsTheOccupantsOfItsVehiclesFirst) {
  const auto game = character_game();
  Garage garage(game);
  Simulation& simulation = garage.simulation;
  const std::size_t bodies = simulation.physics.body_count();
  ASSERT_TRUE(simulation.enter(PlayerId{7}, garage.car, std::nullopt));
  ASSERT_TRUE(simulation.enter(PlayerId{8}, garage.car, std::nullopt));
  // This rebuilds the lobby while both players are seated in its car.
  simulation.build_area(Scope::lobby(), 2);
  for (const PlayerId player : {PlayerId{7}, PlayerId{8}}) {
    EXPECT_FALSE(simulation.vehicle_of(player));
    EXPECT_FALSE(simulation.player_info(player)->driving);
    EXPECT_EQ(simulation.player_body(player), vexa_core::body::BodyParams{});
    EXPECT_EQ(simulation.physics.groups(garage.body_of(player)), (CollisionGroups{2, 9}));
  }
  // The rebuilt car is empty and no body of the old one is left behind.
  EXPECT_TRUE(simulation.seats_of(id_of(simulation, "машина")).empty());
  // The count matches the one taken before entering: the rebuilt car has its bodies and the old
  // car left none behind.
  EXPECT_EQ(simulation.physics.body_count(), bodies);
  // Stepping first shows the rebuilt car still takes a new player after ticks have run.
  for (int n = 0; n < 5; ++n) simulation.step();
  EXPECT_TRUE(simulation.enter(PlayerId{9}, id_of(simulation, "машина"), std::nullopt));
}

TEST(Seats, ASeatOffsetThatIsNotFiniteCountsAsZero) {
  auto game = character_game();
  // std::get throws unless the sixth object's first behaviour is the Vehicle. This ties the test
  // to character_game's object order.
  auto& vehicle = std::get<Behavior::Vehicle>(game.objects[5].behaviors[0].value);
  vehicle.seats[1].offset = {NAN, 0.5F, INFINITY};
  Garage garage(game);
  Simulation& simulation = garage.simulation;
  ASSERT_TRUE(simulation.enter(PlayerId{8}, garage.car, 1));
  // Both non-finite components become zero, and the finite y of 0.5 is dropped as well. The
  // passenger sits at car_at itself.
  EXPECT_EQ(simulation.player_position(PlayerId{8}), car_at);
  simulation.step();  // the car settles onto the floor and carries its passenger
  EXPECT_EQ(simulation.player_position(PlayerId{8}), simulation.vehicle_pose(garage.car)->translation);
  EXPECT_EQ(simulation.seat_offset(garage.car, 1), (std::pair{Vec3{}, false}));
  ASSERT_TRUE(simulation.leave_vehicle(PlayerId{8}));
  const Vec3 out = simulation.player_position(PlayerId{8}).value();
  // With the seat's x taken as 0 rather than negative, the step-out goes to the right: car_at.x +
  // 1.7 at heading 0.
  EXPECT_NEAR(out.x, car_at.x + 1.7F, 1e-5F);  // the right-hand side
}

TEST(Seats, WorkForPlayersWithoutGameDataAndAWalkerVehicleKeepsItsRiderInPlace) {
  auto game = character_game();
  auto& vehicle = std::get<Behavior::Vehicle>(game.objects[5].behaviors[0].value);
  vehicle.body.kind = vexa_core::body::BodyKind::Walker;
  // This world is a mirror, not authoritative, and no Garage is used, so no players are added up
  // front.
  Simulation simulation = Simulation::from_game(game, 1, false);
  const std::size_t car = index_of(simulation, "машина");
  // A mirror seats whoever its server seats, known or not.
  simulation.seat_player(PlayerId{42}, car, 0);
  EXPECT_EQ(simulation.driver_of(id_of(simulation, "машина")), PlayerId{42});
  simulation.step();  // the driver has no character: the car neither follows nor moves
  EXPECT_EQ(simulation.vehicle_pose(id_of(simulation, "машина"))->translation, car_at);

  simulation.add_player(PlayerId{3}, "a");
  simulation.seat_player(PlayerId{3}, car, 1);
  // The seat is filled with the same offset as in the first test: (10.5, 1.0, −1.0).
  EXPECT_EQ(simulation.player_position(PlayerId{3}), (Vec3{10.5F, 1.0F, -1.0F}));
  simulation.unseat_player(PlayerId{3});
  // For a Walker-kind vehicle, unseating leaves the rider at its seat position with no step-out.
  EXPECT_EQ(simulation.player_position(PlayerId{3}), (Vec3{10.5F, 1.0F, -1.0F}));  // walker kind: stays
}

TEST(RunOver, AVehicleAtThreeMetresASecondThrowsPlayersAsideOncePerContact) {
  const auto game = character_game();
  Garage garage(game);
  Simulation& simulation = garage.simulation;
  // A driver without a character leaves the car's state to the test.
  simulation.seat_player(PlayerId{99}, index_of(simulation, "машина"), 0);
  game::RuntimeObject& car = simulation.runtime.objects[index_of(simulation, "машина")];
  const auto place_walker = [&] {
    CharacterState state;
    // The walker stands at x 10, z 0.5, right in front of the car at car_at (10, 0.5, 0).
    state.position = {10, 0.92F, 0.5F};
    state.grounded = true;
    simulation.set_player_state(PlayerId{9}, state);
  };

  // 2.9 m/s is just below the 3 m/s the test name gives, so the walker is left in place.
  car.vehicle->state.velocity = {0, 2.9F};
  place_walker();
  simulation.step();
  EXPECT_NEAR(simulation.player_position(PlayerId{9})->x, 10.0F, 1e-4F);
  EXPECT_TRUE(events_of<events::RunOver>(simulation).empty());

  car.vehicle->state.velocity = {0, 3.0F};
  simulation.step();
  // Out along the car's narrower side, to +x where nothing leans: 2/2 + 0.55.
  const CharacterState thrown = simulation.player_state(PlayerId{9})->second;
  // The walker is thrown to 11.55 = 10 + 1 + 0.55, where 1 is half the car's 2 m width.
  EXPECT_FLOAT_EQ(thrown.position.x, 11.55F);
  EXPECT_GE(thrown.vertical_speed, 5.0F);
  EXPECT_FALSE(thrown.grounded);
  const auto run_over = events_of<events::RunOver>(simulation);
  ASSERT_EQ(run_over.size(), 1U);
  EXPECT_EQ(run_over[0].vehicle, "машина");
  EXPECT_EQ(run_over[0].player, PlayerId{9});
  // The single recorded contact keeps a second RunOver from firing while the overlap lasts.
  EXPECT_EQ(simulation.runtime.vehicle_contacts.size(), 1U);

  simulation.step();  // out of the way: the contact breaks
  EXPECT_TRUE(simulation.runtime.vehicle_contacts.empty());
  // Once the contact has been dropped, placing the walker in front again counts as a new contact.
  place_walker();
  simulation.step();
  // The count is 2 because events were never cleared, so the new RunOver adds to the first.
  EXPECT_EQ(events_of<events::RunOver>(simulation).size(), 2U);
}

}  // namespace
}  // namespace vexa_sim
