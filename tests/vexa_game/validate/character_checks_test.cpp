// The game's own rigs, liquids, bodies, the character's looks and poses.

#include <gtest/gtest.h>

#include "load_helpers.hpp"

namespace vexa_game::validate {
namespace {

using testing::problem;
using testing::problems_with;

using Case = testing::SectionsCase;
// Forwards to the shared table runner, which wraps each row's sections in a valid game header,
// loads it and compares the problems found, in order, with the row's expected list; an empty list
// means the text must load.
void check_cases(const std::vector<Case>& cases) { testing::check_sections_cases(cases); }

// Builds a "rigs" section with the single rig "краб" holding `count` parts named p0, p1, … each of
// size [1, 1, 1]; count 2 gives the parts p0 and p1, so 25 goes one past the 24-part limit.
std::string rig_with_parts(std::size_t count) {
  std::string parts;
  for (std::size_t i = 0; i < count; ++i) {
    // The comma goes before every part except the first, so the JSON array stays valid for any
    // count, including zero.
    parts += std::string(i ? "," : "") + R"({"name": "p)" + std::to_string(i) + R"(", "size": [1, 1, 1]})";
  }
  return R"("rigs": {"краб": {"parts": [)" + parts + "]}}";
}

// Built-in rig names in the order the loader's messages list them, spliced into the expected texts
// for unknown rigs.
const std::string builtin_rigs = "humanoid, bee, horse, car, helicopter, plane, boat";

TEST(CharacterChecks, Rigs) {
  // A rig "cart" with one part "a"; `extra` is inserted after the part's size, so each argument
  // begins with a comma and adds keys to that part.
  const auto part = [](const char* extra) {
    return std::string(R"("rigs": {"cart": {"parts": [{"name": "a", "size": [1, 1, 1])") + extra + "}]}}";
  };
  // Turns the last of the 25 parts oversize: rfind finds the last "[1, 1, 1]", which is 9
  // characters long. The row then shows that a rig over the part limit still has each part
  // checked, here parts[24].
  std::string twenty_five = rig_with_parts(25);
  twenty_five.replace(twenty_five.rfind("[1, 1, 1]"), 9, "[9, 1, 1]");
  // Rig names are matched exactly, so "Car" passes where "car" is refused as built-in. Size bounds
  // 0.02 and 6 are inclusive, and pivot and center may lie up to 10 m out per coordinate. A
  // repeated part name is reported at the second part, and a socket naming that part adds no
  // problem of its own. An unknown role and an unknown shape on one part are both reported.
  check_cases({
      {"built-in name", R"("rigs": {"car": {"parts": [{"name": "a", "size": [1, 1, 1]}]}})",
       {problem("rigs.car", "имя сборки: непустое, до 32 знаков и не из встроенных")}},
      {"names are exact", R"("rigs": {"Car": {"parts": [{"name": "a", "size": [1, 1, 1]}]}})", {}},
      {"25 parts, each still checked", twenty_five,
       {problem("rigs.краб.parts", "в сборке от 1 до 24 частей"),
        problem("rigs.краб.parts[24].size", "размер части по каждой оси от 0.02 до 6")}},
      {"no parts", R"("rigs": {"краб": {}})", {problem("rigs.краб.parts", "в сборке от 1 до 24 частей")}},
      {"two wheels, socket on wheel",
       R"("rigs": {"cart": {"parts": [{"name": "wheel", "size": [1, 1, 1]}, {"name": "wheel", "size": [1, 1, 1]}], "sockets": {"back": "wheel"}}})",
       {problem("rigs.cart.parts[1].name", "имя части: непустое, до 32 знаков и без повторов")}},
      {"size 0.02 and 6", R"("rigs": {"cart": {"parts": [{"name": "a", "size": [0.02, 6, 1]}]}})", {}},
      {"size 0.019", R"("rigs": {"cart": {"parts": [{"name": "a", "size": [0.019, 1, 1]}]}})",
       {problem("rigs.cart.parts[0].size", "размер части по каждой оси от 0.02 до 6")}},
      {"pivot (0, 10, -10)", part(R"(, "pivot": [0, 10, -10])"), {}},
      {"pivot 10.5", part(R"(, "pivot": [10.5, 0, 0])"),
       {problem("rigs.cart.parts[0].pivot", "точка в пределах десяти метров")}},
      {"centre too far", part(R"(, "center": [0, 0, -11])"),
       {problem("rigs.cart.parts[0].center", "точка в пределах десяти метров")}},
      {"role and shape", part(R"(, "role": "fin", "shape": "capsule")"),
       {problem("rigs.cart.parts[0].role",
                "нет такой роли, есть: torso, head, eye_l, eye_r, mouth, arm_l, arm_r, leg_l, leg_r, body, wing_l, "
                "wing_r, wheel, rotor, propeller, tail, plain"),
        problem("rigs.cart.parts[0].shape", "форма \"capsule\": cube, sphere или cylinder")}},
      {"socket hand", R"("rigs": {"cart": {"parts": [{"name": "a", "size": [1, 1, 1]}], "sockets": {"hand": "a"}}})",
       {problem("rigs.cart.sockets.hand", "точка тела: head_top, face, back, hand_l или hand_r")}},
      {"socket on a missing part",
       R"("rigs": {"cart": {"parts": [{"name": "a", "size": [1, 1, 1]}], "sockets": {"hand_l": "arm"}}})",
       {problem("rigs.cart.sockets.hand_l", "части \"arm\" в сборке нет")}},
  });
  // A custom rig loads with the Free layout. "#ffffff" becomes Rgb{1, 1, 1}, and a part without a
  // colour keeps none. Shade defaults to 1.0 and material to its default value.
  const Game game = testing::loaded_with(
      R"("rigs": {"краб": {"parts": [{"name": "тело", "size": [1, 0.4, 0.8], "color": "#ffffff"}, {"name": "x", "size": [1, 1, 1]}]}})");
  const auto& rig = game.rigs.at("краб");
  EXPECT_EQ(rig.layout, vexa_core::character::RigLayout::Free);
  ASSERT_EQ(rig.parts.size(), 2u);
  EXPECT_EQ(rig.parts[0].color, (vexa_core::Rgb{1, 1, 1}));
  EXPECT_FALSE(rig.parts[1].color.has_value());  // team colour
  EXPECT_EQ(rig.parts[1].shade, 1.0F);
  EXPECT_EQ(rig.parts[1].material, vexa_core::world::Material{});
  // rig_named finds a custom rig under the same key as game.rigs and returns an equal value.
  EXPECT_EQ(game.rig_named("краб"), rig);
}

// Base and harm names must be lower case. Colours need the six-digit "#rrggbb" form. Any number
// out of range gives one problem at the liquid itself, with every bound listed, rather than one
// problem per field.
TEST(CharacterChecks, Liquids) {
  check_cases({
      {"built-in name", R"("liquids": {"lava": {}})",
       {problem("liquids.lava", "имя жидкости: непустое, до 32 знаков и не из встроенных")}},
      {"base Water", R"("liquids": {"x": {"base": "Water"}})",
       {problem("liquids.x.base", "основа \"Water\": water, lava или acid")}},
      {"harm burn", R"("liquids": {"x": {"harm": "burn"}})",
       {problem("liquids.x.harm", "вред \"burn\": none, hurt или kill")}},
      {"look colours", R"("liquids": {"x": {"look": {"color": "blue", "fog_color": "#00"}}})",
       {problem("liquids.x.look.color", "цвет \"blue\": нужен вид \"#rrggbb\", например \"#ff8800\""),
        problem("liquids.x.look.fog_color", "цвет \"#00\": нужен вид \"#rrggbb\", например \"#ff8800\"")}},
      {"out of range", R"("liquids": {"x": {"buoyancy": 3}})",
       {problem("liquids.x",
                "плавучесть до 2, сопротивление до 20, скорость до 20, дыхание до 600 секунд, урон до 1000, "
                "прозрачность и волны до 1, свечение до 10, туман до 5")}},
  });
  // Two custom liquids show what inherits from the base. The lake sets dive, breath and part of
  // its look, and the burning one overrides only harm and damage.
  const Game game = testing::loaded_with(
      R"("liquids": {"озеро": {"base": "water", "dive": false, "breath": 8, "look": {"color": "#1c5a7a", "alpha": 0.6}}, "жгучая": {"base": "lava", "harm": "hurt", "damage": 40}})");
  // Built-in liquids sit in game.liquids beside the custom ones, so the base values can be read
  // back for comparison.
  const auto& water = game.liquids.at("water");
  const auto& lake = game.liquids.at("озеро");
  EXPECT_FALSE(lake.dive);
  EXPECT_TRUE(lake.swim);
  EXPECT_EQ(lake.breath, 8.0F);
  EXPECT_EQ(lake.look.alpha, 0.6F);
  // Waves are not given for the lake, so they come from water; its colour is given, so it differs
  // from water's.
  EXPECT_EQ(lake.look.waves, water.look.waves);
  EXPECT_NE(lake.look.color, water.look.color);
  const auto& burning = game.liquids.at("жгучая");
  EXPECT_EQ(burning.harm, vexa_core::liquid::Harm::Hurt);
  EXPECT_EQ(burning.damage, 40.0F);
  // Without a look of its own, "жгучая" carries lava's whole look.
  EXPECT_EQ(burning.look, game.liquids.at("lava").look);
}

// "boat" is accepted as a kind although the message lists only walker, car, flyer, plane and
// mount. A collider takes two numbers (capsule) or three (box). Only the exact name "walker" is
// reserved, so "Walker" and "car" pass. Any number over its bound gives a single problem at the
// body.
TEST(CharacterChecks, Bodies) {
  check_cases({
      {"boat passes", R"("bodies": {"лодка": {"kind": "boat"}})", {}},
      {"ship", R"("bodies": {"x": {"kind": "ship"}})",
       {problem("bodies.x.kind", "вид тела \"ship\": walker, car, flyer, plane или mount")}},
      {"collider of one number", R"("bodies": {"x": {"kind": "car", "collider": [1]}})",
       {problem("bodies.x.collider", "капсула [полувысота, радиус] или коробка [x, y, z]")}},
      {"walker is reserved", R"("bodies": {"walker": {"kind": "car"}})",
       {problem("bodies.walker", "имя тела: непустое, до 32 знаков и не walker")}},
      {"Walker and car are fine", R"("bodies": {"Walker": {"kind": "car"}, "car": {"kind": "car"}})", {}},
      {"too fast", R"("bodies": {"x": {"kind": "car", "speed": 61}})",
       {problem("bodies.x", "скорость до 60, разгон до 60, поворот до 10, подъём до 30, коллайдер до 5 метров")}},
      {"unknown rig", R"("bodies": {"x": {"kind": "car", "rig": "dragon"}})",
       {problem("bodies.x.rig", "нет сборки \"dragon\": встроенные " + builtin_rigs + " или своя из rigs")}},
  });
  // checked_with keeps the game built despite the problem, which shows that an unknown rig falls
  // back to the humanoid rig.
  const auto checked = testing::checked_with(R"("bodies": {"x": {"kind": "car", "rig": "dragon"}})");
  EXPECT_EQ(checked.game.bodies.at("x").rig, vexa_core::character::Rig::humanoid());
  // A flyer with a two-number collider and a boat with a three-number collider, to read back the
  // converted parameters.
  const Game game = testing::loaded_with(
      R"("bodies": {"пчела": {"kind": "flyer", "speed": 9, "collider": [0.2, 0.25], "rig": "bee"}, "ящик": {"kind": "boat", "collider": [1, 0.5, 2]}})");
  const BodySpec& bee = game.bodies.at("пчела");
  EXPECT_EQ(bee.params.kind, vexa_core::body::BodyKind::Flyer);
  EXPECT_EQ(bee.params.speed, 9.0F);
  EXPECT_EQ(bee.params.accel, 6.0F);  // the flyer's standard value
  EXPECT_EQ(bee.params.collider, vexa_core::body::Collider::capsule(0.2F, 0.25F));
  // Hands are not given in the text, and the flyer is expected to have none.
  EXPECT_FALSE(bee.params.hands);
  EXPECT_EQ(bee.rig, vexa_core::character::Rig::builtin("bee"));
  // Three numbers build a box collider from the same values in the same order.
  EXPECT_EQ(game.bodies.at("ящик").params.collider, vexa_core::body::Collider::box({1, 0.5F, 2}));
}

// Scale bounds 0.5 and 3 are inclusive. Part overrides may name only the parts listed in the
// message, so "tail" is refused. A variant with a blank name is still checked inside, and the
// problem path keeps the blank key as written. Pose angles of ±180 and a sink of 1 pass; built-in
// pose names are reserved.
TEST(CharacterChecks, CharacterAndPoses) {
  check_cases({
      {"scale 0.5", R"("character": {"scale": 0.5})", {}},
      {"scale 3", R"("character": {"scale": 3})", {}},
      {"scale 3.01", R"("character": {"scale": 3.01})", {problem("character.scale", "масштаб персонажа от 0.5 до 3")}},
      {"face grumpy", R"("character": {"face": "grumpy"})",
       {problem("character.face", "нет такого выражения, есть: neutral, happy, sad, angry, surprised, sleepy")}},
      {"override tail on the humanoid", R"("character": {"parts": {"tail": {"visible": false}}})",
       {problem("character.parts.tail",
                "нет такой части, есть: torso, head, eye_l, eye_r, arm_l, arm_r, leg_l, leg_r, mouth")}},
      {"variant with a blank name and a bad scale", R"("character": {"variants": {" ": {"scale": 9}}})",
       {problem("character.variants. ", "имя варианта должно быть непустым и не длиннее 32 знаков"),
        problem("character.variants. .scale", "масштаб персонажа от 0.5 до 3")}},
      {"pose 180", R"("poses": {"p": {"arm_l": 180, "arm_r": -180}})", {}},
      {"pose 180.1", R"("poses": {"p": {"arm_l": 180.1}})",
       {problem("poses.p", "углы от -180 до 180 градусов, просадка от 0 до 1 метра")}},
      {"sink 1 and 1.01", R"("poses": {"p": {"sink": 1}, "q": {"sink": 1.01}})",
       {problem("poses.q", "углы от -180 до 180 градусов, просадка от 0 до 1 метра")}},
      {"pose named wave", R"("poses": {"wave": {}})",
       {problem("poses.wave", "имя позы: непустое, до 32 знаков и не из встроенных wave, sit, dance, point, cheer, bow")}},
  });
  // A base look with a cube head and two variants. "герой" changes scale, face and the head's
  // colour, and "пчёлка" changes only the rig. The pose is written in degrees.
  const Game game = testing::loaded_with(
      R"("character": {"parts": {"head": {"shape": "cube"}}, "variants": {"герой": {"scale": 1.4, "face": "happy", "parts": {"head": {"color": "#ffd700"}}}, "пчёлка": {"rig": "bee"}}}, "poses": {"победа": {"arm_l": -160, "arm_spread": 25, "sink": 0.5}})");
  // part looks up a part by name and returns a pointer, null when the look has no such part, hence
  // the check before use.
  const auto* base_head = game.looks.base.part("head");
  ASSERT_NE(base_head, nullptr);
  EXPECT_EQ(base_head->shape, vexa_core::world::Shape::Cube);
  const auto& hero = game.looks.variants.at("герой");
  EXPECT_EQ(hero.scale, 1.4F);
  EXPECT_EQ(hero.face, vexa_core::character::Face::Happy);
  EXPECT_EQ(hero.part("head")->shape, vexa_core::world::Shape::Cube);  // kept from the base look
  EXPECT_TRUE(hero.part("head")->color.has_value());
  // Rig::builtin returns an optional here, so it is dereferenced to compare with the variant's rig
  // value.
  EXPECT_EQ(game.looks.variants.at("пчёлка").rig, *vexa_core::character::Rig::builtin("bee"));
  const auto& pose = game.poses.at("победа");
  // Pose angles are stored in radians: -160 × π / 180 ≈ -2.7925267 and 25 × π / 180 ≈ 0.43633232.
  // The sink is in metres and stays 0.5.
  EXPECT_FLOAT_EQ(pose.arm_l, -2.7925267F);
  EXPECT_FLOAT_EQ(pose.arm_spread, 0.43633232F);
  EXPECT_EQ(pose.sink, 0.5F);
}

}  // namespace
}  // namespace vexa_game::validate
