/*
 * Declares the record at the root of everything read from a game file and registers its members
 * with the record layer under their JSON key names. Each member maps one-to-one to a key of the
 * top-level JSON object, from the format number and name down to the slot list. The defaulted
 * equality compares every member, so two files compare equal only when every nested record does.
 */
#pragma once

// The game file as read: the top-level record `GameFile` owning every record
// below it. Reading entry: read_game_file.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexa_game/file/arena_def.hpp"
#include "vexa_game/file/character_def.hpp"
#include "vexa_game/file/liquid_def.hpp"
#include "vexa_game/file/object_def.hpp"
#include "vexa_game/file/record_layer.hpp"
#include "vexa_game/file/rig_def.hpp"
#include "vexa_game/file/script_defs.hpp"
#include "vexa_game/file/top_level_defs.hpp"

namespace vexa_game::file {

// Members default to empty or zero. A key absent from the text leaves its member in that state
// unless the record layer requires it.
struct GameFile {
  // The format number of the file as written, read as an unsigned 32-bit value.
  std::uint32_t format = 0;
  std::string name;
  PlayersDef players;
  std::vector<TeamDef> teams;
  std::vector<Vec3> spawn_points;
  std::vector<ObjectDef> objects;
  NameMap<ObjectDef> templates;
  std::vector<SpawnDef> spawn;
  NameMap<ScriptDef> scripts;
  NameMap<PlayerDataDef> player_data;
  NameMap<ActionDef> actions;
  std::optional<std::string> rules;
  std::optional<RoundDef> round;
  InputDef input;
  CharacterDef character;
  NameMap<PoseDef> poses;
  NameMap<RigDef> rigs;
  NameMap<TransformDef> bodies;
  NameMap<LiquidDef> liquids;
  NameMap<ArenaDef> arenas;
  std::vector<SlotDef> slots;
  bool operator==(const GameFile&) const = default;
};

// The field table ties each member pointer to its JSON key. The key names are spelled out and need
// not match the member names.
template <>
struct RecordInfo<GameFile> {
  static constexpr std::string_view name = "GameFile";
  static constexpr auto fields = std::to_array({
      field<&GameFile::format>("format", Presence::required),
      field<&GameFile::name>("name", Presence::required),
      field<&GameFile::players>("players"),
      field<&GameFile::teams>("teams"),
      field<&GameFile::spawn_points>("spawn_points"),
      field<&GameFile::objects>("objects"),
      field<&GameFile::templates>("templates"),
      field<&GameFile::spawn>("spawn"),
      field<&GameFile::scripts>("scripts"),
      field<&GameFile::player_data>("player_data"),
      field<&GameFile::actions>("actions"),
      field<&GameFile::rules>("rules"),
      field<&GameFile::round>("round"),
      field<&GameFile::input>("input"),
      field<&GameFile::character>("character"),
      field<&GameFile::poses>("poses"),
      field<&GameFile::rigs>("rigs"),
      field<&GameFile::bodies>("bodies"),
      field<&GameFile::liquids>("liquids"),
      field<&GameFile::arenas>("arenas"),
      field<&GameFile::slots>("slots"),
  });
};

}  // namespace vexa_game::file
