// Single objects, object lists (names, live objects, scenery) and spawners.

#include <gtest/gtest.h>

#include <cmath>

#include "load_helpers.hpp"

namespace vexa_game::validate {
namespace {

using testing::problem;
using testing::problems_with;
using vexa_core::Vec3;

// A row of a one-object table. The expected problems use the paths "objects[0]…".
struct Case {
  const char* name;
  std::string object;  // the keys of one lobby object after its name and position
  std::vector<Problem> expected;
};

// One lobby object named "o" at the origin with the given keys.
std::string one_object(std::string_view keys) {
  // The object always has the name "o" and the origin; extra keys follow after a comma only when
  // given, so an empty string yields a plain object.
  std::string object = R"({"name": "o", "position": [0, 0, 0])";
  if (!keys.empty()) object += ", " + std::string(keys);
  return R"("objects": [)" + object + "}]";
}

// Each row is wrapped into a lobby with one object, and its problems are compared with the
// expected list in order.
void check_cases(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(problems_with(one_object(row.object)), row.expected);
  }
}

// The first live lobby object of a game, refused or accepted.
ObjectSpec first_live_of(std::string_view sections) {
  // checked_with keeps a refused game, so objects can be inspected even when the text raises
  // problems. Exactly one live object is expected, and a default ObjectSpec stands in when there
  // is none, which avoids indexing an empty vector.
  const auto checked = testing::checked_with(sections);
  EXPECT_EQ(checked.game.objects.size(), 1u);
  return checked.game.objects.empty() ? ObjectSpec{} : checked.game.objects[0];
}

// The same for one lobby object given only by its keys.
ObjectSpec first_live(std::string_view keys) { return first_live_of(one_object(keys)); }

TEST(ObjectChecks, ShapeSizeRotationPosition) {
  // Shape names are exact lower case. Every size must be above 0 and at most 2000, with 2000
  // passing. Any finite rotation in degrees is allowed, 720 included, while 1e39 lies beyond the
  // float range and is refused.
  check_cases({
      {"Cube", R"("shape": "Cube")",
       {problem("objects[0].shape", "формы \"Cube\" нет, доступны cube, sphere, cylinder, capsule, prism")}},
      {"size with a zero", R"("size": [1, 0, 1])",
       {problem("objects[0].size", "размеры [1.0, 0.0, 1.0]: каждый должен быть больше 0 и не больше 2000 метров")}},
      {"size 2000", R"("size": [1, 2000, 1])", {}},
      {"rotation 720", R"("rotation": [720, 0, 0])", {}},
      {"rotation beyond the float range", R"("rotation": [1e39, 0, 0])",
       {problem("objects[0].rotation", "поворот задаётся тремя конечными числами в градусах")}},
  });
  // 10001 m lies beyond the 10 km bound on positions; the message prints the coordinates it read.
  EXPECT_EQ(problems_with(R"("objects": [{"name": "o", "position": [0, 10001, 0]}])"),
            std::vector<Problem>{problem("objects[0].position",
                                         "координаты [0.0, 10001.0, 0.0]: нужны три конечных числа в пределах 10 километров")});
  // A yaw of 90° gives the quaternion (0, sin 45°, 0, cos 45°), so y and w are both √0.5.
  const ObjectSpec turned = first_live(R"("body": "trigger", "rotation": [0, 90, 0])");
  EXPECT_NEAR(turned.placement.rotation.y, std::sqrt(0.5F), 1e-6F);
  EXPECT_NEAR(turned.placement.rotation.w, std::sqrt(0.5F), 1e-6F);
  // Yaw first, then pitch about the turned x axis: q = qy · qx.
  const ObjectSpec both = first_live(R"("body": "trigger", "rotation": [90, 90, 0])");
  // qy = (0, √.5, 0, √.5) times qx = (√.5, 0, 0, √.5). The scalar part is 0.5, and the vector part
  // is (0.5, 0.5, 0) plus the cross term (0, 0, -0.5), which gives (0.5, 0.5, -0.5, 0.5).
  EXPECT_NEAR(both.placement.rotation.x, 0.5F, 1e-6F);
  EXPECT_NEAR(both.placement.rotation.y, 0.5F, 1e-6F);
  EXPECT_NEAR(both.placement.rotation.z, -0.5F, 1e-6F);
  EXPECT_NEAR(both.placement.rotation.w, 0.5F, 1e-6F);
}

TEST(ObjectChecks, Prisms) {
  // A square with 24 m sides, centred on its origin.
  const std::string square = R"("shape": "prism", "points": [[-12, -12], [12, -12], [12, 12], [-12, 12]])";
  const ObjectSpec zone = first_live_of(R"("objects": [{"name": "o", "position": [80, 0, 0], )" + square +
                                        R"(, "height": 4, "body": "trigger"}])");
  // The scale is the polygon's bounding box with the height as y: (24, 4, 24). The translation is
  // the position raised by half the height, so y = 2. The corners stay as given because the square
  // is already centred.
  EXPECT_EQ(zone.placement.scale, (Vec3{24, 4, 24}));
  EXPECT_EQ(zone.placement.translation, (Vec3{80, 2, 0}));
  EXPECT_EQ(zone.corners, (std::vector<vexa_core::Vec2>{{-12, -12}, {12, -12}, {12, 12}, {-12, 12}}));
  EXPECT_FALSE(zone.visible);
  EXPECT_EQ(zone.region(), vexa_core::world::Region::prism(*zone.corners));

  // The triangle's box runs from 0 to 10 in x and 0 to 4 in z, with centre (5, 2). The corners are
  // re-centred to (-5, -2), (5, -2) and (5, 2), and the translation becomes (5, 1, 2), with y as
  // half of the height 2.
  const ObjectSpec triangle = first_live(R"("shape": "prism", "points": [[0, 0], [10, 0], [10, 4]], "height": 2, "body": "trigger")");
  EXPECT_EQ(triangle.corners, (std::vector<vexa_core::Vec2>{{-5, -2}, {5, -2}, {5, 2}}));
  EXPECT_EQ(triangle.placement.scale, (Vec3{10, 2, 4}));
  EXPECT_EQ(triangle.placement.translation, (Vec3{5, 1, 2}));

  // Without points the prism is refused, yet the built object still gets a small 0.01 m footprint
  // in x and z.
  const ObjectSpec bare = first_live(R"("shape": "prism", "height": 3, "body": "trigger")");
  EXPECT_EQ(bare.placement.scale, (Vec3{0.01F, 3, 0.01F}));

  // Prism rules: 3 to 64 corners, each within 2000 m of the position, with an out-of-range list
  // reported once. A height above 0 and at most 2000 is required, and the body must be trigger. A
  // height on any other shape is reported under points.
  check_cases({
      {"two corners", R"("shape": "prism", "points": [[0, 0], [1, 1]], "height": 1, "body": "trigger")",
       {problem("objects[0].points", "многоугольник призмы от 3 до 64 углов")}},
      {"no points", R"("shape": "prism", "height": 1, "body": "trigger")",
       {problem("objects[0].points", "призме нужны углы многоугольника points")}},
      {"far corners, reported once", R"("shape": "prism", "points": [[0, 0], [3000, 0], [0, 3000]], "height": 1, "body": "trigger")",
       {problem("objects[0].points", "углы многоугольника в пределах 2000 метров от места")}},
      {"no height and static", square,
       {problem("objects[0].height", "призме нужна высота height"),
        problem("objects[0].body", "призма бывает только зоной: \"body\": \"trigger\"")}},
      {"height 0", square + R"(, "height": 0, "body": "trigger")",
       {problem("objects[0].height", "высота призмы больше 0 и не больше 2000 метров")}},
      {"a cube with a height", R"("height": 3)",
       {problem("objects[0].points", "углы и высота бывают только у формы prism")}},
  });
  // 65 corners, one over the limit, built as a line of points along x.
  std::string sixty_five = R"("shape": "prism", "height": 1, "body": "trigger", "points": [)";
  for (int i = 0; i < 65; ++i) sixty_five += std::string(i ? "," : "") + "[" + std::to_string(i) + ", 0]";
  check_cases({{"65 corners", sixty_five + "]", {problem("objects[0].points", "многоугольник призмы от 3 до 64 углов")}}});
}

TEST(ObjectChecks, LiquidsScriptsTagsLifetimeRig) {
  const std::string builtin_rigs = "humanoid, bee, horse, car, helicopter, plane, boat";
  // A liquid volume needs a known liquid, and its behaviours may only be detectors, with a
  // behaviour's own problems still reported afterwards. A liquid is allowed only with body
  // "liquid". One object cannot be both platform and door. Tags are limited to eight, each
  // non-empty and at most 32 characters; the 33-character tag counts its leading blank. Lifetime
  // runs from 0.1 to 600 s, and rig names are case-sensitive.
  check_cases({
      {"liquid volume without liquid", R"("body": "liquid")",
       {problem("objects[0].liquid", "объёму с телом liquid нужна жидкость: water, lava, acid или своя")}},
      {"unknown liquid", R"("body": "liquid", "liquid": "мёд")",
       {problem("objects[0].liquid", "нет жидкости \"мёд\": water, lava, acid или своя из liquids")}},
      {"liquid with a detector", R"("body": "liquid", "liquid": "water", "behaviors": [{"type": "detector"}])", {}},
      {"liquid with a button, before the button's own problem",
       R"("body": "liquid", "liquid": "water", "behaviors": [{"type": "button", "prompt": ""}])",
       {problem("objects[0].behaviors", "у жидкости из поведений допустим только detector"),
        problem("objects[0].behaviors[0].prompt", "подсказка должна быть непустой и не длиннее 40 знаков")}},
      {"liquid on a trigger", R"("body": "trigger", "liquid": "water")",
       {problem("objects[0].liquid", "жидкость бывает только у объёма с телом \"body\": \"liquid\"")}},
      {"platform and door",
       R"("body": "kinematic", "behaviors": [{"type": "moving_platform", "to": [0, 1, 0], "period": 2}, {"type": "door", "open_offset": [0, 1, 0], "duration": 1}])",
       {problem("objects[0].behaviors", "объект не может быть сразу платформой и дверью: у него одно движение")}},
      {"unknown script", R"("script": "нет")", {problem("objects[0].script", "скрипта \"нет\" нет в разделе scripts")}},
      {"nine tags", R"("tags": ["1", "2", "3", "4", "5", "6", "7", "8", "9"])",
       {problem("objects[0].tags", "до восьми меток, каждая непустая и не длиннее 32 знаков")}},
      {"a tag of blanks", R"("tags": ["  "])",
       {problem("objects[0].tags", "до восьми меток, каждая непустая и не длиннее 32 знаков")}},
      {"33 characters with a leading blank", R"("tags": [" абвгдеёжзийклмнопрстуфхцчшщъыьэю"])",
       {problem("objects[0].tags", "до восьми меток, каждая непустая и не длиннее 32 знаков")}},
      {"lifetime 0.004", R"("body": "dynamic", "despawn_after": 0.004)",
       {problem("objects[0].despawn_after", "время жизни задаётся в секундах, от 0.1 до 600")}},
      {"rig Horse", R"("rig": "Horse")",
       {problem("objects[0].rig", "нет сборки \"Horse\": встроенные " + builtin_rigs + " или своя из раздела rigs")}},
      {"rig horse", R"("rig": "horse")", {}},
  });
  // A client-side script bound to an object is refused, yet the built object still refers to it by
  // script index 0.
  const std::string client_script = R"("scripts": {"экран": {"side": "client", "source": "x"}}, )";
  const auto client = testing::checked_with(client_script + one_object(R"("script": "экран")"));
  EXPECT_EQ(client.problems, std::vector<Problem>{problem("objects[0].script",
                                                           "к объекту привязывается серверный скрипт: клиентские скрипты мир не меняют")});
  EXPECT_EQ(client.game.objects[0].script, std::optional<std::size_t>(0));

  // Kept tags are trimmed of surrounding blanks.
  EXPECT_EQ(first_live(R"("tags": [" a "])").tags, std::vector<std::string>{"a"});
  // Lifetimes are stored as whole counts at 60 per second: 0.1 s gives 6 and 600 s gives 36000.
  EXPECT_EQ(first_live(R"("body": "dynamic", "despawn_after": 0.1)").lifetime, std::optional<std::uint32_t>(6));
  EXPECT_EQ(first_live(R"("body": "dynamic", "despawn_after": 600)").lifetime, std::optional<std::uint32_t>(36000));
  // The liquid keeps its name together with its spec; built-in lava is expected to kill.
  const ObjectSpec lake = first_live(R"("body": "liquid", "liquid": "lava")");
  ASSERT_TRUE(lake.liquid.has_value());
  EXPECT_EQ(lake.liquid->first, "lava");
  EXPECT_EQ(lake.liquid->second.harm, vexa_core::liquid::Harm::Kill);
  // An object's rig may name a custom rig, and the name is stored as written.
  const Game game = testing::loaded_with(R"("rigs": {"краб": {"parts": [{"name": "a", "size": [1, 1, 1]}]}}, )" +
                                         one_object(R"("rig": "краб")"));
  EXPECT_EQ(game.objects[0].rig, std::optional<std::string>("краб"));
}

TEST(ObjectLists, NamesPositionsLiveAndScenery) {
  // Names are trimmed before the uniqueness check, so " a " clashes with "a", and the message
  // shows the trimmed name.
  EXPECT_EQ(problems_with(R"("objects": [{"name": "a", "position": [0, 0, 0]}, {"name": " a ", "position": [1, 0, 0]}])"),
            std::vector<Problem>{problem("objects[1].name", "имя \"a\" уже занято другим объектом")});
  // A name with '#' is refused but still entered, so the button's target resolves and fails only
  // because it lacks a door.
  EXPECT_EQ(problems_with(R"("objects": [{"name": "a#1", "position": [0, 0, 0]}, {"name": "b", "position": [0, 0, 0], "body": "trigger", "behaviors": [{"type": "button", "prompt": "x", "activates": "a#1"}]}])"),
            (std::vector<Problem>{problem("objects[0].name", "имя объекта без знака #: он отделяет имя экземпляра"),
                                  // Still entered among the names: found, but no door.
                                  problem("objects[1].behaviors[0].activates",
                                          "объект \"a#1\" нельзя включить: у него нет поведения door")}));
  // A nameless object is allowed unless it is live, and tags alone make it live. An object without
  // a position is refused.
  EXPECT_EQ(problems_with(R"("objects": [{"position": [0, 0, 0]}, {"position": [0, 0, 0], "tags": ["x"]}, {"name": "s"}])"),
            (std::vector<Problem>{problem("objects[1].name", "у живого объекта должно быть непустое имя"),
                                  problem("objects[2].position", "у объекта должно быть место: три числа в метрах")}));

  // Scenery, live, scenery, live: live indexes none, 0, none, 1; ids from positions.
  const Game game = testing::loaded_with(R"("objects": [
      {"name": "s0", "position": [0, 0, 0]},
      {"name": "door", "position": [1, 0, 0], "body": "kinematic", "behaviors": [{"type": "door", "open_offset": [0, 2, 0], "duration": 1}]},
      {"position": [2, 0, 0], "body": "none"},
      {"name": "plate", "position": [3, 0, 0], "body": "trigger", "behaviors": [{"type": "pressure_plate", "activates": "door"}]},
      {"id": 77, "name": "s4", "position": [4, 0, 0]}])");
  // Only the door and the plate are live. Their ids come from their indexes in the text, 1 and 3,
  // while the plate's target is the door's live index, 0.
  ASSERT_EQ(game.objects.size(), 2u);
  EXPECT_EQ(game.objects[0].id.value, 1u);
  EXPECT_EQ(game.objects[1].id.value, 3u);
  EXPECT_EQ(std::get<Behavior::PressurePlate>(game.objects[1].behaviors[0].value).activates, 0u);
  // The three scenery objects enter the landscape. The explicit id 77 is kept, a "none" body is
  // not solid, and a default body is.
  EXPECT_EQ(game.landscape->object_count(), 3u);
  EXPECT_EQ(game.landscape->id_of("s4"), std::optional(vexa_core::world::NetId{77}));
  const auto* none_body = game.landscape->get(vexa_core::world::NetId{2});
  ASSERT_NE(none_body, nullptr);
  EXPECT_FALSE(none_body->solid);
  EXPECT_TRUE(game.landscape->get(vexa_core::world::NetId{0})->solid);
  ASSERT_EQ(game.file.objects.size(), 2u);  // trimmed to the live objects, ids filled in
  EXPECT_EQ(game.file.objects[0].id, std::optional<std::uint32_t>(1));
  EXPECT_EQ(game.file.objects[1].id, std::optional<std::uint32_t>(3));

  // Default definitions are scenery; tags make defs[1] live and a dynamic body makes defs[3] live.
  // A live object without an id gets its index, here 1, and an explicit id such as 9 is kept.
  std::vector<file::ObjectDef> defs(4);
  defs[1].naming.edit().tags = {"x"};
  defs[3].body = file::BodyDef::dynamic;
  defs[3].id = 9;
  const auto kept = trim_objects(defs);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, std::optional<std::uint32_t>(1));
  EXPECT_EQ(kept[1].id, std::optional<std::uint32_t>(9));
}

