// A warm frame of the offline built-in game allocates nothing: the game's
// update (ticks with the server scripts, runs of the client scripts) and its
// HUD, the model refilled in place and drawn on a painter with the control hint.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa_heap_count/heap_count.hpp"
#include "vexa_client/app/control_hint.hpp"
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
  // Offline the match starts at tick 121 and its round at tick 301, and the
  // first client-script runs of a round grow the lists and texts that later
  // runs reuse. The counted frames (ticks 331 to 390) are the steady round:
  // the player walks, the clock and the screen texts change every second. The
  // next announcement (tick 402) and the first touch (tick 445) come later.
  for (int warm = 0; warm < 330; ++warm) {
    frame.update();
    frame.paint();
  }
  ASSERT_FALSE(frame.hud.roster.empty()) << "the scoreboard shows the own player";
  ASSERT_FALSE(frame.hint.empty());

  // The round's clock at the top draws some digits for the first time while
  // counted; the painter's glyph cache fills once per glyph, so it is filled here.
  frame.painter.measure("0123456789:", 19.0F);

  std::size_t update_blocks = 0;
  std::size_t hud_blocks = 0;
  const std::uint64_t first_tick = frame.game.sim.tick;
  for (int counted = 0; counted < 60; ++counted) {
    update_blocks += vexa_heap_count::thread_heap_use_of([&] { frame.update(); }).allocations;
    hud_blocks += vexa_heap_count::thread_heap_use_of([&] { frame.paint(); }).allocations;
  }
  EXPECT_GE(frame.game.sim.tick - first_tick, 59U) << "the counted frames should have run ticks and client scripts";
  EXPECT_EQ(update_blocks, 0U);
  EXPECT_EQ(hud_blocks, 0U);
}

}  // namespace
}  // namespace vexa_client::game
