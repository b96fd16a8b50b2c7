/*
 * Checks that translate turns one hand-built SDL_Event into the window layer's own events, and
 * that key codes round-trip through their names and scancodes. Each test fills only the SDL fields
 * that matter, translates under double_density, and reads the TranslatedEvents result: a count and
 * an events array of variants. Mouse positions are scaled by the drawable-to-window ratio, finger
 * positions are scaled from SDL's 0 to 1 range to the drawable's pixels, and events SDL makes up
 * from touch or from the mouse are dropped.
 */
#include "vexa_client/window/sdl_events.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace vexa_client::window {
namespace {

// A window of 800 × 450 in window coordinates drawn at 1600 × 900 pixels.
constexpr WindowMetrics double_density{800, 450, 1600, 900};

// Expects exactly one translated event, of type Event, and returns a copy of it; on a mismatch the
// checks fail first and std::get then throws.
template <class Event>
Event only(const TranslatedEvents& translated) {
  EXPECT_EQ(translated.count, 1u);
  EXPECT_TRUE(std::holds_alternative<Event>(translated.events[0]));
  return std::get<Event>(translated.events[0]);
}

// Value-initialisation zeroes every other field; repeat is SDL's nonzero flag for an auto-repeated
// key.
SDL_Event key_event(Uint32 type, SDL_Scancode scancode, Uint8 repeat) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = scancode;
  event.key.repeat = repeat;
  return event;
}

// Keys are named by physical position with W3C code names, so each case checks translate and
// key_name one way and key_from_name back.
TEST(SdlEvents, KeysByPositionWithW3cNames) {
  const std::pair<SDL_Scancode, const char*> cases[] = {
      {SDL_SCANCODE_A, "KeyA"},
      {SDL_SCANCODE_Z, "KeyZ"},
      {SDL_SCANCODE_1, "Digit1"},
      {SDL_SCANCODE_0, "Digit0"},
      {SDL_SCANCODE_9, "Digit9"},
      {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
      {SDL_SCANCODE_RSHIFT, "ShiftRight"},
      {SDL_SCANCODE_LEFT, "ArrowLeft"},
      {SDL_SCANCODE_SPACE, "Space"},
      {SDL_SCANCODE_TAB, "Tab"},
      {SDL_SCANCODE_ESCAPE, "Escape"},
      {SDL_SCANCODE_F1, "F1"},
      {SDL_SCANCODE_F3, "F3"},
      {SDL_SCANCODE_T, "KeyT"},
      {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
  };
  for (const auto& [scancode, name] : cases) {
    SCOPED_TRACE(name);
    const auto key = only<KeyboardInput>(translate(key_event(SDL_KEYDOWN, scancode, 0), double_density));
    EXPECT_EQ(input::key_name(key.code), name);
    EXPECT_EQ(input::key_from_name(name), key.code);
    EXPECT_TRUE(key.pressed);
    EXPECT_FALSE(key.repeat);
  }
  // Every code has exactly one scancode.
  for (std::size_t index = 0; index < input::key_code_count; ++index) {
    // Counts the scancodes that key_from_scancode maps to this code over SDL's whole scancode
    // range; exactly one means no code is unreachable and none is shared.
    int found = 0;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
      found += key_from_scancode(scancode) == static_cast<input::KeyCode>(index) ? 1 : 0;
    EXPECT_EQ(found, 1) << input::key_name(static_cast<input::KeyCode>(index));
  }
}

TEST(SdlEvents, RepeatsReleasesAndUnnamedKeys) {
  const auto repeated = only<KeyboardInput>(translate(key_event(SDL_KEYDOWN, SDL_SCANCODE_W, 1), double_density));
  EXPECT_TRUE(repeated.pressed);
  EXPECT_TRUE(repeated.repeat);
  const auto released = only<KeyboardInput>(translate(key_event(SDL_KEYUP, SDL_SCANCODE_W, 0), double_density));
  EXPECT_FALSE(released.pressed);
  // F20 has no key code here, so translation yields no event at all.
  EXPECT_EQ(translate(key_event(SDL_KEYDOWN, SDL_SCANCODE_F20, 0), double_density).count, 0u);
  // Name lookup is case sensitive: "keya" is not "KeyA".
  EXPECT_EQ(input::key_from_name("keya"), std::nullopt);
}

TEST(SdlEvents, PointerInPhysicalPixelsAndRawMotion) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  // Window coordinates (10, 20) times the scale of 2 give CursorMoved (20, 40); the relative
  // motion (3, -4) is passed on unscaled as MouseMotion.
  event.motion.x = 10;
  event.motion.y = 20;
  event.motion.xrel = 3;
  event.motion.yrel = -4;
  const auto translated = translate(event, double_density);
  ASSERT_EQ(translated.count, 2u);
  const auto& moved = std::get<CursorMoved>(translated.events[0]);
  EXPECT_EQ(moved.x, 20);
  EXPECT_EQ(moved.y, 40);
  const auto& raw = std::get<MouseMotion>(translated.events[1]);
  EXPECT_EQ(raw.dx, 3);
  EXPECT_EQ(raw.dy, -4);

  // With no relative motion only CursorMoved is left.
  event.motion.xrel = event.motion.yrel = 0;
  EXPECT_EQ(translate(event, double_density).count, 1u);
  // Motion SDL made up from a touch is dropped entirely, CursorMoved included.
  event.motion.which = SDL_TOUCH_MOUSEID;
  EXPECT_EQ(translate(event, double_density).count, 0u) << "made up from a touch";
}

TEST(SdlEvents, MouseButtons) {
  const std::pair<Uint8, input::MouseButton> cases[] = {
      {SDL_BUTTON_LEFT, input::MouseButton::Left},
      {SDL_BUTTON_RIGHT, input::MouseButton::Right},
      {SDL_BUTTON_MIDDLE, input::MouseButton::Middle},
      {SDL_BUTTON_X1, input::MouseButton::Other},
  };
  for (const auto& [button, expected] : cases) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    const auto down = only<MouseInput>(translate(event, double_density));
    EXPECT_EQ(down.button, expected);
    EXPECT_TRUE(down.pressed);
    event.type = SDL_MOUSEBUTTONUP;
    EXPECT_FALSE(only<MouseInput>(translate(event, double_density)).pressed);
    // Buttons made up from a touch are dropped as well.
    event.button.which = SDL_TOUCH_MOUSEID;
    EXPECT_EQ(translate(event, double_density).count, 0u);
  }
}

