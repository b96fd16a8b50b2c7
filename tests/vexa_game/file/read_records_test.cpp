// Texts that read, and the records they give: defaults, both record forms,
// enumeration forms, number forms and every behaviour variant.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <algorithm>
#include <string>
#include <system_error>

#include "vexa_game/file/read_game_file.hpp"

namespace vexa_game::file {
namespace {

// Opens a record with the two required keys and leaves a trailing comma and space, so that a
// fragment of further keys plus a closing brace completes a whole file text.
const std::string prefix = R"({"format": 1, "name": "x", )";

// Reads the text and, on failure, adds a non-fatal failure that shows the text with the error's
// path and message. It then returns an empty GameFile, so the calling test goes on and its own
// comparisons fail as well.
GameFile read_ok(const std::string& text) {
  auto result = read_game_file(text);
  EXPECT_TRUE(result.has_value()) << text << "\n"
                                  << (result ? "" : result.error().path + ": " + result.error().message);
  return result ? *result : GameFile{};
}

// For example, the fragment `"round": {}` becomes `{"format": 1, "name": "x", "round": {}}`. The
// fragment must not end with a comma, because the brace is appended directly after it.
GameFile read_with(const std::string& fragment) { return read_ok(prefix + fragment + "}"); }

// Places one behaviour as the only entry of the only object's behaviour list, so that the caller
// compares just the behaviour record.
BehaviorDef read_behavior(const std::string& json) {
  const GameFile file = read_with(R"("objects": [{"behaviors": [)" + json + "]}]");
  // The sizes are checked before indexing, so a text that reads without that behaviour gives a
  // named failure instead of an out-of-range access. The default BehaviorDef returned then fails
  // the caller's comparison.
  if (file.objects.size() != 1 || file.objects[0].role->behaviors.size() != 1) {
    ADD_FAILURE() << "no behaviour read from " << json;
    return {};
  }
  return file.objects[0].role->behaviors[0];
}

// Comparing with a GameFile that sets only format and name shows the reader adds nothing to the
// struct defaults. The checks below pin those defaults themselves, which that comparison alone
// would not catch if they changed.
TEST(ReadGameFile, SmallestFileTakesEveryDefault) {
  const GameFile file = read_ok(R"({"format": 1, "name": "x"})");
  GameFile expected;
  expected.format = 1;
  expected.name = "x";
  EXPECT_EQ(file, expected);
  // The defaults themselves, as the game file format states them.
  EXPECT_EQ(file.players.min, 1u);
  EXPECT_EQ(file.players.max, 8u);
  EXPECT_FALSE(file.players.collide);
  EXPECT_EQ(file.players.inventory_slots, 4u);
  EXPECT_FLOAT_EQ(file.players.touch_radius, 1.1F);
  EXPECT_FALSE(file.players.health.has_value());
  EXPECT_FALSE(file.rules.has_value());
  EXPECT_FALSE(file.round.has_value());
  EXPECT_EQ(file.input.controls, ControlsDef::action);
  EXPECT_FALSE(file.input.controls_locked);
  EXPECT_EQ(file.input.aim, AimDef::shoulder);
  EXPECT_EQ(file.character, CharacterDef{});
  EXPECT_TRUE(file.teams.empty() && file.objects.empty() && file.templates.empty() && file.arenas.empty() &&
              file.slots.empty() && file.poses.empty() && file.rigs.empty() && file.bodies.empty() &&
              file.liquids.empty() && file.scripts.empty() && file.actions.empty() && file.player_data.empty());
}

// The array form gives format and then name by position. Text after the closing brace is ignored.
// Spaces, tabs, carriage returns and newlines around tokens, and the order of keys, do not change
// the record.
TEST(ReadGameFile, ArrayFormAndTrailingTextAndBlanks) {
  const GameFile smallest = read_ok(R"({"format": 1, "name": "x"})");
  EXPECT_EQ(read_ok(R"([1, "x"])"), smallest);
  EXPECT_EQ(read_ok(R"({"format": 1, "name": "x"} trailing words)"), smallest);
  EXPECT_EQ(read_ok(" \t\r\n{\"name\" : \"x\" ,\n\"format\":1}"), smallest);
}

// One table-driven case. The name becomes the test name through case_name, the fragment goes
// through read_with, and check runs the case's assertions on the resulting GameFile.
struct ReadCase {
  const char* name;
  std::string fragment;
  std::function<void(const GameFile&)> check;
};

// Each entry gives one section, or a few, in both object and array form where they exist, and
// checks that unnamed keys keep their defaults.
const ReadCase top_level_cases[] = {
    {"players keep other defaults", R"("players": {"max": 16})",
     [](const GameFile& f) {
       EXPECT_EQ(f.players.max, 16u);
       EXPECT_EQ(f.players.min, 1u);
       EXPECT_EQ(f.players.inventory_slots, 4u);
     }},
    {"players as an array", R"("players": [1, 4])",
     [](const GameFile& f) {
       EXPECT_EQ(f.players.min, 1u);
       EXPECT_EQ(f.players.max, 4u);
       EXPECT_FLOAT_EQ(f.players.touch_radius, 1.1F);
     }},
    {"empty round", R"("round": {})",
     [](const GameFile& f) {
       // ASSERT_TRUE returns from the lambda before round is dereferenced when it is missing.
       ASSERT_TRUE(f.round.has_value());
       EXPECT_EQ(f.round->countdown, 0.0F);
       EXPECT_FALSE(f.round->duration || f.round->score_limit);
       EXPECT_EQ(f.round->restart_after, 5.0F);
     }},
    {"negative score limit reads", R"("round": {"score_limit": -3})",
     [](const GameFile& f) { EXPECT_EQ(f.round->score_limit, -3); }},
    {"null for optional keys", R"("rules": null, "round": null)",
     [](const GameFile& f) { EXPECT_FALSE(f.rules || f.round); }},
    {"aim", R"("input": {"aim": "first_person"})",
     [](const GameFile& f) {
       EXPECT_EQ(f.input.aim, AimDef::first_person);
       EXPECT_EQ(f.input.controls, ControlsDef::action);
     }},
    {"floats from integers, fractions and exponents", R"("spawn_points": [[2, 2.5, -1e-3]])",
     [](const GameFile& f) {
       // The integer 2 and the exponent form -1e-3 both read as floats equal to the float literals
       // they are compared with.
       EXPECT_EQ(f.spawn_points[0], (Vec3{2.0F, 2.5F, -0.001F}));
     }},
    {"tiny numbers read as zero, huge floats as infinity", R"("spawn_points": [[1e-400, -1e-400, 1e39]])",
     [](const GameFile& f) {
       // 1e-400 lies below the smallest double, so it reads as zero. The sign bit on the second
       // value shows that -1e-400 keeps its minus as negative zero. 1e39 lies above the largest
       // float, about 3.4e38, so it becomes infinity.
       EXPECT_EQ(f.spawn_points[0][0], 0.0F);
       EXPECT_TRUE(std::signbit(f.spawn_points[0][1]));
       EXPECT_EQ(f.spawn_points[0][2], std::numeric_limits<float>::infinity());
     }},
    {"integer edges", R"("players": {"max": 4294967295}, "round": {"score_limit": -2147483648})",
     [](const GameFile& f) {
       // 4294967295 is the largest 32-bit unsigned value and -2147483648 the smallest 32-bit
       // signed one. Both must read without being rejected or wrapped.
       EXPECT_EQ(f.players.max, 4294967295u);
       EXPECT_EQ(f.round->score_limit, -2147483648LL);
     }},
    {"escapes in texts", R"("rules": "a\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00")",
     [](const GameFile& f) { EXPECT_EQ(*f.rules, "a\"\\/\b\f\n\r\tAé\xF0\x9F\x98\x80"); }},
    {"map keeps the later of a repeated key", R"("templates": {"a": {"shape": "sphere"}, "a": {"size": [2, 2, 2]}})",
     [](const GameFile& f) {
       // The second "a" replaces the first whole instead of merging with it. The shape therefore
       // falls back to the default "cube", while the size comes from the later record.
       ASSERT_EQ(f.templates.size(), 1u);
       EXPECT_EQ(f.templates.at("a").look->shape, "cube");
       EXPECT_EQ(f.templates.at("a").placement->size, (Vec3{2, 2, 2}));
     }},
    {"maps are ordered by key bytes", R"("poses": {"б": {}, "b": {}, "a.b": {}, "B": {}})",
     [](const GameFile& f) {
       // The order is by raw bytes, not by letter. "B" is 0x42, "a.b" starts with 0x61, "b" is
       // 0x62, and "б" starts with the UTF-8 lead byte 0xD0, so it sorts last.
       std::vector<std::string> keys;
       for (const auto& [key, pose] : f.poses) keys.push_back(key);
       EXPECT_EQ(keys, (std::vector<std::string>{"B", "a.b", "b", "б"}));
     }},
    {"scripts, data and actions",
     R"j("scripts": {"rules": {"side": "server", "file": "rules.luau"}, "hud": {"side": {"client": null}, "source": "print(1)"}, "both": ["server", "a", "b"]}, "player_data": {"prize": {}, "secret": {"visible_to": "owner"}}, "actions": {"cheer": {"key": "KeyC", "label": "Hurray", "rate": 0.5}, "say": {"args": ["string", "number", "bool"], "rate": 2}})j",
     [](const GameFile& f) {
       // Three script forms appear. In the object form side is given as a string. Side can also be
       // an object, {"client": null}, whose single key names the value. The array form is [side,
       // source, file], so ["server", "a", "b"] gives source "a" and file "b".
       EXPECT_EQ(f.scripts.at("rules"), (ScriptDef{Side::server, std::nullopt, "rules.luau"}));
       EXPECT_EQ(f.scripts.at("hud"), (ScriptDef{Side::client, "print(1)", std::nullopt}));
       EXPECT_EQ(f.scripts.at("both"), (ScriptDef{Side::server, "a", "b"}));
       // A data entry with no visible_to key reads as visible to all.
       EXPECT_EQ(f.player_data.at("prize").visible_to, Visibility::All);
       EXPECT_EQ(f.player_data.at("secret").visible_to, Visibility::Owner);
       // With no args key the argument list stays empty. Rate, key and label come from their keys.
       EXPECT_EQ(f.actions.at("cheer"), (ActionDef{{}, 0.5F, "KeyC", "Hurray"}));
       EXPECT_EQ(f.actions.at("say").args, (std::vector<ArgType>{ArgType::string, ArgType::number, ArgType::boolean}));
       EXPECT_EQ(f.actions.at("say").rate, 2.0F);
     }},
    {"teams and spawners",
     R"("teams": [{"name": "red", "color": "#ff0000"}, ["blue", "#0000ff"]], "spawn": [["cube", 3, [[0, 0, 0], [1, 1, 1]]]])",
     [](const GameFile& f) {
       // Teams read the same from an object and from the array form [name, color]. A spawner's
       // array form is [template, count, area], with the area given as two corner points.
       EXPECT_EQ(f.teams[1], (TeamDef{"blue", "#0000ff"}));
       EXPECT_EQ(f.spawn[0].template_name, "cube");
       EXPECT_EQ(f.spawn[0].count, 3u);
       EXPECT_EQ(f.spawn[0].area[1], (Vec3{1, 1, 1}));
     }},
};

class ReadTopLevel : public testing::TestWithParam<ReadCase> {};
// Every instantiated case reads its own fragment and hands the result to its check.
TEST_P(ReadTopLevel, Reads) { GetParam().check(read_with(GetParam().fragment)); }

// Each byte that is not a letter or digit becomes an underscore, because gtest accepts only those
// characters in parameter names; "empty round" becomes "empty_round". The cast to unsigned char
// keeps isalnum defined for bytes above 127.
std::string case_name(const char* raw) {
  std::string name;
  for (const char c : std::string(raw)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}
INSTANTIATE_TEST_SUITE_P(Records, ReadTopLevel, testing::ValuesIn(top_level_cases),
                         [](const auto& info) { return case_name(info.param.name); });

// An empty object and an empty array both read to the same all-default object.
TEST(ReadObjects, EmptyObjectAndEmptyArrayTakeDefaults) {
  const GameFile file = read_with(R"("objects": [{}, []])");
  ASSERT_EQ(file.objects.size(), 2u);
  const ObjectDef& object = file.objects[0];
  EXPECT_EQ(object, file.objects[1]);
  // Nothing given, nothing stored beyond the record itself.
  EXPECT_FALSE(object.id || object.placement.stored() || object.look.stored() || object.naming.stored() ||
               object.role.stored());
  // Even when a group is not stored, reading through -> yields that group's default values, as the
  // checks that follow show.
  EXPECT_FALSE(object.naming->name || object.placement->position || object.role->script || object.role->rig ||
               object.role->liquid || object.role->despawn_after || object.look->height);
  EXPECT_EQ(object.look->shape, "cube");
  EXPECT_EQ(object.placement->size, (Vec3{1, 1, 1}));
  EXPECT_EQ(object.placement->rotation, (Vec3{0, 0, 0}));
  EXPECT_EQ(object.look->color, "#c8c8c8");
  // ASSERT_NE stops the test before the preset pointer is dereferenced when the material is not a
  // preset.
  ASSERT_NE(object.look->material.preset(), nullptr);
  EXPECT_EQ(*object.look->material.preset(), "plastic");
  EXPECT_EQ(object.body, BodyDef::static_);
  EXPECT_TRUE(object.visible);
  EXPECT_TRUE(object.role->behaviors.empty() && object.naming->tags.empty() && object.look->points.empty());
}

// The first object uses the array form [id, name, position]. Others show null equal to absence, a
// polygon prism, a body given as {"dynamic": null}, and material given as a preset name, an empty
// object, or partial custom fields.
TEST(ReadObjects, ArrayFormAndNamedValues) {
  const GameFile file = read_with(
      R"("objects": [[7, "ящик", [0, 1, 0]], {"name": null, "position": null, "despawn_after": 6, "shape": "box", "color": "red"},)"
      R"( {"shape": "prism", "points": [[-12, -12], [12, -12], [12, 12], [-12, 12]], "height": 4, "position": [80, 0, 0], "body": "trigger"},)"
      R"( {"body": {"dynamic": null}, "material": "polished_metal"}, {"material": {}}, {"material": {"roughness": 1, "checker": true}}])");
  ASSERT_EQ(file.objects.size(), 6u);
  EXPECT_EQ(file.objects[0].id, 7u);
  EXPECT_EQ(file.objects[0].naming->name, "ящик");
  EXPECT_EQ(file.objects[0].placement->position, (Vec3{0, 1, 0}));
  EXPECT_FALSE(file.objects[1].naming->name || file.objects[1].placement->position);
  EXPECT_EQ(file.objects[1].role->despawn_after, 6.0F);
  EXPECT_EQ(file.objects[1].look->shape, "box");
  EXPECT_EQ(file.objects[1].look->color, "red");
  EXPECT_EQ(file.objects[2].look->points.size(), 4u);
  EXPECT_EQ(file.objects[2].look->points[1], (Point2{12, -12}));
  EXPECT_EQ(file.objects[2].look->height, 4.0F);
  EXPECT_EQ(file.objects[2].body, BodyDef::trigger);
  EXPECT_EQ(file.objects[3].body, BodyDef::dynamic);
  EXPECT_EQ(*file.objects[3].look->material.preset(), "polished_metal");
  // An empty material object still selects a custom material, filled with default values:
  // roughness 0.6, zeros and checker off.
  EXPECT_EQ(*file.objects[4].look->material.custom(), (CustomMaterial{0.6F, 0.0F, 0.0F, false}));
  EXPECT_EQ(*file.objects[5].look->material.custom(), (CustomMaterial{1.0F, 0.0F, 0.0F, true}));
}

// stored() tells whether a key group holds its own data. Naming any key of a group, even with
// null, stores that group, but equality compares values. So {"name": null} equals {} while its
// naming group is stored.
TEST(ReadObjects, KeyGroupsHoldWhatIsGivenAndCopyWhole) {
  const GameFile file = read_with(R"("objects": [{"name": "a", "body": "none"}, {"name": null}, {}])");
  ASSERT_EQ(file.objects.size(), 3u);
  const ObjectDef& named = file.objects[0];
  EXPECT_TRUE(named.naming.stored());
  EXPECT_FALSE(named.placement.stored() || named.look.stored() || named.role.stored());
  EXPECT_EQ(named.naming->name, "a");
  EXPECT_EQ(named.body, BodyDef::none);
  // A group given only its default values equals one left out.
  EXPECT_TRUE(file.objects[1].naming.stored());
  EXPECT_EQ(file.objects[1], file.objects[2]);

  // After copying, edits made through edit() on the copy do not reach the original: its name stays
  // "a" and its look group stays unstored. That is why the two then differ.
  ObjectDef copy = named;
  copy.naming.edit().name = "b";
  copy.look.edit().color = "red";
  EXPECT_EQ(named.naming->name, "a");
  EXPECT_FALSE(named.look.stored());
  EXPECT_NE(copy, named);
}

// A long list is measured once and reserved whole, so the count must see past
// every comma and bracket inside its elements' strings and nested values.
// Decimal fractions take a short exact path; whatever the digits, a number must
// read as the double nearest to it, as the full conversion gives. A refused
// number's message shows that double, and the shortest text of a double names
// exactly one, so any difference of one unit in the last place shows up.
TEST(ReadNumbers, DecimalFractionsReadAsTheNearestDouble) {
  // A xorshift generator with a fixed seed, so each run tries the same 3000 numbers.
  std::uint64_t state = 0x9e3779b97f4a7c15;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 3000; ++round) {
    // The number of digits runs from 1 to 19. The split point below gives 1 to all of them to the
    // fraction, and the rest to the integer part.
    const std::size_t digits = 1 + next() % 19;
    std::string number;
    for (std::size_t i = 0; i < digits; ++i) number += static_cast<char>('0' + next() % 10);
    const std::size_t fraction = 1 + next() % std::min<std::size_t>(digits, 22);
    std::string integer = number.substr(0, digits - fraction);
    // This strips leading zeros but keeps one digit. "007" loses two zeros to give "7", "000"
    // loses two to give "0", and an empty part erases nothing. For example, the digits "01234"
    // with 3 fraction digits give the text "1.234" or "-1.234".
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - (integer.empty() ? 0 : 1)));
    if (integer.empty()) integer = "0";
    const std::string text = (next() % 2 == 0 ? "-" : "") + integer + "." + number.substr(digits - fraction);

