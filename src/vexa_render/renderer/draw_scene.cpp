/*
 * plan_scene walks the mesh kinds in enum order and gives each non-empty list a contiguous
 * instance range. draw_scene binds each kind's mesh and issues one indexed, instanced draw per
 * range.
 */
#include "vexa_render/renderer/draw_scene.hpp"

namespace vexa_render::renderer {

ScenePlan plan_scene(const DrawList& list, bool shadow) {
  ScenePlan plan;
  const auto& lists = shadow ? list.shadow : list.main;
  // With 3 main cubes and 2 main spheres, len() is 5, so the first shadow draw starts at instance
  // 5.
  auto first = static_cast<std::uint32_t>(shadow ? list.len() : 0);
  for (const MeshKind kind : mesh_kinds) {
    // break rather than continue is enough because Liquid is the last entry of mesh_kinds.
    if (shadow && kind == MeshKind::Liquid) break;
    const auto count = static_cast<std::uint32_t>(lists[index_of(kind)].size());
    // Empty kinds are skipped without moving first, so ranges stay contiguous.
    if (count == 0) continue;
    plan.items[plan.count++] = SceneDraw{kind, first, count};
    first += count;
  }
  return plan;
}

void draw_scene(gpu::RenderPass& pass, const SceneMeshes& meshes, const gpu::Buffer& instances, const DrawList& list,
                bool shadow) {
  pass.set_vertex_buffer(1, instances);
  const ScenePlan plan = plan_scene(list, shadow);
  for (const SceneDraw& draw : plan.draws()) {
    const GpuMesh& mesh = meshes[index_of(draw.kind)];
    pass.set_vertex_buffer(0, mesh.vertices);
    pass.set_index_buffer(mesh.indices, gpu::IndexFormat::Uint16);
    pass.draw_indexed(mesh.index_count, draw.instance_count, 0, 0, draw.first_instance);
  }
}

}  // namespace vexa_render::renderer
