// The header, players, round settings, teams and lobby spawn points.

#include <gtest/gtest.h>

#include "load_helpers.hpp"

namespace vexa_game::validate {
namespace {

using testing::problem;
using testing::problems_with;

using Case = testing::SectionsCase;
// Same table runner as the other check tests: rows of extra sections and the problems they must
// raise, in order.
void check_cases(const std::vector<Case>& cases) { testing::check_sections_cases(cases); }

// Each "я" takes two bytes in UTF-8, so 80 letters make 160 bytes; the name rows thus show that
// the limit counts characters, not bytes.
std::string cyrillic_letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "я";
  return text;
}

TEST(HeaderChecks, FormatAndName) {
  const std::string name_problem = "название игры должно быть непустым и не длиннее 80 знаков";
  struct NameCase {
    const char* name;
    std::string text;
    bool refused;
  };
  // Exactly 80 characters pass and 81 fail. A name of only blanks fails. A leading blank counts
  // toward the limit, so one blank plus 80 letters fails.
  const NameCase names[] = {
      {"80 Cyrillic letters (160 bytes)", cyrillic_letters(80), false},
      {"81 letters", cyrillic_letters(81), true},
      {"blanks", "   ", true},
      {"80 letters and a leading blank", " " + cyrillic_letters(80), true},
  };
  for (const auto& row : names) {
    SCOPED_TRACE(row.name);
    // The text is built here rather than through game_with because the name itself is what varies.
    const auto problems = testing::problems_of(R"({"format": 1, "name": ")" + row.text + R"("})");
    EXPECT_EQ(problems, row.refused ? std::vector<Problem>{problem("name", name_problem)} : std::vector<Problem>{});
  }
  // Only format 1 is accepted; the message gives both the value read and the supported version.
  EXPECT_EQ(testing::problems_of(R"({"format": 0, "name": "x"})"),
            std::vector<Problem>{problem("format", "версия формата 0, этот движок понимает 1")});
}

TEST(HeaderChecks, Players) {
  // The message repeats the min and max as they stand after reading. When only min is given, max
  // is reported as 8, so 8 is the value max takes when the text leaves it out.
  const auto count_problem = [](int min, int max) {
    return problem("players", "нужно 1 <= min <= max <= 32, а задано min " + std::to_string(min) + " и max " +
                                  std::to_string(max));
  };
  const auto health = problem("players.health", "запас здоровья от 1 до 10000");
  const auto touch = problem("players.touch_radius", "радиус касания игроков в метрах, от 0 до 5");
  // Bounds are inclusive, and -0.0 counts as zero. The last row shows that each faulty field is
  // reported, in the order health, touch radius, inventory, player count.
  check_cases({
      {"no health", R"("players": {})", {}},
      {"health 1", R"("players": {"health": 1})", {}},
      {"health 10000", R"("players": {"health": 10000})", {}},
      {"health 0.5", R"("players": {"health": 0.5})", {health}},
      {"health 10000.5", R"("players": {"health": 10000.5})", {health}},
      {"touch radius 0", R"("players": {"touch_radius": 0})", {}},
      {"touch radius -0", R"("players": {"touch_radius": -0.0})", {}},
      {"touch radius 5", R"("players": {"touch_radius": 5})", {}},
      {"touch radius 5.01", R"("players": {"touch_radius": 5.01})", {touch}},
      {"touch radius -0.01", R"("players": {"touch_radius": -0.01})", {touch}},
      {"inventory 8", R"("players": {"inventory_slots": 8})", {}},
      {"inventory 9", R"("players": {"inventory_slots": 9})",
       {problem("players.inventory_slots", "мест в инвентаре 9, допустимо до 8")}},
      {"min 0", R"("players": {"min": 0})", {count_problem(0, 8)}},
      {"min 3 max 2", R"("players": {"min": 3, "max": 2})", {count_problem(3, 2)}},
      {"max 33", R"("players": {"min": 1, "max": 33})", {count_problem(1, 33)}},
      {"min 32 max 32", R"("players": {"min": 32, "max": 32})", {}},
      {"all at once, in order", R"("players": {"health": 0, "touch_radius": 9, "inventory_slots": 9, "min": 0})",
       {health, touch, problem("players.inventory_slots", "мест в инвентаре 9, допустимо до 8"), count_problem(0, 8)}},
  });
}

TEST(HeaderChecks, Round) {
  // Each round value has its own range: countdown and restart 0 to 60, duration 1 to 3600, score
  // limit 1 to 1000000. Leaving out duration raises nothing.
  check_cases({
      {"countdown 60, restart 0, no duration", R"("round": {"countdown": 60, "restart_after": 0})", {}},
      {"countdown 60.5", R"("round": {"countdown": 60.5})",
       {problem("round.countdown", "отсчёт перед стартом в секундах, от 0 до 60")}},
      {"duration 3601", R"("round": {"duration": 3601})",
       {problem("round.duration", "длительность раунда в секундах, от 1 до 3600")}},
      {"score limit 0", R"("round": {"score_limit": 0})",
       {problem("round.score_limit", "предел очков от 1 до 1000000")}},
      {"restart after -1", R"("round": {"restart_after": -1})",
       {problem("round.restart_after", "пауза перед новым раундом в секундах, от 0 до 60")}},
  });
}

TEST(HeaderChecks, Teams) {
  // Nine teams, one over the limit of 8, all with a valid colour.
  std::string nine = R"("teams": [)";
  for (int i = 0; i < 9; ++i) nine += std::string(i ? "," : "") + R"({"name": "t)" + std::to_string(i) + R"(", "color": "#ff0000"})";
  nine += "]";
  std::string nine_with_bad_last = nine;
  // "#ff0000" is 7 characters. Replacing the last team's colour with "red" shows that the count
  // problem does not stop each team from being checked.
  nine_with_bad_last.replace(nine_with_bad_last.rfind("#ff0000"), 7, "red");
  // Team names are compared exactly, so "a" and "a " differ. A duplicate is reported at its second
  // use. Two blank names are each reported, at their own indexes.
  check_cases({
      {"nine teams", nine, {problem("teams", "команд 9, допустимо не больше 8")}},
      {"each of nine is checked", nine_with_bad_last,
       {problem("teams", "команд 9, допустимо не больше 8"),
        problem("teams[8].color", "цвет \"red\": нужен вид \"#rrggbb\", например \"#ff8800\"")}},
      {"same name twice", R"("teams": [{"name": "a", "color": "#000000"}, {"name": "a", "color": "#000000"}])",
       {problem("teams[1].name", "имя команды должно быть непустым и уникальным")}},
      {"a name and the same with a blank differ",
       R"("teams": [{"name": "a", "color": "#000000"}, {"name": "a ", "color": "#000000"}])", {}},
      {"blank name", R"("teams": [{"name": " ", "color": "#000000"}, {"name": " ", "color": "#000000"}])",
       {problem("teams[0].name", "имя команды должно быть непустым и уникальным"),
        problem("teams[1].name", "имя команды должно быть непустым и уникальным")}},
  });
  // A team colour "#ffffff" is stored as Vec3{1, 1, 1}.
  const Game game = testing::loaded_with(R"("teams": [{"name": "красные", "color": "#ffffff"}])");
  ASSERT_EQ(game.teams.size(), 1u);
  EXPECT_EQ(game.teams[0].name, "красные");
  EXPECT_EQ(game.teams[0].color, (vexa_core::Vec3{1, 1, 1}));
}

TEST(HeaderChecks, SpawnPoints) {
  std::string many = R"("spawn_points": [)";
  for (int i = 0; i < 65; ++i) many += std::string(i ? "," : "") + "[0, 1, 2]";
  many += "]";
  // 65 points are one over the limit of 64, reported once at the list.
  check_cases({{"65 points", many, {problem("spawn_points", "точек появления 65, допустимо не больше 64")}}});

  // A point 20 km up is refused with its coordinates, and the built game keeps the origin in its
  // place, so later points keep their indexes.
  const auto checked = testing::checked_with(R"("spawn_points": [[0, 20000, 0], [1, 2, 3]])");
  EXPECT_EQ(checked.problems,
            std::vector<Problem>{problem("spawn_points[0]",
                                         "координаты [0.0, 20000.0, 0.0]: нужны три конечных числа в пределах 10 километров")});
  EXPECT_EQ(checked.game.spawn_points, (std::vector<vexa_core::Vec3>{{0, 0, 0}, {1, 2, 3}}));
}

}  // namespace
}  // namespace vexa_game::validate