    double nearest = 0.0;
    // from_chars gives the correctly rounded nearest double, which is the reference the reader is
    // checked against.
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), nearest).ec, std::errc{}) << text;
    const double magnitude = std::fabs(nearest);
    // Only zero and magnitudes from 1e-4 up to below 1e16 are compared. Outside that range the
    // shortest text does not match the fixed form built here.
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) continue;  // written with an exponent
    char buffer[64];
    // With fixed format and no precision, to_chars writes the fewest digits that still read back
    // to this exact double.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, nearest, std::chars_format::fixed);
    std::string shortest(buffer, written.ptr);
    // A whole value such as 3.0 is written as "3". It is given ".0" because the test expects the
    // message to show the number that way.
    if (shortest.find('.') == std::string::npos) shortest += ".0";

    // The number is placed where the integer format goes, so the read must fail. The message is
    // then expected to quote the value it read, in backticks.
    const auto read = read_game_file(R"({"format": )" + text + R"(, "name": "x"})");
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_NE(read.error().message.find("`" + shortest + "`"), std::string::npos)
        << text << " read as " << read.error().message << ", nearest double " << shortest;
  }
}

TEST(ReadLists, LongListsAreReservedExactly) {
  // Forty elements in each list, enough that a list grown one push at a time would end with a
  // capacity above its size.
  constexpr std::size_t count = 40;
  const auto repeated = [](const std::string& element) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i > 0 ? ", " : "") + element;
    return out;
  };
  // The strings hold commas, brackets, braces, escaped quotes and backslashes. An element count
  // that ignored string bounds and escapes would miscount every list that contains them.
  const std::string tricky_tags = R"(["a,b", "]", "}", "\"[", "x\\", "\\\"],{"])";
  // Read in place: a copy of a list would have its capacity trimmed.
  const auto read = read_game_file(
      prefix + R"("spawn_points": [)" + repeated("[1, 2, 3]") + R"(], "objects": [)" +
      repeated(
          R"({"name": "ящик,]}", "tags": )" + tricky_tags +
          R"(, "behaviors": [{"type": "vehicle", "kind": "car", "seats": [[[0, 0, 0]], {"offset": [1, 2, 3]}]}]})") +
      R"(], "arenas": {"a": {"objects": [)" + repeated(R"([7, "[", [1, 2, 3], "cube"])") + "]}}}");
  ASSERT_TRUE(read.has_value()) << read.error().path << ": " << read.error().message;
  const GameFile& file = *read;
  ASSERT_EQ(file.spawn_points.size(), count);
  // The capacity equals the size only when the list was reserved once at exactly forty. Growth by
  // repeated pushing would leave spare room.
  EXPECT_EQ(file.spawn_points.capacity(), count);
  ASSERT_EQ(file.objects.size(), count);
  EXPECT_EQ(file.objects.capacity(), count);
  // These are the tags after the JSON escapes are decoded.
  const std::vector<std::string> tags{"a,b", "]", "}", "\"[", "x\\", "\\\"],{"};
  for (const ObjectDef& object : file.objects) {
    EXPECT_EQ(object.naming->name, "ящик,]}");
    EXPECT_EQ(object.naming->tags, tags);
    EXPECT_EQ(object.role->behaviors.size(), 1u);
  }
  const auto& arena_objects = file.arenas.at("a").objects;
  ASSERT_EQ(arena_objects.size(), count);
  EXPECT_EQ(arena_objects.capacity(), count);
  // The arena objects use the array form [id, name, position, shape]. The name "[" checks that a
  // bracket inside a string did not end the list.
  EXPECT_EQ(arena_objects.back().naming->name, "[");
  EXPECT_EQ(arena_objects.back().placement->position, (Vec3{1, 2, 3}));
}

