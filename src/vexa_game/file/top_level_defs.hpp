/*
 * Declares the plain records of the game file's top level and registers each with the record
 * layer. Each RecordInfo specialisation gives a record a name and the list of its fields, each
 * tying a member to its key in the file. The EnumInfo specialisations give the spellings of the
 * two enumerations. The member initializers give the values a record holds before anything is read
 * into it, and the defaulted operator== compares records member by member.
 */
#pragma once

// The small records of the game file's top level, shared with arenas: player
// counts, teams, spawners, round settings and the input scheme.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

// Starts at 1 to 8 players, 4 inventory slots and a 1.1 m touch radius, with no collision between
// players.
struct PlayersDef {
  std::uint32_t min = 1;
  std::uint32_t max = 8;
  bool collide = false;
  std::uint32_t inventory_slots = 4;
  float touch_radius = 1.1F;  // metres
  // Read through the optional reader, so a JSON null leaves it empty, and any other value is read
  // as a float.
  std::optional<float> health;
  bool operator==(const PlayersDef&) const = default;
};

struct TeamDef {
  std::string name;
  std::string color;  // "#rrggbb"
  bool operator==(const TeamDef&) const = default;
};

struct SpawnDef {
  std::string template_name;  // key "template"
  std::uint32_t count = 0;
  // Read as a fixed array of two Vec3, so the file must give two triples of numbers; a list that
  // ends after one fails with an invalid-length message.
  std::array<Vec3, 2> area{};  // two corners of a box
  bool operator==(const SpawnDef&) const = default;
};

struct RoundDef {
  float countdown = 0.0F;  // seconds
  // Both optionals accept null, which leaves them without a value.
  std::optional<float> duration;
  std::optional<std::int32_t> score_limit;
  float restart_after = 5.0F;
  bool operator==(const RoundDef&) const = default;
};

enum class ControlsDef : std::uint8_t { action, cursor };
enum class AimDef : std::uint8_t { shoulder, first_person };

template <>
struct EnumInfo<ControlsDef> {
  // Listed in the same order as the enumerators, with action first.
  static constexpr std::array<std::string_view, 2> names{"action", "cursor"};
};
template <>
struct EnumInfo<AimDef> {
  static constexpr std::array<std::string_view, 2> names{"shoulder", "first_person"};
};

struct InputDef {
  ControlsDef controls = ControlsDef::action;
  bool controls_locked = false;
  AimDef aim = AimDef::shoulder;
  bool operator==(const InputDef&) const = default;
};

template <>
struct RecordInfo<PlayersDef> {
  static constexpr std::string_view name = "PlayersDef";
  // Listed in member order; no field here is marked required.
  static constexpr auto fields = std::to_array({
      field<&PlayersDef::min>("min"),
      field<&PlayersDef::max>("max"),
      field<&PlayersDef::collide>("collide"),
      field<&PlayersDef::inventory_slots>("inventory_slots"),
      field<&PlayersDef::touch_radius>("touch_radius"),
      field<&PlayersDef::health>("health"),
  });
};

template <>
struct RecordInfo<TeamDef> {
  static constexpr std::string_view name = "TeamDef";
  static constexpr auto fields = std::to_array({
      field<&TeamDef::name>("name", Presence::required),
      field<&TeamDef::color>("color", Presence::required),
  });
};

template <>
struct RecordInfo<SpawnDef> {
  static constexpr std::string_view name = "SpawnDef";
  static constexpr auto fields = std::to_array({
      field<&SpawnDef::template_name>("template", Presence::required),
      field<&SpawnDef::count>("count", Presence::required),
      field<&SpawnDef::area>("area", Presence::required),
  });
};

template <>
struct RecordInfo<RoundDef> {
  static constexpr std::string_view name = "RoundDef";
  static constexpr auto fields = std::to_array({
      field<&RoundDef::countdown>("countdown"),
      field<&RoundDef::duration>("duration"),
      field<&RoundDef::score_limit>("score_limit"),
      field<&RoundDef::restart_after>("restart_after"),
  });
};

template <>
struct RecordInfo<InputDef> {
  static constexpr std::string_view name = "InputDef";
  static constexpr auto fields = std::to_array({
      field<&InputDef::controls>("controls"),
      field<&InputDef::controls_locked>("controls_locked"),
      field<&InputDef::aim>("aim"),
  });
};

}  // namespace vexa_game::file
