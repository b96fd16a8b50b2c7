// Frames of the built-in game played offline, drawn headless through the real
// renderer with the HUD painted over them and left as PNGs in the build
// folder. Each picture is checked by a few pixel rules: HUD texts show where
// they were laid out, the character shows where it is projected, and a still
// liquid surface is smooth once the temporal smoothing has settled.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "vexa_client/game/world_visuals.hpp"
#include "vexa_client/hud/build_hud.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_client/view/world_draw_list.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_render/frame/temporal.hpp"
#include "vexa_render/gpu/png.hpp"
#include "vexa_render/gpu/readback.hpp"
#include "vexa_render/renderer/renderer.hpp"
#include "vexa_sim/offline_game.hpp"
#include "vexa_sim/scripting/names.hpp"

namespace vexa_client {
namespace {

using vexa_render::ui::PaintOp;
using vexa_sim::testing::local_player;
using vexa_sim::testing::OfflineGame;

constexpr std::uint32_t width = 1280;
constexpr std::uint32_t height = 720;

struct Image {
  vexa_render::gpu::TextureImage pixels;
  int luma(int x, int y) const {
    const auto texel = vexa_render::gpu::rgba8_at(pixels, static_cast<std::uint32_t>(std::clamp(x, 0, int{width} - 1)),
                                                  static_cast<std::uint32_t>(std::clamp(y, 0, int{height} - 1)));
    return (texel.r * 3 + texel.g * 6 + texel.b) / 10;
  }
  glm::ivec3 rgb(int x, int y) const {
    const auto texel = vexa_render::gpu::rgba8_at(pixels, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return {texel.r, texel.g, texel.b};
  }
};

class WorldPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto created = vexa_render::renderer::Renderer::create(nullptr, width, height, {.debug = true});
    ASSERT_TRUE(created.has_value()) << vexa_render::profile::error_text(created.error());
    renderer_ = std::move(*created);
    renderer_->device().set_error_hook([](std::string_view message) { ADD_FAILURE() << "GPU error: " << message; });
    renderer_->set_render_scale(1.0F);
  }
  static void TearDownTestSuite() { renderer_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(renderer_);
    renderer_->invalidate_history();
    renderer_->painter().set_op_log(true);
  }

