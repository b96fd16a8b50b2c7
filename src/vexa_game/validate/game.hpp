#pragma once
// The validated, ready-to-run game: what load returns for a game file without
// problems. Read-only after loading; copies share the three landscape members.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa_core/character/pose.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_game/file/game_file.hpp"
#include "vexa_game/landscape/landscape.hpp"
#include "vexa_game/validate/arena.hpp"
#include "vexa_game/validate/game_records.hpp"
#include "vexa_game/validate/object_specs.hpp"

namespace vexa_game::validate {

template <class T>
using ByName = std::map<std::string, T, std::less<>>;

// The landscape of one world with its far and coarse tiers, each shared and
// read-only: copying the handles never copies the scenery.
struct WorldLandscape {
  std::shared_ptr<const landscape::Landscape> landscape;
  std::shared_ptr<const landscape::Landscape> far;
  std::shared_ptr<const std::vector<landscape::LandscapeObject>> coarse;
};

struct Game {
  std::optional<std::size_t> rules;  // the lobby's rules script, an index into `scripts`
  file::PlayersDef players;
  std::optional<file::RoundDef> round;
  file::InputDef input;
  std::string name;
  std::vector<Team> teams;
  std::vector<vexa_core::Vec3> spawn_points;
  std::vector<ObjectSpec> objects;  // the lobby's live objects
  std::shared_ptr<const landscape::Landscape> landscape;  // lobby scenery and every slot copy's scenery
  std::shared_ptr<const landscape::Landscape> far;
  std::shared_ptr<const std::vector<landscape::LandscapeObject>> coarse;
  ByName<ObjectSpec> templates;
  std::vector<Spawn> spawns;
  std::vector<ScriptSpec> scripts;
  std::vector<Action> actions;
  std::vector<std::pair<std::string, file::Visibility>> player_data;
  CharacterLooks looks;
  ByName<vexa_core::character::JointPose> poses;  // radians
  ByName<vexa_core::character::Rig> rigs;
  ByName<BodySpec> bodies;
  ByName<vexa_core::liquid::LiquidParams> liquids;  // "water", "lava", "acid" and the file's own
  ByName<ArenaSpec> arenas;
  std::vector<InstanceSpec> instances;  // one copy per lobby slot, in slot order
  file::GameFile file;                  // as read, scripts inline, object lists trimmed to live objects

  // A world is named by an optional text: none is the lobby world (the lobby
  // and every slot's copy); a name is that arena run as a world of its own.

  std::vector<InstanceSpec> world_instances(std::optional<std::string_view> world) const;
  // The lobby world's handles are the game's own; a named world's landscape and
  // tiers are built anew on every call.
  WorldLandscape world_landscape(std::optional<std::string_view> world) const;
  std::vector<ObjectSpec> instance_objects(const InstanceSpec& copy) const;
  std::vector<vexa_core::Vec3> instance_spawn_points(const InstanceSpec& copy) const;
  std::vector<Spawn> instance_spawns(const InstanceSpec& copy) const;
  std::optional<Bounds> instance_bounds(const InstanceSpec& copy) const;
  // The game's own rig of that name, else the built-in one, else none.
  std::optional<vexa_core::character::Rig> rig_named(std::string_view name) const;
};

}  // namespace vexa_game::validate
