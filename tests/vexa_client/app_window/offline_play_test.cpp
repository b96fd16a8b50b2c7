// The real application in a real window (an X display; Mesa's software
// rasteriser): it starts on its menu, leaves it through «Без сервера» with a
// mouse click and plays the built-in game "Собери кубики" to the end of a
// round only through SDL events pushed into SDL's own queue and taken out as
// the program's loop takes them. Frames run on a synthetic clock. At each
// moment the window's picture is saved as a PNG and checked by a few rules.
//
// The round needs two players on the plate to open the gate, so two helpers
// join the offline world as in the headless play-through and walk there by
// themselves; only the local player is played through the window.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <glm/matrix.hpp>

#include "vexa_client/app/app.hpp"
#include "vexa_client/support/hub_server.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "vexa_client/window/sdl_events.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_render/gpu/png.hpp"
#include "vexa_render/gpu/readback.hpp"
#include "vexa_render/renderer/renderer.hpp"
#include "vexa_sim/offline/offline_loop.hpp"

namespace vexa_client {
namespace {

using namespace std::chrono_literals;
using vexa_core::world::PlayerId;
using vexa_render::ui::PaintOp;

constexpr PlayerId guest{1};
constexpr PlayerId helper{2};
// Five ticks a frame, the most one frame runs: 12 frames a second of game time.
constexpr auto frame_step = 83ms;
// The software rasteriser under the sanitizers takes a good part of a second
// for a frame: while walking only every eighth frame is drawn (the others stop
// before the camera, as a frame without a renderer does), and a picture is
// taken after this many drawn frames in a row, so the temporal smoothing settles.
constexpr int walk_draw_every = 8;
constexpr int settled_frames = 5;
// A smaller window than the program opens, by a resize as a player could make.
constexpr int test_width = 960;
constexpr int test_height = 540;

struct Picture {
  vexa_render::gpu::TextureImage pixels;

  int width() const { return static_cast<int>(pixels.width); }
  int height() const { return static_cast<int>(pixels.height); }
  glm::ivec3 rgb(int x, int y) const {
    const auto texel = vexa_render::gpu::rgba8_at(pixels, static_cast<std::uint32_t>(std::clamp(x, 0, width() - 1)),
                                                  static_cast<std::uint32_t>(std::clamp(y, 0, height() - 1)));
    return {texel.r, texel.g, texel.b};
  }
  int luma(int x, int y) const {
    const glm::ivec3 c = rgb(x, y);
    return (c.r * 3 + c.g * 6 + c.b) / 10;
  }
};

// The window's sizes as main's loop measures them for translating events.
window::WindowMetrics metrics_of(SDL_Window* window) {
  window::WindowMetrics metrics;
  SDL_GetWindowSize(window, &metrics.window_width, &metrics.window_height);
  SDL_GL_GetDrawableSize(window, &metrics.drawable_width, &metrics.drawable_height);
  return metrics;
}

float wrapped(float angle) {
  while (angle > std::numbers::pi_v<float>) angle -= 2.0F * std::numbers::pi_v<float>;
  while (angle < -std::numbers::pi_v<float>) angle += 2.0F * std::numbers::pi_v<float>;
  return angle;
}

// Another player of the offline world, walked along waypoints (x, z) by
// setting its input in the simulation, as the headless play-through does.
struct Helper {
  PlayerId id;
  std::deque<glm::vec2> route;

  void steer(vexa_sim::Simulation& simulation) {
    vexa_core::world::PlayerInput input;
    const auto at = simulation.player_position(id);
    while (at && !route.empty()) {
      const glm::vec2 to = route.front() - glm::vec2(at->x, at->z);
      if (glm::length(to) < 0.4F) {
        route.pop_front();
        continue;
      }
      input.move = {to.x / glm::length(to), to.y / glm::length(to)};
      input.yaw = std::atan2(to.x, to.y);
      break;
    }
    simulation.set_input(id, input);
  }
};

class OfflinePlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "window tests need an X display";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  // SDL is left loaded: SDL_Quit unloads the X libraries, whose exit-time
  // allocations would then be reported without a name to suppress them by.
  static void TearDownTestSuite() {}

