#pragma once
// Small helpers shared by the check files: ranges, names and paths.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "vexa_core/character/rig.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_game/file/value_readers.hpp"

namespace vexa_game::validate::detail {

// Finite and within [low, high], both ends included.
inline bool within(float value, float low, float high) {
  return std::isfinite(value) && value >= low && value <= high;
}

// Non-empty after trimming and at most `max_characters` characters as written.
inline bool is_good_name(std::string_view name, std::size_t max_characters) {
  return !vexa_core::text::is_blank(name) && vexa_core::text::code_point_count(name) <= max_characters;
}

inline vexa_core::Vec3 to_vec3(const file::Vec3& value) { return {value[0], value[1], value[2]}; }

inline std::string decimal(std::uint64_t value) { return std::to_string(value); }

// Path pieces: "{path}.{key}" and "{path}[{index}]".
inline std::string field(std::string_view path, std::string_view key) {
  std::string out;
  out.reserve(path.size() + key.size() + 1);
  out.append(path).append(".").append(key);
  return out;
}
inline std::string element(std::string_view path, std::size_t index) {
  std::string out(path);
  out += '[';
  out += std::to_string(index);
  out += ']';
  return out;
}

inline bool is_builtin_rig(std::string_view name) {
  const auto names = vexa_core::character::builtin_rig_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Names joined by ", ", as the messages list them.
template <class Names>
std::string joined(const Names& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace vexa_game::validate::detail
