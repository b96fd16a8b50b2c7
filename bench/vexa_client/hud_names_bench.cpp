// A frame with 60 other players whose names are 1 MiB each against the same
// frame with short names, in the same run, the two kinds taking turns: the
// HUD painted over the reference scene (their name tags and scoreboard rows,
// a top text, a prompt and the hint line), then the renderer's frame of that
// scene with the HUD, finished on the headless device (Mesa's software
// rasteriser here). Reported: the wall time of a whole frame and the calling
// thread's CPU time of the HUD's painting, each kind, and their ratios long
// to short. With VEXA_BENCH_SMOKE=1 the frame shrinks to 160 × 90, the names
// to 64 KiB, and it runs once.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "../support/bench_smoke.hpp"
#include "reference_scene.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_client/hud/hud.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace {

using vexa_client::game::Hud;
namespace renderer = vexa_render::renderer;

constexpr std::size_t other_players = 60;

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The players' HUD: the own row and one row and name tag per other player,
// the tags spread over the floor in front of the camera.
Hud players_hud(bool long_names) {
  const std::size_t name_bytes = vexa_bench::smoke_run() ? std::size_t{64} << 10 : std::size_t{1} << 20;
  Hud hud;
  hud.roster.push_back({std::nullopt, "Я", 3, true, true});
  for (std::size_t i = 0; i < other_players; ++i) {
    std::string name = "Игрок " + std::to_string(i + 1);
    while (long_names && name.size() < name_bytes) name += " Игрок " + std::to_string(i + 1);
    const float x = -12.0F + 2.0F * static_cast<float>(i % 12);
    const float z = -8.0F + 3.0F * static_cast<float>(i / 12);
    hud.labels.push_back({name, std::nullopt, {x, 2.0F, z}, true});
    hud.roster.push_back({std::nullopt, std::move(name), static_cast<std::int32_t>(i), false, true});
  }
  hud.texts = {{"top", {"Собери кубики раньше соперников!", {1, 1, 1}}}};
  hud.prompt = "Открыть";
  return hud;
}

void BM_FrameWithLongNames(benchmark::State& state) {
  const glm::uvec2 size = vexa_bench::smoke_run() ? glm::uvec2(160, 90) : glm::uvec2(1280, 720);
  auto created = renderer::Renderer::create(nullptr, size.x, size.y);
  if (!created) {
    state.SkipWithError(vexa_render::profile::error_text(created.error()).c_str());
    return;
  }
  renderer::Renderer& r = **created;
  r.set_render_scale(1.0F);
  const renderer::DrawList scene = vexa_render::test::reference_scene();
  const vexa_render::frame::Camera camera = vexa_render::test::reference_camera();
  const glm::mat4 view_proj = camera.proj(static_cast<float>(size.x) / static_cast<float>(size.y)) * camera.view();

  const Hud huds[2] = {players_hud(false), players_hud(true)};
  std::vector<vexa_client::input::ScreenButton> buttons;
  vexa_client::hud::DrawScratch scratch;
  double frame_ms[2] = {0.0, 0.0};
  double hud_ms[2] = {0.0, 0.0};
  const auto frame = [&](int kind, bool timed) {
    vexa_client::hud::HudView view{.hud = huds[kind], .hint = "WASD бег, пробел прыжок", .view_proj = view_proj};
    view.eye = camera.eye;
    view.key_hints = true;
    const auto begun = std::chrono::steady_clock::now();
    const double hud_start = thread_cpu_ms();
    vexa_client::hud::draw(r.painter(), view, buttons, scratch);
    const double hud_end = thread_cpu_ms();
    r.render(camera, scene, 1.0F);
    glFinish();
    if (!timed) return;
    hud_ms[kind] += hud_end - hud_start;
    frame_ms[kind] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
  };
  // Warm: glyphs rasterised, lists grown, the pipelines made.
  for (int warm = 0; warm < 3; ++warm) {
    frame(0, false);
    frame(1, false);
  }
  std::int64_t rounds = 0;
  for (auto _ : state) {
    frame(0, true);
    frame(1, true);
    ++rounds;
  }
  const double n = static_cast<double>(std::max<std::int64_t>(rounds, 1));
  state.counters["short_frame_ms"] = frame_ms[0] / n;
  state.counters["long_frame_ms"] = frame_ms[1] / n;
  state.counters["short_hud_cpu_ms"] = hud_ms[0] / n;
  state.counters["long_hud_cpu_ms"] = hud_ms[1] / n;
  if (frame_ms[0] > 0.0) state.counters["frame_long_x_short"] = frame_ms[1] / frame_ms[0];
  if (hud_ms[0] > 0.0) state.counters["hud_long_x_short"] = hud_ms[1] / hud_ms[0];
}
BENCHMARK(BM_FrameWithLongNames)->Unit(benchmark::kMillisecond)->Iterations(vexa_bench::smoke_run() ? 1 : 20);

}  // namespace
