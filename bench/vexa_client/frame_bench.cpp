// Whole frames of the application on the headless device (Mesa's software
// rasteriser here), the built-in game played offline with W held:
// - BM_GameFrame: the calling thread's CPU time of one `App::frame_at` (input,
//   game update, effects, visuals, camera, draw list, picking, HUD and the
//   renderer's submission) against the renderer's own `render` call alone on
//   the same draw list in the same run, at 640 × 360; the GPU is drained
//   outside the timed parts. The heap blocks a warm frame allocates are
//   counted (every thread's operator new; the GL driver's own mallocs are not).
// - BM_StartAndFrame720: wall time from nothing to the first finished frame
//   (renderer, game view and application made, one frame drawn and finished),
//   and of one finished frame at 1280 × 720, against an empty frame (clear the
//   surface and present it, finished) timed the same way in the same run.
// - BM_OnlineGameFrame: the same frame played online, the built-in game
//   welcomed from an in-memory server that sends a snapshot with 48 other
//   players walking around the own one every frame: the frame's CPU against a
//   second build of the world visuals at the same clock, which is what every
//   online frame did on top before the name tags were placed from the frame's
//   own build. `after_x_before` is the frame's CPU over that frame's plus the
//   second build's.
// With VEXA_BENCH_SMOKE=1 the frames shrink to 160 × 90 and run once.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../support/bench_smoke.hpp"
#include "vexa_heap_count/heap_count.hpp"
#include "vexa_client/app/app.hpp"
#include "vexa_client/support/builtin_game_text.hpp"
#include "vexa_client/support/memory_peer.hpp"
#include "vexa_net/message_codec.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace {

using vexa_client::App;
using vexa_client::AppClock;
using vexa_render::renderer::Renderer;
namespace profile = vexa_render::profile;
namespace gpu = vexa_render::gpu;

