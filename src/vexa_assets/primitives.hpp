#pragma once
// The five generated meshes every world object is drawn with, centred on the
// origin and sized for a unit object. Their vertex and index order is fixed:
// the scene shaders and the instance ranges rely on it. Parameters that leave
// no surface (zero segments or rings) give vertices but no triangles.

#include <cstdint>

#include "vexa_assets/mesh.hpp"

namespace vexa_assets {

// Edge 1: 24 vertices (four per face, flat normals), 36 indices.
MeshData cube();

// The unit cube with its top replaced by a grid of n × n cells, so that a
// shader can move the top in waves: 24 + (n + 1)² vertices, 30 + 6n² indices.
MeshData liquid(std::uint16_t cells);

// Radius 0.5, pole to pole: (rings + 1)(segments + 1) vertices, 6 · rings · segments indices.
MeshData sphere(std::uint16_t segments, std::uint16_t rings);

// A cylinder of length 2 · half_length between two hemispheres of radius r:
// (2 · rings_per_cap + 2)(segments + 1) vertices, 6 (2 · rings_per_cap + 1) segments indices.
MeshData capsule(float half_length, float radius, std::uint16_t segments, std::uint16_t rings_per_cap);

// Radius 0.5 from y = -0.5 to 0.5 with flat caps: 4 (segments + 1) + 2 vertices, 12 · segments indices.
MeshData cylinder(std::uint16_t segments);

}  // namespace vexa_assets
