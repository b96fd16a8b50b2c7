#pragma once
// The twelve render pipelines of the scene and its post-processing, made once
// with the renderer. They depend only on the formats chosen at creation and on
// the bind-group layouts, so nothing at run time rebuilds them.

#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"
#include "vexa_render/targets/layouts.hpp"

namespace vexa_render::renderer {

struct PipelineFormats {
  gpu::TextureFormat hdr = gpu::TextureFormat::Rgba16Float;
  gpu::TextureFormat velocity = gpu::TextureFormat::Rg16Float;
  gpu::TextureFormat surface = gpu::TextureFormat::Rgba8UnormSrgb;
};

struct Pipelines {
  gpu::RenderPipeline shadow;
  gpu::RenderPipeline prepass;
  gpu::RenderPipeline main;
  gpu::RenderPipeline sky;
  gpu::RenderPipeline ssao;
  gpu::RenderPipeline ssao_blur;
  gpu::RenderPipeline ssr;
  gpu::RenderPipeline taa;
  gpu::RenderPipeline bloom_down;
  gpu::RenderPipeline bloom_up;
  gpu::RenderPipeline tonemap;
  gpu::RenderPipeline fxaa;

  static Pipelines create(const gpu::Device& device, const targets::Layouts& layouts, PipelineFormats formats);
};

}  // namespace vexa_render::renderer
