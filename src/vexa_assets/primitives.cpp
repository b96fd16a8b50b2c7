/*
 * Builds the five primitive meshes as indexed triangle lists. The cube takes each face from a
 * table of a normal and two in-face axes, and splits its four corners into two triangles. The
 * liquid mesh starts from that cube, drops the top face's six indices and appends an (n + 1)² grid
 * at y = 0.5. The sphere, the capsule and the cylinder's side lay out rings of segments + 1
 * vertices, the last at angle 2π on the same spot as the first, and append_bands stitches each
 * pair of consecutive rings. Vertex numbers are computed in 32 bits and cast to 16-bit indices.
 */
#include "vexa_assets/primitives.hpp"

#include <array>
#include <cmath>

namespace vexa_assets {
namespace {

// Angles are single precision with these values of π and 2π.
constexpr float pi = 3.1415927F;
constexpr float two_pi = 6.2831855F;
constexpr float half_pi = pi / 2.0F;

// For every entry u × v equals n, so corners taken as (−u,−v), (u,−v), (u,v), (−u,v) run
// counter-clockwise seen from outside; e.g. +X has u = +Y, v = +Z, and Y × Z = X.
struct Face {
  std::array<float, 3> n, u, v;
};

// Outward normal and the two in-face axes of each cube face, in face order.
constexpr std::array<Face, 6> cube_faces = {{
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
}};

Vertex vertex(float x, float y, float z, float nx, float ny, float nz) { return Vertex{{x, y, z}, {nx, ny, nz}}; }

// s × 2π / S; zero segments leave one seam vertex at angle 0 instead of 0/0.
float around(std::uint32_t s, std::uint16_t segments) {
  // s runs up to segments inclusive, so a ring's last vertex lands where its first is: with 12
  // segments, s = 3 gives π/2 and s = 12 gives 2π.
  return segments == 0 ? 0.0F : static_cast<float>(s) * two_pi / static_cast<float>(segments);
}

// The two triangles of each quad of a grid of `bands` rows of `segments` quads
// whose rows hold segments + 1 vertices, starting at vertex `first`.
void append_bands(std::vector<std::uint16_t>& indices, std::uint32_t first, std::uint32_t bands,
                  std::uint16_t segments) {
  const std::uint32_t row = segments + 1U;
  for (std::uint32_t m = 0; m < bands; ++m) {
    for (std::uint32_t s = 0; s < segments; ++s) {
      const std::uint32_t p = first + m * row + s;
      // For the quad whose top-left vertex is p, the triangles are (p, p+1, p+row) and (p+1,
      // p+row+1, p+row); with segments 2 (row 3) and p = 0 that is 0,1,3 and 1,4,3. When rows run
      // downward and s grows with the angle, as in sphere, capsule and the cylinder's side, this
      // winding faces outward.
      for (const std::uint32_t index : {p, p + 1, p + row, p + 1, p + row + 1, p + row}) {
        indices.push_back(static_cast<std::uint16_t>(index));
      }
    }
  }
}

}  // namespace

MeshData cube() {
  MeshData mesh;
  mesh.vertices.reserve(24);
  mesh.indices.reserve(36);
  for (std::uint16_t f = 0; f < cube_faces.size(); ++f) {
    const auto& [n, u, v] = cube_faces[f];
    // Corner at (n + su·u + sv·v)/2 on the edge-1 cube, e.g. corner(−1, −1) on +X is (0.5, −0.5,
    // −0.5); each carries the face normal, so edges stay sharp.
    const auto corner = [&](float su, float sv) {
      return vertex((n[0] + su * u[0] + sv * v[0]) / 2.0F, (n[1] + su * u[1] + sv * v[1]) / 2.0F,
                    (n[2] + su * u[2] + sv * v[2]) / 2.0F, n[0], n[1], n[2]);
    };
    mesh.vertices.push_back(corner(-1, -1));
    mesh.vertices.push_back(corner(1, -1));
    mesh.vertices.push_back(corner(1, 1));
    mesh.vertices.push_back(corner(-1, 1));
    // Face f owns vertices 4f..4f+3 and indices 6f..6f+5; face 2 is +Y, which is why liquid
    // removes indices 12..17.
    const auto b = static_cast<std::uint16_t>(4 * f);
    for (const int offset : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(static_cast<std::uint16_t>(b + offset));
  }
  return mesh;
}

MeshData liquid(std::uint16_t cells) {
  MeshData mesh = cube();
  // The top face (indices 12..17) gives way to the grid; its four vertices stay unused.
  mesh.indices.erase(mesh.indices.begin() + 12, mesh.indices.begin() + 18);
  const std::uint32_t n = cells;
  mesh.vertices.reserve(24 + (n + 1) * (n + 1));
  mesh.indices.reserve(30 + 6 * n * n);
  // With no cells the grid is the single vertex of fraction 0 (not 0/0).
  const auto fraction = [n](std::uint32_t k) { return n == 0 ? 0.0F : static_cast<float>(k) / static_cast<float>(n); };
  // Row i runs along z and column k along x, both from −0.5 to 0.5, and vertex (k, i) is number 24
  // + i(n+1) + k; with n = 2, k = 1 and i = 2 it sits at (0, 0.5, 0.5).
  for (std::uint32_t i = 0; i <= n; ++i) {
    for (std::uint32_t k = 0; k <= n; ++k) {
      mesh.vertices.push_back(vertex(fraction(k) - 0.5F, 0.5F, fraction(i) - 0.5F, 0, 1, 0));
    }
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t p = 24 + i * (n + 1) + k;
      const std::uint32_t q = p + n + 1;
      // p → q → q+1 steps +z, then +x, and the cross product of those edges is +Y, so each grid
      // triangle faces up like the cube's top.
      for (const std::uint32_t index : {p, q, q + 1, p, q + 1, p + 1}) {
        mesh.indices.push_back(static_cast<std::uint16_t>(index));
      }
    }
  }
  return mesh;
}

MeshData sphere(std::uint16_t segments, std::uint16_t rings) {
  MeshData mesh;
  mesh.vertices.reserve((rings + 1U) * (segments + 1U));
  // j = 0 is the top pole: phi = π/2 − j·π/rings, so rings = 4 gives π/2, π/4, 0, −π/4, −π/2. Each
  // pole ring still holds segments + 1 vertices at one spot.
  for (std::uint32_t j = 0; j <= rings; ++j) {
    // No rings: the one ring is the top pole, not 0/0.
    const float phi =
        rings == 0 ? half_pi : static_cast<float>(j) * (-pi) / static_cast<float>(rings) + half_pi;
    for (std::uint32_t s = 0; s <= segments; ++s) {
      const float theta = around(s, segments);
      const float nx = std::cos(theta) * std::cos(phi);
      const float ny = std::sin(phi);
      const float nz = std::sin(theta) * std::cos(phi);
      mesh.vertices.push_back(vertex(0.5F * nx, 0.5F * ny, 0.5F * nz, nx, ny, nz));
    }
  }
  // Triangles need at least two rings of at least two vertices; otherwise the mesh keeps its
  // vertices and gets no indices.
  if (segments > 0 && rings > 0) {
    mesh.indices.reserve(6U * rings * segments);
    append_bands(mesh.indices, 0, rings, segments);
  }
  return mesh;
}

MeshData capsule(float half_length, float radius, std::uint16_t segments, std::uint16_t rings_per_cap) {
  struct Ring {
    float angle;
    float y0;
  };
  const std::uint32_t r = rings_per_cap;
  // No cap rings: both rings bound the straight part at angle 0 (the limit, not 0/0).
  const auto top_angle = [r](std::uint32_t k) {
    return r == 0 ? 0.0F : (1.0F - static_cast<float>(k) / static_cast<float>(r)) * half_pi;
  };
  const auto bottom_angle = [r](std::uint32_t k) {
    return r == 0 ? 0.0F : -static_cast<float>(k) * half_pi / static_cast<float>(r);
  };
  MeshData mesh;
  mesh.vertices.reserve((2 * r + 2) * (segments + 1U));
  const auto append_ring = [&](Ring ring) {
    for (std::uint32_t s = 0; s <= segments; ++s) {
      const float theta = around(s, segments);
      const float nx = std::cos(theta) * std::cos(ring.angle);
      const float ny = std::sin(ring.angle);
      const float nz = std::sin(theta) * std::cos(ring.angle);
      mesh.vertices.push_back(vertex(radius * std::cos(theta) * std::cos(ring.angle),
                                     radius * std::sin(ring.angle) + ring.y0,
                                     radius * std::sin(theta) * std::cos(ring.angle), nx, ny, nz));
    }
  };
  // The top cap runs from its pole (π/2) to its equator (0) around y = half_length, then the
  // bottom cap from its equator to −π/2 around −half_length; r = 2 gives π/2, π/4, 0, then 0,
  // −π/4, −π/2. The two equators share the angle, so the band between ring r and ring r + 1 is the
  // straight part.
  for (std::uint32_t k = 0; k <= r; ++k) append_ring({top_angle(k), half_length});
  for (std::uint32_t k = 0; k <= r; ++k) append_ring({bottom_angle(k), -half_length});
  if (segments > 0) {
    mesh.indices.reserve(6U * (2 * r + 1) * segments);
    // 2r + 2 rings make 2r + 1 bands; with r = 0 that is a single band, a tube open at both ends.
    append_bands(mesh.indices, 0, 2 * r + 1, segments);
  }
  return mesh;
}

MeshData cylinder(std::uint16_t segments) {
  const std::uint32_t n = segments;
  MeshData mesh;
  mesh.vertices.reserve(4 * (n + 1) + 2);
  mesh.indices.reserve(12 * n);
  for (const float y : {0.5F, -0.5F}) {
    for (std::uint32_t s = 0; s <= n; ++s) {
      const float theta = around(s, segments);
      mesh.vertices.push_back(
          vertex(0.5F * std::cos(theta), y, 0.5F * std::sin(theta), std::cos(theta), 0, std::sin(theta)));
    }
  }
  append_bands(mesh.indices, 0, n > 0 ? 1 : 0, segments);
  // Caps carry their own vertices so that their normals are flat.
  const auto append_cap = [&](float y, float normal_y) {
    mesh.vertices.push_back(vertex(0, y, 0, 0, normal_y, 0));
    for (std::uint32_t s = 0; s <= n; ++s) {
      const float theta = around(s, segments);
      mesh.vertices.push_back(vertex(0.5F * std::cos(theta), y, 0.5F * std::sin(theta), 0, normal_y, 0));
    }
  };
  // The top centre is vertex c = 2(n+1), and its rim vertex s is c + 1 + s; the order centre, rim
  // s+1, rim s faces +Y.
  const std::uint32_t c = 2 * (n + 1);
  append_cap(0.5F, 1.0F);
  for (std::uint32_t s = 0; s < n; ++s) {
    for (const std::uint32_t index : {c, c + 2 + s, c + 1 + s}) mesh.indices.push_back(static_cast<std::uint16_t>(index));
  }
  // The top cap used n + 2 vertices, so d is the bottom centre: with n = 4 the side has 0..9, the
  // top cap 10..15 and the bottom cap 16..21, 22 = 4·5 + 2 in all.
  const std::uint32_t d = c + n + 2;
  append_cap(-0.5F, -1.0F);
  for (std::uint32_t s = 0; s < n; ++s) {
    // The order is reversed from the top cap, so these triangles face −Y.
    for (const std::uint32_t index : {d, d + 1 + s, d + 2 + s}) mesh.indices.push_back(static_cast<std::uint16_t>(index));
  }
  return mesh;
}

}  // namespace vexa_assets
