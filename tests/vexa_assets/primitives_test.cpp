// The generated meshes: counts, the vertex and index order the renderer relies
// on, outward winding, and degenerate parameters that leave no triangle.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "vexa_assets/primitives.hpp"

namespace vexa_assets {
namespace {

struct V3 {
  float x, y, z;
};

// Uses at(), so a bad index throws inside the test instead of reading out of bounds.
V3 position(const MeshData& mesh, std::size_t index) {
  const Vertex& v = mesh.vertices.at(index);
  return {v.position[0], v.position[1], v.position[2]};
}

// Right-handed cross product: (0,1,0) × (0,1,1) gives (1,0,0), the normal of the first cube face
// checked below.
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 minus(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The trace puts the vertex index into each failure message.
void expect_vertex(const MeshData& mesh, std::size_t index, V3 expected_position, V3 expected_normal) {
  SCOPED_TRACE(testing::Message() << "vertex " << index);
  const Vertex& v = mesh.vertices.at(index);
  EXPECT_NEAR(v.position[0], expected_position.x, 1e-6F);
  EXPECT_NEAR(v.position[1], expected_position.y, 1e-6F);
  EXPECT_NEAR(v.position[2], expected_position.z, 1e-6F);
  EXPECT_NEAR(v.normal[0], expected_normal.x, 1e-6F);
  EXPECT_NEAR(v.normal[1], expected_normal.y, 1e-6F);
  EXPECT_NEAR(v.normal[2], expected_normal.z, 1e-6F);
}

struct MeshCase {
  std::string name;
  std::function<MeshData()> make;
  std::size_t vertices;
  std::size_t indices;
};

// The renderer's meshes and small or degenerate ones, with counts from the formulas.
const MeshCase mesh_cases[] = {
    {"cube", [] { return cube(); }, 24, 36},
    {"liquid_24", [] { return liquid(24); }, 649, 3486},
    {"liquid_1", [] { return liquid(1); }, 28, 36},
    {"liquid_0", [] { return liquid(0); }, 25, 30},
    {"sphere_24_12", [] { return sphere(24, 12); }, 325, 1728},
    {"sphere_4_2", [] { return sphere(4, 2); }, 15, 48},
    {"sphere_0_5", [] { return sphere(0, 5); }, 6, 0},
    {"sphere_5_0", [] { return sphere(5, 0); }, 6, 0},
    {"capsule_renderer", [] { return capsule(0.5F, 0.4F, 32, 10); }, 726, 4032},
    {"capsule_no_segments", [] { return capsule(0.5F, 0.4F, 0, 3); }, 8, 0},
    {"capsule_no_cap_rings", [] { return capsule(0.5F, 0.4F, 6, 0); }, 14, 36},
    {"cylinder_24", [] { return cylinder(24); }, 102, 288},
    {"cylinder_0", [] { return cylinder(0); }, 6, 0},
};

// ASSERT leaves the whole test, so the first bad index, coordinate or normal also skips the
// remaining cases.
TEST(Primitives, CountsIndexRangeAndFiniteUnitNormals) {
  for (const MeshCase& mesh_case : mesh_cases) {
    SCOPED_TRACE(mesh_case.name);
    const MeshData mesh = mesh_case.make();
    EXPECT_EQ(mesh.vertices.size(), mesh_case.vertices);
    EXPECT_EQ(mesh.indices.size(), mesh_case.indices);
    for (const std::uint16_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
    for (const Vertex& v : mesh.vertices) {
      for (const float c : v.position) ASSERT_TRUE(std::isfinite(c));
      const float length = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
      ASSERT_NEAR(length, 1.0F, 1e-5F);
    }
  }
}

TEST(Primitives, EveryTriangleFacesOutwardsFromTheCentre) {
  // All five solids are convex or capsule-like around the origin: a triangle's
  // right-hand normal points away from the centre, except triangles that
  // collapse to a line at the poles.
  for (const MeshCase& mesh_case : mesh_cases) {
    SCOPED_TRACE(mesh_case.name);
    const MeshData mesh = mesh_case.make();
    // t + 2 < size also skips the degenerate meshes that have no indices.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const V3 a = position(mesh, mesh.indices[t]);
      const V3 b = position(mesh, mesh.indices[t + 1]);
      const V3 c = position(mesh, mesh.indices[t + 2]);
      const V3 normal = cross(minus(b, a), minus(c, a));
      // The squared cross product, (2 × area)², is this small only for collapsed triangles such as
      // the first one of sphere(4, 2), whose vertices 0 and 1 are both the pole; their normal has
      // no direction to test.
      if (dot(normal, normal) < 1e-12F) continue;
      // With the origin inside each solid, the centroid points from the centre to the face, so a
      // positive dot product means the normal faces outward.
      const V3 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
      ASSERT_GT(dot(normal, centroid), 0.0F) << "triangle " << t / 3;
    }
  }
}

// Four vertices per face, 24 = 6 × 4: vertex 8 opens face 2 and vertex 23 closes face 5.
TEST(Primitives, CubeFacesInTheirFixedOrder) {
  const MeshData mesh = cube();
  expect_vertex(mesh, 0, {0.5F, -0.5F, -0.5F}, {1, 0, 0});
  expect_vertex(mesh, 1, {0.5F, 0.5F, -0.5F}, {1, 0, 0});
  expect_vertex(mesh, 2, {0.5F, 0.5F, 0.5F}, {1, 0, 0});
  expect_vertex(mesh, 8, {-0.5F, 0.5F, -0.5F}, {0, 1, 0});  // face 2, the top: n - u - v
  expect_vertex(mesh, 23, {0.5F, -0.5F, -0.5F}, {0, 0, -1});
  const std::vector<std::uint16_t> first_face = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 6), first_face);
  // These exact coordinates give exactly (1,0,0), so the zero components are compared without a
  // tolerance.
  const V3 normal = cross(minus(position(mesh, 1), position(mesh, 0)), minus(position(mesh, 2), position(mesh, 0)));
  EXPECT_GT(normal.x, 0.0F);
  EXPECT_EQ(normal.y, 0.0F);
  EXPECT_EQ(normal.z, 0.0F);
}

// liquid(1) has 24 + 2² = 28 vertices and 36 − 6 + 6 = 36 indices: the cube's six top indices go
// and one grid cell's six are appended; liquid(24) gives 24 + 25² = 649 and 30 + 24² × 6 = 3486.
TEST(Primitives, LiquidReplacesTheCubeTopByItsGrid) {
  const MeshData mesh = liquid(1);
  const MeshData box = cube();
  // Indices 0..11 are the cube's, the top's six are gone, faces 3..5 follow.
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 12),
            std::vector<std::uint16_t>(box.indices.begin(), box.indices.begin() + 12));
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin() + 12, mesh.indices.begin() + 30),
            std::vector<std::uint16_t>(box.indices.begin() + 18, box.indices.end()));
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin() + 30, mesh.indices.end()),
            (std::vector<std::uint16_t>{24, 26, 27, 24, 27, 25}));
  expect_vertex(mesh, 24, {-0.5F, 0.5F, -0.5F}, {0, 1, 0});
  expect_vertex(mesh, 25, {0.5F, 0.5F, -0.5F}, {0, 1, 0});
  expect_vertex(mesh, 26, {-0.5F, 0.5F, 0.5F}, {0, 1, 0});
  // The grid of 24 cells walks rows along z, columns along x, with float steps of 1/24.
  const MeshData fine = liquid(24);
  // Each row holds 25 vertices for 24 cells, so row 3, column 7 is vertex 24 + 3 × 25 + 7 = 106.
  expect_vertex(fine, 24 + 3 * 25 + 7, {7.0F / 24.0F - 0.5F, 0.5F, 3.0F / 24.0F - 0.5F}, {0, 1, 0});
}

