#pragma once
// The small validated records of a game: teams, scripts, actions, spawners,
// custom bodies and the character looks.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_game/file/script_defs.hpp"

namespace vexa_game::validate {

struct Team {
  std::string name;  // as written
  vexa_core::Rgb color;
  friend bool operator==(const Team&, const Team&) = default;
};

struct ScriptSpec {
  std::string name;
  std::string source;  // Luau text
  file::Side side = file::Side::server;
  friend bool operator==(const ScriptSpec&, const ScriptSpec&) = default;
};

struct Action {
  std::string name;
  std::vector<file::ArgType> args;
  std::optional<std::string> key;    // key code as written ("KeyC")
  std::optional<std::string> label;  // as written
  std::uint32_t interval = 1;        // least ticks between two uses by one player
  friend bool operator==(const Action&, const Action&) = default;
};

// A spawner: `count` objects of a template appear inside the box `area`.
struct Spawn {
  std::string template_name;  // as written
  std::uint32_t count = 0;
  std::array<vexa_core::Vec3, 2> area;  // first and second corner; the first is lower on every axis
  friend bool operator==(const Spawn&, const Spawn&) = default;
};

struct BodySpec {
  vexa_core::body::BodyParams params;
  std::optional<vexa_core::character::Rig> rig;  // the look's rig while the body is worn
  friend bool operator==(const BodySpec&, const BodySpec&) = default;
};

struct CharacterLooks {
  vexa_core::character::CharacterLook base;
  std::map<std::string, vexa_core::character::CharacterLook, std::less<>> variants;
  friend bool operator==(const CharacterLooks&, const CharacterLooks&) = default;
};

}  // namespace vexa_game::validate