constexpr auto frame_step = std::chrono::microseconds(16'667);

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double wall_ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::unique_ptr<Renderer> headless_renderer(glm::uvec2 size, std::string& error) {
  auto created = Renderer::create(nullptr, size.x, size.y);
  if (!created) {
    error = profile::error_text(created.error());
    return nullptr;
  }
  (*created)->set_render_scale(1.0F);
  (*created)->set_time_of_day(profile::TimeOfDay::Day);
  return std::move(*created);
}

// The offline built-in game in an application without a window, on `renderer`.
std::unique_ptr<App> offline_app(std::unique_ptr<Renderer> renderer, AppClock::time_point start) {
  auto app = std::make_unique<App>(vexa_client::game::Game::offline(), vexa_client::input::Input(),
                                   vexa_client::audio::Audio(), start);
  const glm::uvec2 size = renderer->stats().window_size;
  app->input.set_screen_width(size.x);
  app->renderer = std::move(renderer);
  return app;
}

// The camera the application placed this frame, placed again from a copy of
// its state with no time passing.
vexa_render::frame::Camera frame_camera(const App& app) {
  vexa_client::camera::CameraState state = app.camera;
  std::optional<vexa_client::camera::OwnBody> own;
  if (const auto position = app.game.my_position())
    own = vexa_client::camera::OwnBody{.position = vexa_core::to_glm(*position),
                                       .eye_height = app.game.my_eye_height(),
                                       .scale = app.game.my_scale()};
  const vexa_client::camera::ViewInput view{.yaw = app.input.yaw, .pitch = app.input.pitch};
  const glm::uvec2 size = app.renderer->stats().window_size;
  return vexa_client::camera::place_camera(state, view, own, 0.0F, 0.0F, glm::vec2(size),
                                           [](glm::vec3 origin, glm::vec3 direction) { return origin + direction * 80.0F; });
}

// Clears the surface and presents it: the least a frame can do.
void empty_frame(Renderer& r) {
  auto acquired = r.surface().acquire();
  if (!acquired) return;
  const gpu::TextureView view = acquired->texture.create_view();
  gpu::CommandEncoder encoder = r.device().create_command_encoder("empty");
  {
    const gpu::RenderPassColorAttachment color{.view = view, .clear_value = {0.4, 0.6, 0.9, 1.0}};
    auto pass = encoder.begin_render_pass({.label = "clear", .color_attachments = std::span(&color, 1)});
  }
  r.queue().submit(encoder.finish());
  r.surface().present();
}

void BM_GameFrame(benchmark::State& state) {
  const glm::uvec2 size = vexa_bench::smoke_run() ? glm::uvec2(160, 90) : glm::uvec2(640, 360);
  std::string error;
  auto renderer = headless_renderer(size, error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  AppClock::time_point now = AppClock::now();
  auto app = offline_app(std::move(renderer), now);
  app->input.key(vexa_client::input::KeyCode::KeyW, true);
  // Warm: the game's first frames load its scenery and fill every reused list.
  for (int warm = 0; warm < 30; ++warm) {
    app->frame_at(now += frame_step);
    glFinish();
  }

  double frame_sum = 0.0;
  double render_sum = 0.0;
  std::size_t allocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    vexa_heap_count::start_heap_count();
    const double start = thread_cpu_ms();
    app->frame_at(now += frame_step);
    frame_sum += thread_cpu_ms() - start;
    allocations += vexa_heap_count::stop_heap_count().allocations;
    glFinish();

    const auto camera = frame_camera(*app);
    const float t = app->seconds_since_start(now);
    const double render_start = thread_cpu_ms();
    app->renderer->render(camera, app->draw_list, t);
    render_sum += thread_cpu_ms() - render_start;
    glFinish();
    ++frames;
  }
  const double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
  state.counters["instances"] = static_cast<double>(app->draw_list.len());
  state.counters["frame_cpu_ms"] = frame_sum / n;
  state.counters["render_cpu_ms"] = render_sum / n;
  if (render_sum > 0.0) state.counters["frame_x_render"] = frame_sum / render_sum;
  state.counters["warm_frame_allocations"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->Iterations(vexa_bench::smoke_run() ? 1 : 40);

// The in-memory server of an online frame: the welcome, then a snapshot per
// frame with the own player and `others` walking in a ring around it.
struct OnlineServer {
  vexa_client::Sender<vexa_client::net::NetEvent> events;
  vexa_client::Receiver<vexa_client::net::native::Bytes> outgoing;
  std::uint64_t tick = 100;
  std::uint32_t others = 48;

  void push(const vexa_net::ServerMsg& message) {
    if (auto bytes = vexa_net::encode_server_msg(message)) events.push(vexa_client::net::Data{std::move(*bytes)});
  }

  void snapshot() {
    vexa_net::ServerMsg::Snapshot message;
    message.tick = ++tick;
    const auto player = [&](std::uint32_t id, vexa_core::Vec3 at) {
      vexa_net::PlayerState state;
      state.player = vexa_core::world::PlayerId{id};
      state.character = vexa_core::world::NetId{0x700000 + id};
      state.acked_input = 0;
      state.input_backlog = 2;
      state.state.position = at;
      state.state.grounded = true;
      state.name = "Игрок " + std::to_string(id);
      return state;
    };
    message.players.push_back(player(1, {0.0F, 1.0F, 0.0F}));
    for (std::uint32_t k = 0; k < others; ++k) {
      const float angle = 6.2832F * static_cast<float>(k) / static_cast<float>(others) + static_cast<float>(tick) * 0.01F;
      message.players.push_back(player(2 + k, {8.0F * std::cos(angle), 1.0F, 8.0F * std::sin(angle)}));
    }
    push(vexa_net::ServerMsg{std::move(message)});
    while (outgoing.try_pop()) {
    }
  }
};

void BM_OnlineGameFrame(benchmark::State& state) {
  const glm::uvec2 size = vexa_bench::smoke_run() ? glm::uvec2(160, 90) : glm::uvec2(640, 360);
  std::string error;
  auto renderer = headless_renderer(size, error);
  const auto game_text = vexa_client::testing::builtin_game_file_with_scripts();
  if (!renderer || !game_text) {
    state.SkipWithError(renderer ? game_text.error().c_str() : error.c_str());
    return;
  }
  auto game = vexa_client::game::Game::idle("ws://127.0.0.1:9", {});
  auto peer = vexa_client::testing::make_memory_peer();
  game.connection.emplace(std::move(peer.connection));
  OnlineServer server{std::move(peer.events), std::move(peer.outgoing)};
  server.events.push(vexa_client::net::Connected{});
  vexa_net::ServerMsg::Welcome welcome;
  welcome.protocol = vexa_net::PROTOCOL;
  welcome.player = vexa_core::world::PlayerId{1};
  welcome.game = *game_text;
  server.push(vexa_net::ServerMsg{std::move(welcome)});

  AppClock::time_point now = AppClock::now();
  auto app = std::make_unique<App>(std::move(game), vexa_client::input::Input(), vexa_client::audio::Audio(), now);
  app->input.set_screen_width(size.x);
  app->renderer = std::move(renderer);
  for (int warm = 0; warm < 30; ++warm) {
    server.snapshot();
    app->frame_at(now += frame_step);
    glFinish();
  }
  if (!app->game.status.is<vexa_client::game::Status::Online>()) {
    state.SkipWithError("the game view did not come online");
    return;
  }

  double frame_sum = 0.0;
  double second_build_sum = 0.0;
  std::vector<vexa_client::game::Visual> second;
  std::int64_t frames = 0;
  for (auto _ : state) {
    server.snapshot();
    const double start = thread_cpu_ms();
    app->frame_at(now += frame_step);
    frame_sum += thread_cpu_ms() - start;
    glFinish();

    const double build_start = thread_cpu_ms();
    app->game.visuals(second);
    second_build_sum += thread_cpu_ms() - build_start;
    ++frames;
  }
  const double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
  state.counters["visuals"] = static_cast<double>(app->visuals.size());
  state.counters["name_tags"] = static_cast<double>(app->hud_model.labels.size());
  state.counters["frame_cpu_ms"] = frame_sum / n;
  state.counters["second_build_cpu_ms"] = second_build_sum / n;
  if (frame_sum > 0.0) state.counters["after_x_before"] = frame_sum / (frame_sum + second_build_sum);
}
BENCHMARK(BM_OnlineGameFrame)->Unit(benchmark::kMillisecond)->Iterations(vexa_bench::smoke_run() ? 1 : 40);

void BM_StartAndFrame720(benchmark::State& state) {
  const glm::uvec2 size = vexa_bench::smoke_run() ? glm::uvec2(160, 90) : glm::uvec2(1280, 720);
  double start_sum = 0.0;
  double frame_sum = 0.0;
  double empty_sum = 0.0;
  constexpr int frames_each = 5;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto begun = std::chrono::steady_clock::now();
    std::string error;
    auto renderer = headless_renderer(size, error);
    if (!renderer) {
      state.SkipWithError(error.c_str());
      return;
    }
    AppClock::time_point now = AppClock::now();
    auto app = offline_app(std::move(renderer), now);
    app->frame_at(now += frame_step);
    glFinish();
    start_sum += wall_ms_since(begun);

    for (int warm = 0; warm < 5; ++warm) {
      app->frame_at(now += frame_step);
      glFinish();
    }
    for (int i = 0; i < frames_each; ++i) {
      const auto frame_begun = std::chrono::steady_clock::now();
      app->frame_at(now += frame_step);
      glFinish();
      frame_sum += wall_ms_since(frame_begun);

      const auto empty_begun = std::chrono::steady_clock::now();
      empty_frame(*app->renderer);
      glFinish();
      empty_sum += wall_ms_since(empty_begun);
    }
    ++runs;
  }
  const double n = static_cast<double>(std::max<std::int64_t>(runs, 1));
  const double empty_ms = empty_sum / (n * frames_each);
  state.counters["start_to_first_frame_ms"] = start_sum / n;
  state.counters["frame_ms"] = frame_sum / (n * frames_each);
  state.counters["empty_frame_ms"] = empty_ms;
  if (empty_ms > 0.0) {
    state.counters["start_x_empty"] = start_sum / n / empty_ms;
    state.counters["frame_x_empty"] = frame_sum / (n * frames_each) / empty_ms;
  }
}
BENCHMARK(BM_StartAndFrame720)->Unit(benchmark::kMillisecond)->Iterations(vexa_bench::smoke_run() ? 1 : 3);

}  // namespace
