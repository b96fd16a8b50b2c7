#pragma once

// What turns an object into something that acts: one element of an object's
// "behaviors" list, chosen by its "type" key and read in two stages (the value
// is buffered whole first, buffered_value.hpp, then the variant is read from it).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vexa_game/file/json_reader.hpp"
#include "vexa_game/file/launch_records.hpp"
#include "vexa_game/file/value_readers.hpp"

namespace vexa_game::file {

// The default way a character holds an item.
inline std::string default_hold() { return "one_hand"; }

// The variants of a behaviour, outside BehaviorDef so that their default member
// initialisers are complete where the variant needs them.
namespace behavior_variant {
// Travels from the object's position to `to` and back, without end.
struct MovingPlatform {
  Vec3 to{};
  float period = 0.0F;  // seconds for one full cycle
  bool operator==(const MovingPlatform&) const = default;
};
struct Collectible {
  std::int32_t score = 1;
  ScoreTarget score_to = ScoreTarget::player;
  bool operator==(const Collectible&) const = default;
};
struct PressurePlate {
  std::uint32_t players_required = 1;
  std::string activates;  // the door the plate opens
  bool operator==(const PressurePlate&) const = default;
};
struct Door {
  Vec3 open_offset{};
  float duration = 0.0F;  // seconds to open or to close
  bool operator==(const Door&) const = default;
};
struct Button {
  std::string prompt;
  float radius = 2.5F;
  std::optional<std::string> activates;
  std::optional<float> hold;  // seconds a press holds the door open; none toggles it
  bool operator==(const Button&) const = default;
};
struct Item {
  std::string kind;
  std::uint32_t count = 1;
  Pickup pickup = Pickup::use;
  std::optional<std::string> needs;
  bool usable = true;
  std::string hold = default_hold();
  bool operator==(const Item&) const = default;
};
struct Detector {
  bool operator==(const Detector&) const = default;
};
// Absent speeds take the standard body of the vehicle's kind at validation.
struct Vehicle {
  std::string kind;
  std::optional<float> speed;
  std::optional<float> accel;
  std::optional<float> turn;
  std::optional<float> climb;
  std::optional<float> eye_height;
  std::vector<SeatDef> seats;
  bool operator==(const Vehicle&) const = default;
};
struct KillZone {
  bool operator==(const KillZone&) const = default;
};
struct JumpPad {
  float speed = 0.0F;
  bool operator==(const JumpPad&) const = default;
};
struct Launcher {
  std::string arena;
  std::optional<std::uint32_t> min;
  std::optional<std::uint32_t> max;
  StartDef start;
  float countdown = 3.0F;
  bool operator==(const Launcher&) const = default;
};
}  // namespace behavior_variant

struct BehaviorDef {
  using MovingPlatform = behavior_variant::MovingPlatform;
  using Collectible = behavior_variant::Collectible;
  using PressurePlate = behavior_variant::PressurePlate;
  using Door = behavior_variant::Door;
  using Button = behavior_variant::Button;
  using Item = behavior_variant::Item;
  using Detector = behavior_variant::Detector;
  using Vehicle = behavior_variant::Vehicle;
  using KillZone = behavior_variant::KillZone;
  using JumpPad = behavior_variant::JumpPad;
  using Launcher = behavior_variant::Launcher;

  // In the order of the "type" names below.
  std::variant<MovingPlatform, Collectible, PressurePlate, Door, Button, Item, Detector, Vehicle, KillZone, JumpPad,
               Launcher>
      value;
  bool operator==(const BehaviorDef&) const = default;
};

inline constexpr std::array<std::string_view, 11> behavior_type_names{
    "moving_platform", "collectible", "pressure_plate", "door",     "button",  "item",
    "detector",        "vehicle",     "kill_zone",      "jump_pad", "launcher"};

bool read_value(JsonReader& reader, BehaviorDef& out);

}  // namespace vexa_game::file