  // The HUD model of the local player, as the game view builds it offline:
  // announcements to everyone and to the player alone, screen texts and labels
  // of the client scripts, the inventory of the simulation.
  game::Hud hud_of(OfflineGame& offline) {
    const auto& simulation = offline.simulation;
    announcements_.clear();
    for (const auto* said : {&offline.announcements, &offline.told}) {
      for (const std::string& line : *said) {
        const auto colon = line.find(": ");
        announcements_.emplace_back(std::stod(line.substr(0, colon)), line.substr(colon + 2));
      }
    }
    std::stable_sort(announcements_.begin(), announcements_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    inventory_.clear();
    std::optional<std::size_t> selected;
    if (auto held = simulation.inventory(local_player)) {
      for (const auto& slot : held->first) inventory_.emplace_back(slot.kind, slot.count);
      selected = held->second;
    }
    game::Hud hud = game::build_hud(game::HudSource{.simulation = simulation,
                                                    .offline = true,
                                                    .own_id = local_player,
                                                    .clock = static_cast<double>(simulation.tick),
                                                    .announcements = &announcements_,
                                                    .inventory = inventory_,
                                                    .selected = selected});
    if (offline.client) {
      const auto texts = offline.client->texts();
      const auto labels = offline.client->labels();
      game::add_script_outputs(hud, simulation, offline.own_scope(), texts, labels);
    }
    return hud;
  }

  // Draws `frames` frames of the world seen from `eye` with the HUD over it and
  // leaves the last one as <name>.png.
  Image draw(const std::string& name, OfflineGame& offline, const game::Hud& hud, glm::vec3 eye, glm::vec3 target,
             int frames, bool with_character = true) {
    const vexa_render::frame::Camera camera{eye, target, 1.0F, 0.1F, 1000.0F};
    const glm::vec3 origin = vexa_render::frame::render_origin(eye);
    const vexa_render::frame::Camera relative{eye - origin, target - origin, camera.fov_y, camera.near, camera.far};
    view_proj_ = relative.proj(static_cast<float>(width) / static_cast<float>(height)) * relative.view();
    origin_ = origin;
    const auto& simulation = offline.simulation;
    const auto own = simulation.player_state(local_player);
    const std::optional<game::NetId> own_id = own ? std::optional(own->first) : std::nullopt;
    for (int frame = 0; frame < frames; ++frame) {
      visuals_.build(game::VisualsInput{.simulation = simulation,
                                        .clock = static_cast<double>(simulation.tick) + frame,
                                        .own_id = local_player,
                                        .own_net_id = own_id,
                                        .own_position = simulation.player_position(local_player)},
                     list_);
      if (!with_character) {
        std::erase_if(list_, [&](const game::Visual& visual) { return own_id == visual.owner; });
      }
      view::fill_world_draw_list(draw_list_, draw_state_,
                                 view::WorldFrame{.simulation = simulation,
                                                  .visuals = list_,
                                                  .culling = renderer_->culling(camera),
                                                  .eye = eye,
                                                  .own_character = own_id});
      auto& painter = renderer_->painter();
      painter.clear_ops();
      hud::draw(painter, hud::HudView{.hud = hud, .view_proj = view_proj_, .render_origin = origin, .eye = eye},
                buttons_);
      EXPECT_TRUE(renderer_->render(camera, draw_list_, 0.5F + static_cast<float>(frame) / 60.0F));
      draw_state_.end_frame();
    }
    Image image{vexa_render::gpu::read_texture(renderer_->device(), renderer_->surface().presented(), 0, 0)};
    const auto path = std::filesystem::path(VEXA_TEST_PICTURES) / (name + ".png");
    EXPECT_TRUE(vexa_render::gpu::write_png(path, width, height, vexa_render::gpu::to_rgba8(image.pixels)).has_value());
    return image;
  }

  // Where a world point lands on the picture.
  glm::vec2 project(glm::vec3 point) const {
    const glm::vec4 clip = view_proj_ * glm::vec4(point - origin_, 1.0F);
    return {(clip.x / clip.w * 0.5F + 0.5F) * width, (0.5F - clip.y / clip.w * 0.5F) * height};
  }

  // The text op laid out with exactly this text (the text itself, not its shadow).
  const PaintOp* laid_out(std::string_view text) const {
    const PaintOp* found = nullptr;
    for (const PaintOp& op : renderer_->painter().ops()) {
      if (op.kind == PaintOp::Kind::Text && op.text == text) found = &op;
    }
    return found;
  }

  // A laid-out text shows: its box holds bright glyph pixels and dark ones
  // (shadow, panel or the gaps between strokes).
  static void expect_text_shown(const Image& image, const PaintOp& op) {
    const float left = op.align == vexa_render::ui::align_centre ? op.position.x - op.size.x / 2.0F
                       : op.align == vexa_render::ui::align_end  ? op.position.x - op.size.x
                                                                 : op.position.x;
    int brightest = 0;
    int darkest = 255;
    for (int y = static_cast<int>(op.position.y); y < static_cast<int>(op.position.y + op.size.y); ++y) {
      for (int x = static_cast<int>(left); x < static_cast<int>(left + op.size.x); ++x) {
        brightest = std::max(brightest, image.luma(x, y));
        darkest = std::min(darkest, image.luma(x, y));
      }
    }
    EXPECT_GT(brightest, 150) << op.text;
    EXPECT_GT(brightest - darkest, 100) << op.text;
  }

  const game::Visual* first_piece(game::NetId owner) const {
    for (const auto& visual : list_) {
      if (visual.owner == owner) return &visual;
    }
    return nullptr;
  }

  static inline std::unique_ptr<vexa_render::renderer::Renderer> renderer_;
  game::WorldVisuals visuals_;
  std::vector<game::Visual> list_;
  vexa_render::renderer::DrawList draw_list_;
  view::WorldDrawState draw_state_;
  std::vector<input::ScreenButton> buttons_;
  std::deque<std::pair<double, std::string>> announcements_;
  std::vector<std::pair<std::string, std::uint32_t>> inventory_;
  glm::mat4 view_proj_{1.0F};
  glm::vec3 origin_{0.0F};
};

// The character shows where its torso is projected: the pixel there leans to
// the torso's strongest colour channel.
void expect_character_at(const Image& image, glm::vec2 pixel, const vexa_core::Rgb& colour) {
  ASSERT_TRUE(pixel.x >= 0 && pixel.y >= 0 && pixel.x < width && pixel.y < height);
  const glm::ivec3 seen = image.rgb(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
  const glm::vec3 wanted = vexa_core::to_glm(colour);
  const int strongest = wanted.r >= wanted.g && wanted.r >= wanted.b ? 0 : (wanted.g >= wanted.b ? 1 : 2);
  for (int channel = 0; channel < 3; ++channel) {
    if (channel != strongest) {
      EXPECT_GT(seen[strongest], seen[channel] + 30) << "channel " << channel;
    }
  }
}

// Brightness spread (standard deviation of luma) over a block of pixels.
double luma_spread(const Image& image, glm::ivec2 from, glm::ivec2 to) {
  double sum = 0.0;
  double squares = 0.0;
  int count = 0;
  for (int y = from.y; y < to.y; ++y) {
    for (int x = from.x; x < to.x; ++x) {
      const double l = image.luma(x, y);
      sum += l;
      squares += l * l;
      ++count;
    }
  }
  const double mean = sum / count;
  return std::sqrt(std::max(squares / count - mean * mean, 0.0));
}

glm::vec3 player_at(const OfflineGame& offline) { return vexa_core::to_glm(*offline.simulation.player_position(local_player)); }

// Frames drawn for each picture: enough for the temporal smoothing to settle.
constexpr int settled_frames = 10;
// A liquid is drawn as a screen-door pattern of its opacity that only the
// temporal smoothing turns into transparency; at a blend weight of 0.08 per
// frame the first frame's pattern fades below 3 % after about 40 frames.
constexpr int water_settled_frames = 44;

TEST_F(WorldPictures, LobbyWithItsLaunchZoneAndAnnouncements) {
  OfflineGame offline;
  offline.run_until(60);
  const game::Hud hud = hud_of(offline);
  ASSERT_FALSE(hud.announcements.empty());
  ASSERT_FALSE(hud.texts.empty());
  const glm::vec3 player = player_at(offline);
  const Image image = draw("lobby-launch-zone-announcements", offline, hud, player + glm::vec3(0, 4, 9),
                           player + glm::vec3(0, 1, 0), settled_frames);
  for (const auto& [text, alpha] : hud.announcements) {
    ASSERT_EQ(alpha, 1.0F) << text;
    const PaintOp* op = laid_out(text);
    ASSERT_NE(op, nullptr) << text;
    expect_text_shown(image, *op);
  }
  const PaintOp* top = laid_out(hud.texts.front().second.text);
  ASSERT_NE(top, nullptr);
  expect_text_shown(image, *top);
  const auto own = offline.simulation.player_state(local_player);
  const game::Visual* torso = first_piece(own->first);
  ASSERT_NE(torso, nullptr);
  expect_character_at(image, project(vexa_core::to_glm(torso->transform.translation)), torso->primitive.color);
}

TEST_F(WorldPictures, ArenaMidRoundWithScoreTextsLabelAndInventory) {
  OfflineGame offline;
  offline.run_until(400);
  ASSERT_TRUE(offline.own_scope().arena_index().has_value());
  auto& simulation = offline.simulation;
  const std::string prefix(vexa_sim::scripting::instance_prefix(simulation, offline.own_scope()));
  // Walk up to the bow and take it.
  const auto bow = simulation.object_top(prefix + "лук");
  ASSERT_TRUE(bow.has_value());
  simulation.teleport(local_player, {bow->x + 0.8F, bow->y + 0.5F, bow->z});
  offline.run_until(405);
  ASSERT_TRUE(simulation.use_object(local_player, *simulation.net_id_of(prefix + "лук")).has_value());
  // The trampoline's label shows within 6 m: stand beside it.
  const auto pad = simulation.object_top(prefix + "батут");
  ASSERT_TRUE(pad.has_value());
  simulation.teleport(local_player, {pad->x + 3.0F, pad->y + 1.0F, pad->z + 1.0F});
  offline.run_until(430);
  const game::Hud hud = hud_of(offline);
  ASSERT_FALSE(hud.labels.empty());
  EXPECT_EQ(hud.missing, std::optional<std::string>("стрела"));
  const glm::vec3 player = player_at(offline);
  const Image image = draw("arena-mid-round-score-label-inventory", offline, hud, player + glm::vec3(-1, 4, 8),
                           player + glm::vec3(-1.5F, 0.5F, -1), settled_frames);
  for (const std::string_view text : {std::string_view("▶ Игрок"), std::string_view("Зажми прыжок"),
                                      std::string_view("лук"), std::string_view("нет: стрела")}) {
    const PaintOp* op = laid_out(text);
    ASSERT_NE(op, nullptr) << text;
    expect_text_shown(image, *op);
  }
  const PaintOp* top = laid_out(hud.texts.front().second.text);
  ASSERT_NE(top, nullptr);
  expect_text_shown(image, *top);
  const game::Visual* torso = first_piece(simulation.player_state(local_player)->first);
  ASSERT_NE(torso, nullptr);
  expect_character_at(image, project(vexa_core::to_glm(torso->transform.translation)), torso->primitive.color);
}

TEST_F(WorldPictures, DriverSeatedInTheBuggy) {
  OfflineGame offline;
  offline.run_until(400);
  auto& simulation = offline.simulation;
  std::optional<game::NetId> buggy;
  for (const game::NetId vehicle : simulation.vehicles()) {
    if (simulation.rig_of(vehicle) == "car") buggy = vehicle;
  }
  ASSERT_TRUE(buggy.has_value());
  simulation.seat_player(local_player, *simulation.runtime.live_by_net_id(*buggy), 0);
  offline.run_until(410);
  const game::Hud hud = hud_of(offline);
  const glm::vec3 car = vexa_core::to_glm(simulation.vehicle_pose(*buggy)->translation);
  const Image image = draw("arena-driver-seated-in-buggy", offline, hud, car + glm::vec3(4, 3.5F, 5), car + glm::vec3(0, 0.8F, 0),
                           settled_frames);
  const game::Visual* torso = first_piece(simulation.player_state(local_player)->first);
  ASSERT_NE(torso, nullptr);
  // Seated: the torso stands over the seat, above the car's body.
  EXPECT_GT(torso->transform.translation.y, car.y + 0.3F);
  const glm::vec2 at = project(vexa_core::to_glm(torso->transform.translation) + glm::vec3(0, 0.25F, 0));
  renderer_->invalidate_history();
  const Image without = draw("arena-buggy-without-driver", offline, hud, car + glm::vec3(4, 3.5F, 5), car + glm::vec3(0, 0.8F, 0),
                             settled_frames, false);
  const glm::ivec3 with_driver = image.rgb(static_cast<int>(at.x), static_cast<int>(at.y));
  const glm::ivec3 empty_seat = without.rgb(static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_GT(std::abs(with_driver.r - empty_seat.r) + std::abs(with_driver.g - empty_seat.g) + std::abs(with_driver.b - empty_seat.b), 60);
}

TEST_F(WorldPictures, SwimmerInTheLakeWithTheBreathBar) {
  OfflineGame offline;
  offline.run_until(400);
  auto& simulation = offline.simulation;
  const std::string lake = std::string(vexa_sim::scripting::instance_prefix(simulation, offline.own_scope())) + "озеро";
  const auto surface = simulation.object_top(lake);
  ASSERT_TRUE(surface.has_value());
  simulation.teleport(local_player, {surface->x, surface->y - 0.6F, surface->z + 2.0F});
  offline.run_until(460);
  ASSERT_TRUE(simulation.player_state(local_player)->second.swimming);
  const game::Hud hud = hud_of(offline);
  ASSERT_TRUE(hud.breath.has_value());
  const glm::vec3 player = player_at(offline);
  const glm::vec3 eye = player + glm::vec3(0, 3.5F, 7);
  const glm::vec3 target = player + glm::vec3(0, 0, -2);
  // Before the smoothing settles the surface is the raw screen-door pattern:
  // the ground shows through every other pixel as light speckle.
  const Image unsettled = draw("arena-swimmer-unsettled-speckle", offline, hud, eye, target, 2);
  renderer_->invalidate_history();
  const Image image = draw("arena-swimmer-in-lake-breath-bar", offline, hud, eye, target, water_settled_frames);
  // The breath bar's fill, blue while breath is plenty, at 56 px below the top.
  const glm::ivec3 bar = image.rgb(width / 2 - 80, 61);
  EXPECT_GT(bar.b, bar.r + 60);
  const game::Visual* torso = first_piece(simulation.player_state(local_player)->first);
  ASSERT_NE(torso, nullptr);
  // The still surface between the swimmer and the far shore looks like water,
  // not like a field of speckle.
  const glm::vec2 water = project({surface->x - 2.0F, surface->y, surface->z - 3.0F});
  const glm::ivec2 at(static_cast<int>(water.x), static_cast<int>(water.y));
  const double settled = luma_spread(image, at - glm::ivec2(40, 12), at + glm::ivec2(40, 12));
  const double speckled = luma_spread(unsettled, at - glm::ivec2(40, 12), at + glm::ivec2(40, 12));
  std::cout << "spread of brightness over still water: " << speckled << " after 2 frames, " << settled << " settled\n";
  // The settled surface stays under a spread that raw speckle reaches, and the
  // smoothing has visibly calmed it (the two-frame figure varies with the
  // character's drift between runs, so it is only compared, not bounded).
  EXPECT_LT(settled, 14.0);
  EXPECT_LT(settled, 0.95 * speckled);
}

}  // namespace
}  // namespace vexa_client
