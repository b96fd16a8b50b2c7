#pragma once
// One validated object, ready to spawn: a live object of the lobby or of an
// arena, a template, or (before it becomes a landscape object) a piece of scenery.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/region.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_game/file/material_def.hpp"
#include "vexa_game/validate/behavior.hpp"

namespace vexa_game::validate {

struct InstanceSpec;

struct ObjectSpec {
  std::string name;  // trimmed; empty when the object has none
  vexa_core::world::NetId id;
  vexa_core::world::Transform placement;  // scale is the object's size
  vexa_core::world::Primitive primitive;  // a prism is drawn as a cube
  file::BodyDef body = file::BodyDef::static_;
  bool visible = true;  // always false for a prism
  std::vector<Behavior> behaviors;
  std::optional<std::size_t> script;  // index into the game's scripts
  std::optional<std::string> rig;     // as written
  std::optional<std::pair<std::string, vexa_core::liquid::LiquidParams>> liquid;
  std::optional<std::uint32_t> lifetime;  // ticks
  std::vector<std::string> tags;          // trimmed
  // A prism's polygon corners (x, z) relative to its centre; none for other shapes.
  std::optional<std::vector<vexa_core::Vec2>> corners;

  // The zone geometry: the prism's polygon, or the object's own box.
  vexa_core::world::Region region() const;

  // This object as it stands in an arena copy: placed by the copy's placement,
  // id shifted into the copy's range, name behind the copy's prefix. A moving
  // platform's far end and a door's opening move and turn with the copy.
  ObjectSpec placed(const InstanceSpec& copy) const;

  friend bool operator==(const ObjectSpec&, const ObjectSpec&) = default;
};

}  // namespace vexa_game::validate