  void SetUp() override {
    hub_.script("GET", "/api/games", {vexa_test::HubReply{200, "[]"}});
    auto start_menu = std::make_unique<menu::Menu>(hub_.base(), std::nullopt, std::nullopt, "guest-tok", "Гость", false);
    app_ = std::make_unique<App>(game::Game::idle("", {}), input::Input{}, audio::Audio(std::nullopt), now_,
                                 std::move(start_menu));
    app_->resumed();
    ASSERT_TRUE(app_->window) << SDL_GetError();
    pump();
    ASSERT_TRUE(app_->renderer) << "the renderer arrives as a user event";
    app_->renderer->painter().set_op_log(true);
    SDL_SetWindowSize(app_->window.get(), test_width, test_height);
    for (int i = 0; i < 50 && app_->renderer->stats().window_size != glm::uvec2(test_width, test_height); ++i) {
      SDL_Delay(10);
      pump();
    }
    ASSERT_EQ(app_->renderer->stats().window_size, glm::uvec2(test_width, test_height)) << "the resize arrives as an event";
  }

  void TearDown() override {
    if (parked_) app_->renderer = std::move(parked_);
    app_.reset();
    discard_user_events();
  }

  // One turn of the program's loop: every queued event, then one frame.
  void pump() {
    SDL_Event event{};
    while (SDL_PollEvent(&event) == 1) {
      if (auto user = take_user_event(event)) {
        app_->user_event(std::move(*user));
        continue;
      }
      const auto translated = window::translate(event, metrics_of(app_->window.get()));
      for (const auto& window_event : translated.view()) app_->window_event(window_event);
    }
  }
  // One frame; `drawn` says whether it goes all the way to the window.
  void frame(bool drawn = true) {
    pump();
    now_ += frame_step;
    if (!drawn && app_->renderer) parked_ = std::move(app_->renderer);
    if (drawn && parked_) app_->renderer = std::move(parked_);
    if (app_->renderer) app_->renderer->painter().clear_ops();
    app_->frame_at(now_);
    if (parked_) app_->renderer = std::move(parked_);
    ++frame_count_;
    note_announcements();
  }
  void walking_frame() { frame(frame_count_ % walk_draw_every == 0); }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }

  std::uint32_t window_id() const { return SDL_GetWindowID(app_->window.get()); }

