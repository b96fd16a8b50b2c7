// The built-in game file read into its records, checked against the facts of
// its description, and the resolver of its four scripts.

#include "vexa_game/builtin/bundled_game.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa_game/file/read_game_file.hpp"

namespace vexa_game::builtin {
namespace {

using namespace vexa_game::file;

// Reads the built-in game text once and caches it for every test here. On a failed read, the
// failure is recorded and an empty GameFile is cached, so later lookups fail inside their own
// tests. The streamed message is evaluated only when the check fails, so error() is read only for
// a failed result.
const GameFile& bundled() {
  static const GameFile file = [] {
    auto result = read_game_file(game_file_text());
    EXPECT_TRUE(result.has_value()) << result.error().path << ": " << result.error().message;
    return result.value_or(GameFile{});
  }();
  return file;
}

// Returns the object's behaviour of type Variant, which must be its only behaviour. Otherwise it
// records a failure and returns a shared default-constructed Variant, so the caller's comparisons
// fail instead of reading a missing alternative.
template <class Variant>
const Variant& only_behavior(const ObjectDef& object) {
  static const Variant missing{};
  // Both the count and the held alternative are checked before std::get, which throws on the wrong
  // alternative.
  if (object.role->behaviors.size() != 1 || !std::holds_alternative<Variant>(object.role->behaviors[0].value)) {
    ADD_FAILURE() << "object " << object.naming->name.value_or("?") << " lacks its one behaviour";
    return missing;
  }
  return std::get<Variant>(object.role->behaviors[0].value);
}

// Finds the first object with this exact name in the arena "поле" by a linear scan. A miss records
// a failure and yields a static empty ObjectDef.
const ObjectDef& arena_object(std::string_view name) {
  // .at throws if the arena is absent, and gtest reports that as a failure of the calling test.
  for (const ObjectDef& object : bundled().arenas.at("поле").objects) {
    if (object.naming->name == name) return object;
  }
  ADD_FAILURE() << "no arena object " << name;
  static const ObjectDef missing;
  return missing;
}

// Each record is read by key with .at, so a missing key throws and fails this test rather than
// comparing against a default.
TEST(BundledGame, HeaderPlayersLooksAndDefinitions) {
  const GameFile& file = bundled();
  EXPECT_EQ(file.format, 1u);
  EXPECT_EQ(file.name, "Собери кубики");
  EXPECT_EQ(file.players.min, 1u);
  EXPECT_EQ(file.players.max, 8u);
  EXPECT_FALSE(file.players.collide);
  EXPECT_EQ(file.players.health, 100.0F);
  EXPECT_EQ(file.input.aim, AimDef::first_person);
  EXPECT_EQ(file.character.parts.at("head").shape, "cube");
  const VariantDef& hero = file.character.variants.at("герой");
  EXPECT_EQ(hero.scale, 1.4F);
  EXPECT_EQ(hero.face, "happy");
  EXPECT_EQ(hero.parts.at("head").color, "#ffd700");
  const LiquidDef& lake = file.liquids.at("озеро");
  EXPECT_EQ(lake.base, "water");
  EXPECT_EQ(lake.dive, false);
  EXPECT_EQ(lake.breath, 8.0F);
  EXPECT_EQ(lake.look->color, "#1c5a7a");
  EXPECT_EQ(lake.look->alpha, 0.6F);
  const TransformDef& bee = file.bodies.at("пчела");
  EXPECT_EQ(bee.kind, "flyer");
  EXPECT_EQ(bee.speed, 9.0F);
  EXPECT_EQ(bee.accel, 12.0F);
  EXPECT_EQ(bee.turn, 4.0F);
  EXPECT_EQ(bee.climb, 4.0F);
  EXPECT_EQ(bee.collider, (std::vector<float>{0.2F, 0.25F}));
  EXPECT_EQ(bee.eye_height, 0.15F);
  EXPECT_EQ(bee.rig, "bee");
  // PoseDef, TeamDef, ActionDef and SlotDef are compared as whole values, so a difference in any
  // of their fields breaks equality.
  EXPECT_EQ(file.poses.at("победа"), (PoseDef{-160, -160, 25, 0, 0, 0, -20, 0}));
  ASSERT_EQ(file.teams.size(), 2u);
  EXPECT_EQ(file.teams[0], (TeamDef{"красные", "#d9402e"}));
  EXPECT_EQ(file.teams[1], (TeamDef{"синие", "#2e7bd9"}));
  EXPECT_EQ(file.player_data.at("prize").visible_to, Visibility::Team);
  EXPECT_EQ(file.actions.at("cheer"), (ActionDef{{}, 0.5F, "KeyC", "Ура!"}));
  EXPECT_EQ(file.rules, "лобби");
  ASSERT_EQ(file.slots.size(), 1u);
  EXPECT_EQ(file.slots[0], (SlotDef{"поле", {0, 0, 0}, 0.0F}));
}

// Each of the four scripts is referenced by file name rather than inline source, and that name
// must resolve among the bundled scripts. The size check makes these four rows the complete set.
TEST(BundledGame, ScriptsAndTheirFiles) {
  struct Row {
    const char* key;
    Side side;
    const char* file;
  };
  const Row rows[] = {{"правила", Side::server, "collect-rules.luau"},
                      {"финиш", Side::server, "collect-finish.luau"},
                      {"экран", Side::client, "collect-hud.luau"},
                      {"лобби", Side::server, "collect-lobby.luau"}};
  ASSERT_EQ(bundled().scripts.size(), 4u);
  for (const Row& row : rows) {
    const ScriptDef& script = bundled().scripts.at(row.key);
    EXPECT_EQ(script.side, row.side) << row.key;
    EXPECT_EQ(script.file, row.file) << row.key;
    EXPECT_FALSE(script.source.has_value()) << row.key;
    // resolve_script gets only the file name recorded in the game file, so the file's names and
    // the resolver's names must agree exactly.
    EXPECT_TRUE(resolve_script(*script.file).has_value()) << row.key;
  }
}

TEST(BundledGame, LobbyTerraceAndLaunchZone) {
  const GameFile& file = bundled();
  ASSERT_EQ(file.spawn_points.size(), 8u);
  EXPECT_EQ(file.spawn_points[0], (Vec3{80, 2, 4}));
  EXPECT_EQ(file.spawn_points[7], (Vec3{78, 2, 6}));
  const std::vector<std::string> names{"площадь",     "парапет, запад", "парапет, север",
                                       "парапет, юг", "табло",          "площадка"};
  // The sizes must match before the loop indexes both vectors together. Once the names are pinned,
  // objects[1], [4] and [5] below are the objects named at those positions.
  ASSERT_EQ(file.objects.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(file.objects[i].naming->name, names[i]);
  EXPECT_EQ(file.objects[1].placement->position, (Vec3{68.2F, 0.5F, 0}));
  EXPECT_EQ(*file.objects[4].look->material.preset(), "glossy");
  const ObjectDef& pad = file.objects[5];
  EXPECT_EQ(pad.look->shape, "prism");
  // The pad's outline is a 24-by-24 square of four corners, centred on the origin of its points
  // and listed in order around it.
  EXPECT_EQ(pad.look->points, (std::vector<Point2>{{-12, -12}, {12, -12}, {12, 12}, {-12, 12}}));
  EXPECT_EQ(pad.look->height, 4.0F);
  EXPECT_EQ(pad.body, BodyDef::trigger);
  // The launcher points at the arena "поле" with a range of 1 to 8, the same as the players record
  // checked in ArenaSettings.
  const auto& launcher = only_behavior<BehaviorDef::Launcher>(pad);
  EXPECT_EQ(launcher.arena, "поле");
  EXPECT_EQ(launcher.min, 1u);
  EXPECT_EQ(launcher.max, 8u);
  EXPECT_EQ(launcher.start, (StartDef{StartDef::After{1}}));
  EXPECT_EQ(launcher.countdown, 1.0F);
}

TEST(BundledGame, Templates) {
  const auto& templates = bundled().templates;
  // Exactly three templates. The spawner checked in ArenaSettings refers to "кубик" by name.
  ASSERT_EQ(templates.size(), 3u);
  const ObjectDef& arrow = templates.at("стрела");
  EXPECT_EQ(arrow.placement->size, (Vec3{0.08F, 0.08F, 1.0F}));
  EXPECT_EQ(arrow.body, BodyDef::dynamic);
  EXPECT_EQ(arrow.role->despawn_after, 6.0F);
  // Tags are compared as a whole vector, so the arrow must carry exactly this one tag.
  EXPECT_EQ(arrow.naming->tags, std::vector<std::string>{"стрела"});
  EXPECT_EQ(templates.at("корона").body, BodyDef::none);
  EXPECT_EQ(templates.at("корона").look->shape, "cylinder");
  const ObjectDef& cube = templates.at("кубик");
  EXPECT_EQ(*cube.look->material.preset(), "glowing");
  // A whole-value comparison: the collectible's number must be 1 and its target ScoreTarget::team.
  EXPECT_EQ(only_behavior<BehaviorDef::Collectible>(cube), (BehaviorDef::Collectible{1, ScoreTarget::team}));
}

TEST(BundledGame, ArenaSettings) {
  // The lookup comes before the size check, so a missing arena throws here; the count of one is
  // checked afterwards.
  const ArenaDef& arena = bundled().arenas.at("поле");
  EXPECT_EQ(bundled().arenas.size(), 1u);
  ASSERT_EQ(arena.spawn_points.size(), 8u);
  EXPECT_EQ(arena.spawn_points[3], (Vec3{4, 2, 8}));
  ASSERT_EQ(arena.spawn.size(), 1u);
  EXPECT_EQ(arena.spawn[0].template_name, "кубик");
  EXPECT_EQ(arena.spawn[0].count, 12u);
  // The spawner's area is given as two points, both at height 0.6.
  EXPECT_EQ(arena.spawn[0].area, (std::array<Vec3, 2>{Vec3{-11, 0.6F, -9}, Vec3{15, 0.6F, 12}}));
  // Bounds compare as a whole: four corners spanning −45 to 45 on both axes, then 40 and −15 as
  // written.
  EXPECT_EQ(arena.bounds, (BoundsDef{{{-45, -45}, {45, -45}, {45, 45}, {-45, 45}}, 40, -15}));
  EXPECT_EQ(arena.players, (ArenaPlayersDef{1, 8u}));
  EXPECT_EQ(arena.round, (RoundDef{3, 180.0F, std::nullopt, 6}));
  EXPECT_EQ(arena.rules, "правила");
  EXPECT_TRUE(arena.closed);
  EXPECT_TRUE(arena.open);
  EXPECT_FALSE(arena.own_world);
}

// Ids come from list positions, so the order of the sixty objects matters.
TEST(BundledGame, ArenaObjectOrder) {
  // Positions are spot-checked for 23 of the 60 objects. The others are held in place only by
  // these anchors and the count.
  const auto& objects = bundled().arenas.at("поле").objects;
  ASSERT_EQ(objects.size(), 60u);
  const std::pair<std::size_t, const char*> positions[] = {
      {0, "пол"},        {8, "озеро"},     {9, "жемчужина"}, {11, "лодка"}, {16, "лава"},     {21, "кислота"},
      {22, "ступень 1"}, {27, "ящик 1"},   {30, "лифт"},     {32, "батут"}, {33, "багги"},    {36, "вертолёт"},
      {37, "плита"},     {38, "ворота"},   {45, "тайник"},   {46, "рычаг"}, {47, "приз"},     {48, "лук"},
      {51, "зелье"},     {52, "мишень 1"}, {57, "стойка 3"}, {58, "финиш"}, {59, "пропасть"},
  };
  for (const auto& [index, name] : positions) EXPECT_EQ(objects[index].naming->name, name) << index;
  // Every object must carry a name and a position, and none may set its own id, so each id comes
  // from its list position.
  for (const ObjectDef& object : objects) {
    EXPECT_TRUE(object.naming->name.has_value() && object.placement->position.has_value());
    EXPECT_FALSE(object.id.has_value());
  }
}

// Each arena object is found by name. arena_object reports a miss, and only_behavior reports a
// wrong or extra behaviour, before any comparison runs on defaults.
TEST(BundledGame, ArenaObjectsWithBehaviours) {
  using B = BehaviorDef;
  EXPECT_EQ(arena_object("озеро").body, BodyDef::liquid);
  // role->liquid names a liquid record; "озеро" is the one checked in
  // HeaderPlayersLooksAndDefinitions.
  EXPECT_EQ(arena_object("озеро").role->liquid, "озеро");
  EXPECT_EQ(arena_object("лава").role->liquid, "lava");
  EXPECT_EQ(arena_object("жемчужина").look->shape, "sphere");
  EXPECT_EQ(only_behavior<B::Collectible>(arena_object("жемчужина")), (B::Collectible{5, ScoreTarget::team}));
  EXPECT_EQ(only_behavior<B::Item>(arena_object("акваланг")),
            (B::Item{"акваланг", 1, Pickup::use, std::nullopt, false, "back"}));
  const ObjectDef& boat = arena_object("лодка");
  EXPECT_EQ(boat.placement->rotation, (Vec3{0, 90, 0}));
  EXPECT_EQ(boat.role->rig, "boat");
  EXPECT_EQ(only_behavior<B::Vehicle>(boat).seats,
            (std::vector<SeatDef>{{{0, 0.1F, -0.6F}, true}, {{0, 0.1F, 0.6F}, false}}));
  // size() converted to bool: this object must have no behaviours at all.
  EXPECT_FALSE(arena_object("ящик 2").role->behaviors.size());
  EXPECT_EQ(arena_object("ящик 2").placement->size, (Vec3{1, 1, 1}));
  EXPECT_EQ(*arena_object("ящик 2").look->material.preset(), "polished_metal");
  EXPECT_EQ(only_behavior<B::MovingPlatform>(arena_object("лифт")), (B::MovingPlatform{{8, 4.2F, 2}, 8}));
  EXPECT_EQ(only_behavior<B::JumpPad>(arena_object("батут")).speed, 12.0F);
  const auto& buggy = only_behavior<B::Vehicle>(arena_object("багги"));
  EXPECT_EQ(buggy.kind, "car");
  EXPECT_EQ(buggy.speed, 14.0F);
  EXPECT_EQ(buggy.accel, 7.0F);
  EXPECT_EQ(buggy.turn, 1.8F);
  // The buggy leaves climb unset, unlike the bee body record, which sets it to 4.
  EXPECT_FALSE(buggy.climb.has_value());
  const auto& helicopter = only_behavior<B::Vehicle>(arena_object("вертолёт"));
  EXPECT_EQ(helicopter.kind, "flyer");
  EXPECT_EQ(helicopter.eye_height, 1.0F);
  EXPECT_EQ(helicopter.seats.size(), 2u);
  EXPECT_EQ(only_behavior<B::Vehicle>(arena_object("лошадь")).kind, "mount");
  EXPECT_EQ(only_behavior<B::PressurePlate>(arena_object("плита")), (B::PressurePlate{2, "ворота"}));
  EXPECT_EQ(only_behavior<B::Door>(arena_object("ворота")), (B::Door{{0, 4.2F, 0}, 1.5F}));
  EXPECT_EQ(only_behavior<B::Door>(arena_object("тайник")), (B::Door{{2.7F, 0, 0}, 0.8F}));
  EXPECT_EQ(only_behavior<B::Button>(arena_object("рычаг")), (B::Button{"Открыть тайник", 2, "тайник", 4.0F}));
  EXPECT_EQ(arena_object("рычаг").body, BodyDef::static_);
  EXPECT_EQ(only_behavior<B::Collectible>(arena_object("приз")), (B::Collectible{5, ScoreTarget::team}));
  EXPECT_EQ(only_behavior<B::Item>(arena_object("лук")), (B::Item{"лук", 1, Pickup::use, "стрела", true, "bow"}));
  const auto& quiver = only_behavior<B::Item>(arena_object("колчан у старта"));
  EXPECT_EQ(quiver, (B::Item{"стрела", 6, Pickup::touch, std::nullopt, false, "back"}));
  // Copies the wall quiver, then overwrites its name and position with the start quiver's.
  // Equality afterwards proves the two objects differ in nothing else.
  ObjectDef wall_quiver = arena_object("колчан у стены");
  // edit() gives writable access to the copy's naming group; the -> reads elsewhere here only
  // read.
  wall_quiver.naming.edit().name = arena_object("колчан у старта").naming->name;
  wall_quiver.placement.edit().position = arena_object("колчан у старта").placement->position;
  EXPECT_EQ(wall_quiver, arena_object("колчан у старта"));
  EXPECT_EQ(only_behavior<B::Item>(arena_object("зелье")).kind, "зелье");
  EXPECT_EQ(arena_object("мишень 2").naming->tags, std::vector<std::string>{"мишень"});
  EXPECT_TRUE(std::holds_alternative<B::Detector>(arena_object("мишень 3").role->behaviors.at(0).value));
  const ObjectDef& finish = arena_object("финиш");
  // The finish object is invisible, has no built-in behaviour, and names the server script "финиш"
  // in its role.
  EXPECT_FALSE(finish.visible);
  EXPECT_EQ(finish.role->script, "финиш");
  EXPECT_TRUE(finish.role->behaviors.empty());
  EXPECT_TRUE(std::holds_alternative<B::KillZone>(arena_object("пропасть").role->behaviors.at(0).value));
}

// Every bundled name must resolve to non-empty text. Any other name is refused with a message that
// embeds it verbatim. Matching is exact, so a changed letter case or extension fails, and the
// empty name leaves two spaces in the message.
TEST(BundledScripts, ResolverKnowsExactlyTheFourScripts) {
  for (const std::string_view name : script_file_names) {
    const auto text = resolve_script(name);
    ASSERT_TRUE(text.has_value()) << name;
    EXPECT_FALSE(text->empty()) << name;
  }
  const std::pair<const char*, const char*> refused[] = {
      {"Collect-hud.luau", "файла Collect-hud.luau нет среди вшитых"},
      {"collect-hud.lua", "файла collect-hud.lua нет среди вшитых"},
      {"collect.json", "файла collect.json нет среди вшитых"},
      {"", "файла  нет среди вшитых"},
  };
  for (const auto& [name, message] : refused) {
    const auto text = resolve_script(name);
    ASSERT_FALSE(text.has_value()) << name;
    EXPECT_EQ(text.error(), message);
  }
}

// Each script carries the handlers its role needs; the script host calls them by name.
TEST(BundledScripts, EachScriptDefinesItsHandlers) {
  const std::pair<const char*, std::vector<const char*>> rows[] = {
      {"collect-lobby.luau", {"on_player_join", "on_match_start", "on_match_end", "on_launch_full"}},
      {"collect-finish.luau", {"on_touch"}},
      {"collect-rules.luau",
       {"on_start",    "on_round_start",  "on_round_end",    "on_player_join", "on_player_leave",  "on_collected",
        "on_pickup",   "on_use_item",     "on_object_enter", "on_hit",         "on_enter_vehicle", "on_drop",
        "on_drowning", "on_enter_liquid", "on_died",         "on_body",        "on_run_over",      "on_action",
        "on_plate",    "on_activated",    "on_timer"}},
      {"collect-hud.luau", {"on_effect", "on_button", "on_update"}},
  };
  for (const auto& [file, handlers] : rows) {
    // value_or("") turns an unresolvable file into empty text, so each of its handlers is reported
    // missing instead of the test stopping.
    const std::string text = resolve_script(file).value_or("");
    for (const char* handler : handlers) {
      // A handler counts as defined only when the text contains the literal "function <name>(". A
      // definition with a space before the parenthesis, or one written as an assignment, would not
      // be found.
      EXPECT_NE(text.find("function " + std::string(handler) + "("), std::string::npos) << file << " " << handler;
    }
  }
}

}  // namespace
}  // namespace vexa_game::builtin
