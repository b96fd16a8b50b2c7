// Behaviours checked against their object and converted.

#include <gtest/gtest.h>

#include "load_helpers.hpp"

namespace vexa_game::validate {
namespace {

using testing::problem;
using testing::problems_with;

// One lobby object "o" with the given body and behaviours, after a door "ворота"
// and a scenery object "камень".
std::string with_object(std::string_view body, std::string_view behaviors, std::string_view extra = "") {
  // The object order fixes the paths: ворота is objects[0], камень objects[1] and o objects[2].
  // extra is pasted after o's behaviours list, inside o.
  return std::string(R"("objects": [
    {"name": "ворота", "position": [0, 0, 0], "body": "kinematic", "behaviors": [{"type": "door", "open_offset": [0, 4, 0], "duration": 1}]},
    {"name": "камень", "position": [5, 0, 0]},
    {"name": "o", "position": [0, 0, 0], "body": ")") +
         std::string(body) + R"(", "behaviors": [)" + std::string(behaviors) + "]" + std::string(extra) + "}]";
}

// One table row: a label for the failure trace, o's body and behaviours, and the exact problem
// list expected, in order.
struct Case {
  const char* name;
  std::string body;
  std::string behaviors;
  std::vector<Problem> expected;
};

// SCOPED_TRACE tags any failure with the row's label, since every row runs through the same
// EXPECT.
void check_cases(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(problems_with(with_object(row.body, row.behaviors)), row.expected);
  }
}

// Loads the game and returns o's single behaviour. Only ворота and o are live, because камень has
// no body and becomes scenery, so o sits at objects[1].
Behavior only_behavior(std::string_view body, std::string_view behavior, std::string_view extra = "") {
  const auto checked = testing::checked_with(with_object(body, behavior, extra));
  EXPECT_EQ(checked.game.objects.size(), 2u);
  // If the objects or behaviours are not as expected, a default Behavior is returned instead of
  // indexing out of range.
  if (checked.game.objects.size() != 2 || checked.game.objects[1].behaviors.size() != 1) return {};
  return checked.game.objects[1].behaviors[0];
}

// Path of o's first behaviour in problem messages.
const std::string at = "objects[2].behaviors[0]";

TEST(BehaviorChecks, RepetitionZonesAndBodies) {
  // Each behaviour demands its own body: door needs kinematic, jump_pad and touch items need
  // trigger, and detector needs a zone. An item picked up by use may sit on a static object. A
  // second collectible is reported at behaviors[1].
  check_cases({
      {"two collectibles", "trigger", R"({"type": "collectible"}, {"type": "collectible"})",
       {problem("objects[2].behaviors[1]", "поведение collectible уже есть у этого объекта")}},
      {"door on a static object", "static", R"({"type": "door", "open_offset": [0, 1, 0], "duration": 1})",
       {problem(at, "поведению door нужна физическая роль \"body\": \"kinematic\"")}},
      {"jump pad on a kinematic object", "kinematic", R"({"type": "jump_pad", "speed": 10})",
       {problem(at, "поведению jump_pad нужна физическая роль \"body\": \"trigger\"")}},
      {"touch item on a static object", "static", R"({"type": "item", "kind": "лук", "pickup": "touch"})",
       {problem(at, "поведению item нужна физическая роль \"body\": \"trigger\"")}},
      {"use item on a static object", "static", R"({"type": "item", "kind": "лук"})", {}},
      {"detector on a kinematic object", "kinematic", R"({"type": "detector"})",
       {problem(at, "поведению detector нужна зона: \"body\": \"trigger\" или жидкость")}},
  });
  // A liquid body counts as a zone, so the detector passes there.
  EXPECT_EQ(problems_with(with_object("liquid", R"({"type": "detector"})", R"(, "liquid": "water")")), std::vector<Problem>{});
}

