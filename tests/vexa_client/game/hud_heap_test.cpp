// A warm frame's HUD of the offline built-in game: the model refilled in
// place, drawn on a painter with the control hint, allocates nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa_heap_count/heap_count.hpp"
#include "vexa_client/app.hpp"
#include "vexa_client/game/game.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_client::game {
namespace {

constexpr float frame_seconds = 1.0F / 60.0F;

struct HudFrame {
  Game game = Game::offline();
  vexa_render::ui::UiPainter painter;
  input::Input input;
  Hud hud;
  hud::DrawScratch scratch;
  std::vector<input::ScreenButton> buttons;
  std::string hint;

  HudFrame() { painter.set_screen(1280, 720); }

  void update() {
    vexa_core::world::PlayerInput walk;
    walk.move = {0.0F, -1.0F};
    game.update(frame_seconds, walk);
  }

  // What the frame driver does for the HUD after the game's update.
  void paint() {
    game.hud_with_scripts(hud);
    control_hint(game.my_body().kind, game.my_swim().first, game.seated(), input, false, hint);
    painter.vertices().clear();
    painter.clear_uploads();
    hud::draw(painter, hud::HudView{.hud = hud, .hint = hint, .scale = 1.0F, .key_hints = true}, buttons, scratch);
  }
};

TEST(HudHeap, WarmFramesOfTheBuiltInGameAllocateNothing) {
  HudFrame frame;
  for (int warm = 0; warm < 10; ++warm) {
    frame.update();
    frame.paint();
  }
  ASSERT_FALSE(frame.hud.roster.empty()) << "the scoreboard shows the own player";
  ASSERT_FALSE(frame.hint.empty());

  std::size_t hud_blocks = 0;
  for (int counted = 0; counted < 30; ++counted) {
    frame.update();  // not counted: the server scripts still allocate there
    hud_blocks += vexa_heap_count::thread_heap_use_of([&] { frame.paint(); }).allocations;
  }
  EXPECT_EQ(hud_blocks, 0U);
}

}  // namespace
}  // namespace vexa_client::game
