#pragma once

// One object of the game file: a lobby object, an arena object or a template.
// Every key is optional when read; validation decides which each place needs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexa_game/file/behavior_def.hpp"
#include "vexa_game/file/material_def.hpp"
#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

inline std::string default_shape() { return "cube"; }
inline std::string default_color() { return "#c8c8c8"; }

struct ObjectDef {
  std::optional<std::uint32_t> id;  // absent: the position in its list
  std::optional<std::string> name;
  std::optional<Vec3> position;
  std::string shape = default_shape();
  Vec3 size{1.0F, 1.0F, 1.0F};
  Vec3 rotation{0.0F, 0.0F, 0.0F};  // degrees about x, y, z
  std::string color = default_color();
  MaterialDef material = default_material();
  BodyDef body = BodyDef::static_;
  bool visible = true;
  std::vector<BehaviorDef> behaviors;
  std::optional<std::string> script;
  std::vector<std::string> tags;
  std::optional<std::string> rig;
  std::optional<std::string> liquid;
  std::optional<float> despawn_after;  // seconds
  std::vector<Point2> points;          // a prism's base corners [x, z]
  std::optional<float> height;         // a prism's height
  bool operator==(const ObjectDef&) const = default;
};

template <>
struct RecordInfo<ObjectDef> {
  static constexpr std::string_view name = "ObjectDef";
  static constexpr auto fields = std::to_array({
      field<&ObjectDef::id>("id"),
      field<&ObjectDef::name>("name"),
      field<&ObjectDef::position>("position"),
      field<&ObjectDef::shape>("shape"),
      field<&ObjectDef::size>("size"),
      field<&ObjectDef::rotation>("rotation"),
      field<&ObjectDef::color>("color"),
      field<&ObjectDef::material>("material"),
      field<&ObjectDef::body>("body"),
      field<&ObjectDef::visible>("visible"),
      field<&ObjectDef::behaviors>("behaviors"),
      field<&ObjectDef::script>("script"),
      field<&ObjectDef::tags>("tags"),
      field<&ObjectDef::rig>("rig"),
      field<&ObjectDef::liquid>("liquid"),
      field<&ObjectDef::despawn_after>("despawn_after"),
      field<&ObjectDef::points>("points"),
      field<&ObjectDef::height>("height"),
  });
};

}  // namespace vexa_game::file
