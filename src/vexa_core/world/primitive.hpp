#pragma once
// The drawable form of objects, landscape pieces, character parts and held
// items: one of four generated meshes with a colour and a surface material.

#include <array>
#include <cstdint>
#include <string_view>

#include "vexa_core/math/vec.hpp"

namespace vexa_core::world {

enum class Shape : std::uint8_t { Cube = 0, Sphere = 1, Cylinder = 2, Capsule = 3 };

inline constexpr std::array<std::string_view, 4> shape_names{"cube", "sphere", "cylinder", "capsule"};
constexpr const auto& name_table(Shape) { return shape_names; }

// Holds any value; the game-file checks enforce the ranges (roughness and
// metallic 0..1, emissive 0..50). The default is the neutral rig-part material.
struct Material {
  float roughness = 0.5F;
  float metallic = 0.0F;
  float emissive = 0.0F;  // glow strength
  bool checker = false;   // checker pattern over the colour

  friend constexpr bool operator==(const Material&, const Material&) = default;
};

struct Primitive {
  Shape shape = Shape::Cube;
  Rgb color{1.0F, 1.0F, 1.0F};
  Material material;

  friend constexpr bool operator==(const Primitive&, const Primitive&) = default;
};

}  // namespace vexa_core::world
