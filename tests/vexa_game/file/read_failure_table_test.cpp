// Every way reading a game file text can fail, as one table of (text, path,
// full message). Columns were counted by hand from the texts: a text written
// as P + fragment starts with the 27 bytes of prefix, so a fragment's k-th
// byte stands in column 27 + k.

#include <gtest/gtest.h>

#include <string>

#include "vexa_game/file/read_game_file.hpp"

namespace vexa_game::file {
namespace {

// Supplies the required format and name keys, so a fragment's own failure is not preceded by a
// missing-field one. It ends with a comma and a space, so a fragment begins at the next key and
// must close the top-level brace itself.
const std::string prefix = R"({"format": 1, "name": "x", )";
// Worked column: in P(R"("colour": 2})") the key's closing quote is the fragment's 8th byte, so it
// stands in column 27 + 8 = 35. That is the column the unknown-field message gives, because an
// unknown key is reported as soon as the key is read.
std::string P(const std::string& fragment) { return prefix + fragment; }

// One table row. Rows share nothing, so their order in cases only sets the order of the generated
// tests.
struct FailureCase {
  // Readable label; after the mapping in the instantiation it also becomes the test's name.
  const char* name;
  // The complete game text handed to read_game_file. It is usually P(fragment) or
  // behavior(fragment), and written out whole for failures that come before or inside the prefix.
  std::string text;
  // Where the reader locates the failure: "teams[0]" is the first team, and "spawn[0].area[1]" is
  // the second point of the first spawner. Inside a behaviour the path stops at the behaviour,
  // except for failures in its type tag or in an ignored key such as the detector's radius.
  std::string path;
  // The full message, ending in its line and column. Columns count bytes, so the 8-byte key "мах"
  // in quotes ends at the fragment's 20th byte and column 47 in "unknown key in multi-byte
  // letters".
  std::string message;
};

const std::string game_file_keys =
    "one of `format`, `name`, `players`, `teams`, `spawn_points`, `objects`, `templates`, `spawn`, `scripts`, "
    "`player_data`, `actions`, `rules`, `round`, `input`, `character`, `poses`, `rigs`, `bodies`, `liquids`, "
    "`arenas`, `slots`";
// The expected-type list for an unknown or differently cased behaviour tag. Matching is
// case-sensitive, as "Door" shows. The tag is judged even when an unknown key comes before it, so
// "behaviour unknown key before an unknown type" reports the type.
const std::string behavior_types =
    "one of `moving_platform`, `collectible`, `pressure_plate`, `door`, `button`, `item`, `detector`, `vehicle`, "
    "`kill_zone`, `jump_pad`, `launcher`";

// Places a fragment as the only behaviour of the only object, five levels deep. The 27 prefix
// bytes plus `"objects": [{"behaviors": [` make 54, so the fragment's k-th byte is column 54 + k.
// A failure met inside keeps its own column: the closing brace of `{}` is 56 in "behaviour without
// type". A missing key is found only when the list ends: the door lacking duration is 42 bytes,
// ending at 96, and its message gives 97, the `]` after it.
std::string behavior(const std::string& json) { return P(R"("objects": [{"behaviors": [)" + json + "]}]}"); }

// Gives the detector a radius of `brackets` nested opening brackets followed by as many closing
// ones. The 54 + 31 = 85 bytes before the first bracket put the last opening bracket, for 123, at
// column 85 + 123 = 208. That is where the nesting-limit row reports the failure, before any
// closing bracket is read.
std::string nested_radius(int brackets) {
  // The brackets are balanced, so depth is the only thing that can make this text fail.
  return behavior(R"({"type": "detector", "radius": )" + std::string(brackets, '[') + std::string(brackets, ']') + "}");
}

// Paths join keys with dots and list elements with [i], and "." is the top-level record. A key
// joins the path only once its colon is read: "end of text after a key" stays at ".", while "after
// a colon" gives "format". A trailing "?" marks a failure met where the next key was due. Columns
// count the bytes read on the current line, so a line feed resets them and a carriage return takes
// a column: the 5 in "carriage return is an ordinary column" is the 24th byte.
const FailureCase cases[] = {
    // Where reading starts and what may stand before the top-level record.
    {"empty text", "", ".", "EOF while parsing a value at line 1 column 0"},
    {"byte order mark", "\xEF\xBB\xBF{}", ".", "expected value at line 1 column 1"},
    {"blanks only", "  \n ", ".", "EOF while parsing a value at line 2 column 1"},
    {"top level not a record", "5", ".", "invalid type: integer `5`, expected struct GameFile at line 1 column 1"},
    {"top level string", R"("game")", ".",
     "invalid type: string \"game\", expected struct GameFile at line 1 column 6"},

    // Record form failures.
    {"missing format", R"({"name": "x"})", ".", "missing field `format` at line 1 column 13"},
    {"missing format before name", "{}", ".", "missing field `format` at line 1 column 2"},
    {"unknown top-level key", P(R"("colour": 2})"), "colour",
     "unknown field `colour`, expected " + game_file_keys + " at line 1 column 35"},
    {"top-level key with other case", P(R"("Name": 1})"), "Name",
     "unknown field `Name`, expected " + game_file_keys + " at line 1 column 33"},
    {"unknown key with escapes is decoded", P(R"("pl\u0061yers2": 1})"), "players2",
     "unknown field `players2`, expected " + game_file_keys + " at line 1 column 42"},
    {"unknown key in multi-byte letters", P(R"("players": {"мах": 1}})"), "players.мах",
     "unknown field `мах`, expected one of `min`, `max`, `collide`, `inventory_slots`, `touch_radius`, `health` "
     "at line 1 column 47"},
    {"duplicate record key", P(R"("players": {"min": 1, "min": 2}})"), "players",
     "duplicate field `min` at line 1 column 54"},
    {"duplicate key placed after blanks before the colon", P(R"("players": {"min": 1, "min"  : 2}})"), "players",
     "duplicate field `min` at line 1 column 56"},
    {"missing team colour", P(R"("teams": [{"name": "red"}]})"), "teams[0]",
     "missing field `color` at line 1 column 52"},
    {"array-form game file too short", "[1]", ".",
     "invalid length 1, expected struct GameFile with 21 elements at line 1 column 3"},
    {"array-form team too short", P(R"("teams": [["red"]]})"), "teams[0]",
     "invalid length 1, expected struct TeamDef with 2 elements at line 1 column 44"},
    {"array-form rig part names its missing size", P(R"("rigs": {"r": {"parts": [["a", "body", "sphere"]]}}})"),
     "rigs.r.parts[0]", "invalid length 3, expected struct RigPartDef with 8 elements at line 1 column 75"},
    {"array-form record too long", P(R"("poses": {"p": [0, 0, 0, 0, 0, 0, 0, 0, 0]}})"), "poses.p",
     "trailing characters at line 1 column 68"},
    {"null for a record", P(R"("players": null})"), "players",
     "invalid type: null, expected struct PlayersDef at line 1 column 42"},
    {"array for a scalar placed before its bracket", P(R"("name2": 1, "format": [1]})"), "name2",
     "unknown field `name2`, expected " + game_file_keys + " at line 1 column 34"},
    {"object where text is due", P(R"("rules": {}})"), "rules",
     "invalid type: map, expected a string at line 1 column 36"},

    // Declared value types.
    {"fraction for u32", P(R"("players": {"max": 8.0}})"), "players.max",
     "invalid type: floating point `8.0`, expected u32 at line 1 column 49"},
    {"negative for u32", P(R"("players": {"max": -1}})"), "players.max",
     "invalid value: integer `-1`, expected u32 at line 1 column 48"},
    {"string for u32", P(R"("players": {"max": "8"}})"), "players.max",
     "invalid type: string \"8\", expected u32 at line 1 column 49"},
    {"minus zero for u32", P(R"("players": {"max": -0}})"), "players.max",
     "invalid type: floating point `-0.0`, expected u32 at line 1 column 48"},
    {"exponent for u32", P(R"("players": {"max": 1e3}})"), "players.max",
     "invalid type: floating point `1000.0`, expected u32 at line 1 column 49"},
    {"whole number of six digits stays plain", P(R"("players": {"max": 100000.0}})"), "players.max",
     "invalid type: floating point `100000.0`, expected u32 at line 1 column 54"},
    {"small fraction stays plain", P(R"("players": {"max": 0.0001}})"), "players.max",
     "invalid type: floating point `0.0001`, expected u32 at line 1 column 52"},
    {"u32 one above range", P(R"("players": {"max": 4294967296}})"), "players.max",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 56"},
    {"i32 above range", P(R"("round": {"score_limit": 3000000000}})"), "round.score_limit",
     "invalid value: integer `3000000000`, expected i32 at line 1 column 62"},
    {"i32 below range", P(R"("round": {"score_limit": -2147483649}})"), "round.score_limit",
     "invalid value: integer `-2147483649`, expected i32 at line 1 column 63"},
    {"boolean for f32", P(R"("players": {"touch_radius": true}})"), "players.touch_radius",
     "invalid type: boolean `true`, expected f32 at line 1 column 59"},
    {"number for boolean", P(R"("players": {"collide": 1}})"), "players.collide",
     "invalid type: integer `1`, expected a boolean at line 1 column 51"},
    {"refused string is shown escaped", P("\"players\": {\"max\": \"a\\tb\\\"\\u0001\"}}"), "players.max",
     "invalid type: string \"a\\tb\\\"\\u{1}\", expected u32 at line 1 column 60"},
    {"null for a list", P(R"("teams": null})"), "teams", "invalid type: null, expected a sequence at line 1 column 40"},
    {"list for a map", P(R"("templates": []})"), "templates",
     "invalid type: sequence, expected a map at line 1 column 40"},
    {"fixed array too short", P(R"("spawn_points": [[1, 2]]})"), "spawn_points[0]",
     "invalid length 2, expected an array of length 3 at line 1 column 50"},
    {"fixed array too long", P(R"("spawn_points": [[1, 2, 3, 4]]})"), "spawn_points[0]",
     "trailing characters at line 1 column 55"},
    {"trailing comma in a list", P(R"("spawn_points": [[1, 2, 3],]})"), "spawn_points",
     "trailing comma at line 1 column 55"},
    {"second point of a spawner too short",
     P(R"("spawn": [{"template": "cube", "count": 3, "area": [[0, 0, 0], [1, 1]]}]})"), "spawn[0].area[1]",
     "invalid length 2, expected an array of length 3 at line 1 column 96"},
    {"number beyond the double range", P(R"("players": {"touch_radius": 1e400}})"), "players.touch_radius",
     "number out of range at line 1 column 60"},
    {"float part size two numbers", P(R"("character": {"parts": {"head": {"size": [1, 2]}}}})"),
     "character.parts.head.size", "invalid length 2, expected an array of length 3 at line 1 column 74"},
    {"null for a part override", P(R"("character": {"parts": {"head": null}}})"), "character.parts.head",
     "invalid type: null, expected struct PartDef at line 1 column 63"},
    {"collider as one number", P(R"("bodies": {"b": {"kind": "car", "collider": 1}}})"), "bodies.b.collider",
     "invalid type: integer `1`, expected a sequence at line 1 column 72"},
    {"look as text", P(R"("liquids": {"l": {"look": "blue"}}})"), "liquids.l.look",
     "invalid type: string \"blue\", expected struct LiquidLookDef at line 1 column 59"},

    {"script without side", P(R"j("scripts": {"x": {"source": "print(1)"}}})j"), "scripts.x",
     "missing field `side` at line 1 column 66"},
    {"empty array-form script", P(R"("scripts": {"x": []}})"), "scripts.x",
     "invalid length 0, expected struct ScriptDef with 3 elements at line 1 column 46"},
    {"boundary without points", P(R"("arenas": {"поле": {"bounds": {"height": 40}}}})"), "arenas.поле.bounds",
     "missing field `points` at line 1 column 75"},
    {"boundary without height", P(R"("arenas": {"a": {"bounds": {"points": [[0, 0], [4, 0], [0, 4]]}}}})"),
     "arenas.a.bounds", "missing field `height` at line 1 column 90"},
    {"array-form boundary without height", P(R"("arenas": {"a": {"bounds": [[[0, 0], [4, 0], [0, 4]]]}}})"),
     "arenas.a.bounds", "invalid length 1, expected struct BoundsDef with 3 elements at line 1 column 80"},
    {"arena player maximum negative", P(R"("arenas": {"a": {"players": {"max": -1}}}})"), "arenas.a.players.max",
     "invalid value: integer `-1`, expected u32 at line 1 column 65"},
    {"arena switch as a number", P(R"("arenas": {"a": {"closed": 1}}})"), "arenas.a.closed",
     "invalid type: integer `1`, expected a boolean at line 1 column 55"},
    {"slot without arena", P(R"("slots": [{"at": [0, 0, 0]}]})"), "slots[0]",
     "missing field `arena` at line 1 column 54"},
    {"body without kind", P(R"("bodies": {"b": {}}})"), "bodies.b", "missing field `kind` at line 1 column 45"},
    {"empty array-form body", P(R"("bodies": {"b": []}})"), "bodies.b",
     "invalid length 0, expected struct TransformDef with 9 elements at line 1 column 45"},
    {"rig part without size", P(R"("rigs": {"r": {"parts": [{"name": "тело"}]}}})"), "rigs.r.parts[0]",
     "missing field `size` at line 1 column 72"},
    {"null pose value", P(R"("poses": {"p": {"sink": null}}})"), "poses.p.sink",
     "invalid type: null, expected f32 at line 1 column 55"},
    {"liquid swim as text", P(R"("liquids": {"l": {"swim": "yes"}}})"), "liquids.l.swim",
     "invalid type: string \"yes\", expected a boolean at line 1 column 58"},
    {"array-form liquid too long",
     P(R"("liquids": {"l": [null, null, null, null, null, null, null, null, null, null, null]}})"), "liquids.l",
     "trailing characters at line 1 column 106"},

    // Enumerations.
    {"unknown enumeration name", P(R"("scripts": {"a": {"side": "Server"}}})"), "scripts.a.side",
     "unknown variant `Server`, expected `server` or `client` at line 1 column 61"},
    {"number for an enumeration", P(R"("scripts": {"a": {"side": 1}}})"), "scripts.a.side",
     "expected value at line 1 column 54"},
    {"null for a body", P(R"("objects": [{"body": null}]})"), "objects[0].body", "expected value at line 1 column 49"},
    {"enumeration object with a value", P(R"("scripts": {"a": {"side": {"server": 1}}}})"), "scripts.a.side.server",
     "invalid type: integer `1`, expected unit at line 1 column 65"},
    {"empty enumeration object", P(R"("scripts": {"a": {"side": {}}}})"), "scripts.a.side",
     "expected value at line 1 column 55"},
    {"enumeration object with a second key", P(R"("scripts": {"a": {"side": {"server": null, "x": null}}}})"),
     "scripts.a.side", "expected value at line 1 column 69"},
    {"unknown name in a list of enumerations", P(R"("actions": {"say": {"args": ["string", "text"]}}})"),
     "actions.say.args[1]", "unknown variant `text`, expected one of `number`, `bool`, `string` at line 1 column 72"},
    {"unknown visibility", P(R"("player_data": {"prize": {"visible_to": "friends"}}})"), "player_data.prize.visible_to",
     "unknown variant `friends`, expected one of `all`, `team`, `owner` at line 1 column 76"},
    {"controls", P(R"("input": {"controls": "mouse"}})"), "input.controls",
     "unknown variant `mouse`, expected `action` or `cursor` at line 1 column 56"},

    // Materials.
    {"custom material bad roughness", P(R"("objects": [{"material": {"roughness": true}}]})"),
     "objects[0].material.roughness", "invalid type: boolean `true`, expected f32 at line 1 column 70"},
    {"custom material unknown key", P(R"("objects": [{"material": {"color": "#ffd700"}}]})"),
     "objects[0].material.color",
     "unknown field `color`, expected one of `roughness`, `metallic`, `emissive`, `checker` at line 1 column 60"},
    {"material as an array", P(R"("objects": [{"material": [0.5, 0, 0, false]}]})"), "objects[0].material",
     "invalid type: sequence, expected a material preset name or an object with roughness, metallic, emissive, "
     "checker at line 1 column 53"},
    {"material as null", P(R"("objects": [{"material": null}]})"), "objects[0].material",
     "invalid type: null, expected a material preset name or an object with roughness, metallic, emissive, "
     "checker at line 1 column 56"},

    // Syntax, with the position rules: a character looked at versus bytes read.
    {"missing comma between members", P(R"("players": {"min": 1 "max": 2}})"), "players.?",
     "expected `,` or `}` at line 1 column 49"},
    {"missing colon", P(R"("players" {}})"), ".", "expected `:` at line 1 column 38"},
    {"trailing comma in the top-level object", R"({"format": 1, "name": "x",})", "?",
     "trailing comma at line 1 column 27"},
    {"key that is not a string", R"({"format": 1, 5: 1})", "?", "key must be a string at line 1 column 15"},
    {"missing comma between elements", P(R"("spawn_points": [[1, 2, 3] [1, 2, 3]]})"), "spawn_points",
     "expected `,` or `]` at line 1 column 55"},
    {"end of text inside an object", R"({"format": 1)", "?", "EOF while parsing an object at line 1 column 12"},
    {"end of text after a key", R"({"format")", ".", "EOF while parsing an object at line 1 column 9"},
    {"end of text after a colon", R"({"format":)", "format", "EOF while parsing a value at line 1 column 10"},
    {"end of text after a comma", R"({"format": 1,)", "?", "EOF while parsing a value at line 1 column 13"},
    {"end of text inside a list", P(R"("teams": [)"), "teams", "EOF while parsing a list at line 1 column 37"},
    {"end of text inside a string", R"({"name": "abc)", "name", "EOF while parsing a string at line 1 column 13"},
    {"second leading zero", P(R"("players": {"max": 01}})"), "players.max", "invalid number at line 1 column 48"},
    {"minus without digits", P(R"("players": {"max": -x}})"), "players.max", "invalid number at line 1 column 48"},
    {"point without digits", P(R"("players": {"touch_radius": 1.x}})"), "players.touch_radius",
     "invalid number at line 1 column 57"},
    {"exponent without digits", P(R"("players": {"touch_radius": 1ex}})"), "players.touch_radius",
     "invalid number at line 1 column 58"},
    {"broken literal", P(R"("players": {"collide": tru}})"), "players.collide", "expected ident at line 1 column 54"},
    {"literal cut by the end", P(R"("players": {"collide": tr)"), "players.collide",
     "EOF while parsing a value at line 1 column 52"},
    {"control character in a string", P("\"rules\": \"a\tb\"}"), "rules",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 39"},
    {"line feed in a key string", P("\"na\nme\": 1}"), "?",
     "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"invalid escape", P(R"("rules": "a\qb"})"), "rules", "invalid escape at line 1 column 40"},
    {"short unicode escape", P(R"("rules": "\u12"})"), "rules", "invalid escape at line 1 column 43"},
    {"lone trailing surrogate", P(R"("rules": "\udc00"})"), "rules",
     "lone leading surrogate in hex escape at line 1 column 43"},
    {"leading surrogate without a second escape", P(R"("rules": "\ud800x"})"), "rules",
     "unexpected end of hex escape at line 1 column 44"},
    {"leading surrogate before a non-surrogate", P(R"("rules": "\ud800\u0041"})"), "rules",
     "lone leading surrogate in hex escape at line 1 column 49"},
    {"carriage return is an ordinary column", "{\"format\": 1\r, \"name\": 5}", "name",
     "invalid type: integer `5`, expected a string at line 1 column 24"},
    {"line feed starts a new line", "{\r\n\"format\": 1,\r\n\"name\": 2}", "name",
     "invalid type: integer `2`, expected a string at line 3 column 9"},
    {"character that starts no value", P(R"("rules": @})"), "rules", "expected value at line 1 column 37"},

    // Behaviours and the other tagged records: stage 1 keeps the position where the
    // failure is met, stage 2 the position where the behaviour list stops.
    {"behaviour without type", behavior("{}"), "objects[0].behaviors[0]", "missing field `type` at line 1 column 56"},
    {"behaviour type twice", behavior(R"({"type": "kill_zone", "type": "door"})"), "objects[0].behaviors[0]",
     "duplicate field `type` at line 1 column 82"},
    {"behaviour type not a string", behavior(R"({"type": 3})"), "objects[0].behaviors[0].type",
     "invalid type: integer `3`, expected variant identifier at line 1 column 64"},
    {"behaviour type with other case", behavior(R"({"type": "Door"})"), "objects[0].behaviors[0].type",
     "unknown variant `Door`, expected " + behavior_types + " at line 1 column 69"},
    {"behaviour as a string", behavior(R"("door")"), "objects[0].behaviors[0]",
     "invalid type: string \"door\", expected internally tagged enum BehaviorDef at line 1 column 60"},
    {"behaviour unknown key before an unknown type", behavior(R"({"x": 1, "type": "nope"})"),
     "objects[0].behaviors[0].type", "unknown variant `nope`, expected " + behavior_types + " at line 1 column 77"},
    {"array-form behaviour without tag", behavior("[]"), "objects[0].behaviors[0]",
     "missing field `type` at line 1 column 56"},
    {"array-form tag not a string", behavior("[1]"), "objects[0].behaviors[0][0]",
     "invalid type: integer `1`, expected variant identifier at line 1 column 56"},
    {"missing key, last behaviour", behavior(R"({"type": "door", "open_offset": [0, 4, 0]})"),
     "objects[0].behaviors[0]", "missing field `duration` at line 1 column 97"},
    {"missing key, behaviour followed by another", behavior(R"({"type": "jump_pad"}, {"type": "kill_zone"})"),
     "objects[0].behaviors[0]", "missing field `speed` at line 1 column 76"},
    {"first missing key in key order", behavior(R"({"type": "launcher"})"), "objects[0].behaviors[0]",
     "missing field `arena` at line 1 column 75"},
    {"unknown key of a variant", behavior(R"({"type": "moving_platform", "to": [1, 2, 3], "period": 8, "speed": 2})"),
     "objects[0].behaviors[0]", "unknown field `speed`, expected `to` or `period` at line 1 column 124"},
    {"unknown key of a jump pad", behavior(R"({"type": "jump_pad", "height": 2})"), "objects[0].behaviors[0]",
     "unknown field `height`, expected `speed` at line 1 column 88"},
    {"fraction for a score", behavior(R"({"type": "collectible", "score": 1.5})"), "objects[0].behaviors[0]",
     "invalid type: floating point `1.5`, expected i32 at line 1 column 92"},
    {"buffered point too long", behavior(R"({"type": "moving_platform", "to": [1, 2, 3, 4], "period": 2})"),
     "objects[0].behaviors[0]", "invalid length 4, expected 3 elements in sequence at line 1 column 115"},
    {"buffered point too short", behavior(R"({"type": "door", "open_offset": [0, 4], "duration": 1})"),
     "objects[0].behaviors[0]", "invalid length 2, expected an array of length 3 at line 1 column 109"},
    {"array-form variant too short", behavior(R"(["door", [0, 4, 0]])"), "objects[0].behaviors[0]",
     "invalid length 1, expected struct variant BehaviorDef::Door with 2 elements at line 1 column 74"},
    {"array-form pressure plate", behavior(R"(["pressure_plate"])"), "objects[0].behaviors[0]",
     "invalid length 1, expected struct variant BehaviorDef::PressurePlate with 2 elements at line 1 column 73"},
    {"array-form variant too long", behavior(R"(["jump_pad", 12, 3])"), "objects[0].behaviors[0]",
     "invalid length 2, expected 1 element in sequence at line 1 column 74"},
    {"array-form unit variant with content", behavior(R"(["kill_zone", 1])"), "objects[0].behaviors[0]",
     "invalid length 1, expected 0 elements in sequence at line 1 column 71"},
    {"syntax failure inside an ignored key", behavior(R"({"type": "detector", "radius": [1,})"),
     "objects[0].behaviors[0].radius", "expected value at line 1 column 89"},
    {"start rule as a string", behavior(R"({"type": "launcher", "arena": "a", "start": "after"})"),
     "objects[0].behaviors[0]",
     "invalid type: string \"after\", expected internally tagged enum StartDef at line 1 column 107"},
    {"start rule index out of range",
     behavior(R"({"type": "launcher", "arena": "a", "start": {"type": 3, "seconds": 30}})"), "objects[0].behaviors[0]",
     "invalid value: integer `3`, expected variant index 0 <= i < 3 at line 1 column 126"},
    {"start rule index negative",
     behavior(R"({"type": "launcher", "arena": "a", "start": {"type": -1, "seconds": 30}})"), "objects[0].behaviors[0]",
     "invalid type: integer `-1`, expected variant identifier at line 1 column 127"},
    {"start rule without its key", behavior(R"({"type": "launcher", "arena": "a", "start": {"type": "button"}})"),
     "objects[0].behaviors[0]", "missing field `object` at line 1 column 118"},
    {"start rule with a foreign key",
     behavior(R"({"type": "launcher", "arena": "a", "start": {"type": "every", "object": "x"}})"),
     "objects[0].behaviors[0]", "unknown field `object`, expected `seconds` at line 1 column 132"},
    {"start rule without type", behavior(R"({"type": "launcher", "arena": "a", "start": {"seconds": 1}})"),
     "objects[0].behaviors[0]", "missing field `type` at line 1 column 114"},
    {"array-form start rule too short", behavior(R"({"type": "launcher", "arena": "a", "start": ["after"]})"),
     "objects[0].behaviors[0]",
     "invalid length 0, expected struct variant StartDef::After with 1 element at line 1 column 109"},
    {"seat without offset", behavior(R"({"type": "vehicle", "kind": "car", "seats": [{"driver": true}]})"),
     "objects[0].behaviors[0]", "missing field `offset` at line 1 column 118"},
    {"seat with a foreign key",
     behavior(R"({"type": "vehicle", "kind": "car", "seats": [{"offset": [0, 0, 0], "x": 1}]})"),
     "objects[0].behaviors[0]", "unknown field `x`, expected `offset` or `driver` at line 1 column 131"},
    {"seat driver not a boolean", behavior(R"({"type": "vehicle", "kind": "car", "seats": [[[0, 0, 0], 1]]})"),
     "objects[0].behaviors[0]", "invalid type: integer `1`, expected a boolean at line 1 column 116"},
    {"seats not a list", behavior(R"({"type": "vehicle", "kind": "car", "seats": {}})"), "objects[0].behaviors[0]",
     "invalid type: map, expected a sequence at line 1 column 102"},
    {"seat as a number", behavior(R"({"type": "vehicle", "kind": "car", "seats": [1]})"), "objects[0].behaviors[0]",
     "invalid type: integer `1`, expected struct SeatDef at line 1 column 103"},
    {"array-form seat too short", behavior(R"({"type": "vehicle", "kind": "car", "seats": [[]]})"),
     "objects[0].behaviors[0]", "invalid length 0, expected struct SeatDef with 2 elements at line 1 column 104"},
    {"pickup as an empty object", behavior(R"({"type": "item", "kind": "k", "pickup": {}})"), "objects[0].behaviors[0]",
     "invalid value: map, expected map with a single key at line 1 column 98"},
    {"pickup with two names", behavior(R"({"type": "item", "kind": "k", "pickup": {"use": null, "touch": null}})"),
     "objects[0].behaviors[0]", "invalid value: map, expected map with a single key at line 1 column 124"},
    {"pickup as a number", behavior(R"({"type": "item", "kind": "k", "pickup": 1})"), "objects[0].behaviors[0]",
     "invalid type: integer `1`, expected string or map at line 1 column 97"},
    {"pickup name with content", behavior(R"({"type": "item", "kind": "k", "pickup": {"touch": 1}})"),
     "objects[0].behaviors[0]", "invalid type: integer `1`, expected unit at line 1 column 108"},
    {"score target with other case", behavior(R"({"type": "collectible", "score_to": "Team"})"),
     "objects[0].behaviors[0]", "unknown variant `Team`, expected `player` or `team` at line 1 column 98"},

    // The nesting limit: the behaviour stands five levels deep, so its ignored
    // key may open 122 more levels but not 123.
    {"nesting limit", nested_radius(123), "objects[0].behaviors[0].radius",
     "recursion limit exceeded at line 1 column 208"},
};

// An empty fixture: the parameter is one FailureCase, and gtest runs GivesPathAndMessage once for
// each row of cases.
class ReadFailureTable : public testing::TestWithParam<FailureCase> {};

// Every row must fail to read, and then the path and the full message must both match exactly. Any
// change in wording, position or location breaks the rows that show it.
TEST_P(ReadFailureTable, GivesPathAndMessage) {
  // A reference into the static cases array, which lives for the whole run.
  const FailureCase& c = GetParam();
  // The whole text is read in one call with nothing trimmed, so leading bytes reach the reader as
  // written. For example, the byte-order-mark row fails at column 1, on the first byte.
  const auto result = read_game_file(c.text);
  // ASSERT ends the row on a successful read, so error() below is reached only when the result
  // holds an error. The text is printed to identify the row.
  ASSERT_FALSE(result.has_value()) << "text read without failure: " << c.text;
  // Path and message are separate EXPECTs, so a row that is wrong in both reports both mismatches
  // at once.
  EXPECT_EQ(result.error().path, c.path) << c.text;
  EXPECT_EQ(result.error().message, c.message) << c.text;
}

// Instantiates one test per table row, named from the row's label by the lambda below. gtest
// accepts only letters, digits and underscores in these names and refuses duplicates, so the
// labels must stay distinct after the mapping.
INSTANTIATE_TEST_SUITE_P(Reader, ReadFailureTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           std::string name;
                           // Each byte that is not a letter or digit turns into an underscore, so
                           // "array-form team too short" becomes array_form_team_too_short.
                           for (const char c : std::string(info.param.name)) {
                             // The cast to unsigned char keeps each byte in the range std::isalnum
                             // accepts. A plain char above 127 may be negative, and isalnum on a
                             // negative value other than EOF is undefined.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// The counterpart to the "nesting limit" row: 122 extra levels, 127 in all with the five around
// the behaviour, still read. The limit therefore sits exactly between 122 and 123.
TEST(ReadNesting, DeepestAllowedLevelReads) { EXPECT_TRUE(read_game_file(nested_radius(122)).has_value()); }

}  // namespace
}  // namespace vexa_game::file
