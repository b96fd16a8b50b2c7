#pragma once
// CPU meshes: a triangle list of positions and normals with 16-bit indices.
// Triangles are counter-clockwise seen from outside the solid; +Y is up.

#include <cstdint>
#include <vector>

namespace vexa_assets {

struct Vertex {
  float position[3] = {0.0F, 0.0F, 0.0F};
  float normal[3] = {0.0F, 0.0F, 0.0F};  // unit length
};
static_assert(sizeof(Vertex) == 24);

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
};

}  // namespace vexa_assets
