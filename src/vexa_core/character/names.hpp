#pragma once
// The named enumerations of characters: part roles, attachment sockets, facial
// expressions and rig layouts. Names in variant order; look them up with
// vexa_core::from_name / name_of (names.hpp).

#include <array>
#include <cstdint>
#include <string_view>

namespace vexa_core::character {

// What the pose animation does with a part.
enum class Role : std::uint8_t {
  Torso = 0,
  Head,
  EyeL,
  EyeR,
  Mouth,
  ArmL,
  ArmR,
  LegL,
  LegR,
  Body,
  WingL,
  WingR,
  Wheel,
  Rotor,
  Propeller,
  Tail,
  Plain,
};
inline constexpr std::array<std::string_view, 17> role_names{
    "torso", "head",   "eye_l",  "eye_r", "mouth", "arm_l",     "arm_r", "leg_l", "leg_r",
    "body",  "wing_l", "wing_r", "wheel", "rotor", "propeller", "tail",  "plain",
};
constexpr const auto& name_table(Role) { return role_names; }

// Where an attachment is worn.
enum class Socket : std::uint8_t { HeadTop = 0, Face, Back, HandL, HandR };
inline constexpr std::array<std::string_view, 5> socket_names{"head_top", "face", "back", "hand_l", "hand_r"};
constexpr const auto& name_table(Socket) { return socket_names; }

enum class Face : std::uint8_t { Neutral = 0, Happy, Sad, Angry, Surprised, Sleepy };
inline constexpr std::array<std::string_view, 6> face_names{"neutral", "happy", "sad", "angry", "surprised", "sleepy"};
constexpr const auto& name_table(Face) { return face_names; }

// Humanoid: parts are placed by role around the torso from their sizes (pivots
// and centres unused). Free: each part stands at pivot + centre, turns about pivot.
enum class RigLayout : std::uint8_t { Humanoid = 0, Free = 1 };
inline constexpr std::array<std::string_view, 2> rig_layout_names{"humanoid", "free"};
constexpr const auto& name_table(RigLayout) { return rig_layout_names; }

}  // namespace vexa_core::character