TEST(BehaviorChecks, PlatformsDoorsButtonsItems) {
  // The 40-letter prompt is 80 bytes in UTF-8 and passes, so length counts characters; the 41 with
  // a leading blank fails, so length is measured as written, and a prompt of blanks counts as
  // empty. Names in activates are matched as written, so " ворота" is not found, while needs is
  // trimmed before it is compared with kind. Problems follow the checker's order (hold, kind,
  // count), not key order.
  check_cases({
      {"period 0.49", "kinematic", R"({"type": "moving_platform", "to": [0, 1, 0], "period": 0.49})",
       {problem(at + ".period", "период 0.49 секунд, допустимо от 0.5 до 600")}},
      {"platform end far away", "kinematic", R"({"type": "moving_platform", "to": [0, 1e5, 0], "period": 1})",
       {problem(at + ".to", "координаты [0.0, 100000.0, 0.0]: нужны три конечных числа в пределах 10 километров")}},
      {"door duration 0.01", "kinematic", R"({"type": "door", "open_offset": [0, 1, 0], "duration": 0.01})",
       {problem(at + ".duration", "длительность 0.01 секунд, допустимо от 0.1 до 60")}},
      {"prompt of 40 Cyrillic letters", "static",
       R"({"type": "button", "prompt": "абвгдеёжзийклмнопрстуфхцчшщъыьэюяабвгдеё"})", {}},
      {"prompt of 41 as written", "static",
       R"({"type": "button", "prompt": " абвгдеёжзийклмнопрстуфхцчшщъыьэюяабвгдеё"})",
       {problem(at + ".prompt", "подсказка должна быть непустой и не длиннее 40 знаков")}},
      {"prompt of blanks and radius 11", "static", R"({"type": "button", "prompt": "  ", "radius": 11})",
       {problem(at + ".prompt", "подсказка должна быть непустой и не длиннее 40 знаков"),
        problem(at + ".radius", "радиус 11 метров, допустимо от 0.5 до 10")}},
      {"hold 700 without activates", "static", R"({"type": "button", "prompt": "x", "hold": 700})",
       {problem(at + ".hold", "время удержания задаётся в секундах, от 0.5 до 600"),
        problem(at + ".hold", "время удержания имеет смысл только вместе с activates")}},
      {"button on a stone", "static", R"({"type": "button", "prompt": "x", "activates": "камень"})",
       {problem(at + ".activates", "объект \"камень\" нельзя включить: у него нет поведения door")}},
      {"item needs its own kind", "trigger", R"({"type": "item", "kind": "лук", "needs": " лук "})",
       {problem(at + ".needs", "нужен другой вид предмета, непустой и не тот же самый")}},
      {"item hold, kind, count", "trigger", R"({"type": "item", "kind": " ", "count": 1000, "hold": "teeth"})",
       {problem(at + ".hold", "хват \"teeth\": one_hand, two_hands, bow, shoulder, back или none"),
        problem(at + ".kind", "вид предмета должен быть непустым и не длиннее 32 знаков"),
        problem(at + ".count", "предметов 1000, допустимо от 1 до 999")}},
      {"plate for 9 of 8", "trigger", R"({"type": "pressure_plate", "players_required": 9, "activates": "ворота"})",
       {problem(at + ".players_required", "нужно игроков 9, а в игре их от 1 до 8: плита не сработает никогда")}},
      {"plate naming the door with a blank", "trigger", R"({"type": "pressure_plate", "activates": " ворота"})",
       {problem(at + ".activates", "объекта с именем \" ворота\" нет")}},
      {"jump speed 51", "trigger", R"({"type": "jump_pad", "speed": 51})",
       {problem(at + ".speed", "скорость 51 м/с, допустимо от 1 до 50")}},
  });

  // Seconds become ticks at 60 per second: the minimum 0.5 s is 30 ticks and the maximum 600 s is
  // 36,000.
  const auto platform = std::get<Behavior::MovingPlatform>(
      only_behavior("kinematic", R"({"type": "moving_platform", "to": [8, 4.2, 2], "period": 0.5})").value);
  EXPECT_EQ(platform.period, 30u);
  EXPECT_EQ(platform.to, (vexa_core::Vec3{8, 4.2F, 2}));
  EXPECT_EQ(std::get<Behavior::MovingPlatform>(
                only_behavior("kinematic", R"({"type": "moving_platform", "to": [0, 0, 0], "period": 600})").value)
                .period,
            36000u);
  // 0.1 s gives 6 ticks.
  EXPECT_EQ(std::get<Behavior::Door>(
                only_behavior("kinematic", R"({"type": "door", "open_offset": [0, 1, 0], "duration": 0.1})").value)
                .duration,
            6u);
  // 0.01 s is reported as too short but is still converted: 0.6 ticks become 1.
  EXPECT_EQ(std::get<Behavior::Door>(
                only_behavior("kinematic", R"({"type": "door", "open_offset": [0, 1, 0], "duration": 0.01})").value)
                .duration,
            1u);
  // The prompt is trimmed to Открыть, activates becomes the door's live index, and a hold of 4 s
  // becomes 240 ticks.
  const auto button = std::get<Behavior::Button>(
      only_behavior("static", R"({"type": "button", "prompt": " Открыть ", "radius": 2, "activates": "ворота", "hold": 4})")
          .value);
  EXPECT_EQ(button.prompt, "Открыть");
  EXPECT_EQ(button.activates, std::optional<std::size_t>(0));  // the door's live index
  EXPECT_EQ(button.hold, std::optional<std::uint32_t>(240));
  // kind and needs are trimmed, hold names a HoldStyle, and usable keeps the given false.
  const auto item = std::get<Behavior::Item>(
      only_behavior("trigger", R"({"type": "item", "kind": " лук ", "needs": " стрела", "hold": "bow", "usable": false})").value);
  EXPECT_EQ(item.kind, "лук");
  EXPECT_EQ(item.needs, std::optional<std::string>("стрела"));
  EXPECT_EQ(item.hold, vexa_core::world::HoldStyle::Bow);
  EXPECT_FALSE(item.usable);
}

