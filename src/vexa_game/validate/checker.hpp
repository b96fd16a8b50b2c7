#pragma once
// The state of one validation: the problems found so far and the limits a game
// is measured against, with every check as an operation of it. No check stops
// the validation or throws: each records its problem and returns a usable value
// so that the checks after it go on.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexa_core/character/names.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_game/file/game_file.hpp"
#include "vexa_game/landscape/landscape.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_game/validate/problem.hpp"

namespace vexa_game::validate {

// Given the path of a script file as written in the game file: its text, or an
// error text that becomes a problem of the script.
using ScriptResolver = std::function<std::expected<std::string, std::string>(std::string_view path)>;

// The tables of the game that object checks refer to by name.
struct GameTables {
  const ByName<vexa_core::character::Rig>& rigs;
  const ByName<vexa_core::liquid::LiquidParams>& liquids;
  const ByName<std::size_t>& script_positions;  // script name -> index into `scripts`
  const std::vector<ScriptSpec>& scripts;
  const file::NameMap<file::ArenaDef>& arenas;  // as read; launch zones look arenas up here
};

// What the checks of one object are given besides its definition.
struct ObjectContext {
  GameTables tables;
  // Trimmed names of the objects of this list and their positions; the views
  // point into the definitions. Empty for templates.
  std::unordered_map<std::string_view, std::size_t> names;
  std::vector<std::optional<std::size_t>> live;  // per position: the live index, none for scenery
  std::vector<bool> doors;                       // per position: has a door behaviour
  std::uint32_t player_limit = 0;
  bool in_arena = false;
};

// One checked object of a list.
struct CheckedObject {
  ObjectSpec spec;
  bool scenery = false;
};

// What the steps of one validation build, handed from each step to the next.
struct GameBuild {
  Game game;
  ByName<std::size_t> script_positions;
  landscape::Landscape lobby_landscape;
};

struct Checker {
  std::vector<Problem> problems;
  std::uint64_t max_live_objects = 20'000;
  std::uint64_t max_landscape_objects = 2'000'000;
  std::uint64_t max_dynamic_bodies = 200;
  std::uint64_t max_lights = 16;
  std::uint64_t max_script_bytes = 65'536;
  std::uint64_t max_total_script_bytes = 262'144;
  std::uint32_t max_players = 32;

  void fail(std::string_view path, std::string message);
  void fail(std::string_view path, std::string_view message) { fail(path, std::string(message)); }
  void fail(std::string_view path, const char* message) { fail(path, std::string(message)); }

  // Validates a whole game file in a fixed order of steps and always returns a
  // complete game; it is only usable when no problem was recorded. The scripts
  // step replaces each script's file reference by the text read.
  Game game(file::GameFile& file, const ScriptResolver& resolver);

  // Single values: a refused value is recorded and replaced.
  vexa_core::Vec3 point(std::string_view path, vexa_core::Vec3 value);
  vexa_core::Rgb color(std::string_view path, std::string_view text);
  vexa_core::world::Material material(std::string_view path, const file::MaterialDef& material);

  void round(std::string_view prefix, const file::RoundDef& round);

  vexa_core::character::Rig rig_named(std::string_view path, std::string_view name,
                                      const ByName<vexa_core::character::Rig>& rigs);
  void character_parts(std::string_view prefix, const file::NameMap<file::PartDef>& overrides,
                       std::vector<vexa_core::character::RigPart>& parts);
  vexa_core::character::Face face(std::string_view path, std::string_view name);

  ObjectSpec object(std::string_view path, const file::ObjectDef& object, const ObjectContext& context);
  // Kinds already seen on the object, by the index of the game file's variant.
  using SeenKinds = std::bitset<11>;
  Behavior behavior(std::string_view path, const file::BehaviorDef& behavior, const file::ObjectDef& object,
                    const ObjectContext& context, SeenKinds& seen);
  std::size_t activates(std::string_view path, std::string_view name, const ObjectContext& context);

  std::vector<CheckedObject> objects(std::string_view path, const std::vector<file::ObjectDef>& objects,
                                     const GameTables& tables, std::uint32_t player_limit, bool in_arena);
  // The same checks, handing each checked object to `take` in list order instead
  // of collecting them: a list of scenery goes straight into its landscape.
  void check_objects(std::string_view path, const std::vector<file::ObjectDef>& objects, const GameTables& tables,
                     std::uint32_t player_limit, bool in_arena, const std::function<void(CheckedObject&&)>& take);
  std::vector<Spawn> spawns(std::string_view path, const std::vector<file::SpawnDef>& spawns,
                            const ByName<ObjectSpec>& templates);

  // The steps of `game`, in their order.
  void check_header(const file::GameFile& file);                                    // 1
  void check_players(const file::GameFile& file);                                   // 2
  void check_lobby_round(const file::GameFile& file);                               // 3
  void check_rigs(const file::GameFile& file, GameBuild& build);                    // 4
  void check_liquids(const file::GameFile& file, GameBuild& build);                 // 5
  void check_bodies(const file::GameFile& file, GameBuild& build);                  // 6
  void check_character(const file::GameFile& file, GameBuild& build);               // 7
  void check_poses(const file::GameFile& file, GameBuild& build);                   // 8
  void check_teams(const file::GameFile& file, GameBuild& build);                   // 9
  void check_spawn_points(const file::GameFile& file, GameBuild& build);            // 10
  void check_scripts(file::GameFile& file, const ScriptResolver& resolver, GameBuild& build);  // 11
  void check_rules(const file::GameFile& file, GameBuild& build);                   // 12
  void check_actions(const file::GameFile& file, GameBuild& build);                 // 13
  void check_player_data(const file::GameFile& file, GameBuild& build);             // 14
  void check_lobby_objects(const file::GameFile& file, GameBuild& build);           // 15
  void check_templates(const file::GameFile& file, GameBuild& build);               // 16
  void check_lobby_spawns(const file::GameFile& file, GameBuild& build);            // 17
  void check_arenas(const file::GameFile& file, GameBuild& build);                  // 18
  void check_slots(const file::GameFile& file, GameBuild& build);                   // 19
  void check_totals(GameBuild& build);                                              // 20
  // 21, the tiers and the assembly, closes `game`.

  // A rules reference (the lobby's or an arena's): the script's index, or none.
  std::optional<std::size_t> rules_script(std::string_view path, std::string_view name, const GameBuild& build);

 private:
  GameTables tables(const file::GameFile& file, const GameBuild& build) const;
};

// The live definitions of a list, in order, each with its id filled in (its own
// id, else its position in the list as written).
std::vector<file::ObjectDef> trim_objects(std::vector<file::ObjectDef> objects);

// An object definition is live when the simulation must run it; the rest is
// scenery, held by the landscape.
bool is_live(const file::ObjectDef& object);

// A scenery object as the landscape holds it.
landscape::LandscapeObject to_landscape_object(const ObjectSpec& spec);

}  // namespace vexa_game::validate
