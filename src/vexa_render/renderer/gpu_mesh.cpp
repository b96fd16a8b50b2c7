/*
 * Keeps a table of the built-in meshes, where each entry pairs a kind with a buffer label and a
 * builder that uses fixed parameters, and uploads meshes into GPU vertex and index buffers.
 * mesh_label and build_mesh look up the table by index_of(kind). upload_scene_meshes builds every
 * entry and stores its buffers in the array slot for its kind.
 */
#include "vexa_render/renderer/gpu_mesh.hpp"

#include <span>

#include "vexa_assets/primitives.hpp"

namespace vexa_render::renderer {
namespace {

// A plain function pointer accepts the captureless lambdas below, which keeps the table constexpr.
struct MeshEntry {
  MeshKind kind;
  std::string_view label;
  vexa_assets::MeshData (*build)();
};

// The renderer's built-in meshes, in kind order.
constexpr MeshEntry mesh_table[] = {
    {MeshKind::Cube, "cube", [] { return vexa_assets::cube(); }},
    {MeshKind::Capsule, "capsule", [] { return vexa_assets::capsule(0.5F, 0.4F, 32, 10); }},
    {MeshKind::Sphere, "sphere", [] { return vexa_assets::sphere(24, 12); }},
    {MeshKind::Cylinder, "cylinder", [] { return vexa_assets::cylinder(24); }},
    {MeshKind::Liquid, "liquid", [] { return vexa_assets::liquid(24); }},
};
// This assert requires one entry per kind. Lookups index the table by index_of(kind), so the
// entries must also stay in kind order.
static_assert(std::size(mesh_table) == mesh_kind_count);

}  // namespace

GpuMesh GpuMesh::upload(const gpu::Device& device, std::string_view label, const vexa_assets::MeshData& mesh) {
  GpuMesh gpu_mesh;
  // The buffer size in bytes is the element count times the element size, and the same bytes are
  // used to fill the buffer at creation.
  gpu_mesh.vertices = device.create_buffer_init(
      {label, mesh.vertices.size() * sizeof(vexa_assets::Vertex), gpu::BufferUsage::Vertex},
      std::as_bytes(std::span(mesh.vertices)));
  gpu_mesh.indices = device.create_buffer_init(
      {label, mesh.indices.size() * sizeof(std::uint16_t), gpu::BufferUsage::Index},
      std::as_bytes(std::span(mesh.indices)));
  // index_count is what draws use. It counts 16-bit indices, not bytes.
  gpu_mesh.index_count = static_cast<std::uint32_t>(mesh.indices.size());
  return gpu_mesh;
}

std::string_view mesh_label(MeshKind kind) { return mesh_table[index_of(kind)].label; }

vexa_assets::MeshData build_mesh(MeshKind kind) { return mesh_table[index_of(kind)].build(); }

SceneMeshes upload_scene_meshes(const gpu::Device& device) {
  SceneMeshes meshes;
  for (const MeshEntry& entry : mesh_table) {
    // Each entry is stored at the slot for its kind, not at its position in the loop.
    meshes[index_of(entry.kind)] = GpuMesh::upload(device, entry.label, entry.build());
  }
  return meshes;
}

}  // namespace vexa_render::renderer