// One behaviour case: its test name, the behaviour's JSON, and the whole record it must read to.
struct BehaviorCase {
  const char* name;
  std::string json;
  BehaviorDef expected;
};

using B = BehaviorDef;
// The cases cover defaults, object and array forms, a type key placed after the other keys, and a
// start rule chosen by name or by index. Index 0 reads as After and index 2 as Button, as the
// expected records show.
const BehaviorCase behavior_cases[] = {
    {"collectible defaults", R"({"type": "collectible"})", {B::Collectible{1, ScoreTarget::player}}},
    {"collectible array form", R"(["collectible"])", {B::Collectible{1, ScoreTarget::player}}},
    {"score target forms",
     R"({"type": "collectible", "score": -2, "score_to": {"team": {}}})",
     {B::Collectible{-2, ScoreTarget::team}}},
    {"item defaults",
     R"({"type": "item", "kind": "лук"})",
     {B::Item{"лук", 1, Pickup::use, std::nullopt, true, "one_hand"}}},
    {"item touch by name",
     R"({"type": "item", "kind": "k", "pickup": "touch"})",
     {B::Item{"k", 1, Pickup::touch, std::nullopt, true, "one_hand"}}},
    {"item touch by object",
     R"({"type": "item", "kind": "k", "pickup": {"touch": null}, "needs": "n", "usable": false, "hold": "bow", "count": 6})",
     {B::Item{"k", 6, Pickup::touch, "n", false, "bow"}}},
    {"button defaults",
     R"({"type": "button", "prompt": "Открыть"})",
     {B::Button{"Открыть", 2.5F, std::nullopt, std::nullopt}}},
    {"type after the other keys",
     R"({"radius": 3, "prompt": "x", "type": "button"})",
     {B::Button{"x", 3.0F, std::nullopt, std::nullopt}}},
    {"launcher defaults",
     R"({"type": "launcher", "arena": "поле", "start": {"type": "every", "seconds": 30}})",
     {B::Launcher{"поле", std::nullopt, std::nullopt, StartDef{StartDef::Every{30}}, 3.0F}}},
    {"start rule by index and tag last",
     R"({"type": "launcher", "arena": "a", "start": {"seconds": 1, "type": 0}, "min": 1, "max": 8, "countdown": 1})",
     {B::Launcher{"a", 1u, 8u, StartDef{StartDef::After{1}}, 1.0F}}},
    {"button start rule by index",
     R"({"type": "launcher", "arena": "a", "start": {"type": 2, "object": "b"}})",
     {B::Launcher{"a", std::nullopt, std::nullopt, StartDef{StartDef::Button{"b"}}, 3.0F}}},
    {"array-form start rule",
     R"({"type": "launcher", "arena": "a", "start": ["every", 5]})",
     {B::Launcher{"a", std::nullopt, std::nullopt, StartDef{StartDef::Every{5}}, 3.0F}}},
    {"detector ignores other keys", R"({"type": "detector", "radius": [1, {"x": null}]})", {B::Detector{}}},
    {"kill zone", R"({"type": "kill_zone"})", {B::KillZone{}}},
    {"kill zone array form", R"(["kill_zone"])", {B::KillZone{}}},
    {"jump pad array form", R"(["jump_pad", 12])", {B::JumpPad{12}}},
    {"moving platform",
     R"({"type": "moving_platform", "to": [8, 4.2, 2], "period": 8})",
     {B::MovingPlatform{{8, 4.2F, 2}, 8}}},
    {"door", R"(["door", [0, 4, 0], 1.5])", {B::Door{{0, 4, 0}, 1.5F}}},
    {"pressure plate",
     R"({"type": "pressure_plate", "activates": "ворота", "players_required": 2})",
     {B::PressurePlate{2, "ворота"}}},
    {"vehicle with seats in both forms",
     R"({"type": "vehicle", "kind": "boat", "speed": 14, "seats": [{"offset": [0, 0.1, 0.6]}, [[0, 0.1, -0.6], true]]})",
     {B::Vehicle{"boat",
                 14.0F,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 {SeatDef{{0, 0.1F, 0.6F}, false}, SeatDef{{0, 0.1F, -0.6F}, true}}}}},
    {"vehicle with no seats",
     R"({"type": "vehicle", "kind": "car", "seats": []})",
     {B::Vehicle{"car", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}}}},
};

