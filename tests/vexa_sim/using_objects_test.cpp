/*
 * Exercises player-initiated actions on the Simulation: use_object, with the order of its refusals
 * and its item, vehicle and button branches; button presses driving doors, including hold buttons
 * that queue a closing; use prompts from button_in_reach and prompt_at; and player_action,
 * checking arguments and keeping per-action intervals. Workshop loads character_game plus a row of
 * buttons, doors and items, raises the inventory to four slots and adds players 1, 7 and 8. Tests
 * call the API directly and set tick by hand, then inspect the returned Refusal, the emitted
 * events and PlayerInfo fields such as item_used_at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "character_fixture.hpp"

namespace vexa_sim {
namespace {

using namespace testing;
using game::Refusal;
using vexa_core::world::Scalar;
using vexa_game::file::ArgType;
using vexa_game::file::Pickup;
namespace events = game::events;

// activates is the index of the object whose door the button drives; hold, when set, is in ticks.
Behavior button(std::string prompt, float radius, std::optional<std::size_t> activates,
                std::optional<std::uint32_t> hold = std::nullopt) {
  return Behavior{Behavior::Button{std::move(prompt), radius, activates, hold}};
}
// Sets only kind and pickup and leaves every other Item field at its default.
Behavior item(std::string kind, Pickup pickup) {
  Behavior::Item value;
  value.kind = std::move(kind);
  value.pickup = pickup;
  return Behavior{value};
}

// The character world plus buttons, doors and items along z = 20, 10 m apart;
// every unit cube stands on the floor with its centre at y = 1.
struct Workshop {
  Simulation simulation;
  PlayerId player{1};

  Workshop() : simulation(Simulation::from_game(make(), 1, true)) {
    // Set on the runtime after loading, so it replaces the value that character_game carries.
    simulation.runtime.inventory_slots = 4;
    // Players 7 and 8 are there to fill vehicle seats and to show that interval checks are kept
    // per player.
    for (std::uint32_t id : {1U, 7U, 8U}) simulation.add_player(PlayerId{id}, "игрок");
    simulation.runtime.events.clear();
  }
  static vexa_game::validate::Game make() {
    auto game = character_game();
    // "кнопка" is pushed first, at index size, so "ворота" lands at size + 1. Likewise "рычаг" is
    // at size + 2 and "ворота2" at size + 3.
    const std::size_t gate = game.objects.size() + 1;
    const std::size_t held_gate = game.objects.size() + 3;
    auto kinematic_door = [](std::string name, std::uint32_t id, Vec3 at) {
      // Doors here take 90 ticks to open; the PressButton tests rely on that value.
      return object(std::move(name), id, at, {2, 3, 0.2F}, BodyDef::kinematic, {door({0, 3, 0}, 90)});
    };
    game.objects.push_back(object("кнопка", 20, {0, 1, 20}, {1, 1, 1}, BodyDef::static_, {button("Открыть", 2, gate)}));
    game.objects.push_back(kinematic_door("ворота", 21, {0, 1.5F, 26}));
    // Holds for 240 ticks. Pressed at tick 1000, the door starts at 1012, is open at 1102, and its
    // closing is queued for 1342.
    game.objects.push_back(
        object("рычаг", 22, {10, 1, 20}, {1, 1, 1}, BodyDef::static_, {button("Потянуть", 2, held_gate, 240)}));
    game.objects.push_back(kinematic_door("ворота2", 23, {10, 1.5F, 26}));
    // Both an item to use and a button; use_object takes the item first.
    game.objects.push_back(object("ключ", 24, {20, 1, 20}, {1, 1, 1}, BodyDef::trigger,
                                  {item("ключ", Pickup::use), button("Нажать", 2, std::nullopt)}));
    game.objects.push_back(object("монета", 25, {30, 1, 20}, {1, 1, 1}, BodyDef::trigger, {item("монета", Pickup::touch)}));
    // A touch item that is also a car: the use key gets into it rather than picking it up.
    game.objects.push_back(object("самокат", 26, {40, 1, 20}, {2, 1, 4}, BodyDef::kinematic,
                                  {item("самокат", Pickup::touch), car_behavior()}));
    // No behaviors at all, so nothing here can be used.
    game.objects.push_back(object("табличка", 27, {50, 1, 20}));
    // Two buttons 4 m apart on z, so a point midway is equally close to both.
    game.objects.push_back(object("левая", 28, {-20, 1, 20}, {1, 1, 1}, BodyDef::static_, {button("Л", 2, std::nullopt)}));
    game.objects.push_back(object("правая", 29, {-20, 1, 24}, {1, 1, 1}, BodyDef::static_, {button("П", 2, std::nullopt)}));
    // The last field is each action's interval in ticks, 30 for "прыжок" and 1 for the others; the
    // order of this list gives the keys of action_used_at.
    game.actions = {{"прыжок", {}, std::nullopt, std::nullopt, 30},
                    {"метка", {ArgType::number, ArgType::string}, std::nullopt, std::nullopt, 1},
                    {"флаг", {ArgType::boolean}, std::nullopt, std::nullopt, 1}};
    return game;
  }
  // Puts the player at `distance` metres east of the face of a unit cube at `centre`.
  void stand_beside(PlayerId who, Vec3 centre, float distance) {
    // The 0.5 is half the unit cube, so distance is measured from the face, not from the centre.
    simulation.teleport(who, {centre.x + 0.5F + distance, centre.y, centre.z});
  }
  game::PlayerInfo& info(PlayerId who) { return simulation.runtime.players.at(who); }
};

// Turns the result into an optional Refusal so one EXPECT_EQ covers success and failure alike.
std::optional<Refusal> refusal_of(const std::expected<void, Refusal>& result) {
  return result ? std::nullopt : std::optional(result.error());
}

TEST(UseObject, ChecksAndBranchesInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(Workshop&)> setup;
    std::uint32_t target;
    std::optional<Refusal> expected;
  };
  const auto near_cube = [](Vec3 centre, float distance) {
    return [=](Workshop& w) { w.stand_beside(w.player, centre, distance); };
  };
  // Every case gets a fresh Workshop, so no setup leaks into the next case. The cases follow the
  // order in which use_object checks and branches.
  const Case cases[] = {
      {"no slot", [](Workshop& w) { w.player = PlayerId{99}; }, 20, Refusal::NoPlayer},
      {"unknown object", near_cube({0, 1, 20}, 1), 999, Refusal::NoTarget},
      {"removed object",
       [&](Workshop& w) {
         // Stands near the button first, so the only thing that fails is the removed target.
         near_cube({0, 1, 20}, 1)(w);
         w.simulation.remove_object(*w.simulation.runtime.live_by_name("кнопка"));
       },
       20, Refusal::NoTarget},
      {"object of another scope",
       [&](Workshop& w) {
         near_cube({0, 1, 20}, 1)(w);
         w.simulation.set_player_scope(w.player, Scope::arena(0));
       },
       20, Refusal::NoTarget},
      {"neither item, vehicle nor button", near_cube({50, 1, 20}, 0.5F), 27, Refusal::NoTarget},
      {"a touch item is not taken by the use key", near_cube({30, 1, 20}, 0.5F), 25, Refusal::NoTarget},
      {"button within radius + 1", near_cube({0, 1, 20}, 2.9F), 20, std::nullopt},
      {"button beyond radius + 1", near_cube({0, 1, 20}, 3.1F), 20, Refusal::TooFar},
      {"vehicle at 3.0 m", [](Workshop& w) { w.simulation.teleport(w.player, {14, 0.5F, 0}); }, 5, std::nullopt},
      {"vehicle at 3.01 m", [](Workshop& w) { w.simulation.teleport(w.player, {14.01F, 0.5F, 0}); }, 5,
       Refusal::TooFar},
      {"a touch item that is a vehicle is entered",
       [](Workshop& w) { w.simulation.teleport(w.player, {42, 1, 20}); }, 26, std::nullopt},
      {"a use item before its button", near_cube({20, 1, 20}, 1), 24, std::nullopt},
      {"a use item out of the item's reach", near_cube({20, 1, 20}, 3.2F), 24, Refusal::TooFar},
      {"no game data at the pause",
       [&](Workshop& w) {
         near_cube({0, 1, 20}, 1)(w);
         w.simulation.runtime.players.erase(w.player);
       },
       20, Refusal::NoPlayer},
      {"within the pause",
       [&](Workshop& w) {
         near_cube({0, 1, 20}, 1)(w);
         // 100 - 86 = 14 ticks since the last use, one short of the 15-tick pause the PressButton
         // test shows.
         w.simulation.tick = 100;
         w.info(w.player).item_used_at = 86;
       },
       20, Refusal::TooSoon},
  };
  for (const Case& c : cases) {
    Workshop w;
    c.setup(w);
    // Taken before the call, so a refusal can be shown to change neither the events nor
    // item_used_at.
    const auto events_before = w.simulation.runtime.events.size();
    const auto used_before = w.simulation.runtime.players.contains(w.player)
                                 ? w.info(w.player).item_used_at
                                 : std::optional<std::uint64_t>();
    EXPECT_EQ(refusal_of(w.simulation.use_object(w.player, NetId{c.target})), c.expected) << c.name;
    if (c.expected) {
      EXPECT_EQ(w.simulation.runtime.events.size(), events_before) << c.name;
      if (w.simulation.runtime.players.contains(w.player)) {
        EXPECT_EQ(w.info(w.player).item_used_at, used_before) << c.name;
      }
    } else {
      // Every accepted use stamps the current tick as the start of the pause.
      EXPECT_EQ(w.info(w.player).item_used_at, w.simulation.tick) << c.name;
    }
  }
}

TEST(UseObject, EachBranchDoesItsOwnThing) {
  Workshop w;
  Simulation& sim = w.simulation;
  w.stand_beside(w.player, {20, 1, 20}, 1);
  ASSERT_TRUE(sim.use_object(w.player, NetId{24}));
  // Using a use item picks it up, removes it from the world and fills one inventory slot.
  EXPECT_FALSE(sim.runtime.live_by_net_id(NetId{24}));
  EXPECT_EQ(w.info(w.player).inventory, (std::vector<game::InventorySlot>{{"ключ", 1}}));
  EXPECT_EQ(event_names(sim), (std::vector<std::string_view>{"on_pickup"}));

  // Moves past the 15-tick pause that the pickup started.
  sim.tick += 15;
  sim.teleport(w.player, {42, 1, 20});
  ASSERT_TRUE(sim.use_object(w.player, NetId{26}));
  EXPECT_EQ(w.info(w.player).seat, (game::SeatRef{NetId{26}, 0}));
  // Seated, the own vehicle is left from anywhere, without a pause.
  const auto used = w.info(w.player).item_used_at;
  ASSERT_TRUE(sim.use_object(w.player, NetId{26}));
  EXPECT_FALSE(w.info(w.player).seat);
  EXPECT_EQ(w.info(w.player).item_used_at, used);
  EXPECT_EQ(event_names(sim), (std::vector<std::string_view>{"on_pickup", "on_enter_vehicle", "on_leave_vehicle"}));
}

// Vehicle 5 comes from character_game and has two seats, which players 7 and 8 fill.
TEST(UseObject, ARefusedVehicleEntryStartsNoPause) {
  Workshop w;
  Simulation& sim = w.simulation;
  const NetId car{5};
  ASSERT_TRUE(sim.enter(PlayerId{7}, car, std::nullopt));
  ASSERT_TRUE(sim.enter(PlayerId{8}, car, std::nullopt));
  sim.teleport(w.player, {12, 0.5F, 0});
  EXPECT_EQ(sim.use_object(w.player, car).error(), Refusal::NoFreeSeat);
  // No pause was started, so the button right after is accepted at once.
  EXPECT_EQ(w.info(w.player).item_used_at, std::nullopt);
  // The use key is free at once for the next object.
  w.stand_beside(w.player, {0, 1, 20}, 1);
  EXPECT_TRUE(sim.use_object(w.player, NetId{20}));
}

TEST(PressButton, TogglesItsDoorOnceThePauseHasPassed) {
  Workshop w;
  Simulation& sim = w.simulation;
  const auto gate = [&]() -> const game::DoorMotion& { return sim.runtime.objects[*sim.runtime.live_by_name("ворота")].door; };
  w.stand_beside(w.player, {0, 1, 20}, 1);
  sim.tick = 500;
  ASSERT_TRUE(sim.use_object(w.player, NetId{20}));
  // Opening begins 12 ticks after the press, from 0 to 1.
  EXPECT_EQ(gate(), (game::DoorMotion{512, 0, 1}));
  for (int n = 0; n < 10; ++n) sim.step();
  // Only 10 ticks have passed since tick 500; at 515 the pause is over.
  EXPECT_EQ(sim.use_object(w.player, NetId{20}).error(), Refusal::TooSoon);
  EXPECT_EQ(game::text_of(Refusal::TooSoon), "слишком часто");
  for (int n = 0; n < 5; ++n) sim.step();
  ASSERT_TRUE(sim.use_object(w.player, NetId{20}));
  // Closing from where the opening had got to 12 ticks later: 15 of 90 ticks.
  EXPECT_EQ(gate().to, 0.0F);
  // 515 + 12; the opening began at 512, so 15 of its 90 ticks have gone by.
  EXPECT_EQ(gate().start, 527U);
  EXPECT_NEAR(gate().from, 15.0F / 90.0F, 1e-6F);
  const auto uses = events_of<events::Use>(sim);
  ASSERT_EQ(uses.size(), 2U);
  EXPECT_EQ(uses[0].object, NetId{20});
  EXPECT_EQ(uses[0].player, w.player);
}

TEST(PressButton, AHoldButtonSchedulesOneClosingAndAPressRestartsIt) {
  Workshop w;
  Simulation& sim = w.simulation;
  const NetId gate{23};
  const std::size_t gate_index = *sim.runtime.live_by_net_id(gate);
  w.stand_beside(w.player, {10, 1, 20}, 1);
  sim.tick = 1000;
  ASSERT_TRUE(sim.use_object(w.player, NetId{22}));
  const game::DoorMotion& motion = sim.runtime.objects[gate_index].door;
  EXPECT_EQ(motion.start, 1012U);
  EXPECT_EQ(motion.fraction(1102, 90), 1.0F);
  EXPECT_EQ(sim.runtime.door_closings, (std::vector<game::DoorClosing>{{1342, gate}}));
  sim.tick = 1100;
  ASSERT_TRUE(sim.use_object(w.player, NetId{22}));
  // A second press at 1100 replaces the queued closing with 1100 + 12 + 90 + 240 = 1442 instead of
  // adding a second entry.
  EXPECT_EQ(sim.runtime.door_closings, (std::vector<game::DoorClosing>{{1442, gate}}));
  EXPECT_EQ(motion.start, 1012U);  // already opening: not restarted
}

TEST(PressButton, AButtonWhoseDoorIsGoneStillQueuesOnUse) {
  Workshop w;
  Simulation& sim = w.simulation;
  sim.remove_object(*sim.runtime.live_by_name("ворота"));
  w.stand_beside(w.player, {0, 1, 20}, 1);
  ASSERT_TRUE(sim.use_object(w.player, NetId{20}));
  ASSERT_EQ(events_of<events::Use>(sim).size(), 1U);
  // Without a door to drive, the Use event is still queued, in the player's lobby scope.
  EXPECT_EQ(sim.runtime.events.back().scope, Scope::lobby());
}

TEST(UsePrompts, OfferTheNearestUsableObjectWithinItsReach) {
  Workshop w;
  Simulation& sim = w.simulation;
  // Equal distances: the earlier object in the list.
  EXPECT_EQ(sim.button_in_reach({-20, 1, 22}), (UsePrompt{1.5F, NetId{28}, "Л"}));
  // 0.2 m further along z brings "правая" nearer.
  EXPECT_EQ(sim.button_in_reach({-20, 1, 22.2F})->id, NetId{29});
  // 2.5 m from a button of radius 2 with nothing else near: nothing.
  EXPECT_EQ(sim.button_in_reach({0, 1, 23}), std::nullopt);
  // A use item shows the button's prompt, a free seat "Сесть", a touch item nothing.
  EXPECT_EQ(sim.button_in_reach({21.5F, 1, 20})->prompt, "Нажать");
  // A free seat in vehicle 5, 1.5 m away, offers "Сесть".
  EXPECT_EQ(sim.button_in_reach({12.5F, 0.5F, 0}), (UsePrompt{1.5F, NetId{5}, "Сесть"}));
  EXPECT_EQ(sim.button_in_reach({31, 1, 20}), std::nullopt);
  // Dropping the button behavior leaves only the item, whose prompt names it.
  sim.runtime.objects[*sim.runtime.live_by_net_id(NetId{24})].behaviors.pop_back();
  EXPECT_EQ(sim.button_in_reach({21.5F, 1, 20})->prompt, "Взять ключ");
}

TEST(UsePrompts, APointedSpotNeedsTheObjectWithinThePlayersReach) {
  Workshop w;
  Simulation& sim = w.simulation;
  const Vec3 spot{0.7F, 1, 20};  // 0.2 m outside the lever's face
  EXPECT_EQ(sim.prompt_at(spot, {3, 1, 20}), std::nullopt);
  // The player at x = 2 is within reach, and the spot just outside the face gives distance 0.
  EXPECT_EQ(sim.prompt_at(spot, {2, 1, 20}), (UsePrompt{0, NetId{20}, "Открыть"}));
  EXPECT_EQ(sim.prompt_at({0.8F, 1, 20}, {2, 1, 20}), std::nullopt);  // 0.3 m off
  EXPECT_EQ(sim.prompt_at({0, 1, 20}, {2, 1, 20})->id, NetId{20});    // inside
}

TEST(PlayerAction, ChecksArgumentsAgainstTheDeclaration) {
  struct Case {
    const char* name;
    const char* action;
    std::vector<Scalar> arguments;
    std::optional<Refusal> expected;
  };
  const std::string longest(200, 'x');
  // 199 x, one two-byte UTF-8 letter and one x: 201 characters in 202 bytes, which is refused.
  const std::string too_long = std::string(199, 'x') + "ю" + "x";
  const Case cases[] = {
      {"declared kinds", "метка", {Scalar::number(1.5), Scalar::text("x")}, std::nullopt},
      {"200 characters", "метка", {Scalar::number(1), Scalar::text(longest)}, std::nullopt},
      {"201 characters", "метка", {Scalar::number(1), Scalar::text(too_long)}, Refusal::BadArguments},
      {"too few", "метка", {Scalar::number(1.5)}, Refusal::BadArguments},
      {"not finite", "метка", {Scalar::number(NAN), Scalar::text("x")}, Refusal::BadArguments},
      {"infinite", "метка", {Scalar::number(INFINITY), Scalar::text("x")}, Refusal::BadArguments},
      {"text for number", "метка", {Scalar::text("1.5"), Scalar::text("x")}, Refusal::BadArguments},
      {"bool", "флаг", {Scalar::boolean(false)}, std::nullopt},
      {"number for bool", "флаг", {Scalar::number(0)}, Refusal::BadArguments},
      {"unknown action", "Метка", {}, Refusal::NoTarget},
  };
  for (const Case& c : cases) {
    Workshop w;
    EXPECT_EQ(refusal_of(w.simulation.player_action(w.player, c.action, c.arguments)), c.expected) << c.name;
    // A refused action emits nothing; an accepted one emits exactly one event.
    EXPECT_EQ(w.simulation.runtime.events.size(), c.expected ? 0U : 1U) << c.name;
  }
  Workshop w;
  // Player 50 was never added.
  EXPECT_EQ(w.simulation.player_action(PlayerId{50}, "прыжок", {}).error(), Refusal::NoPlayer);
  ASSERT_TRUE(w.simulation.player_action(w.player, "метка", {Scalar::number(2), Scalar::text("y")}));
  const auto actions = events_of<events::Action>(w.simulation);
  ASSERT_EQ(actions.size(), 1U);
  EXPECT_EQ(actions[0].player, w.player);
  EXPECT_EQ(actions[0].action, "метка");
  EXPECT_EQ(actions[0].arguments, (std::vector<Scalar>{Scalar::number(2), Scalar::text("y")}));
}

TEST(PlayerAction, EachActionKeepsItsOwnIntervalPerPlayer) {
  Workshop w;
  Simulation& sim = w.simulation;
  sim.tick = 100;
  ASSERT_TRUE(sim.player_action(w.player, "прыжок", {}));
  sim.tick = 129;
  // 129 - 100 = 29 ticks, under the 30-tick interval of "прыжок"; at 130 it is allowed again.
  EXPECT_EQ(sim.player_action(w.player, "прыжок", {}).error(), Refusal::TooSoon);
  EXPECT_TRUE(sim.player_action(PlayerId{7}, "прыжок", {}));               // another player
  EXPECT_TRUE(sim.player_action(w.player, "флаг", {Scalar::boolean(true)}));  // another action
  sim.tick = 130;
  EXPECT_TRUE(sim.player_action(w.player, "прыжок", {}));
  // Keys are indexes in game.actions: 0 is "прыжок", last used at 130, and 2 is "флаг", used at
  // 129.
  EXPECT_EQ(w.info(w.player).action_used_at, (std::map<std::size_t, std::uint64_t>{{0, 130}, {2, 129}}));
}

}  // namespace
}  // namespace vexa_sim
