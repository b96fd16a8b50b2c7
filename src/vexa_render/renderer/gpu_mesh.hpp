#pragma once
// The built-in meshes on the GPU: the mesh table and their vertex and index buffers.

#include <array>
#include <cstdint>
#include <string_view>

#include "vexa_assets/mesh.hpp"
#include "vexa_render/gpu/device.hpp"
#include "vexa_render/renderer/draw_list.hpp"

namespace vexa_render::renderer {

// Vertices (24 bytes: position, normal) with usage vertex, 16-bit indices with
// usage index; both filled once and carrying the mesh's label.
struct GpuMesh {
  gpu::Buffer vertices;
  gpu::Buffer indices;
  std::uint32_t index_count = 0;

  static GpuMesh upload(const gpu::Device& device, std::string_view label, const vexa_assets::MeshData& mesh);
};

// The buffer label of a kind's mesh ("cube", "capsule", ...).
std::string_view mesh_label(MeshKind kind);
// The kind's mesh with the renderer's fixed parameters.
vexa_assets::MeshData build_mesh(MeshKind kind);

using SceneMeshes = std::array<GpuMesh, mesh_kind_count>;

// One GpuMesh per kind, made in kind order.
SceneMeshes upload_scene_meshes(const gpu::Device& device);

}  // namespace vexa_render::renderer
