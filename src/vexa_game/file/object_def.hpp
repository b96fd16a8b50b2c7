#pragma once

// One object of the game file: a lobby object, an arena object or a template.
// Every key is optional when read; validation decides which each place needs.
//
// A landscape may hold millions of objects that give only a few keys each, so
// the record stores the small keys inline and the others in key groups
// (key_group.hpp): an object pays only for the groups it gives a key of. Read
// a group's keys through `->` (`object.look->shape`), write them through `edit()`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexa_game/file/behavior_def.hpp"
#include "vexa_game/file/key_group.hpp"
#include "vexa_game/file/material_def.hpp"
#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

inline std::string default_shape() { return "cube"; }
inline std::string default_color() { return "#c8c8c8"; }

struct ObjectPlacement {
  std::optional<Vec3> position;
  Vec3 size{1.0F, 1.0F, 1.0F};
  Vec3 rotation{0.0F, 0.0F, 0.0F};  // degrees about x, y, z
  bool operator==(const ObjectPlacement&) const = default;
};

struct ObjectLook {
  std::string shape = default_shape();
  std::string color = default_color();
  MaterialDef material = default_material();
  std::vector<Point2> points;   // a prism's base corners [x, z]
  std::optional<float> height;  // a prism's height
  bool operator==(const ObjectLook&) const = default;
};

// What scripts and other objects find the object by.
struct ObjectNaming {
  std::optional<std::string> name;
  std::vector<std::string> tags;
  bool operator==(const ObjectNaming&) const = default;
};

// What the object does beyond its body.
struct ObjectRole {
  std::vector<BehaviorDef> behaviors;
  std::optional<std::string> script;
  std::optional<std::string> rig;
  std::optional<std::string> liquid;
  std::optional<float> despawn_after;  // seconds
  bool operator==(const ObjectRole&) const = default;
};

struct ObjectDef {
  std::optional<std::uint32_t> id;  // absent: the position in its list
  BodyDef body = BodyDef::static_;
  bool visible = true;
  KeyGroup<ObjectPlacement> placement;
  KeyGroup<ObjectLook> look;
  KeyGroup<ObjectNaming> naming;
  KeyGroup<ObjectRole> role;
  bool operator==(const ObjectDef&) const = default;
};

template <>
struct RecordInfo<ObjectDef> {
  static constexpr std::string_view name = "ObjectDef";
  static constexpr auto fields = std::to_array({
      field<&ObjectDef::id>("id"),
      group_field<&ObjectDef::naming, &ObjectNaming::name>("name"),
      group_field<&ObjectDef::placement, &ObjectPlacement::position>("position"),
      group_field<&ObjectDef::look, &ObjectLook::shape>("shape"),
      group_field<&ObjectDef::placement, &ObjectPlacement::size>("size"),
      group_field<&ObjectDef::placement, &ObjectPlacement::rotation>("rotation"),
      group_field<&ObjectDef::look, &ObjectLook::color>("color"),
      group_field<&ObjectDef::look, &ObjectLook::material>("material"),
      field<&ObjectDef::body>("body"),
      field<&ObjectDef::visible>("visible"),
      group_field<&ObjectDef::role, &ObjectRole::behaviors>("behaviors"),
      group_field<&ObjectDef::role, &ObjectRole::script>("script"),
      group_field<&ObjectDef::naming, &ObjectNaming::tags>("tags"),
      group_field<&ObjectDef::role, &ObjectRole::rig>("rig"),
      group_field<&ObjectDef::role, &ObjectRole::liquid>("liquid"),
      group_field<&ObjectDef::role, &ObjectRole::despawn_after>("despawn_after"),
      group_field<&ObjectDef::look, &ObjectLook::points>("points"),
      group_field<&ObjectDef::look, &ObjectLook::height>("height"),
  });
};

// The record must stay small: a `{}` of three bytes makes one.
static_assert(sizeof(ObjectDef) <= 48);

}  // namespace vexa_game::file