TEST(BehaviorChecks, Vehicles) {
  // One driver seat, the smallest valid list.
  const std::string seat = R"("seats": [{"offset": [0, 0.1, 0], "driver": true}])";
  // boat passes alongside the listed kinds car, flyer, plane and mount. walker gets its own
  // message.
  check_cases({
      {"walker", "kinematic", R"({"type": "vehicle", "kind": "walker", )" + seat + "}",
       {problem(at + ".kind", "транспорт не бывает ходоком")}},
      {"boat", "kinematic", R"({"type": "vehicle", "kind": "boat", )" + seat + "}", {}},
      {"ship", "kinematic", R"({"type": "vehicle", "kind": "ship", )" + seat + "}",
       {problem(at + ".kind", "вид тела \"ship\": car, flyer, plane или mount")}},
      {"no driver", "kinematic", R"({"type": "vehicle", "kind": "car", "seats": [{"offset": [0, 0, 0]}]})",
       {problem(at + ".seats", "от одного до восьми сидений, хотя бы одно водительское")}},
  });
  // Nine driver seats, one past the maximum of eight.
  std::string nine_seats = R"({"type": "vehicle", "kind": "car", "seats": [)";
  for (int i = 0; i < 9; ++i) nine_seats += std::string(i ? "," : "") + R"({"offset": [0, 0, 0], "driver": true})";
  EXPECT_EQ(problems_with(with_object("kinematic", nine_seats + "]}")),
            std::vector<Problem>{problem(at + ".seats", "от одного до восьми сидений, хотя бы одно водительское")});
  // A 30 m long body breaks the 20 m size cap named in the combined limits message.
  EXPECT_EQ(problems_with(with_object("kinematic", R"({"type": "vehicle", "kind": "car", )" + seat + "}",
                                      R"(, "size": [30, 2, 4])")),
            std::vector<Problem>{problem(at, "скорость до 60, разгон до 60, поворот до 10, подъём до 30, размер до 20 метров")});

  // An unset accel comes out as 6, and the collider box takes half of each size: {1.8, 1.1, 3.0}
  // gives {0.9, 0.55, 1.5}.
  const auto vehicle = std::get<Behavior::Vehicle>(
      only_behavior("kinematic",
                    R"({"type": "vehicle", "kind": "car", "speed": 14, "seats": [{"offset": [0.35, 0.05, -0.2], "driver": true}, {"offset": [99, 0, 0]}]})",
                    R"(, "size": [1.8, 1.1, 3.0])")
          .value);
  EXPECT_EQ(vehicle.body.kind, vexa_core::body::BodyKind::Car);
  EXPECT_EQ(vehicle.body.speed, 14.0F);
  EXPECT_EQ(vehicle.body.accel, 6.0F);
  EXPECT_EQ(vehicle.body.collider, vexa_core::body::Collider::box({0.9F, 0.55F, 1.5F}));
  EXPECT_FALSE(vehicle.body.hands);
  EXPECT_FALSE(vehicle.body.swims);
  // Seat offsets are copied unchecked.
  EXPECT_EQ(vehicle.seats, (std::vector<Seat>{{{0.35F, 0.05F, -0.2F}, true}, {{99, 0, 0}, false}}));
}

