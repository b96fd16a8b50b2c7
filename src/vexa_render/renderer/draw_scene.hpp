#pragma once
// Turning a draw list into instanced draws: one per non-empty mesh kind. The
// plan is a pure function so that what a pass draws can be checked without a GPU.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/renderer/draw_list.hpp"
#include "vexa_render/renderer/gpu_mesh.hpp"

namespace vexa_render::renderer {

struct SceneDraw {
  MeshKind kind = MeshKind::Cube;
  std::uint32_t first_instance = 0;
  std::uint32_t instance_count = 0;
};

struct ScenePlan {
  std::array<SceneDraw, mesh_kind_count> items{};
  std::size_t count = 0;

  std::span<const SceneDraw> draws() const { return {items.data(), count}; }
};

// The main lists start at instance 0; the shadow lists at len(), where the
// upload puts them. Liquids cast no sun shadow: their shadow list is never drawn.
ScenePlan plan_scene(const DrawList& list, bool shadow);

// Records the plan into a pass whose pipeline and bind groups are set: the
// instance buffer as vertex buffer 1, each kind's mesh as vertex buffer 0 with
// its 16-bit indices.
void draw_scene(gpu::RenderPass& pass, const SceneMeshes& meshes, const gpu::Buffer& instances, const DrawList& list,
                bool shadow);

}  // namespace vexa_render::renderer
