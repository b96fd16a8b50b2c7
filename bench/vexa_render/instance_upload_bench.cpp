// The CPU side of one frame's instances: 10,000 records built into a warm draw
// list, the draw plans of both passes, and the upload relative to the render
// origin (staging copies plus the queue write on a headless GL device). The
// baseline is a memcpy of the same bytes, measured in the same run.
// VEXA_BENCH_SMOKE=1 shrinks the frame so that the smoke run stays quick.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "vexa_render/gpu/surface.hpp"
#include "vexa_render/renderer/draw_scene.hpp"
#include "vexa_render/renderer/instances.hpp"

namespace {

using vexa_render::renderer::DrawInstance;
using vexa_render::renderer::DrawList;
using vexa_render::renderer::InstanceLook;
using vexa_render::renderer::MeshKind;


int instance_count() { return vexa_bench::smoke_run() ? 100 : 10'000; }

// Main instances over all kinds; every fourth also casts a shadow.
void build_records(DrawList& list, int count) {
  list.clear();
  for (int i = 0; i < count; ++i) {
    const glm::vec3 at(1000.0F + float(i % 100) * 2.0F, 0.5F, -float(i / 100) * 2.0F);
    const glm::mat4 model = glm::translate(glm::mat4(1.0F), at);
    const DrawInstance record = DrawInstance::make(model, model, InstanceLook{{0.8F, 0.3F, 0.2F}, 0.6F});
    const auto kind = static_cast<MeshKind>(i % 5);
    list.push(kind, record);
    if (i % 4 == 0) list.push_shadow(kind, record);
  }
}

std::optional<vexa_render::gpu::Gpu>& headless() {
  static std::optional<vexa_render::gpu::Gpu> gpu = [] {
    auto opened = vexa_render::gpu::open_headless(16, 16);
    return opened ? std::optional(std::move(*opened)) : std::nullopt;
  }();
  return gpu;
}

void BM_MemcpyOfTheInstanceBytes(benchmark::State& state) {
  DrawList list;
  build_records(list, instance_count());
  const std::size_t bytes = (list.len() + list.shadow_len()) * sizeof(DrawInstance);
  std::vector<std::byte> source(bytes, std::byte{1});
  std::vector<std::byte> destination(bytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOfTheInstanceBytes);

void BM_BuildPlanAndStage(benchmark::State& state) {
  DrawList list;
  std::vector<DrawInstance> staging;
  for (auto _ : state) {
    build_records(list, instance_count());
    benchmark::DoNotOptimize(vexa_render::renderer::plan_scene(list, false));
    benchmark::DoNotOptimize(vexa_render::renderer::plan_scene(list, true));
    // The upload's CPU work without the GL call: relative copies into staging.
    staging.clear();
    for (const auto* lists : {&list.main, &list.shadow}) {
      for (const auto& instances : *lists) {
        for (const DrawInstance& record : instances) staging.push_back(record.relative_to({1024, 0, 0}));
      }
    }
    benchmark::DoNotOptimize(staging.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * staging.size() * sizeof(DrawInstance)));
}
BENCHMARK(BM_BuildPlanAndStage);

void BM_BuildPlanAndUpload(benchmark::State& state) {
  auto& gpu = headless();
  if (!gpu) {
    state.SkipWithError("no headless GL context");
    return;
  }
  DrawList list;
  auto instances = vexa_render::renderer::InstanceBuffer::create(gpu->device);
  for (auto _ : state) {
    build_records(list, instance_count());
    benchmark::DoNotOptimize(vexa_render::renderer::plan_scene(list, false));
    benchmark::DoNotOptimize(vexa_render::renderer::plan_scene(list, true));
    instances.reserve_for(gpu->device, list);
    instances.upload(gpu->queue, list, {1024, 0, 0});
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (list.len() + list.shadow_len()) * sizeof(DrawInstance)));
}
BENCHMARK(BM_BuildPlanAndUpload);

}  // namespace
