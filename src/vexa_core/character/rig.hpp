#pragma once
// A character or vehicle assembled from named parts, and the seven built-in rigs.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_core/character/names.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/primitive.hpp"

namespace vexa_core::character {

// One part; field order is the wire order.
struct RigPart {
  std::string name;  // looks and scripts address parts by it; the first of a name wins
  Role role = Role::Plain;
  world::Shape shape = world::Shape::Cube;
  Vec3 size;                 // metres
  Vec3 pivot;                // the point the part turns about, in the rig's space
  Vec3 center;               // the part's centre relative to its pivot
  std::optional<Rgb> color;  // absent: the wearer's team colour times `shade`
  float shade = 1.0F;        // applies to the team colour only
  world::Material material;
  bool visible = true;

  // A team-coloured cube at the origin with the neutral material.
  static RigPart make(std::string name, Role role, Vec3 size);

  friend bool operator==(const RigPart&, const RigPart&) = default;
};

struct Rig {
  RigLayout layout = RigLayout::Humanoid;
  std::vector<RigPart> parts;
  std::map<std::string, std::string> sockets;  // socket name -> name of the part carrying it

  // The first part with that role, or nothing.
  const RigPart* by_role(Role role) const;

  static Rig humanoid();
  // The built-in rig of that exact name ("humanoid", "bee", "horse", "car",
  // "helicopter", "plane", "boat"), or nothing.
  static std::optional<Rig> builtin(std::string_view name);

  friend bool operator==(const Rig&, const Rig&) = default;
};

// The names of the built-in rigs, in table order.
std::span<const std::string_view> builtin_rig_names();

}  // namespace vexa_core::character