// sphere(4, 2) has (4 + 1) × (2 + 1) = 15 vertices in rows of five: 0–4 are the north pole
// repeated, 5–9 the equator and 10–14 the south pole, with 4 × 2 × 6 = 48 indices.
TEST(Primitives, SpherePolesAndEquator) {
  const MeshData mesh = sphere(4, 2);
  for (std::size_t s = 0; s <= 4; ++s) {
    expect_vertex(mesh, s, {0, 0.5F, 0}, {0, 1, 0});
    expect_vertex(mesh, 10 + s, {0, -0.5F, 0}, {0, -1, 0});
  }
  expect_vertex(mesh, 5, {0.5F, 0, 0}, {1, 0, 0});
  expect_vertex(mesh, 6, {0, 0, 0.5F}, {0, 0, 1});
  expect_vertex(mesh, 9, {0.5F, 0, 0}, {1, 0, 0});  // the seam repeats the first vertex
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
            (std::vector<std::uint16_t>{0, 1, 5, 1, 6, 5}));
}

// 32 segments and 10 cap rings give 22 rings of 33 vertices, 726 in all, and 32 × 21 × 6 = 4032
// indices.
TEST(Primitives, CapsuleRingsSpanItsFullHeight) {
  const float a = 0.5F;
  const float r = 0.4F;
  const MeshData mesh = capsule(a, r, 32, 10);
  float highest = -10.0F;
  float lowest = 10.0F;
  for (const Vertex& v : mesh.vertices) {
    highest = std::max(highest, v.position[1]);
    lowest = std::min(lowest, v.position[1]);
  }
  EXPECT_NEAR(highest, a + r, 1e-6F);
  EXPECT_NEAR(lowest, -(a + r), 1e-6F);
  // Ring 10 (last of the top cap) and ring 11 (first of the bottom one) bound the straight part.
  expect_vertex(mesh, 10 * 33, {r, a, 0}, {1, 0, 0});
  expect_vertex(mesh, 11 * 33, {r, -a, 0}, {1, 0, 0});
}

// cylinder(24) holds the side rows 0–24 and 25–49, the top centre 50 with rim 51–75, and the
// bottom centre 76 with rim 77–101; 144 side indices come first, then 72 for each cap fan.
TEST(Primitives, CylinderCapsHaveTheirOwnFlatVertices) {
  const MeshData mesh = cylinder(24);
  expect_vertex(mesh, 50, {0, 0.5F, 0}, {0, 1, 0});
  // Vertex 51 shares vertex 0's position but carries the cap's flat normal, so the caps cannot
  // reuse the side vertices.
  expect_vertex(mesh, 51, {0.5F, 0.5F, 0}, {0, 1, 0});
  expect_vertex(mesh, 76, {0, -0.5F, 0}, {0, -1, 0});
  expect_vertex(mesh, 0, {0.5F, 0.5F, 0}, {1, 0, 0});
  expect_vertex(mesh, 25, {0.5F, -0.5F, 0}, {1, 0, 0});
  // First side quad, then the first fan triangle of each cap.
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
            (std::vector<std::uint16_t>{0, 1, 25, 1, 26, 25}));
  // The top fan lists centre, next, current and the bottom fan lists centre, current, next, so the
  // two opposite orders face up and down.
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin() + 144, mesh.indices.begin() + 147),
            (std::vector<std::uint16_t>{50, 52, 51}));
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin() + 216, mesh.indices.begin() + 219),
            (std::vector<std::uint16_t>{76, 77, 78}));
}

}  // namespace
}  // namespace vexa_assets