TEST(SdlEvents, FingersScaledToThePixelsOfTheWindow) {
  const std::pair<Uint32, input::TouchPhase> cases[] = {
      {SDL_FINGERDOWN, input::TouchPhase::Started},
      {SDL_FINGERMOTION, input::TouchPhase::Moved},
      {SDL_FINGERUP, input::TouchPhase::Ended},
  };
  for (const auto& [type, phase] : cases) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = 5;
    event.tfinger.fingerId = 42;
    // Scaled to the 1600 × 900 drawable: 0.25 × 1600 = 400 and 0.5 × 900 = 450; the id comes from
    // fingerId, not touchId.
    event.tfinger.x = 0.25F;
    event.tfinger.y = 0.5F;
    const auto touch = only<Touch>(translate(event, double_density)).touch;
    EXPECT_EQ(touch.id, 42u);
    EXPECT_EQ(touch.phase, phase);
    EXPECT_EQ(touch.x, 400);
    EXPECT_EQ(touch.y, 450);
    event.tfinger.touchId = SDL_MOUSE_TOUCHID;
    EXPECT_EQ(translate(event, double_density).count, 0u) << "made up from the mouse";
  }
}

TEST(SdlEvents, WindowEvents) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  // A size in window coordinates, 800 × 450; Resized carries 1600 × 900 pixels and is followed by
  // ScaleFactorChanged with 2.0.
  event.window.data1 = 800;
  event.window.data2 = 450;
  const auto resized = translate(event, double_density);
  ASSERT_EQ(resized.count, 2u);
  EXPECT_EQ(std::get<Resized>(resized.events[0]).width, 1600u);
  EXPECT_EQ(std::get<Resized>(resized.events[0]).height, 900u);
  EXPECT_EQ(std::get<ScaleFactorChanged>(resized.events[1]).scale, 2.0);

  event.window.event = SDL_WINDOWEVENT_CLOSE;
  only<CloseRequested>(translate(event, double_density));
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_FALSE(only<Focused>(translate(event, double_density)).focused);
  event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  EXPECT_TRUE(only<Focused>(translate(event, double_density)).focused);
  // A moved window produces nothing.
  event.window.event = SDL_WINDOWEVENT_MOVED;
  EXPECT_EQ(translate(event, double_density).count, 0u);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  only<CloseRequested>(translate(quit, double_density));

  SDL_Event lost{};
  lost.type = SDL_AUDIODEVICEREMOVED;
  lost.adevice.which = 3;
  EXPECT_EQ(only<AudioDeviceRemoved>(translate(lost, double_density)).device, 3u);
  // Only output devices are reported; removing a capture device yields no event.
  lost.adevice.iscapture = 1;
  EXPECT_EQ(translate(lost, double_density).count, 0u);
}

TEST(SdlEvents, ScaleFactorFromDrawableAndWindowSizes) {
  // The ratio of drawable to window size: 1600 / 800 = 2 and 1500 / 1000 = 1.5.
  EXPECT_EQ((WindowMetrics{800, 450, 1600, 900}).scale_factor(), 2.0);
  EXPECT_EQ((WindowMetrics{1600, 900, 1600, 900}).scale_factor(), 1.0);
  EXPECT_EQ((WindowMetrics{1000, 500, 1500, 750}).scale_factor(), 1.5);
  // A zero window size gives 1.0 instead of dividing by zero.
  EXPECT_EQ((WindowMetrics{0, 0, 0, 0}).scale_factor(), 1.0) << "a minimised window";
}

}  // namespace
}  // namespace vexa_client::window
