#pragma once
// A validated behaviour: what the simulation acts on. Seconds are ticks of
// 1/60 s, names of other objects are live indexes (positions among the live
// objects of the same list), and a vehicle's body is complete. Variant order is
// the system's own, not the game file's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/held_item.hpp"
#include "vexa_game/file/launch_records.hpp"

namespace vexa_game::validate {

// One seat of a vehicle, copied from the game file as written.
struct Seat {
  vexa_core::Vec3 offset;  // in the vehicle's own frame, metres
  bool driver = false;
  friend constexpr bool operator==(const Seat&, const Seat&) = default;
};

// The variants of a launch start, outside LaunchStart so that their default
// member initialisers are complete where the variant needs them.
namespace launch_start {
struct After {
  std::uint32_t ticks = 0;
  friend constexpr bool operator==(const After&, const After&) = default;
};
struct Every {
  std::uint32_t ticks = 0;
  friend constexpr bool operator==(const Every&, const Every&) = default;
};
struct Button {
  std::size_t object = 0;  // live index of the object that starts the launch
  friend constexpr bool operator==(const Button&, const Button&) = default;
};
}  // namespace launch_start

// When a launch zone launches.
struct LaunchStart {
  using After = launch_start::After;
  using Every = launch_start::Every;
  using Button = launch_start::Button;
  std::variant<After, Every, Button> value;
  friend bool operator==(const LaunchStart&, const LaunchStart&) = default;
};

namespace behavior {
struct MovingPlatform {
  vexa_core::Vec3 to;       // far end of the path, in the coordinates of the object's list
  std::uint32_t period = 1;  // ticks of one cycle there and back
  friend constexpr bool operator==(const MovingPlatform&, const MovingPlatform&) = default;
};
struct Collectible {
  std::int32_t score = 0;
  file::ScoreTarget score_to = file::ScoreTarget::player;
  friend constexpr bool operator==(const Collectible&, const Collectible&) = default;
};
struct PressurePlate {
  std::size_t activates = 0;  // live index of the door
  std::uint32_t players_required = 1;
  friend constexpr bool operator==(const PressurePlate&, const PressurePlate&) = default;
};
struct Door {
  vexa_core::Vec3 open_offset;  // displacement of the open door
  std::uint32_t duration = 1;   // ticks to open or to close
  friend constexpr bool operator==(const Door&, const Door&) = default;
};
struct KillZone {
  friend constexpr bool operator==(const KillZone&, const KillZone&) = default;
};
struct JumpPad {
  float speed = 0.0F;  // m/s
  friend constexpr bool operator==(const JumpPad&, const JumpPad&) = default;
};
struct Launcher {
  std::string arena;  // as written
  std::uint32_t min = 1;
  std::uint32_t max = 1;
  LaunchStart start;
  std::uint32_t countdown = 0;  // ticks; 0 launches at once
  friend bool operator==(const Launcher&, const Launcher&) = default;
};
struct Item {
  std::string kind;  // trimmed
  std::uint32_t count = 1;
  file::Pickup pickup = file::Pickup::use;
  std::optional<std::string> needs;  // trimmed
  bool usable = true;
  vexa_core::world::HoldStyle hold = vexa_core::world::HoldStyle::OneHand;
  friend bool operator==(const Item&, const Item&) = default;
};
struct Detector {
  friend constexpr bool operator==(const Detector&, const Detector&) = default;
};
struct Vehicle {
  std::vector<Seat> seats;
  vexa_core::body::BodyParams body;
  friend bool operator==(const Vehicle&, const Vehicle&) = default;
};
struct Button {
  std::string prompt;  // trimmed
  float radius = 0.0F;  // metres
  std::optional<std::size_t> activates;  // live index of the door it operates
  std::optional<std::uint32_t> hold;     // ticks the door stays open
  friend bool operator==(const Button&, const Button&) = default;
};
}  // namespace behavior

struct Behavior {
  using MovingPlatform = behavior::MovingPlatform;
  using Collectible = behavior::Collectible;
  using PressurePlate = behavior::PressurePlate;
  using Door = behavior::Door;
  using KillZone = behavior::KillZone;
  using JumpPad = behavior::JumpPad;
  using Launcher = behavior::Launcher;
  using Item = behavior::Item;
  using Detector = behavior::Detector;
  using Vehicle = behavior::Vehicle;
  using Button = behavior::Button;

  std::variant<MovingPlatform, Collectible, PressurePlate, Door, KillZone, JumpPad, Launcher, Item, Detector, Vehicle,
               Button>
      value;
  friend bool operator==(const Behavior&, const Behavior&) = default;
};

}  // namespace vexa_game::validate
