/*
 * Declares the plain records for arenas, their bounds and player limits, and the lobby slots that
 * place arena copies, with a RecordInfo specialisation for each that lists its file keys against
 * its members. Keys marked Presence::required must appear in the file; the others keep the
 * member's default initialiser when left out. Defaulted equality lets whole records be compared
 * member by member.
 */
#pragma once

// Arenas (where matches are played) and the lobby's slots that hold their copies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexa_game/file/object_def.hpp"
#include "vexa_game/file/record_layer.hpp"
#include "vexa_game/file/top_level_defs.hpp"

namespace vexa_game::file {

// A polygon of [x, z] corners extruded from `base` up by `height`.
struct BoundsDef {
  std::vector<Point2> points;
  float height = 0.0F;
  float base = 0.0F;
  bool operator==(const BoundsDef&) const = default;
};

struct ArenaPlayersDef {
  // Left out, "min" stays 1; a left-out "max" stays empty.
  std::uint32_t min = 1;
  std::optional<std::uint32_t> max;
  bool operator==(const ArenaPlayersDef&) const = default;
};

struct ArenaDef {
  std::vector<ObjectDef> objects;
  std::vector<Vec3> spawn_points;
  std::vector<SpawnDef> spawn;
  std::optional<BoundsDef> bounds;
  std::optional<ArenaPlayersDef> players;
  std::optional<RoundDef> round;
  std::optional<std::string> rules;
  bool own_world = false;
  bool closed = false;
  bool open = false;
  std::vector<std::string> carry;
  bool operator==(const ArenaDef&) const = default;
};

struct SlotDef {
  std::string arena;
  Vec3 at{};
  float yaw = 0.0F;  // degrees about the vertical axis
  bool operator==(const SlotDef&) const = default;
};

template <>
struct RecordInfo<BoundsDef> {
  static constexpr std::string_view name = "BoundsDef";
  // A bounds entry needs "points" and "height"; "base" may be left out and then stays 0.
  static constexpr auto fields = std::to_array({
      field<&BoundsDef::points>("points", Presence::required),
      field<&BoundsDef::height>("height", Presence::required),
      field<&BoundsDef::base>("base"),
  });
};

template <>
struct RecordInfo<ArenaPlayersDef> {
  static constexpr std::string_view name = "ArenaPlayersDef";
  // Neither key is marked required, so an empty players entry keeps min 1 and no max.
  static constexpr auto fields = std::to_array({
      field<&ArenaPlayersDef::min>("min"),
      field<&ArenaPlayersDef::max>("max"),
  });
};

template <>
struct RecordInfo<ArenaDef> {
  static constexpr std::string_view name = "ArenaDef";
  // No key of an arena is marked required, so an empty object reads as an arena made entirely of
  // member defaults.
  static constexpr auto fields = std::to_array({
      field<&ArenaDef::objects>("objects"),
      field<&ArenaDef::spawn_points>("spawn_points"),
      field<&ArenaDef::spawn>("spawn"),
      field<&ArenaDef::bounds>("bounds"),
      field<&ArenaDef::players>("players"),
      field<&ArenaDef::round>("round"),
      field<&ArenaDef::rules>("rules"),
      field<&ArenaDef::own_world>("own_world"),
      field<&ArenaDef::closed>("closed"),
      field<&ArenaDef::open>("open"),
      field<&ArenaDef::carry>("carry"),
  });
};

template <>
struct RecordInfo<SlotDef> {
  static constexpr std::string_view name = "SlotDef";
  // A slot needs the arena it copies and its position; "yaw" left out stays 0 degrees.
  static constexpr auto fields = std::to_array({
      field<&SlotDef::arena>("arena", Presence::required),
      field<&SlotDef::at>("at", Presence::required),
      field<&SlotDef::yaw>("yaw"),
  });
};

}  // namespace vexa_game::file
