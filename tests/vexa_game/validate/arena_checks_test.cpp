// Arenas, slots with their copies, and the totals of the lobby world.

#include <gtest/gtest.h>

#include "load_helpers.hpp"

namespace vexa_game::validate {
namespace {

using testing::problem;
using testing::problems_with;

// A 20 m square centred on the slot point, x and z from −10 to 10, and 5 m tall. Slots 20 m apart
// just touch; closer ones overlap.
const std::string square_bounds = R"("bounds": {"points": [[-10, -10], [10, -10], [10, 10], [-10, 10]], "height": 5})";

// Builds a JSON array of count objects at the origin. keys is pasted inside each object just
// before its closing brace, so it must begin with a comma, as in the shared-id test.
std::string objects_json(std::size_t count, std::string_view keys = "") {
  std::string text = "[";
  // About 48 characters per object, so the string is not regrown while building 65,537 entries.
  text.reserve(count * 48);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += R"({"position": [0, 0, 0])";
    text += keys;
    text += '}';
  }
  return text + "]";
}

TEST(ArenaChecks, NamesPlayersBoundsCarry) {
  // Both rejected characters appear in copy prefixes such as "поле#3/". "ok" passes, so only two
  // problems come back.
  const std::string name_problem = "имя арены: непустое, до 32 знаков, без # и /";
  EXPECT_EQ(problems_with(R"("arenas": {"a#b": {}, "a/b": {}, "ok": {}})"),
            (std::vector<Problem>{problem("arenas.a#b", name_problem), problem("arenas.a/b", name_problem)}));
  const Game game = testing::loaded_with(R"("arenas": {"поле": {"carry": ["score", "inventory"], "closed": true}})");
  const ArenaSpec& field = game.arenas.at("поле");
  // Without a players key, the range defaults to 1–8.
  EXPECT_EQ(field.min_players, 1u);
  EXPECT_EQ(field.max_players, 8u);
  // The fields follow the order inventory, health, body, score, as the carry message lists them.
  // The given "score" and "inventory" set the last and first fields.
  EXPECT_EQ(field.carry, (Carry{true, false, false, true}));
  EXPECT_TRUE(field.closed);

  const auto bounds = [](const char* text) {
    return problems_with(std::string(R"("arenas": {"поле": {"bounds": )") + text + "}}");
  };
  // All three bad fields are reported together, in the order points, height, base. 10001 is one
  // past the 10 km limit.
  EXPECT_EQ(bounds(R"({"points": [[0, 0], [1, 1]], "height": 0.5, "base": 10001})"),
            (std::vector<Problem>{problem("arenas.поле.bounds.points", "граница это многоугольник от 3 до 64 углов"),
                                  problem("arenas.поле.bounds.height", "высота границы от 1 до 2000 метров"),
                                  problem("arenas.поле.bounds.base", "низ границы в пределах 10 километров")}));
  // Three corners and heights of exactly 1 and 2000 sit on the inclusive limits and pass.
  EXPECT_EQ(bounds(R"({"points": [[0, 0], [1, 0], [0, 1]], "height": 1})"), std::vector<Problem>{});
  EXPECT_EQ(bounds(R"({"points": [[0, 0], [1, 0], [0, 1]], "height": 2000})"), std::vector<Problem>{});
  // The bad corner is named by its index and printed with three coordinates, the third being 0.
  EXPECT_EQ(bounds(R"({"points": [[0, 0], [10001, 0], [0, 1]], "height": 2})"),
            std::vector<Problem>{problem("arenas.поле.bounds.points[1]",
                                         "координаты [10001.0, 0.0, 0.0]: нужны три конечных числа в пределах 10 километров")});

  // An unknown entry is reported while the known one is still kept, so only inventory ends up set.
  const auto carry = testing::checked_with(R"("arenas": {"поле": {"carry": ["inventory", "gold"]}})");
  EXPECT_EQ(carry.problems, std::vector<Problem>{problem("arenas.поле.carry",
                                                          "\"gold\": переносить можно inventory, health, body и score")});
  EXPECT_EQ(carry.game.arenas.at("поле").carry, (Carry{true, false, false, false}));

  // The closing wall only concerns an arena placed in a slot, so an own_world arena may not ask
  // for it.
  EXPECT_EQ(problems_with(R"("arenas": {"свой": {"own_world": true, "closed": true}})"),
            std::vector<Problem>{problem("arenas.свой.closed", "стена нужна только арене в слоте: у своего мира чужих нет")});
  // max 40 breaks the cap of 32 even though min is fine. A score limit of 0 and an unknown script
  // name are reported alongside it, in that order.
  EXPECT_EQ(problems_with(R"("arenas": {"поле": {"players": {"min": 2, "max": 40}, "round": {"score_limit": 0}, "rules": "нет"}})"),
            (std::vector<Problem>{problem("arenas.поле.players", "нужно 1 <= min <= max <= 32, а задано min 2 и max 40"),
                                  problem("arenas.поле.round.score_limit", "предел очков от 1 до 1000000"),
                                  problem("arenas.поле.rules", "скрипта \"нет\" нет в разделе scripts")}));
  std::string points;
  // 65 spawn points, one past the limit of 64.
  for (int i = 0; i < 65; ++i) points += std::string(i ? "," : "") + "[0, 1, 0]";
  EXPECT_EQ(problems_with(R"("arenas": {"поле": {"spawn_points": [)" + points + "]}}"),
            std::vector<Problem>{problem("arenas.поле.spawn_points", "точек появления не больше 64")});
}

TEST(ArenaChecks, ObjectAndLiveLimits) {
  // 65,537 objects exceed the per-arena cap of 65,536. The same list in an own_world arena raises
  // no problem.
  EXPECT_EQ(problems_with(R"("arenas": {"поле": {"objects": )" + objects_json(65'537) + "}}"),
            std::vector<Problem>{problem("arenas.поле.objects", "объектов в арене 65537, допустимо 65536")});
  EXPECT_EQ(problems_with(R"("arenas": {"поле": {"own_world": true, "objects": )" + objects_json(65'537) + "}}"),
            std::vector<Problem>{});

  // 20,001 live objects: one live object and forty spawners of 500.
  std::string spawners;
  // Forty spawners of 500 make 20,000 live objects; with the one named trigger, the total is
  // 20,001.
  for (int i = 0; i < 40; ++i) {
    spawners += std::string(i ? "," : "") + R"({"template": "t", "count": 500, "area": [[0, 0, 0], [1, 1, 1]]})";
  }
  // The template's trigger body makes each spawned copy live. The square bounds let the arena sit
  // in a slot later.
  const std::string arena = R"("templates": {"t": {"body": "trigger"}}, "arenas": {"поле": {)" + square_bounds +
                            R"(, "objects": [{"name": "x", "position": [0, 0, 0], "body": "trigger"}], "spawn": [)" +
                            spawners + "]}}";
  // An arena that no slot names does not enter the lobby's census.
  EXPECT_EQ(problems_with(arena),
            std::vector<Problem>{problem("arenas.поле.objects", "живых объектов арены 20001, допустимо 20000")});
  // Each slot copies the arena, so the lobby census counts 2 × 20,001 = 40,002 against its limit
  // of 20,000. The arena's own problem is still reported only once.
  const auto two_slots = problems_with(arena + R"(, "slots": [{"arena": "поле", "at": [0, 0, 0]}, {"arena": "поле", "at": [100, 0, 0]}])");
  EXPECT_EQ(two_slots,
            (std::vector<Problem>{problem("arenas.поле.objects", "живых объектов арены 20001, допустимо 20000"),
                                  problem("objects",
                                          "живых объектов вместе с создаваемыми из шаблонов и экземплярами арен 40002, "
                                          "допустимо 20000: ландшафт без поведений не в счёт")}));
}

TEST(SlotChecks, CopiesAndTheirProblems) {
  // Both objects of поле lack a body, so both are scenery.
  const std::string arenas = R"("arenas": {"поле": {)" + square_bounds +
                             R"(, "objects": [{"name": "камень", "position": [1, 0, 0]}, {"position": [2, 0, 0]}]}, "свой": {"own_world": true}, "голое": {}})";
  // Four slots: an unknown arena, an own_world arena, one without bounds, and a working copy at x
  // 300 turned by 90°.
  const auto checked = testing::checked_with(arenas + R"(, "slots": [
      {"arena": "нет", "at": [0, 0, 0]},
      {"arena": "свой", "at": [100, 0, 0]},
      {"arena": "голое", "at": [200, 0, 0]},
      {"arena": "поле", "at": [300, 0, 0], "yaw": 90}])");
  EXPECT_EQ(checked.problems,
            (std::vector<Problem>{problem("slots[0].arena", "арены \"нет\" нет в разделе arenas"),
                                  problem("slots[1].arena", "арена \"свой\" живёт в своём мире, в слот не ставится"),
                                  problem("slots[2].arena", "арене \"голое\" в слоте нужна граница bounds")}));
  // Broken slots still yield an instance, so each instance's position equals its slot index and
  // the working one is index 3.
  ASSERT_EQ(checked.game.instances.size(), 4u);  // every slot keeps its copy
  EXPECT_EQ(checked.game.instances[0].arena, "нет");
  const InstanceSpec& turned = checked.game.instances[3];
  // Copy names get a prefix made of the arena name, #, the slot index and /.
  EXPECT_EQ(turned.prefix, "поле#3/");
  EXPECT_EQ(turned.index, 3u);
  // Only the working slot's scenery entered the lobby landscape, placed and renamed.
  const auto& landscape = *checked.game.landscape;
  // The three broken slots add nothing, so the two scenery objects of slot 3 make up the whole
  // landscape.
  EXPECT_EQ(landscape.object_count(), 2u);
  const auto id = landscape.id_of("поле#3/камень");
  ASSERT_TRUE(id.has_value());
  // A copy's id is its index in the arena (0 for the stone) plus 1,048,576 plus the slot index
  // times 65,536: 0 + 1,048,576 + 196,608 = 1,245,184.
  EXPECT_EQ(id->value, 0u + 1'048'576u + 3u * 65'536u);
  const auto* stone = landscape.get(*id);
  ASSERT_NE(stone, nullptr);
  // Turning by 90° moves the stone's offset (1, 0, 0) to (0, 0, −1). Added to the slot point (300,
  // 0, 0), this gives x 300 and z −1.
  EXPECT_NEAR(stone->position.x, 300.0F, 1e-4F);
  EXPECT_NEAR(stone->position.z, -1.0F, 1e-4F);
  // The second arena object gets index 1 in the same scheme and, being unnamed, has no name in the
  // landscape.
  EXPECT_FALSE(landscape.name_of(vexa_core::world::NetId{1 + 1'048'576 + 3 * 65'536}).has_value());

  std::string many;
  // 49 slots 30 m apart, so the 20 m squares never overlap and the slot count is the first
  // problem.
  for (int i = 0; i < 49; ++i) many += std::string(i ? "," : "") + R"({"arena": "поле", "at": [)" + std::to_string(i * 30) + ", 0, 0]}";
  const auto too_many = problems_with(arenas + R"(, "slots": [)" + many + "]");
  ASSERT_FALSE(too_many.empty());
  EXPECT_EQ(too_many.front(), problem("slots", "слотов 49, допустимо 48"));
  // 1e39 lies past the float range of about 3.4e38 and draws the finite-number message.
  EXPECT_EQ(problems_with(arenas + R"(, "slots": [{"arena": "поле", "at": [0, 0, 0], "yaw": 1e39}])"),
            std::vector<Problem>{problem("slots[0].yaw", "поворот в градусах, конечное число")});
}

TEST(SlotChecks, OverlappingBounds) {
  const std::string arenas = R"("arenas": {"поле": {)" + square_bounds + "}}, ";
  const auto slots = [&](const char* list) { return problems_with(arenas + R"("slots": )" + list); };
  // A slot at x 15 covers 5–25 and overlaps the first slot's −10–10. At x 20 the squares only
  // share the edge x = 10, and that passes.
  EXPECT_EQ(slots(R"([{"arena": "поле", "at": [0, 0, 0]}, {"arena": "поле", "at": [15, 0, 0]}])"),
            std::vector<Problem>{problem("slots[1]", "граница пересекается с границей slots[0]")});
  EXPECT_EQ(slots(R"([{"arena": "поле", "at": [0, 0, 0]}, {"arena": "поле", "at": [20, 0, 0]}])"), std::vector<Problem>{});
  // Each later slot is tested against every earlier one in index order. Slot 1 hits slot 0, and
  // slot 2 at (10, 5) hits both.
  EXPECT_EQ(slots(R"([{"arena": "поле", "at": [0, 0, 0]}, {"arena": "поле", "at": [5, 0, 0]}, {"arena": "поле", "at": [10, 0, 5]}])"),
            (std::vector<Problem>{problem("slots[1]", "граница пересекается с границей slots[0]"),
                                  problem("slots[2]", "граница пересекается с границей slots[0]"),
                                  problem("slots[2]", "граница пересекается с границей slots[1]")}));
}

TEST(TotalChecks, DynamicBodiesAndLights) {
  std::string dynamic;
  // 201 dynamic bodies, one past the limit of 200.
  for (int i = 0; i < 201; ++i) dynamic += std::string(i ? "," : "") + R"({"name": "d)" + std::to_string(i) + R"(", "position": [0, 0, 0], "body": "dynamic"})";
  EXPECT_EQ(problems_with(R"("objects": [)" + dynamic + "]"),
            std::vector<Problem>{problem("objects", "динамических тел 201, допустимо 200")});

  // Seventeen glowing objects, lobby and landscape together; an invisible one does not count.
  std::string lights;
  // The nine named trigger objects are live lobby objects, and the eight unnamed ones below have
  // no body. Both kinds count, making 17.
  for (int i = 0; i < 9; ++i) lights += R"({"name": "l)" + std::to_string(i) + R"(", "position": [0, 0, 0], "body": "trigger", "material": "glowing"},)";
  for (int i = 0; i < 8; ++i) lights += R"({"position": [)" + std::to_string(i * 10) + R"(, 0, 0], "material": "glowing"},)";
  const std::string hidden = R"({"name": "h", "position": [0, 0, 0], "body": "trigger", "material": "glowing", "visible": false})";
  EXPECT_EQ(problems_with(R"("objects": [)" + lights + hidden + "]"),
            std::vector<Problem>{problem("objects", "светящихся объектов 17, допустимо 16: каждый это источник света")});
  // Cutting through the first "}," drops one named light, leaving 16, which passes.
  std::string sixteen = lights.substr(lights.find("},") + 2);
  EXPECT_EQ(problems_with(R"("objects": [)" + sixteen + hidden + "]"), std::vector<Problem>{});
}

TEST(TotalChecks, LandscapeLimitCountsObjectsHeldNotDistinctIds) {
  // Repeating one explicit id must not dodge the limit; the limit is lowered so
  // that the test stays small.
  auto file = file::read_game_file(testing::game_with(R"("objects": )" + objects_json(5, R"(, "id": 7)")));
  ASSERT_TRUE(file.has_value());
  Checker checker;
  // The limit is a field of the checker and is set before game() runs.
  checker.max_landscape_objects = 4;
  const Game game = checker.game(*file, testing::test_resolver);
  EXPECT_EQ(checker.problems, std::vector<Problem>{problem("objects", "объектов ландшафта 5, допустимо 4")});
  // The problem does not stop the game from being built, and all five objects stay in the
  // landscape.
  EXPECT_EQ(game.landscape->object_count(), 5u);

  // Four objects without explicit ids stay within the lowered limit.
  auto unique = file::read_game_file(testing::game_with(R"("objects": )" + objects_json(4)));
  Checker within_limit;
  within_limit.max_landscape_objects = 4;
  within_limit.game(*unique, testing::test_resolver);
  EXPECT_TRUE(within_limit.problems.empty());
}

}  // namespace
}  // namespace vexa_game::validate