TEST(BehaviorChecks, Launchers) {
  const std::string arena = R"("arenas": {"поле": {}}, )";
  // Puts a launcher on the trigger object o, aimed at the empty arena поле. keys is pasted before
  // the closing brace.
  const auto launcher = [&](const char* keys) {
    return problems_with(arena + with_object("trigger", std::string(R"({"type": "launcher", "arena": "поле")") + keys + "}"));
  };
  // min 0 fails the rule 1 <= min <= max, with max defaulting to 8.
  EXPECT_EQ(launcher(R"(, "min": 0, "start": {"type": "after", "seconds": 1})"),
            std::vector<Problem>{problem(at, "нужно 1 <= min <= max <= 8 по арене, а задано min 0 и max 8")});
  // A countdown of 60.5 goes past the 60 s cap, and every 0.5 s falls below the 1 s floor.
  EXPECT_EQ(launcher(R"(, "countdown": 60.5, "start": {"type": "every", "seconds": 0.5})"),
            (std::vector<Problem>{problem(at + ".countdown", "отсчёт перед отправкой в секундах, от 0 до 60"),
                                  problem(at + ".start.seconds", "время в секундах, от 1 до 3600")}));
  // камень has no body, so it is not live and cannot start a launcher. An unknown name gets a
  // different message.
  EXPECT_EQ(launcher(R"(, "start": {"type": "button", "object": "камень"})"),
            std::vector<Problem>{problem(at + ".start.object", "объект \"камень\" не живой")});
  EXPECT_EQ(launcher(R"(, "start": {"type": "button", "object": "нет"})"),
            std::vector<Problem>{problem(at + ".start.object", "объекта с именем \"нет\" нет")});
  EXPECT_EQ(problems_with(with_object("trigger", R"({"type": "launcher", "arena": "нет", "start": {"type": "after", "seconds": 1}})")),
            std::vector<Problem>{problem(at + ".arena", "арены \"нет\" нет в разделе arenas")});
  // In an arena's list the placement problem comes first.
  EXPECT_EQ(problems_with(
                R"("arenas": {"поле": {"objects": [{"name": "l", "position": [0, 0, 0], "body": "trigger", "behaviors": [{"type": "launcher", "arena": "поле", "start": {"type": "button", "object": "s"}}]}, {"name": "s", "position": [1, 0, 0]}]}})"),
            (std::vector<Problem>{problem("arenas.поле.objects[0].behaviors[0]", "зона запуска стоит в лобби, а не в арене"),
                                  problem("arenas.поле.objects[0].behaviors[0].start.object", "объект \"s\" не живой")}));

  // With countdown 0 and a button on ворота, min and max default to 1 and 8, and the button keeps
  // ворота's live index 0.
  const Game game = testing::loaded_with(arena + with_object("trigger", R"({"type": "launcher", "arena": "поле", "countdown": 0, "start": {"type": "button", "object": "ворота"}})"));
  const auto& zone = std::get<Behavior::Launcher>(game.objects[1].behaviors[0].value);
  EXPECT_EQ(zone.min, 1u);
  EXPECT_EQ(zone.max, 8u);
  EXPECT_EQ(zone.countdown, 0u);
  EXPECT_EQ(zone.start, (LaunchStart{LaunchStart::Button{0}}));
  // A start after 1 s and a 1 s countdown both become 60 ticks.
  const Game timed = testing::loaded_with(arena + with_object("trigger", R"({"type": "launcher", "arena": "поле", "countdown": 1, "start": {"type": "after", "seconds": 1}})"));
  const auto& after = std::get<Behavior::Launcher>(timed.objects[1].behaviors[0].value);
  EXPECT_EQ(after.start, (LaunchStart{LaunchStart::After{60}}));
  EXPECT_EQ(after.countdown, 60u);
}

}  // namespace
}  // namespace vexa_game::validate
