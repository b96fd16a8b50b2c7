/*
 * Runs a server-side simulation built from the small test game and checks how it spawns, numbers,
 * removes, moves, hides, recolours and looks up objects. The Objects fixture gives each test a
 * fresh copy of the game and a simulation built from it. Its spawn helper places a spec in the
 * lobby scope, and its id_of helper reads back the net id that the runtime gave the object. Each
 * test checks both the Outcome a call returns and the runtime state left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sim_fixture.hpp"

namespace vexa_sim {
namespace {

using testing::object;
using vexa_game::file::BodyDef;

// Turns success into "ok" and a refusal into its error text, so a single EXPECT_EQ covers both
// cases.
std::string refusal(const Outcome& outcome) { return outcome ? std::string("ok") : outcome.error(); }

class Objects : public ::testing::Test {
 protected:
  vexa_game::validate::Game game = testing::small_game();
  // The `true` makes this the spawning side. The mirror built with `false` in the tests below is
  // refused template spawns.
  Simulation simulation = Simulation::from_game(game, 1, true);

  // Whether an id was passed decides if the file id is used or the counter assigns one. On a
  // refusal the test fails but still gets index 0 back and runs on.
  std::size_t spawn(const vexa_game::validate::ObjectSpec& spec, std::optional<std::uint32_t> id = std::nullopt) {
    auto index = simulation.spawn_object(spec, spec.placement, id.has_value(), id.value_or(0), Scope::lobby());
    EXPECT_TRUE(index) << (index ? "" : index.error());
    return index.value_or(0);
  }
  NetId id_of(std::size_t index) const { return simulation.runtime.objects[index].net_id; }
};

// A given id is kept as it is. An unset one takes next_id and bumps the counter by one. A given id
// at or above the counter moves the counter past it: first_spawned_id + 50 leaves next_id at
// first_spawned_id + 51.
TEST_F(Objects, FileIdsStaySpawnedIdsCountUpFromTheCounter) {
  simulation.world.next_id = NetId{first_spawned_id + 10};
  EXPECT_EQ(id_of(spawn(object("a", 0, {}), 5)), NetId{5});
  EXPECT_EQ(id_of(spawn(object("b", 0, {}))), NetId{first_spawned_id + 10});
  EXPECT_EQ(simulation.world.next_id, NetId{first_spawned_id + 11});
  EXPECT_EQ(id_of(spawn(object("c", 0, {}), first_spawned_id + 50)), NetId{first_spawned_id + 50});
  EXPECT_EQ(simulation.world.next_id, NetId{first_spawned_id + 51});
}

// On a clash the older object keeps 700 and the lookup, and the later one gets another id. Once
// the older is removed, 700 can be given out again.
TEST_F(Objects, AClashingFileIdTakesTheNextFreeOne) {
  const std::size_t older = spawn(object("старый", 0, {}), 700);
  const std::size_t later = spawn(object("новый", 0, {}), 700);
  EXPECT_EQ(id_of(older), NetId{700});
  EXPECT_NE(id_of(later), NetId{700});
  EXPECT_EQ(simulation.runtime.live_by_net_id(NetId{700}), older);
  EXPECT_EQ(simulation.runtime.live_by_net_id(id_of(later)), later);
  // A removed object's id may be taken again.
  simulation.remove_object(older);
  EXPECT_EQ(id_of(spawn(object("третий", 0, {}), 700)), NetId{700});
}

// With the counter at its maximum, the last object takes 0xFFFFFFFF. The next spawn is then
// refused rather than wrapping onto a live id, and its name is never registered.
TEST_F(Objects, AnExhaustedCounterRefusesInsteadOfReusingALiveId) {
  simulation.world.next_id = NetId{0xFFFFFFFFU};
  const std::size_t last = spawn(object("последний", 0, {}));
  EXPECT_EQ(id_of(last), NetId{0xFFFFFFFFU});
  const auto refused = simulation.spawn_from_template("ящик", {0, 0, 0}, "лишний", Scope::lobby());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "свободных номеров объектов не осталось, создать объект \"лишний\" нельзя");
  EXPECT_FALSE(simulation.net_id_of("лишний"));
  EXPECT_EQ(simulation.runtime.live_by_net_id(NetId{0xFFFFFFFFU}), last);
}

// A mirror takes the ids the server sends even when two of them are equal. The lookup follows the
// later object and survives removal of the first.
TEST_F(Objects, AMirrorKeepsServerIdsEvenWhenTheyClash) {
  Simulation mirror = Simulation::from_game(game, 0, false);
  const auto spec = object("близнец", 0, {});
  const std::size_t first = *mirror.spawn_object(spec, spec.placement, true, 900, Scope::lobby());
  const std::size_t second = *mirror.spawn_object(spec, spec.placement, true, 900, Scope::lobby());
  EXPECT_EQ(mirror.runtime.objects[second].net_id, NetId{900});
  EXPECT_EQ(mirror.runtime.live_by_net_id(NetId{900}), second);
  mirror.remove_object(first);
  EXPECT_EQ(mirror.runtime.live_by_net_id(NetId{900}), second);
  EXPECT_EQ(mirror.net_id_of("близнец"), NetId{900});
  // After the lobby is rebuilt and the index is redone, 900 no longer resolves to a live object.
  mirror.build_area(Scope::lobby(), 2);
  mirror.runtime.reindex();
  EXPECT_FALSE(mirror.runtime.live_by_net_id(NetId{900}));
}

// Refusals: a mirror may not spawn at all, the template must exist, and the name must be neither
// blank nor taken. An empty simulation has no templates.
TEST_F(Objects, TemplateSpawnRefusals) {
  Simulation mirror = Simulation::from_game(game, 0, false);
  EXPECT_EQ(refusal(mirror.spawn_from_template("ящик", {}, "x", Scope::lobby())), "объекты создаёт только сервер");
  EXPECT_EQ(refusal(simulation.spawn_from_template("бочка", {}, "x", Scope::lobby())),
            "шаблона \"бочка\" нет в разделе templates");
  EXPECT_EQ(refusal(simulation.spawn_from_template("ящик", {}, "  ", Scope::lobby())),
            "имя \"  \" пустое или уже занято");
  EXPECT_EQ(refusal(simulation.spawn_from_template("ящик", {}, "дверь", Scope::lobby())),
            "имя \"дверь\" пустое или уже занято");
  EXPECT_EQ(refusal(Simulation::empty().spawn_from_template("ящик", {}, "x", Scope::lobby())),
            "шаблона \"ящик\" нет в разделе templates");
}

// Quaternions carry half angles. The template's 15° half angle turns it 30° and the call's 45°
// turns it 90°, so the yaw is 120° and the position is the call's own.
TEST_F(Objects, TemplateRotationIsAppliedAfterTheTemplatesOwn) {
  const float degree = std::numbers::pi_v<float> / 180.0F;
  game.templates.at("ящик").placement.rotation = vexa_core::Quat{0, std::sin(15 * degree), 0, std::cos(15 * degree)};
  Simulation turned = Simulation::from_game(game, 1, true);
  const vexa_core::Quat quarter{0, std::sin(45 * degree), 0, std::cos(45 * degree)};
  const auto index = turned.spawn_from_template_at("ящик", {1, 2, 3}, quarter, "повёрнутый", Scope::lobby());
  ASSERT_TRUE(index);
  const auto& placed = turned.runtime.objects[*index].placement;
  EXPECT_NEAR(game::yaw_of(placed.rotation), 120 * degree, 1e-5F);
  EXPECT_EQ(placed.translation, (Vec3{1, 2, 3}));
}

// Removing twice succeeds both times. The name stays reserved, so a new spawn under it is refused,
// while lookups and moves treat the object as gone.
TEST_F(Objects, RemovalKeepsTheNameTakenButHidesTheObject) {
  EXPECT_EQ(refusal(simulation.remove_by_name("дверь")), "ok");
  EXPECT_EQ(refusal(simulation.remove_by_name("дверь")), "ok");
  EXPECT_EQ(refusal(simulation.remove_by_name("нет такого")), "объекта \"нет такого\" нет");
  EXPECT_FALSE(simulation.net_id_of("дверь"));
  EXPECT_FALSE(simulation.name_of(NetId{1}));
  EXPECT_EQ(refusal(simulation.spawn_from_template("ящик", {}, "дверь", Scope::lobby())),
            "имя \"дверь\" пустое или уже занято");
  EXPECT_EQ(refusal(simulation.move_to("дверь", {}, 5)), "объекта \"дверь\" уже нет");
}

// Only scriptable bodies without their own motion may be moved. A zero duration still spans one
// tick, 12 to 13, and ends exactly at the target.
TEST_F(Objects, ScriptedMovesAndTheirRefusals) {
  EXPECT_EQ(refusal(simulation.move_to("пол", {}, 5)),
            "двигать можно только kinematic, trigger, none и liquid: у static и dynamic своя физика");
  EXPECT_EQ(refusal(simulation.move_to("дверь", {}, 5)), "у платформ и дверей своё движение");
  EXPECT_EQ(refusal(simulation.move_to("лифт", {}, 5)), "у платформ и дверей своё движение");
  ASSERT_EQ(refusal(simulation.move_to("плита", {0, 3, 5}, 0)), "ok");
  const auto& plate = simulation.runtime.objects[*simulation.runtime.live_by_name("плита")];
  EXPECT_EQ(plate.motion->start_tick, 12U);
  EXPECT_EQ(plate.motion->end_tick, 13U);
  EXPECT_EQ(plate.position_at(13), (Vec3{0, 3, 5}));
}

// Hiding the same object twice adds a single Hidden marker and keeps its body. The drawn list
// leaves the floor out and is sorted by id.
TEST_F(Objects, HiddenObjectsStaySolidPassableWallsLoseTheirBody) {
  const std::size_t floor = *simulation.runtime.live_by_name("пол");
  const auto entity = simulation.runtime.objects[floor].entity;
  ASSERT_TRUE(simulation.set_visible("пол", false));
  ASSERT_TRUE(simulation.set_visible("пол", false));
  EXPECT_EQ(simulation.world.entities.count<Hidden>(), 1U);
  EXPECT_TRUE(simulation.runtime.objects[floor].body);
  const auto drawn = simulation.visible_primitives();
  EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(), [](const auto& d) { return d.id == NetId{0}; }));
  EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
  // The fill-in form lists the same over whatever the vector held before.
  std::vector<DrawnPrimitive> reused(drawn.size() + 3, DrawnPrimitive{NetId{0}, {}, {}, {}});
  // The fill-in form resizes the vector it is given, so the extra three entries are dropped.
  simulation.visible_primitives(reused);
  ASSERT_EQ(reused.size(), drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(reused[i].id, drawn[i].id) << i;
  ASSERT_TRUE(simulation.set_visible("пол", true));
  EXPECT_FALSE(simulation.world.entities.has<Hidden>(entity));

  // Only static objects can change solidity. Turning it off frees the body, and turning it back on
  // makes a new body that is registered in by_body at the object's placement.
  EXPECT_EQ(refusal(simulation.set_solid("дверь", false)), "проходимость меняется только у static");
  const std::size_t bodies = simulation.physics.body_count();
  ASSERT_TRUE(simulation.set_solid("пол", false));
  EXPECT_FALSE(simulation.runtime.objects[floor].body);
  EXPECT_EQ(simulation.physics.body_count(), bodies - 1);
  ASSERT_TRUE(simulation.set_solid("пол", true));
  ASSERT_TRUE(simulation.runtime.objects[floor].body);
  EXPECT_EQ(simulation.runtime.by_body.at(*simulation.runtime.objects[floor].body), floor);
  EXPECT_EQ(simulation.physics.pose(*simulation.runtime.objects[floor].body)->translation, (Vec3{0, -0.5F, 0}));
}

// A recolour is stored by net id and on the Primitive, while base_color keeps the game's colour.
// An unknown net id stores nothing.
TEST_F(Objects, RecolouringRecordsTheColourAndKeepsTheBase) {
  ASSERT_TRUE(simulation.set_color("пол", {0.1F, 0.2F, 0.3F}));
  const std::size_t floor = *simulation.runtime.live_by_name("пол");
  EXPECT_EQ(simulation.runtime.colours.at(NetId{0}), (vexa_core::Rgb{0.1F, 0.2F, 0.3F}));
  EXPECT_EQ(simulation.world.entities.get<vexa_core::world::Primitive>(simulation.runtime.objects[floor].entity)->color,
            (vexa_core::Rgb{0.1F, 0.2F, 0.3F}));
  EXPECT_EQ(simulation.runtime.objects[floor].base_color, game.objects[0].primitive.color);
  simulation.recolor(NetId{123456}, {1, 1, 1});
  EXPECT_FALSE(simulation.runtime.colours.contains(NetId{123456}));
}

// Lookups answer only for live objects, and an unknown name gives nullopt. This game has no
// vehicles or launchers.
TEST_F(Objects, QueriesAnswerForLiveObjects) {
  EXPECT_EQ(simulation.object_top("лифт"), (Vec3{8, 0.4F, 2}));
  EXPECT_EQ(simulation.object_top("нет"), std::nullopt);
  EXPECT_EQ(simulation.name_of(NetId{2}), "лифт");
  EXPECT_EQ(simulation.net_id_of("лифт"), NetId{2});
  EXPECT_TRUE(simulation.vehicles().empty());
  EXPECT_TRUE(simulation.launchers().empty());
}

}  // namespace
}  // namespace vexa_sim
