#pragma once

// The small records that live only inside behaviours: the start rule of a launch
// zone, the seat of a vehicle, the pickup mode of an item and the score target
// of a collectible. Behaviours are read in two stages, so all four are read from
// the behaviour's buffered value (buffered_readers.hpp).

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "vexa_game/file/buffered_readers.hpp"
#include "vexa_game/file/value_readers.hpp"

namespace vexa_game::file {

// The variants of a start rule. They stand outside StartDef so that their
// default member initialisers are complete where the variant needs them.
namespace start_variant {
struct After {
  float seconds = 0.0F;  // after players begin to wait
  bool operator==(const After&) const = default;
};
struct Every {
  float seconds = 0.0F;  // the repeating interval
  bool operator==(const Every&) const = default;
};
struct Button {
  std::string object;  // the button object that starts a launch
  bool operator==(const Button&) const = default;
};
}  // namespace start_variant

// When a launch zone launches; chosen by its own "type" key.
struct StartDef {
  using After = start_variant::After;
  using Every = start_variant::Every;
  using Button = start_variant::Button;
  std::variant<After, Every, Button> value;
  bool operator==(const StartDef&) const = default;
};

inline constexpr std::array<std::string_view, 3> start_type_names{"after", "every", "button"};

// One seat of a vehicle; the list order is the seat numbering.
struct SeatDef {
  Vec3 offset{};        // relative to the vehicle, metres
  bool driver = false;  // the player in this seat drives
  bool operator==(const SeatDef&) const = default;
};

enum class Pickup : std::uint8_t { use, touch };
enum class ScoreTarget : std::uint8_t { player, team };

template <>
struct EnumInfo<Pickup> {
  static constexpr std::array<std::string_view, 2> names{"use", "touch"};
};
template <>
struct EnumInfo<ScoreTarget> {
  static constexpr std::array<std::string_view, 2> names{"player", "team"};
};

template <>
struct BufferedRecordInfo<StartDef::After> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "StartDef::After";
  static constexpr auto fields =
      std::to_array({buffered_field<&StartDef::After::seconds>("seconds", Presence::required)});
};
template <>
struct BufferedRecordInfo<StartDef::Every> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "StartDef::Every";
  static constexpr auto fields =
      std::to_array({buffered_field<&StartDef::Every::seconds>("seconds", Presence::required)});
};
template <>
struct BufferedRecordInfo<StartDef::Button> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "StartDef::Button";
  static constexpr auto fields =
      std::to_array({buffered_field<&StartDef::Button::object>("object", Presence::required)});
};
template <>
struct BufferedRecordInfo<SeatDef> {
  static constexpr std::string_view prefix = "struct ";
  static constexpr std::string_view name = "SeatDef";
  static constexpr auto fields = std::to_array({
      buffered_field<&SeatDef::offset>("offset", Presence::required),
      buffered_field<&SeatDef::driver>("driver"),
  });
};

// A start rule from a buffered value: both stages, its tag a name or a variant index.
bool read_buffered(const BufferedValue& value, BufferedIndex index, StartDef& out, std::string& error);

}  // namespace vexa_game::file