TEST(ObjectLists, Spawners) {
  const std::string templates = R"("templates": {"кубик": {"body": "trigger"}}, )";
  // A spawner of the trigger template "кубик", with the count and area given by the caller.
  const auto spawn = [&](const char* keys) { return templates + R"("spawn": [{"template": "кубик", )" + keys + "}]"; };
  // Count bounds are 1 to 500, and the message repeats the value read.
  EXPECT_EQ(problems_with(spawn(R"("count": 0, "area": [[0, 0, 0], [1, 1, 1]])")),
            std::vector<Problem>{problem("spawn[0].count", "число объектов 0, допустимо от 1 до 500")});
  EXPECT_EQ(problems_with(spawn(R"("count": 501, "area": [[0, 0, 0], [1, 1, 1]])")),
            std::vector<Problem>{problem("spawn[0].count", "число объектов 501, допустимо от 1 до 500")});
  // The area's first corner must not exceed the second on any axis; here y goes from 0 down to -1.
  EXPECT_EQ(problems_with(spawn(R"("count": 1, "area": [[0, 0, 0], [10, -1, 10]])")),
            std::vector<Problem>{problem("spawn[0].area", "первый угол области должен быть не больше второго по каждой оси")});
  EXPECT_EQ(problems_with(spawn(R"("count": 1, "area": [[0, 0, 0], [10001, 1, 1]])")),
            // The refused corner becomes the origin, which is in order again.
            std::vector<Problem>{
                problem("spawn[0].area[1]", "координаты [10001.0, 1.0, 1.0]: нужны три конечных числа в пределах 10 километров")});
  // A spawner must name a template from the templates section.
  EXPECT_EQ(problems_with(R"("spawn": [{"template": "нет", "count": 1, "area": [[0, 0, 0], [1, 1, 1]]}])"),
            std::vector<Problem>{problem("spawn[0].template", "шаблона \"нет\" нет в разделе templates")});
  // An accepted spawner keeps its count and its area corners as written.
  const Game game = testing::loaded_with(spawn(R"("count": 12, "area": [[-11, 0.6, -9], [15, 0.6, 12]])"));
  ASSERT_EQ(game.spawns.size(), 1u);
  EXPECT_EQ(game.spawns[0].count, 12u);
  EXPECT_EQ(game.spawns[0].area[1], (Vec3{15, 0.6F, 12}));
}

}  // namespace
}  // namespace vexa_game::validate
