// The application without a window or renderer: events reach the input, and
// the frame runs input -> game -> effects, which is all of it that needs no GPU.

#include "vexa_client/app/app.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "vexa_client/app/control_hint.hpp"

namespace vexa_client {
namespace {

using namespace std::chrono_literals;
using input::KeyCode;

// The game is the offline one and the start time is chosen by the caller, so each frame's time
// comes only from frame_at and never from the clock.
App offline_app(AppClock::time_point start) {
  return App(game::Game::offline(), input::Input{}, audio::Audio(std::nullopt), start);
}

TEST(AppFrame, HoldingWWalksTheOfflineCharacter) {
  const auto start = AppClock::time_point{} + 100s;
  App app = offline_app(start);
  // At 16 ms a frame, these 30 frames give about half a second to settle before the position is
  // taken.
  for (int i = 1; i <= 30; ++i) app.frame_at(start + i * 16ms);  // settle on the ground
  const auto before = app.game.my_position();
  ASSERT_TRUE(before.has_value());

  app.window_event(window::KeyboardInput{.code = KeyCode::KeyW, .pressed = true});
  for (int i = 31; i <= 90; ++i) app.frame_at(start + i * 16ms);
  const auto walked = app.game.my_position();
  ASSERT_TRUE(walked.has_value());
  // Only x and z count, so settling or falling is not taken for walking; the 60 frames with W held
  // add up to 0.96 s.
  const float moved = std::hypot(walked->x - before->x, walked->z - before->z);
  EXPECT_GT(moved, 1.0F) << "about one second of walking";

  app.window_event(window::KeyboardInput{.code = KeyCode::KeyW, .pressed = false});
  // Sixty frames let the character come to rest after W is released; the thirty frames after that
  // must then move it less than 0.05.
  for (int i = 91; i <= 150; ++i) app.frame_at(start + i * 16ms);
  const auto stopped = app.game.my_position();
  for (int i = 151; i <= 180; ++i) app.frame_at(start + i * 16ms);
  const auto still = app.game.my_position();
  EXPECT_LT(std::hypot(still->x - stopped->x, still->z - stopped->z), 0.05F) << "stops once W is released";
}

TEST(AppFrame, FrameTimeIsClampedAndNeverNegative) {
  const auto start = AppClock::time_point{} + 100s;
  App app = offline_app(start);
  app.frame_at(start + 16ms);
  app.frame_at(start + 16ms + 3s);  // a stall counts as 0.25 s
  EXPECT_FLOAT_EQ(app.stats.sum, 0.016F + 0.25F);
  EXPECT_FLOAT_EQ(app.overlay.worst, 0.25F);
  app.frame_at(start);  // the clock went backwards: 0 s
  EXPECT_FLOAT_EQ(app.stats.sum, 0.016F + 0.25F);
  // The backwards frame is still counted, and last_frame follows the time passed in even when that
  // time is earlier.
  EXPECT_EQ(app.stats.count, 3U);
  EXPECT_EQ(app.last_frame, start);
}

TEST(AppEvents, LeftClickOnTheShownMenuNeverReachesTheInput) {
  App app = offline_app(AppClock::now());
  // While the menu is shown, a left click belongs to the menu and must not capture the mouse, but
  // a right click still reaches the input.
  app.menu_shown = true;
  app.window_event(window::MouseInput{.button = input::MouseButton::Left, .pressed = true});
  EXPECT_FALSE(app.input.captured);
  app.window_event(window::MouseInput{.button = input::MouseButton::Right, .pressed = true});
  EXPECT_TRUE(app.input.aim_held || app.input.right_drag) << "a right click still aims";

  app.menu_shown = false;
  app.window_event(window::MouseInput{.button = input::MouseButton::Left, .pressed = true});
  EXPECT_TRUE(app.input.captured) << "in the game a left click captures the mouse";
}

TEST(AppEvents, WindowEventsReachTheInput) {
  App app = offline_app(AppClock::now());
  app.window_event(window::Resized{.width = 640, .height = 480});
  EXPECT_EQ(app.input.screen_width, 640.0F);
  // A scale of zero is stored as 0.1, and losing focus clears held keys, so A no longer reads as
  // held once focus is lost.
  app.window_event(window::ScaleFactorChanged{.scale = 0.0});
  EXPECT_EQ(app.input.scale, 0.1F);
  app.window_event(window::KeyboardInput{.code = KeyCode::KeyA, .pressed = true});
  app.window_event(window::Focused{.focused = false});
  EXPECT_FALSE(app.input.is_held(KeyCode::KeyA));
  app.window_event(window::CloseRequested{});
  EXPECT_TRUE(app.exit_requested);
}

TEST(ControlHint, FromBodySwimSeatAndMouse) {
  using vexa_core::body::BodyKind;
  // Three input states: untouched, mouse captured, and cursor scheme. Each case holds a reference
  // to one of them, so they must outlive the table.
  input::Input free_mouse;
  input::Input captured;
  captured.captured = true;
  input::Input cursor;
  cursor.cursor_scheme = true;
  struct Case {
    BodyKind body;
    bool swimming, seated;
    const input::Input& input;
    bool locked;
    std::string expected;
  };
  // The body kind and swimming pick the movement text, a seat puts the F exit first, and locked
  // drops the Tab switch.
  const std::vector<Case> cases = {
      {BodyKind::Walker, false, false, free_mouse, false, "щёлкните по игре, чтобы захватить мышь"},
      {BodyKind::Walker, false, false, captured, false, "ПКМ: прицел   Esc: отпустить мышь   Tab: курсор"},
      {BodyKind::Walker, false, false, captured, true, "ПКМ: прицел   Esc: отпустить мышь"},
      {BodyKind::Walker, false, false, cursor, false, "ПКМ: вращать камеру   Tab: захватить мышь"},
      {BodyKind::Walker, false, false, cursor, true, "ПКМ: вращать камеру"},
      {BodyKind::Car, false, true, cursor, true, "F выйти   W и S газ и тормоз, A и D руль   ПКМ: вращать камеру"},
      {BodyKind::Flyer, false, false, cursor, true, "W вперёд, пробел вверх, Shift вниз, мышь курс   ПКМ: вращать камеру"},
      {BodyKind::Mount, true, false, cursor, true, "пробел вверх или на берег, Shift нырять   ПКМ: вращать камеру"},
      // Seated with no body hint: the trimmed "F выйти" stands alone.
      {BodyKind::Walker, false, true, cursor, true, "F выйти   ПКМ: вращать камеру"},
  };
  // Streaming the expected text names the failing case, because the cases carry no name.
  for (const auto& c : cases)
    EXPECT_EQ(control_hint(c.body, c.swimming, c.seated, c.input, c.locked), c.expected) << c.expected;
}

}  // namespace
}  // namespace vexa_client
