// Scripts, rules scripts, actions, player data and templates.

#include <gtest/gtest.h>

#include "load_helpers.hpp"

namespace vexa_game::validate {
namespace {

using testing::problem;
using testing::problems_with;

using Case = testing::SectionsCase;
// A thin wrapper so that each table below runs through the shared sections helper.
void check_cases(const std::vector<Case>& cases) { testing::check_sections_cases(cases); }

std::string script_of_bytes(const char* name, std::size_t bytes) {
  // Builds one "name": {...} member whose inline server source is exactly `bytes` letters x, so
  // the script's size equals the argument.
  return std::string("\"") + name + R"(": {"side": "server", "source": ")" + std::string(bytes, 'x') + "\"}";
}

std::string actions(int count) {
  std::string text = R"("actions": {)";
  // Names run a10, a11 and onward. They stay two digits up to a99, so key order matches numeric
  // order.
  for (int i = 0; i < count; ++i) text += std::string(i ? "," : "") + "\"a" + std::to_string(i + 10) + "\": {}";
  return text + "}";
}

TEST(ScriptChecks, SourcesFilesAndSizes) {
  const std::string path_problem = "путь к скрипту должен быть относительным и не выходить из каталога игры";
  // Each case gives a JSON fragment and the problems in the order the checker reports them. A
  // script that breaks the source/file rule is left out, so a rules entry naming it is also
  // reported as missing.
  check_cases({
      {"source and file, then rules naming it",
       R"("scripts": {"s": {"side": "server", "source": "x", "file": "a.luau"}}, "rules": "s")",
       {problem("scripts.s", "нужно указать ровно одно из полей source и file"),
        problem("rules", "скрипта \"s\" нет в разделе scripts")}},
      {"neither", R"("scripts": {"s": {"side": "server"}})",
       {problem("scripts.s", "нужно указать ровно одно из полей source и file")}},
      {"absolute path", R"("scripts": {"s": {"side": "server", "file": "/a.luau"}})",
       {problem("scripts.s.file", path_problem)}},
      {"up and out", R"("scripts": {"s": {"side": "server", "file": "../a.luau"}})",
       {problem("scripts.s.file", path_problem)}},
      {"backslashes", R"("scripts": {"s": {"side": "server", "file": "lib\\..\\a.luau"}})",
       {problem("scripts.s.file", path_problem)}},
      {"inside then out", R"("scripts": {"s": {"side": "server", "file": "a/../b.luau"}})",
       {problem("scripts.s.file", path_problem)}},
      {"folders and dots in a name", R"("scripts": {"s": {"side": "server", "file": "lib/a.luau"}, "t": {"side": "server", "file": "a..b.luau"}})", {}},
      {"resolver error", R"("scripts": {"s": {"side": "server", "file": "b.luau"}})",
       {problem("scripts.s.file", "не удалось прочитать b.luau: нет файла b.luau")}},
      {"65,536 bytes", "\"scripts\": {" + script_of_bytes("s", 65'536) + "}", {}},
      {"65,537 bytes", "\"scripts\": {" + script_of_bytes("s", 65'537) + "}",
       {problem("scripts.s", "скрипт занимает 65537 байт, допустимо 65536")}},
      {"five of 60,000 bytes",
       "\"scripts\": {" + script_of_bytes("a", 60'000) + "," + script_of_bytes("b", 60'000) + "," +
           script_of_bytes("c", 60'000) + "," + script_of_bytes("d", 60'000) + "," + script_of_bytes("e", 60'000) + "}",
       {problem("scripts", "все скрипты занимают 300000 байт, допустимо 262144")}},
      {"client rules", R"("scripts": {"s": {"side": "client", "source": "x"}}, "rules": "s")",
       {problem("rules", "скрипт правил \"s\" должен быть серверным")}},
  });
  // A client-side rules script is reported, and no rules index is set.
  const auto checked = testing::checked_with(R"("scripts": {"s": {"side": "client", "source": "x"}}, "rules": "s")");
  EXPECT_FALSE(checked.game.rules.has_value());

  // The helpers' resolver reads a.luau as "return 1" and has no b.luau, as the resolver-error case
  // shows.
  const Game game = testing::loaded_with(
      R"("scripts": {"b": {"side": "client", "file": "a.luau"}, "a": {"side": "server", "source": "x"}}, "rules": "a")");
  ASSERT_EQ(game.scripts.size(), 2u);
  // Scripts are stored sorted by key, so "a" comes first although "b" is written first, and rules
  // resolves to index 0.
  EXPECT_EQ(game.scripts[0].name, "a");  // key order
  EXPECT_EQ(game.scripts[1].source, "return 1");
  EXPECT_EQ(game.rules, std::optional<std::size_t>(0));
  // In the loaded file, a file reference is replaced by the resolved source and the file field is
  // cleared.
  EXPECT_EQ(game.file.scripts.at("b").source, std::optional<std::string>("return 1"));
  EXPECT_FALSE(game.file.scripts.at("b").file.has_value());
}

TEST(ScriptChecks, Actions) {
  // This is the tail of the message for key names outside KeyA–KeyZ and Digit0–Digit9. The match
  // is case-sensitive, so "keyc" and "KeyAB" both fail.
  const std::string unknown_key = "\" нет, доступны \"KeyA\"–\"KeyZ\" и \"Digit0\"–\"Digit9\"";
  const auto key_problem = [](const char* action, const char* text) {
    return problem(std::string("actions.") + action + ".key", text);
  };
  // Limits are inclusive: 16 actions, 4 arguments, rates from 0.1 to 20 and 24-character labels
  // pass, with labels counted in characters, not bytes. Bad names come back in byte order: empty,
  // "Jump", the 33-letter name, then the Cyrillic one. A reused key is reported only on the later
  // action.
  check_cases({
      {"seventeen", actions(17), {problem("actions", "действий 17, допустимо не больше 16")}},
      {"good name", R"("actions": {"jump_2": {}})", {}},
      {"bad names", R"("actions": {"Jump": {}, "прыжок": {}, "": {}, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa": {}})",
       {problem("actions.", "имя действия: до 32 знаков из строчных латинских букв, цифр и подчёркивания"),
        problem("actions.Jump", "имя действия: до 32 знаков из строчных латинских букв, цифр и подчёркивания"),
        problem("actions.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                "имя действия: до 32 знаков из строчных латинских букв, цифр и подчёркивания"),
        problem("actions.прыжок", "имя действия: до 32 знаков из строчных латинских букв, цифр и подчёркивания")}},
      {"five arguments", R"("actions": {"a": {"args": ["number", "bool", "string", "number", "number"]}})",
       {problem("actions.a.args", "аргументов 5, допустимо не больше 4")}},
      {"rates 0.1 and 20", R"("actions": {"a": {"rate": 0.1}, "b": {"rate": 20}})", {}},
      {"rates 0.09 and 20.5", R"("actions": {"a": {"rate": 0.09}, "b": {"rate": 20.5}})",
       {problem("actions.a.rate", "частота 0.09 в секунду, допустимо от 0.1 до 20"),
        problem("actions.b.rate", "частота 20.5 в секунду, допустимо от 0.1 до 20")}},
      {"free keys", R"("actions": {"a": {"key": "KeyC", "label": "x"}, "b": {"key": "Digit0", "label": "x"}, "c": {"key": "Digit9", "label": "x"}})", {}},
      {"reserved keys", R"("actions": {"a": {"key": "KeyW", "label": "x"}, "b": {"key": "Digit5", "label": "x"}})",
       {key_problem("a", "клавиша \"KeyW\" занята управлением: W, A, S, D, Q, E, F, G, T и цифры недоступны"),
        key_problem("b", "клавиша \"Digit5\" занята управлением: W, A, S, D, Q, E, F, G, T и цифры недоступны")}},
      {"not keys", R"("actions": {"a": {"key": "keyc", "label": "x"}, "b": {"key": "KeyAB", "label": "x"}, "c": {"key": "Space", "label": "x"}})",
       {key_problem("a", ("клавиши \"keyc" + unknown_key).c_str()),
        key_problem("b", ("клавиши \"KeyAB" + unknown_key).c_str()),
        key_problem("c", ("клавиши \"Space" + unknown_key).c_str())}},
      {"taken key", R"("actions": {"a": {"key": "KeyC", "label": "x"}, "b": {"key": "KeyC", "label": "x"}})",
       {key_problem("b", "клавиша \"KeyC\" уже отдана другому действию")}},
      {"key with an argument", R"("actions": {"a": {"key": "KeyC", "label": "x", "args": ["number"]}})",
       {key_problem("a", "по клавише уходит только действие без аргументов: взять их неоткуда")}},
      {"key without label", R"("actions": {"a": {"key": "KeyC"}})",
       {problem("actions.a.label",
                "действию с клавишей нужна подпись: на телефоне клавиш нет, там это кнопка на экране")}},
      {"labels of 24 and 25 characters", R"("actions": {"a": {"label": "абвгдеёжзийклмнопрстуфхц"}, "b": {"label": "абвгдеёжзийклмнопрстуфхцч"}})",
       {problem("actions.b.label", "подпись должна быть непустой и не длиннее 24 знаков")}},
  });
  // Too many actions is reported, but all 17 are still loaded.
  const auto checked = testing::checked_with(actions(17));
  EXPECT_EQ(checked.game.actions.size(), 17u);
  // Each interval matches 60 divided by the rate: 60/2 = 30, 60/20 = 3, 60/0.1 = 600, and 60/0.7 ≈
  // 85.7 rounds to 86.
  const Game game = testing::loaded_with(
      R"("actions": {"a": {"rate": 2}, "b": {"rate": 20}, "c": {"rate": 0.1}, "d": {"rate": 0.7, "key": "KeyC", "label": "Ура!"}})");
  ASSERT_EQ(game.actions.size(), 4u);
  EXPECT_EQ(game.actions[0].interval, 30u);
  EXPECT_EQ(game.actions[1].interval, 3u);
  EXPECT_EQ(game.actions[2].interval, 600u);
  EXPECT_EQ(game.actions[3].interval, 86u);
  EXPECT_EQ(game.actions[3].key, std::optional<std::string>("KeyC"));
}

TEST(ScriptChecks, PlayerDataAndTemplates) {
  std::string seventeen = R"("player_data": {)";
  // Builds seventeen entries, k0 to k16, one over the limit of 16.
  for (int i = 0; i < 17; ++i) seventeen += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\": {}";
  seventeen += "}";
  // A key made only of spaces counts as blank. A template may not carry a name or position, nor
  // behaviours that refer to objects by name. A pressure plate's target is still looked up and
  // reported when missing.
  check_cases({
      {"seventeen keys", seventeen, {problem("player_data", "записей 17, допустимо не больше 16")}},
      {"blank key", R"("player_data": {"  ": {}})",
       {problem("player_data.  ", "ключ должен быть непустым и не длиннее 32 знаков")}},
      {"template with a position", R"("templates": {"t": {"position": [0, 0, 0]}})",
       {problem("templates.t", "у шаблона не бывает имени и места: их получает каждый созданный по нему объект")}},
      {"template with a door and a button",
       R"("templates": {"t": {"body": "kinematic", "behaviors": [{"type": "door", "open_offset": [0, 1, 0], "duration": 1}, {"type": "button", "prompt": "x"}]}})",
       {problem("templates.t.behaviors",
                "плита, дверь, кнопка и зона запуска ссылаются на объекты по имени, в шаблоне им не место")}},
      {"template with a pressure plate",
       R"("templates": {"t": {"body": "trigger", "behaviors": [{"type": "pressure_plate", "activates": "ворота"}]}})",
       {problem("templates.t.behaviors",
                "плита, дверь, кнопка и зона запуска ссылаются на объекты по имени, в шаблоне им не место"),
        problem("templates.t.behaviors[0].activates", "объекта с именем \"ворота\" нет")}},
  });
  const Game game = testing::loaded_with(R"("player_data": {"prize": {"visible_to": "team"}}, "templates": {"кубик": {"body": "trigger"}})");
  // player_data is loaded as a list of key and visibility pairs.
  EXPECT_EQ(game.player_data, (std::vector<std::pair<std::string, file::Visibility>>{{"prize", file::Visibility::Team}}));
  // The only template gets id 0.
  EXPECT_EQ(game.templates.at("кубик").id.value, 0u);
}

}  // namespace
}  // namespace vexa_game::validate