class ReadBehavior : public testing::TestWithParam<BehaviorCase> {};
// The whole BehaviorDef is compared, so any field left at the wrong default fails the case.
TEST_P(ReadBehavior, Reads) { EXPECT_EQ(read_behavior(GetParam().json), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Records, ReadBehavior, testing::ValuesIn(behavior_cases),
                         [](const auto& info) { return case_name(info.param.name); });

// Mixed forms in one list must come back in the order written.
TEST(ReadBehavior, SeveralBehavioursKeepTheirOrder) {
  const GameFile file =
      read_with(R"("objects": [{"behaviors": [{"type": "kill_zone"}, ["jump_pad", 3], {"type": "detector"}]}])");
  const auto& behaviors = file.objects[0].role->behaviors;
  ASSERT_EQ(behaviors.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<B::KillZone>(behaviors[0].value));
  // std::get throws if the second entry is not a jump pad, and gtest reports that as a failure of
  // this test.
  EXPECT_EQ(std::get<B::JumpPad>(behaviors[1].value).speed, 3.0F);
  EXPECT_TRUE(std::holds_alternative<B::Detector>(behaviors[2].value));
}

// Null for scale and face equals leaving them out. In the variant array form [null, "bee"], the
// second place is the rig. Poses set named angles, and their array form fills fields by position,
// so [90] sets only the first one.
TEST(ReadCharacters, SectionVariantsPartsAndPoses) {
  const GameFile file = read_with(
      R"("character": {"parts": {"head": {"shape": "cube"}}, "variants": {"герой": {"scale": 1.4, "face": "happy", "parts": {"head": {"color": "#ffd700", "material": null}}}, "пчёлка": [null, "bee"]}, "scale": null, "face": null},)"
      R"( "poses": {"победа": {"arm_l": -160, "arm_r": -160, "arm_spread": 25, "head_pitch": -20}, "p": [90]})");
  const CharacterDef& character = file.character;
  EXPECT_FALSE(character.scale || character.face || character.rig);
  EXPECT_EQ(character.parts.at("head").shape, "cube");
  const VariantDef& hero = character.variants.at("герой");
  EXPECT_EQ(hero.scale, 1.4F);
  EXPECT_EQ(hero.face, "happy");
  EXPECT_EQ(hero.parts.at("head").color, "#ffd700");
  EXPECT_FALSE(hero.parts.at("head").material.has_value());
  EXPECT_EQ(character.variants.at("пчёлка").rig, "bee");
  // Fields the pose does not name stay 0. head_pitch lands in the seventh place of PoseDef.
  EXPECT_EQ(file.poses.at("победа"), (PoseDef{-160, -160, 25, 0, 0, 0, -20, 0}));
  EXPECT_EQ(file.poses.at("p"), (PoseDef{90, 0, 0, 0, 0, 0, 0, 0}));
}

// A rig part in object form takes the defaults role "plain", shape "cube", zero offsets and color
// "team". The array form gives [name, role, shape, size]. A body kind is kept as written,
// including "Car", and the array form ["boat"] sets only the kind.
TEST(ReadRigsAndBodies, DefaultsAndForms) {
  const GameFile file = read_with(
      R"("rigs": {"краб": {"parts": [{"name": "тело", "size": [1, 0.4, 0.8]}, ["клешня", "body", "sphere", [1, 1, 1]]], "sockets": {"back": "тело", "tail": "тело"}}},)"
      R"( "bodies": {"пчела": {"kind": "flyer", "speed": 9, "collider": [0.2, 0.25], "rig": "bee", "hands": null}, "лодка": ["boat"], "x": {"kind": "Car", "collider": []}})");
  const RigDef& crab = file.rigs.at("краб");
  ASSERT_EQ(crab.parts.size(), 2u);
  EXPECT_EQ(crab.parts[0],
            (RigPartDef{"тело", "plain", "cube", {1, 0.4F, 0.8F}, {0, 0, 0}, {0, 0, 0}, "team", std::nullopt}));
  EXPECT_EQ(crab.parts[1].role, "body");
  EXPECT_EQ(crab.parts[1].shape, "sphere");
  EXPECT_EQ(crab.sockets.at("tail"), "тело");
  const TransformDef& bee = file.bodies.at("пчела");
  EXPECT_EQ(bee.kind, "flyer");
  EXPECT_EQ(bee.speed, 9.0F);
  EXPECT_EQ(bee.collider, (std::vector<float>{0.2F, 0.25F}));
  EXPECT_FALSE(bee.hands.has_value());
  TransformDef boat;
  boat.kind = "boat";
  EXPECT_EQ(file.bodies.at("лодка"), boat);
  // An empty collider array reads as an empty list rather than as a missing value.
  EXPECT_EQ(file.bodies.at("x").collider, std::vector<float>{});
}

// An empty object, an empty array and an object whose keys are all null each read to the default
// LiquidDef. The array form starts [base, dive, ...].
TEST(ReadLiquids, EveryKeyOptional) {
  const GameFile file = read_with(
      R"("liquids": {"озеро": {"base": "water", "dive": false, "breath": 8, "look": {"color": "#1c5a7a", "alpha": 0.6}}, "x": {}, "y": [], "z": ["acid", true, true], "n": {"base": null, "look": null}})");
  const LiquidDef& lake = file.liquids.at("озеро");
  EXPECT_EQ(lake.base, "water");
  EXPECT_EQ(lake.dive, false);
  EXPECT_EQ(lake.breath, 8.0F);
  EXPECT_EQ(lake.look->color, "#1c5a7a");
  EXPECT_EQ(lake.look->alpha, 0.6F);
  EXPECT_FALSE(lake.look->waves.has_value());
  EXPECT_EQ(file.liquids.at("x"), LiquidDef{});
  EXPECT_EQ(file.liquids.at("y"), LiquidDef{});
  EXPECT_EQ(file.liquids.at("z").base, "acid");
  EXPECT_EQ(file.liquids.at("z").dive, true);
  EXPECT_EQ(file.liquids.at("n"), LiquidDef{});
}

// Arena players given as [] read as min 1 with no max, while null leaves players unset. The bounds
// array form [points, height] leaves base at 0. A slot's array form is [arena, at, yaw], and yaw
// defaults to 0.
TEST(ReadArenas, ArenasBoundsPlayersAndSlots) {
  const GameFile file = read_with(
      R"("arenas": {"поле": {"bounds": {"points": [[-45, -45], [45, -45], [45, 45], [-45, 45]], "height": 40, "base": -15}, "players": [], "closed": true, "carry": ["inventory", "team"]},)"
      R"( "пусто": {}, "b": {"bounds": [[[0, 0], [4, 0], [0, 4]], 10], "players": null}},)"
      R"( "slots": [{"arena": "поле", "at": [0, 0, 0]}, ["поле", [0, 0, 0], 90]])");
  const ArenaDef& field = file.arenas.at("поле");
  EXPECT_EQ(field.bounds->points.size(), 4u);
  EXPECT_EQ(field.bounds->height, 40.0F);
  EXPECT_EQ(field.bounds->base, -15.0F);
  EXPECT_EQ(field.players, (ArenaPlayersDef{1, std::nullopt}));
  EXPECT_TRUE(field.closed);
  EXPECT_FALSE(field.open || field.own_world);
  EXPECT_EQ(field.carry, (std::vector<std::string>{"inventory", "team"}));
  EXPECT_EQ(file.arenas.at("пусто"), ArenaDef{});
  EXPECT_EQ(file.arenas.at("b").bounds->base, 0.0F);
  EXPECT_FALSE(file.arenas.at("b").players.has_value());
  EXPECT_EQ(file.slots[0], (SlotDef{"поле", {0, 0, 0}, 0.0F}));
  EXPECT_EQ(file.slots[1].yaw, 90.0F);
}

}  // namespace
}  // namespace vexa_game::file
