// The whole renderer on the headless device (Mesa's software rasteriser here)
// at 640 × 360 with 2,000 instances, render scale pinned to 1:
// - GPU time of the whole pass chain (the renderer's own frame timer, first
//   shadow pass to the final pass) against the scene pass alone, timed by the
//   renderer's per-pass timers in a frame of its own in the same run;
// - the CPU cost of one `render` call: the calling thread's CPU time, so that
//   the software rasteriser's worker threads and any wait for them are left
//   out (the GPU is drained outside the timed part), against a memcpy of the
//   frame's instance bytes timed the same way in the same run.
// With VEXA_BENCH_SMOKE=1 the frame shrinks to 160 × 90 with 200 instances.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reference_scene.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace {

using namespace vexa_render;


glm::uvec2 frame_size() { return vexa_bench::smoke_run() ? glm::uvec2(160, 90) : glm::uvec2(640, 360); }
std::size_t instance_count() { return vexa_bench::smoke_run() ? 200 : 2000; }

// The reference scene with a field of boxes and spheres around it, every one a shadow caster.
renderer::DrawList crowded_scene(std::size_t instances) {
  renderer::DrawList list = test::reference_scene();
  const std::size_t side = 45;
  for (std::size_t i = 0; list.main[0].size() + list.main[2].size() < instances; ++i) {
    const float x = -22.0F + static_cast<float>(i % side);
    const float z = -30.0F + static_cast<float>(i / side);
    const auto kind = i % 3 == 0 ? renderer::MeshKind::Sphere : renderer::MeshKind::Cube;
    test::add_box(list, kind, {x, 0.3F, z}, glm::vec3(0.5F), {.color = {0.6F, 0.5F, 0.4F}, .roughness = 0.7F});
  }
  return list;
}

// CPU time of the calling thread, in ms.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void BM_RendererFrame(benchmark::State& state) {
  const glm::uvec2 size = frame_size();
  auto created = renderer::Renderer::create(nullptr, size.x, size.y);
  if (!created) {
    state.SkipWithError(profile::error_text(created.error()).c_str());
    return;
  }
  renderer::Renderer& r = **created;
  r.set_render_scale(1.0F);
  r.set_time_of_day(profile::TimeOfDay::Day);
  const renderer::DrawList list = crowded_scene(instance_count());
  const frame::Camera camera = test::reference_camera();

  std::vector<renderer::DrawInstance> copy_source;
  for (const auto& lists : {list.main, list.shadow}) {
    for (const auto& kind : lists) copy_source.insert(copy_source.end(), kind.begin(), kind.end());
  }
  std::vector<renderer::DrawInstance> copy_target(copy_source.size());

  float time = 0.0F;
  for (int warm = 0; warm < 3; ++warm) {
    r.render(camera, list, time += 0.016F);
    r.device().poll(true);
  }
  double chain_sum = 0.0;
  double scene_sum = 0.0;
  double cpu_sum = 0.0;
  double copy_sum = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const double start = thread_cpu_ms();
    r.render(camera, list, time += 0.016F);
    cpu_sum += thread_cpu_ms() - start;
    r.device().poll(true);  // the benchmark waits for the timer; a frame never does
    chain_sum += r.gpu_frame_ms().value_or(0.0F);

    const double copy_start = thread_cpu_ms();
    std::memcpy(copy_target.data(), copy_source.data(), copy_source.size() * sizeof(renderer::DrawInstance));
    benchmark::DoNotOptimize(copy_target.data());
    copy_sum += thread_cpu_ms() - copy_start;

    // The same scene once more with every pass on its own timer, for the scene pass.
    r.set_pass_timing(true);
    r.render(camera, list, time);
    r.device().poll(true);
    scene_sum += r.pass_ms()[static_cast<std::size_t>(renderer::Pass::Main)].value_or(0.0F);
    r.set_pass_timing(false);
    ++frames;
  }
  const double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
  state.counters["instances"] = static_cast<double>(copy_source.size());
  state.counters["chain_ms"] = chain_sum / n;
  state.counters["scene_pass_ms"] = scene_sum / n;
  if (scene_sum > 0.0) state.counters["chain_x_scene"] = chain_sum / scene_sum;
  state.counters["render_cpu_ms"] = cpu_sum / n;
  state.counters["memcpy_ms"] = copy_sum / n;
  if (copy_sum > 0.0) state.counters["render_cpu_x_memcpy"] = cpu_sum / copy_sum;
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond)->Iterations(vexa_bench::smoke_run() ? 1 : 6);

}  // namespace
