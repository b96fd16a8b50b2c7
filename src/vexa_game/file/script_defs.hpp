#pragma once

// The game file's scripts, per-player data keys and actions, each a map entry
// named by its key.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_core/world/visibility.hpp"
#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

enum class Side : std::uint8_t { server, client };

template <>
struct EnumInfo<Side> {
  static constexpr std::array<std::string_view, 2> names{"server", "client"};
};

// Who may see a player's value; the world's own type, whose index also travels
// on the wire.
using Visibility = vexa_core::world::Visibility;

template <>
struct EnumInfo<Visibility> {
  static constexpr const auto& names = vexa_core::world::visibility_names;
};

enum class ArgType : std::uint8_t { number, boolean, string };

template <>
struct EnumInfo<ArgType> {
  static constexpr std::array<std::string_view, 3> names{"number", "bool", "string"};
};

struct ScriptDef {
  Side side = Side::server;
  std::optional<std::string> source;  // the Luau text written in the file
  std::optional<std::string> file;    // a path fetched through the script resolver
  bool operator==(const ScriptDef&) const = default;
};

struct PlayerDataDef {
  Visibility visible_to = Visibility::All;
  bool operator==(const PlayerDataDef&) const = default;
};

struct ActionDef {
  std::vector<ArgType> args;
  float rate = 2.0F;               // uses per second
  std::optional<std::string> key;  // a key code such as "KeyC"
  std::optional<std::string> label;
  bool operator==(const ActionDef&) const = default;
};

template <>
struct RecordInfo<ScriptDef> {
  static constexpr std::string_view name = "ScriptDef";
  static constexpr auto fields = std::to_array({
      field<&ScriptDef::side>("side", Presence::required),
      field<&ScriptDef::source>("source"),
      field<&ScriptDef::file>("file"),
  });
};

template <>
struct RecordInfo<PlayerDataDef> {
  static constexpr std::string_view name = "PlayerDataDef";
  static constexpr auto fields = std::to_array({field<&PlayerDataDef::visible_to>("visible_to")});
};

template <>
struct RecordInfo<ActionDef> {
  static constexpr std::string_view name = "ActionDef";
  static constexpr auto fields = std::to_array({
      field<&ActionDef::args>("args"),
      field<&ActionDef::rate>("rate"),
      field<&ActionDef::key>("key"),
      field<&ActionDef::label>("label"),
  });
};

}  // namespace vexa_game::file
