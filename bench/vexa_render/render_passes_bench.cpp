// GPU time of each pass of the reference scene at 640 × 360 on the headless
// device (Mesa's software rasteriser here), through the renderer's own chain
// with one GPU timer per pass, under the day sun and the fallback preset's
// settings. The baseline, timed the same way in the same
// run, is one full-screen pass writing a constant colour at the same size; each
// pass is reported in ms and as a multiple of it (the baseline runs between
// the frames). With VEXA_BENCH_SMOKE=1 the
// frame shrinks to 160 × 90 so that the smoke run stays fast.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cstdlib>
#include <string>

#include "reference_scene.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/renderer/renderer.hpp"
#include "vexa_render/shaders/module.hpp"

namespace {

using namespace vexa_render;


glm::uvec2 frame_size() { return vexa_bench::smoke_run() ? glm::uvec2(160, 90) : glm::uvec2(640, 360); }

constexpr std::string_view constant_piece = R"(
#ifdef VEXA_ENTRY_fs_constant
layout(location = 0) out vec4 out_color;
void fs_constant() { out_color = vec4(0.25, 0.5, 0.75, 1.0); }
#endif
)";

// One full-screen pass writing a constant into an HDR target, timed on its own.
struct BaselinePass {
  gpu::RenderPipeline pipeline;
  gpu::Texture target;
  std::optional<timing::GpuTimer> timer;

  BaselinePass(const gpu::Device& device, const gpu::Queue& queue, glm::uvec2 size) {
    const std::array pieces = {shaders::source("fullscreen.glsl"), constant_piece};
    const gpu::ShaderModule module = shaders::module(device, "constant", pieces);
    const std::array targets = {gpu::ColorTargetState{.format = gpu::TextureFormat::Rgba16Float}};
    pipeline = device.create_render_pipeline(
        {.label = "constant",
         .layout = device.create_pipeline_layout({.label = "empty"}),
         .vertex = {.module = module, .entry_point = "vs_fullscreen"},
         .fragment = gpu::FragmentState{.module = module, .entry_point = "fs_constant", .targets = targets}});
    target = device.create_texture({.label = "constant",
                                        .size = {size.x, size.y, 1},
                                        .format = gpu::TextureFormat::Rgba16Float,
                                        .usage = gpu::TextureUsage::RenderAttachment});
    timer = timing::GpuTimer::create(device, queue);
  }

  float measure(const gpu::Device& device, const gpu::Queue& queue) {
    if (!timer) return 0.0F;
    timer->begin_frame();
    gpu::CommandEncoder encoder = device.create_command_encoder();
    const std::array attachments = {gpu::RenderPassColorAttachment{.view = target.create_view()}};
    gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "constant", .color_attachments = attachments, .timestamp_writes = timer->single_pass_writes()});
    pass.set_pipeline(pipeline);
    pass.draw(3, 1);
    pass.end();
    timer->resolve(encoder);
    queue.submit(encoder.finish());
    timer->after_submit();
    device.poll(true);  // the benchmark waits; a frame never does
    return timer->last_ms().value_or(0.0F);
  }
};

void BM_ReferenceScenePasses(benchmark::State& state) {
  const glm::uvec2 size = frame_size();
  auto created = renderer::Renderer::create(nullptr, size.x, size.y);
  if (!created) {
    state.SkipWithError(profile::error_text(created.error()).c_str());
    return;
  }
  renderer::Renderer& frame = **created;
  frame.set_render_scale(1.0F);
  frame.set_time_of_day(profile::TimeOfDay::Day);
  if (!frame.set_pass_timing(true)) {
    state.SkipWithError("no timestamp queries on this device");
    return;
  }
  const renderer::DrawList scene = test::reference_scene();
  for (int warm = 0; warm < 2; ++warm) frame.render(test::reference_camera(), scene, 0.0F);

  BaselinePass constant(frame.device(), frame.queue(), size);
  std::array<double, renderer::pass_names.size()> sums{};
  double baseline_sum = 0.0;
  std::int64_t frames = 0;
  // The baseline runs between the frames, so that both see the same load of
  // a shared machine.
  for (auto _ : state) {
    frame.render(test::reference_camera(), scene, 0.0F);
    frame.device().poll(true);
    const renderer::PassTimes times = frame.pass_ms();
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += times[i].value_or(0.0F);
    baseline_sum += constant.measure(frame.device(), frame.queue());
    ++frames;
  }
  const double baseline = baseline_sum / static_cast<double>(std::max<std::int64_t>(frames, 1));
  state.counters["baseline_ms"] = baseline;
  double total = 0.0;
  for (std::size_t i = 0; i < sums.size(); ++i) {
    const double ms = sums[i] / static_cast<double>(std::max<std::int64_t>(frames, 1));
    total += ms;
    const std::string name(renderer::pass_names[i]);
    state.counters[name + "_ms"] = ms;
    if (baseline > 0.0) state.counters[name + "_x"] = ms / baseline;
  }
  state.counters["all_ms"] = total;
  if (baseline > 0.0) state.counters["all_x"] = total / baseline;
}
BENCHMARK(BM_ReferenceScenePasses)->Unit(benchmark::kMillisecond)->Iterations(vexa_bench::smoke_run() ? 1 : 20);

}  // namespace