  void push_key(SDL_Scancode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window_id();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  void push_motion(int x, int y, int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window_id();
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  void push_click(int x, int y) {
    for (const bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.windowID = window_id();
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      event.button.clicks = 1;
      event.button.x = x;
      event.button.y = y;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
  }

  // Holds W (pressed again, as a keyboard repeats, should the window have let
  // it go) or lets it go.
  void walk(bool on) {
    if (on != app_->input.is_held(input::KeyCode::KeyW)) push_key(SDL_SCANCODE_W, on);
  }

  // One frame of walking toward (x, z): the mouse turns the camera until it
  // looks that way, W walks. True once there.
  bool walk_toward(glm::vec2 target, float near) {
    const auto at = app_->game.my_position();
    if (!at) return false;
    const glm::vec2 to = target - glm::vec2(at->x, at->z);
    if (glm::length(to) < near) {
      walk(false);
      return true;
    }
    // W walks along (-cos yaw, -sin yaw) on the ground.
    const float turn = wrapped(std::atan2(-to.y, -to.x) - app_->input.yaw);
    const int pixels = static_cast<int>(std::lround(turn / input::look_radians_per_pixel * app_->input.scale));
    if (pixels != 0) push_motion(800, 450, pixels, 0);
    walk(std::abs(turn) < 0.6F);
    return false;
  }

  void steer_helpers() {
    for (Helper& h : helpers_) h.steer(app_->game.sim);
  }

  // Every announcement line the game has shown so far, each once, in order.
  void note_announcements() {
    for (const auto& entry : app_->game.announcements) {
      if (seen_.insert(entry).second) announced_.push_back(entry.second);
    }
  }
  bool announced(std::string_view text) const {
    return std::ranges::any_of(announced_, [&](const std::string& a) { return a == text; });
  }

  // A few drawn frames a tick apart, for a picture: the temporal smoothing
  // settles while the game hardly moves on.
  void settle() {
    // The camera's focus eases toward the player only in drawn frames: a few
    // whole frames catch it up, then frames a tick apart settle the picture.
    for (int i = 0; i < 2; ++i) frame();
    for (int i = 0; i < settled_frames; ++i) {
      pump();
      now_ += 17ms;
      app_->renderer->painter().clear_ops();
      app_->frame_at(now_);
      note_announcements();
    }
  }

  bool in_arena() const {
    return app_->game.sim.scope_of(vexa_sim::offline::local_player).arena_index().has_value();
  }

  // The nearest cube to collect in this frame's visuals: glowing, 0.6 m, on
  // the open middle of the field (the lava, the acid and the lake lie outside it).
  std::optional<glm::vec2> nearest_cube() const {
    const auto at = app_->game.my_position();
    if (!at) return std::nullopt;
    std::optional<glm::vec2> best;
    for (const auto& visual : app_->visuals) {
      const auto& t = visual.transform;
      if (visual.primitive.material.emissive <= 0.0F || std::abs(t.scale.x - 0.6F) > 0.01F ||
          std::abs(t.scale.y - 0.6F) > 0.01F)
        continue;
      const glm::vec2 p(t.translation.x, t.translation.z);
      if (p.x < -2.0F || p.x > 6.0F || p.y < -6.0F || p.y > 10.0F) continue;
      if (!best || glm::distance(p, glm::vec2(at->x, at->z)) < glm::distance(*best, glm::vec2(at->x, at->z))) best = p;
    }
    return best;
  }

  bool in_lobby() const {
    return app_->game.sim.scope_of(vexa_sim::offline::local_player) == vexa_core::world::Scope::lobby();
  }

  // The top screen text as the HUD shows it now.
  std::string top_text() {
    for (const auto& [slot, text] : app_->game.hud_with_scripts().texts) {
      if (slot == "top") return text.text;
    }
    return {};
  }

  // The window's last presented frame, left as <moment>.png.
  Picture save(const std::string& moment) {
    Picture picture{vexa_render::gpu::read_texture(app_->renderer->device(), app_->renderer->surface().presented())};
    const auto path = std::filesystem::path(VEXA_TEST_PICTURES) / (moment + ".png");
    EXPECT_TRUE(vexa_render::gpu::write_png(path, picture.pixels.width, picture.pixels.height,
                                            vexa_render::gpu::to_rgba8(picture.pixels))
                    .has_value())
        << path;
    return picture;
  }

  const PaintOp* laid_out(std::string_view text) const {
    const PaintOp* found = nullptr;
    for (const PaintOp& op : app_->renderer->painter().ops()) {
      if (op.kind == PaintOp::Kind::Text && op.text == text) found = &op;
    }
    return found;
  }
  const PaintOp* laid_out_starting(std::string_view start) const {
    const PaintOp* found = nullptr;
    for (const PaintOp& op : app_->renderer->painter().ops()) {
      if (op.kind == PaintOp::Kind::Text && op.text.starts_with(start)) found = &op;
    }
    return found;
  }

  // A text laid out this frame shows in the picture: its box holds bright
  // glyph pixels and dark ones (shadow, panel, gaps between strokes).
  static void expect_text_shown(const Picture& picture, const PaintOp* op, std::string_view what) {
    ASSERT_NE(op, nullptr) << what << " was not laid out";
    const float left = op->align == vexa_render::ui::Align::Centre ? op->position.x - op->size.x / 2.0F
                       : op->align == vexa_render::ui::Align::End  ? op->position.x - op->size.x
                                                                   : op->position.x;
    int brightest = 0;
    int darkest = 255;
    for (int y = static_cast<int>(op->position.y); y < static_cast<int>(op->position.y + op->size.y); ++y) {
      for (int x = static_cast<int>(left); x < static_cast<int>(left + op->size.x); ++x) {
        brightest = std::max(brightest, picture.luma(x, y));
        darkest = std::min(darkest, picture.luma(x, y));
      }
    }
    EXPECT_GT(brightest, 150) << op->text;
    EXPECT_GT(brightest - darkest, 80) << op->text;
  }

  // Where a world point lands in the window, through this frame's camera.
  glm::vec2 project(glm::vec3 point) const {
    const glm::vec4 clip = app_->camera.view_proj * glm::vec4(point - app_->camera.render_origin, 1.0F);
    const glm::vec2 size(app_->camera.view_size);
    return {(clip.x / clip.w * 0.5F + 0.5F) * size.x, (0.5F - clip.y / clip.w * 0.5F) * size.y};
  }

  // The ray of this frame's camera through a window pixel: a point on the
  // near plane and the unit direction (reversed depth: 1 is near).
  std::pair<glm::vec3, glm::vec3> ray_at(int x, int y) const {
    const glm::vec2 size(app_->camera.view_size);
    const float nx = 2.0F * static_cast<float>(x) / size.x - 1.0F;
    const float ny = 1.0F - 2.0F * static_cast<float>(y) / size.y;
    const glm::mat4 inverse = glm::inverse(app_->camera.view_proj);
    const auto at_depth = [&](float depth) {
      const glm::vec4 q = inverse * glm::vec4(nx, ny, depth, 1.0F);
      return glm::vec3(q) / q.w + app_->camera.render_origin;
    };
    const glm::vec3 near = at_depth(1.0F);
    return {near, glm::normalize(at_depth(0.5F) - near)};
  }
  // How far the world is along that ray (80 m when it meets nothing).
  float depth_at(int x, int y) const {
    const auto [origin, direction] = ray_at(x, y);
    const glm::vec3 hit = vexa_core::to_glm(app_->game.aim_point(vexa_core::from_glm(origin), vexa_core::from_glm(direction)));
    return glm::distance(origin, hit);
  }

  // The world rules every game picture keeps: where a view ray meets nothing
  // the sky shows, lit; where a ray meets the ground below the player the
  // ground shows, unlike that sky; the player's character shows where its
  // body is projected, in its own colour.
  void expect_world(const Picture& picture, const std::string& moment) {
    SCOPED_TRACE(moment);
    const int w = picture.width();
    const int h = picture.height();
    std::optional<glm::ivec3> sky;
    for (const int x : {w / 2, w / 8, w - w / 8}) {
      if (sky || depth_at(x, h / 20) < 79.0F) continue;
      sky = picture.rgb(x, h / 20);
      EXPECT_GT(picture.luma(x, h / 20), 60) << "sky at " << x << ": " << sky->r << " " << sky->g << " " << sky->b;
    }
    // Behind the gate the wall fills the view's top.
    if (moment != "gate" && moment != "round_end") {
      EXPECT_TRUE(sky.has_value()) << "some sky in view";
    }
    const float ground_depth = depth_at(w / 2, h - h / 8);
    EXPECT_LT(ground_depth, 79.0F) << "the ground below the player is in view";
    if (sky && ground_depth < 79.0F) {
      const glm::ivec3 ground = picture.rgb(w / 2, h - h / 8);
      const glm::ivec3 d = glm::abs(ground - *sky);
      EXPECT_GT(d.r + d.g + d.b, 20) << "ground " << ground.r << " " << ground.g << " " << ground.b;
    }

    // The character: its torso's centre differs from the ground and sky
    // around it by the torso's own colour.
    const auto own = app_->game.own_net_id;
    ASSERT_TRUE(own.has_value());
    const game::Visual* torso = nullptr;
    for (const auto& visual : app_->visuals) {
      if (visual.owner == *own) {
        torso = &visual;
        break;
      }
    }
    ASSERT_NE(torso, nullptr) << "the character is among the frame's visuals";
    const glm::vec2 at = project(vexa_core::to_glm(torso->transform.translation));
    ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < w && at.y < h) << at.x << " " << at.y;
    const glm::ivec3 seen = picture.rgb(static_cast<int>(at.x), static_cast<int>(at.y));
    const glm::vec3 wanted = vexa_core::to_glm(torso->primitive.color);
    const int strongest = wanted.r >= wanted.g && wanted.r >= wanted.b ? 0 : (wanted.g >= wanted.b ? 1 : 2);
    for (int channel = 0; channel < 3; ++channel) {
      if (channel != strongest) {
        EXPECT_GT(seen[strongest], seen[channel] + 20)
            << "character at " << at.x << " " << at.y << ": " << seen.r << " " << seen.g << " " << seen.b;
      }
    }
  }

  void expect_hud_text(const Picture& picture, std::string_view text) { expect_text_shown(picture, laid_out(text), text); }

  vexa_test::TestHub hub_;
  AppClock::time_point now_ = AppClock::now();
  std::unique_ptr<App> app_;
  std::vector<Helper> helpers_;
  std::vector<std::string> announced_;
  std::set<std::pair<double, std::string>> seen_;
  std::unique_ptr<vexa_render::renderer::Renderer> parked_;
  int frame_count_ = 0;
};

TEST_F(OfflinePlay, FromTheMenuThroughARoundOfTheBuiltInGameAndBackToTheLobby) {
  // The menu over an empty scene.
  settle();
  ASSERT_TRUE(app_->menu_shown);
  const menu::Button* offline = nullptr;
  for (const auto& button : app_->menu->buttons()) {
    if (button.act.kind == menu::Act::Kind::Offline) offline = &button;
  }
  ASSERT_NE(offline, nullptr);
  {
    const Picture picture = save("menu");
    expect_hud_text(picture, "Игры Pelora");
    expect_hud_text(picture, "Без сервера");
    expect_hud_text(picture, "Опубликованных игр пока нет");
  }

  // «Без сервера», clicked where the menu drew it.
  const int x = static_cast<int>(offline->rect.left + offline->rect.width / 2);
  const int y = static_cast<int>(offline->rect.top + offline->rect.height / 2);
  push_motion(x, y, 0, 0);
  push_click(x, y);
  pump();
  ASSERT_FALSE(app_->menu_shown);
  ASSERT_TRUE(app_->game.status.is<game::Status::Offline>());

  // Two more players join the offline world before its first tick.
  app_->game.sim.add_player(guest, "Гость");
  app_->game.sim.add_player(helper, "Помощник");
  helpers_ = {Helper{guest, {{6, 6}, {6, -9}, {3.5F, -10}}}, Helper{helper, {{6, 6}, {6, -8}, {2.5F, -10}}}};

  // In the lobby: a click in the game captures the mouse, which then turns the camera.
  push_click(test_width / 2, test_height / 2);
  settle();
  ASSERT_TRUE(app_->input.captured);
  ASSERT_TRUE(in_lobby());
  {
    const Picture picture = save("lobby");
    expect_world(picture, "lobby");
    expect_hud_text(picture, "Вы в лобби. Матч на поле начнётся через пару секунд");
  }

  // The whole lobby square is the launch zone: the player walks a few steps
  // across it while its countdown runs, before the match starts.
  const auto spawn = *app_->game.my_position();
  for (int i = 0; i < 8; ++i) {
    walk_toward({spawn.x, spawn.z - 3.0F}, 0.3F);
    walking_frame();
  }
  walk(false);
  settle();
  ASSERT_TRUE(in_lobby());
  {
    const Picture picture = save("launch_zone");
    expect_world(picture, "launch_zone");
    const auto at = *app_->game.my_position();
    EXPECT_GT(std::hypot(at.x - spawn.x, at.z - spawn.z), 1.0F) << "walked on the zone";
    EXPECT_TRUE(top_text().starts_with("На поле через")) << top_text();
    expect_hud_text(picture, top_text());
  }

  // The match takes everyone to the field; its round starts after the countdown.
  for (int i = 0; i < 200 && !announced("Раунд 1. Три минуты на кубики, потом вдвоём на плиту и к воротам"); ++i) {
    steer_helpers();
    walking_frame();
  }
  ASSERT_TRUE(in_arena()) << "never reached the arena";
  settle();
  {
    const Picture picture = save("arena");
    expect_world(picture, "arena");
    expect_hud_text(picture, "Раунд 1. Три минуты на кубики, потом вдвоём на плиту и к воротам");
    expect_hud_text(picture, "▶ Игрок");
  }

  // Cubes, as the player sees them: the nearest glowing cube of the cubes'
  // size on the open middle of the field, one after another.
  std::optional<glm::vec2> cube;
  int collected = 0;
  bool pictured_cube = false;
  for (int guard = 0; guard < 800 && collected < 3; ++guard) {
    if (app_->renderer) cube = nearest_cube();
    if (!cube) break;
    walk_toward(*cube, 0.2F);
    steer_helpers();
    walking_frame();
    const int score = app_->game.sim.player_info(vexa_sim::offline::local_player)->score;
    if (score > collected) {
      collected = score;
      cube.reset();
      if (!pictured_cube) {
        pictured_cube = true;
        walk(false);
        settle();
        const Picture picture = save("cube_collected");
        expect_world(picture, "cube_collected");
        EXPECT_TRUE(top_text().starts_with("Осталось кубиков: 11")) << top_text();
        expect_hud_text(picture, top_text());
      }
    }
  }
  EXPECT_GE(collected, 1) << "no cube collected";
  ASSERT_TRUE(pictured_cube);

  // Beside the plate until the helpers stand on it and the gate opens, then
  // through the gate to the finish behind it.
  std::deque<glm::vec2> route = {{5, -9}};
  for (int guard = 0; guard < 600 && !announced("Ворота открываются"); ++guard) {
    if (!route.empty() && walk_toward(route.front(), 0.35F)) route.pop_front();
    steer_helpers();
    walking_frame();
  }
  ASSERT_TRUE(announced("Ворота открываются"));
  route = {{3, -12.5F}, {3, -17}};
  bool pictured_gate = false;
  for (int guard = 0; guard < 400 && !announced("Игрок прошёл ворота. Победа команды красные"); ++guard) {
    if (!route.empty() && walk_toward(route.front(), 0.35F)) {
      route.pop_front();
      if (!pictured_gate) {
        pictured_gate = true;
        walk(false);
        settle();
        const Picture picture = save("gate");
        expect_world(picture, "gate");
      }
    }
    steer_helpers();
    walking_frame();
  }
  walk(false);
  ASSERT_TRUE(announced("Игрок прошёл ворота. Победа команды красные"));
  EXPECT_TRUE(pictured_gate);

  // The round's end on screen.
  settle();
  {
    const Picture picture = save("round_end");
    expect_world(picture, "round_end");
    EXPECT_TRUE(top_text().starts_with("Победа команды красные. Новый раунд через")) << top_text();
    expect_hud_text(picture, top_text());
    expect_hud_text(picture, "Игрок прошёл ворота. Победа команды красные");
    EXPECT_EQ(app_->game.sim.player_info(vexa_sim::offline::local_player)->score, collected);
  }

  // After the pause everyone is back in the lobby.
  for (int guard = 0; guard < 200 && !in_lobby(); ++guard) walking_frame();
  ASSERT_TRUE(in_lobby());
  settle();
  {
    const Picture picture = save("back_in_lobby");
    expect_world(picture, "back_in_lobby");
    expect_hud_text(picture, "Матч 1 кончился: round. Площадка снова открыта");
  }

  // What the headless play-through hears, as the player's own screen shows
  // it: the lines said in the player's own area, with those told to the
  // player alone in between. The match's start is said in the lobby after the
  // player has left it for the field, so it is not among them.
  EXPECT_EQ(announced_, (std::vector<std::string>{"Вы в лобби. Матч на поле начнётся через пару секунд",
                                                   "Игрок в игре", "Гость в игре", "Помощник в игре",
                                                   "Добро пожаловать. Кубики в счёт команды, лук у старта",
                                                   "Раунд 1. Три минуты на кубики, потом вдвоём на плиту и к воротам",
                                                   "На плите 1 из 2. Позовите ещё игрока", "Ворота открываются",
                                                   "Игрок прошёл ворота. Победа команды красные",
                                                   "Матч 1 кончился: round. Площадка снова открыта",
                                                   "Вы в лобби. Матч на поле начнётся через пару секунд"}));
}

// The scenery drawn comes from the game now played: after the built-in
// world, a server's welcome with another game replaces every landscape
// instance, although both simulations count their landscape generations from
// the same start.
TEST_F(OfflinePlay, AServersWelcomeWithAnotherGameReplacesTheScenery) {
  settle();
  const menu::Button* offline = nullptr;
  for (const auto& button : app_->menu->buttons()) {
    if (button.act.kind == menu::Act::Kind::Offline) offline = &button;
  }
  ASSERT_NE(offline, nullptr);
  push_motion(static_cast<int>(offline->rect.left + 4), static_cast<int>(offline->rect.top + 4), 0, 0);
  push_click(static_cast<int>(offline->rect.left + 4), static_cast<int>(offline->rect.top + 4));
  settle();
  ASSERT_FALSE(app_->menu_shown);
  ASSERT_FALSE(app_->world.landscape_cache.empty());
  const std::uint64_t offline_generation = app_->game.sim.landscape_generation;
  const auto lobby_square = [](const game::LandscapeItem& item) { return std::abs(item.centre.x - 80.0F) < 13.0F; };
  ASSERT_TRUE(std::ranges::any_of(app_->world.landscape_cache, lobby_square)) << "the built-in lobby is drawn";

  const std::string other_game =
      R"({"format": 1, "name": "другая", "objects": [)"
      R"({"name": "пол", "size": [30, 1, 30], "position": [0, -0.5, 0], "color": "#30c040", "material": "ground"},)"
      R"({"name": "столб", "size": [1, 6, 1], "position": [4, 3, -4], "color": "#c04030"}]})";
  using namespace testing::step;
  auto server = testing::TestGameServer::start_scripted(
      {testing::Conversation{testing::Opening::Accept,
                             {Receive{}, Welcome{PlayerId{7}, vexa_game::validate::WorldKind::lobby(), other_game}}}});
  ASSERT_TRUE(server);
  // The game is swapped as a whole, and until its welcome no frame is drawn:
  // the first drawn frame finds a new world at the generation it has cached.
  app_->game = game::Game::connect_with(server->address(), {});
  for (int i = 0; i < 300 && !app_->game.status.is<game::Status::Online>(); ++i) {
    frame(false);
    SDL_Delay(5);
  }
  ASSERT_TRUE(app_->game.status.is<game::Status::Online>());
  frames(2);

  EXPECT_EQ(app_->game.sim.landscape_generation, offline_generation)
      << "the new world counts its generations from the same start: only its identity tells it apart";
  std::vector<glm::vec3> expected;
  auto keep = [&](const game::LandscapeItem& item) { expected.push_back(item.centre); };
  app_->game.landscape_visuals(keep);
  std::vector<glm::vec3> drawn;
  for (const auto& item : app_->world.landscape_cache) drawn.push_back(item.centre);
  EXPECT_EQ(drawn, expected);
  EXPECT_FALSE(std::ranges::any_of(app_->world.landscape_cache, lobby_square)) << "the old lobby is gone";
  save("another_game");
}

}  // namespace
}  // namespace vexa_client
