/*
 * Pins down Input's behaviour with hand-worked cases: key bookkeeping, what sample makes of held
 * keys, the stick and the camera angles, the cursor and captured-mouse control schemes, touch
 * roles, and the camera easing behind a heading. Each test builds a fresh Input, feeds it events
 * through key, mouse_button, cursor_moved, mouse_motion or touch, and then reads its public fields
 * or the result of sample. A fresh Input starts at default_yaw and pitch 0.45. Turning is 0.006
 * rad per logical pixel (window pixels divided by scale) and 2.2 rad/s per turning key. Pitch is
 * held within -0.9 to 1.4, or down to -1.3 while aiming with the aim style.
 */
#include "vexa_client/input/input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vexa_client::input {
namespace {

using enum KeyCode;
constexpr float pi = std::numbers::pi_v<float>;

// pressed_keys lists press events. A press while the key is already held adds nothing, but after a
// release the next press is listed again, which gives W, A, W here; is_held follows the latest
// state.
TEST(InputKeys, ARepeatedKeyIsListedOnceUntilReleased) {
  Input input;
  input.key(KeyW, true);
  input.key(KeyW, true);  // repeated by the system
  input.key(KeyA, true);
  input.key(KeyW, true);
  input.key(KeyW, false);
  input.key(KeyW, true);
  EXPECT_EQ(input.pressed_keys, (std::vector{KeyW, KeyA, KeyW}));
  EXPECT_TRUE(input.is_held(KeyW));
  input.key(KeyA, false);
  EXPECT_FALSE(input.is_held(KeyA));
}

// Hand-worked samples: the camera yaw turns the local movement into the world,
// and the aim points away from the camera.
TEST(InputSample, MovementAndAimFromTheCamera) {
  // Each case fixes the camera angles and the held inputs, then gives the local axes, the world
  // movement and the aim that sample must return.
  struct Case {
    const char* name;
    float yaw;
    float pitch;
    std::vector<KeyCode> keys;
    Point stick;
    Point local;  // expected second axes
    Point move;   // expected world (x, z)
    float aim_yaw;
    float aim_pitch;
  };
  const float diagonal = std::sqrt(0.5F);
  // Worked rules: the aim yaw is -π/2 minus the camera yaw and the aim pitch is the negated camera
  // pitch, so yaw π/2 gives -π, the same as π. Stick y grows downward, so (0, -0.5) reads as 0.5
  // forward. D plus a stick of (1, 0) sums to 2 and is cut to length 1.
  const Case cases[] = {
      {"W at yaw 0", 0, 0, {KeyW}, {}, {0, 1}, {-1, 0}, -pi / 2, 0},
      {"D at yaw 0", 0, 0, {KeyD}, {}, {1, 0}, {0, -1}, -pi / 2, 0},
      {"W at yaw pi/2", pi / 2, 0.45F, {KeyW}, {}, {0, 1}, {0, -1}, pi, -0.45F},
      {"W and D are normalised", 0, 0, {KeyW, KeyD}, {}, {diagonal, diagonal}, {-diagonal, -diagonal}, -pi / 2, 0},
      {"W and S cancel", 0, 0, {KeyW, KeyS}, {}, {0, 0}, {0, 0}, -pi / 2, 0},
      {"stick up is forward", 0, 0, {}, {0, -0.5F}, {0, 0.5F}, {-0.5F, 0}, -pi / 2, 0},
      {"stick and key add, then cut", 0, 0, {KeyD}, {1, 0}, {1, 0}, {0, -1}, -pi / 2, 0},
      {"looking down", pi, 1.2F, {}, {}, {0, 0}, {0, 0}, pi / 2, -1.2F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    input.yaw = c.yaw;
    input.pitch = c.pitch;
    input.stick = c.stick;
    for (const auto key : c.keys) input.key(key, true);
    // No turning key is held and no charge runs, so the frame time changes none of the checked
    // values.
    const auto sample = input.sample(0.016F);
    EXPECT_NEAR(sample.stick.x, c.local.x, 1e-6);
    EXPECT_NEAR(sample.stick.y, c.local.y, 1e-6);
    EXPECT_NEAR(sample.move.x, c.move.x, 1e-6);
    EXPECT_NEAR(sample.move.y, c.move.y, 1e-6);
    // ±π are the same direction.
    EXPECT_NEAR(std::remainder(sample.yaw - c.aim_yaw, 2 * pi), 0, 1e-5);
    EXPECT_NEAR(sample.pitch, c.aim_pitch, 1e-5);
    EXPECT_FALSE(sample.jump);
    EXPECT_FALSE(sample.charging);
    EXPECT_FALSE(sample.descend);
  }
}

TEST(InputSample, KeysTurnTheCameraAndOpposingKeysCancel) {
  Input input;
  input.key(KeyE, true);
  // E held for 0.5 s turns the yaw by 1.1, a rate of 2.2 rad/s.
  input.sample(0.5F);
  EXPECT_FLOAT_EQ(input.yaw, input::default_yaw + 1.1F);
  input.key(ArrowLeft, true);
  // ArrowLeft turns the other way at the same rate, so with both held the yaw stays put.
  input.sample(0.5F);
  EXPECT_FLOAT_EQ(input.yaw, input::default_yaw + 1.1F);
  input.key(KeyE, false);
  // Only ArrowLeft remains: 0.25 s × 2.2 = 0.55 to the left.
  input.sample(0.25F);
  EXPECT_FLOAT_EQ(input.yaw, input::default_yaw + 1.1F - 0.55F);
}

TEST(InputSample, JumpDownAndCharge) {
  Input input;
  // jump_pulse counts samples. Each sample reports jump and uses one up, so two pulses give two
  // jumping samples and the third is plain.
  input.jump_pulse = 2;
  EXPECT_TRUE(input.sample(0.01F).jump);
  EXPECT_TRUE(input.sample(0.01F).jump);
  EXPECT_FALSE(input.sample(0.01F).jump);
  input.key(Space, true);
  // A held Space reports jump by itself once the pulse is spent.
  EXPECT_TRUE(input.sample(0.01F).jump);

  for (const KeyCode shift : {ShiftLeft, ShiftRight}) {
    Input held;
    held.key(shift, true);
    EXPECT_TRUE(held.sample(0.01F).descend);
  }
  // down_toggled gives descend with no Shift key held.
  input.down_toggled = true;
  EXPECT_TRUE(input.sample(0.01F).descend);

  // Setting charge to 0 starts a charge, and each sample adds its frame time to it, here 0.25.
  input.charge = 0.0F;
  EXPECT_TRUE(input.sample(0.25F).charging);
  EXPECT_FLOAT_EQ(*input.charge, 0.25F);
}

TEST(InputCursorScheme, ClickTravelLimitInLogicalPixels) {
  struct Case {
    const char* name;
    float scale;
    float moved;  // window pixels
    bool click;
  };
  // Travel is window pixels divided by scale. Under 12 logical pixels the press is a click, at 12
  // or more it is not: 24 at scale 2 is exactly 12, while 23 is 11.5.
  const Case cases[] = {
      {"11.9 logical", 1, 11.9F, true},
      {"12 logical", 1, 12, false},
      {"24 window pixels at scale 2 are 12 logical", 2, 24, false},
      {"23 window pixels at scale 2", 2, 23, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    input.set_controls(true);
    input.scale = c.scale;
    input.hover = true;  // over an object: a press is a click, not a charge
    input.cursor_moved(100, 100);
    EXPECT_EQ(input.mouse_button(MouseButton::Left, true), MouseReaction::Nothing);
    input.cursor_moved(100 + c.moved, 100);
    input.mouse_button(MouseButton::Left, false);
    EXPECT_EQ(input.clicks.size(), c.click ? 1u : 0u);
    if (c.click) {
      EXPECT_EQ(input.clicks[0], (Point{100, 100})) << "at the press position";
    }
    EXPECT_FALSE(input.drag);
  }
}

TEST(InputCursorScheme, PressOnTheWorldChargesUnlessHoveringOrNotAllowed) {
  Input input;
  input.set_controls(true);
  input.cursor_moved(10, 10);
  input.mouse_button(MouseButton::Left, true);
  // With no hover and charging allowed, a press on the world starts a charge instead of becoming a
  // click.
  ASSERT_TRUE(input.charge);
  // Three seconds of charging would reach 3; the release strength is capped at 1.
  input.sample(3.0F);
  input.mouse_button(MouseButton::Left, false);
  EXPECT_EQ(input.release, 1.0F) << "the strength never exceeds 1";
  EXPECT_TRUE(input.clicks.empty()) << "a finished charge is no click";

  // With charging barred, the same kind of press ends as a click.
  input.charge_allowed = false;
  input.mouse_button(MouseButton::Left, true);
  EXPECT_FALSE(input.charge);
  input.mouse_button(MouseButton::Left, false);
  EXPECT_EQ(input.clicks.size(), 1u);
}

TEST(InputCursorScheme, ButtonsAndRightDrag) {
  Input input;
  input.set_controls(true);
  // Both rectangles hold (50, 50), yet only the slot button is reported, and the press neither
  // charges nor clicks.
  input.set_buttons({{ButtonId::slot(2), 0, 0, 50, 50}, {ButtonId::use(), 0, 0, 100, 100}});
  input.cursor_moved(50, 50);  // the edge of the first button counts
  input.mouse_button(MouseButton::Left, true);
  input.mouse_button(MouseButton::Left, false);
  EXPECT_EQ(input.pressed_buttons, (std::vector{ButtonId::slot(2)}));
  EXPECT_FALSE(input.charge);
  EXPECT_TRUE(input.clicks.empty());

  input.scale = 2;
  input.mouse_button(MouseButton::Right, true);
  EXPECT_TRUE(input.right_drag);
  EXPECT_FALSE(input.aiming()) << "holding the right button is no aiming in the cursor scheme";
  // idle is set above zero to show that a right drag resets it.
  input.idle = 5;
  input.cursor_moved(150, 450);  // 50 and 200 logical pixels
  // 50 logical pixels × 0.006 gives 0.3 of yaw.
  EXPECT_FLOAT_EQ(input.yaw, input::default_yaw + 50 * 0.006F);
  EXPECT_FLOAT_EQ(input.pitch, 1.4F) << "0.45 + 1.2 is held at the upper limit";
  EXPECT_EQ(input.idle, 0);
  input.mouse_button(MouseButton::Right, false);
  // With the right button up, cursor movement no longer turns the camera.
  input.cursor_moved(300, 300);
  EXPECT_FLOAT_EQ(input.yaw, input::default_yaw + 50 * 0.006F);
}

TEST(InputActionScheme, CaptureChargeAndLook) {
  Input input;
  input.mouse_motion(100, 0);
  EXPECT_EQ(input.yaw, input::default_yaw) << "no turning before the mouse is captured";
  // In the action scheme, the first left press only captures the mouse.
  EXPECT_EQ(input.mouse_button(MouseButton::Left, true), MouseReaction::CaptureMouse);
  EXPECT_TRUE(input.captured);
  EXPECT_FALSE(input.charge) << "the capturing press does not charge";
  input.mouse_button(MouseButton::Left, false);

  input.scale = 2;
  // Motion is in window pixels too: (50, -25) logical gives +0.3 yaw and -0.15 pitch, so pitch
  // follows y with the same 0.006 factor.
  input.mouse_motion(100, -50);
  EXPECT_FLOAT_EQ(input.yaw, input::default_yaw + 0.3F);
  EXPECT_FLOAT_EQ(input.pitch, 0.45F - 0.15F);

  EXPECT_EQ(input.mouse_button(MouseButton::Left, true), MouseReaction::Nothing);
  input.sample(0.4F);
  input.mouse_button(MouseButton::Left, false);
  // One 0.4 s sample of charging is released as 0.4.
  EXPECT_FLOAT_EQ(*input.release, 0.4F);
  EXPECT_FALSE(input.charge);

  // After unlock the cursor is free, so a press on a button presses it instead of capturing the
  // mouse.
  input.unlock();
  EXPECT_FALSE(input.captured);
  input.set_buttons({{ButtonId::aim(), 0, 0, 10, 10}});
  input.cursor_moved(5, 5);
  EXPECT_EQ(input.mouse_button(MouseButton::Left, true), MouseReaction::Nothing) << "a button is pressed instead";
  EXPECT_EQ(input.pressed_buttons, (std::vector{ButtonId::aim()}));
}

TEST(InputActionScheme, AimingLowersThePitchLimitUntilItEnds) {
  Input input;
  input.set_aim_style(true);
  input.mouse_button(MouseButton::Left, true);  // capture
  input.mouse_button(MouseButton::Right, true);
  // A 1000-pixel upward motion drives pitch to its floor, which is -1.3 while aiming with the aim
  // style.
  input.mouse_motion(0, -1000);
  EXPECT_FLOAT_EQ(input.pitch, -1.3F);
  // Ending the aim pulls pitch back up to the plain floor of -0.9.
  input.mouse_button(MouseButton::Right, false);
  EXPECT_FLOAT_EQ(input.pitch, -0.9F) << "aiming ended: back within the plain limits";

  // toggle_aim keeps aiming on without the right button. Aiming ends only once both the toggle and
  // the button are off.
  input.toggle_aim();
  input.mouse_motion(0, -1000);
  EXPECT_FLOAT_EQ(input.pitch, -1.3F);
  input.mouse_button(MouseButton::Right, true);
  input.mouse_button(MouseButton::Right, false);
  EXPECT_FLOAT_EQ(input.pitch, -1.3F) << "still aiming through the toggle";
  input.mouse_button(MouseButton::Right, true);
  input.toggle_aim();
  EXPECT_FLOAT_EQ(input.pitch, -1.3F) << "still aiming with the right button held";
  input.mouse_button(MouseButton::Right, false);
  EXPECT_FLOAT_EQ(input.pitch, -0.9F);

  Input plain;  // without the aim style aiming does not go lower
  plain.mouse_button(MouseButton::Left, true);
  plain.mouse_button(MouseButton::Right, true);
  plain.mouse_motion(0, -1000);
  EXPECT_FLOAT_EQ(plain.pitch, -0.9F);
}

TEST(InputSchemes, TogglingAndSettingClearTheSchemeState) {
  Input input;
  input.mouse_button(MouseButton::Left, true);
  // The first press captures the mouse; this second press starts a charge.
  input.mouse_button(MouseButton::Left, true);
  ASSERT_TRUE(input.captured && input.charge);

  input.scheme_locked = true;
  // toggle_controls reports whether the mouse had been captured. While the scheme is locked it
  // returns false and changes nothing.
  EXPECT_FALSE(input.toggle_controls());
  EXPECT_FALSE(input.cursor_scheme);
  EXPECT_TRUE(input.captured) << "a locked scheme changes nothing";

  input.scheme_locked = false;
  EXPECT_TRUE(input.toggle_controls()) << "the mouse was captured";
  EXPECT_TRUE(input.cursor_scheme);
  EXPECT_FALSE(input.captured || input.charge || input.aim_held || input.right_drag || input.drag);
  // The mouse is no longer captured, so a second toggle reports false.
  EXPECT_FALSE(input.toggle_controls());

  input.pitch = -1.2F;
  input.set_controls(false);  // unchanged: nothing happens
  EXPECT_EQ(input.pitch, -1.2F);
  // Switching the scheme holds pitch within the plain limits, raising -1.2 to -0.9.
  input.set_controls(true);
  EXPECT_EQ(input.pitch, -0.9F);
}

TEST(InputSchemes, ReleaseAllForgetsEverythingHeld) {
  Input input;
  input.key(KeyW, true);
  input.mouse_button(MouseButton::Left, true);
  input.mouse_button(MouseButton::Left, true);
  input.touch({7, TouchPhase::Started, 10, 10});
  input.touch({7, TouchPhase::Moved, 40, 10});
  input.pitch = 2;
  // release_all clears held keys, touches, capture, charge, aim and stick, and pulls pitch 2 down
  // to the 1.4 ceiling. It keeps the pressed_keys queue.
  input.release_all();
  EXPECT_FALSE(input.is_held(KeyW));
  EXPECT_TRUE(input.touches.empty());
  EXPECT_FALSE(input.captured || input.charge || input.aim_held);
  EXPECT_EQ(input.stick, (Point{}));
  EXPECT_EQ(input.pitch, 1.4F);
  EXPECT_EQ(input.pressed_keys, (std::vector{KeyW})) << "what arrived before is still to be drained";
}

TEST(InputTouch, SticksLooksAndTaps) {
  Input input;
  input.set_screen_width(1000);
  // With a screen width of 1000, x 100 is in the left half, so the first touch there becomes the
  // stick.
  input.touch({1, TouchPhase::Started, 100, 500});
  EXPECT_TRUE(input.touch_seen);
  ASSERT_TRUE(std::holds_alternative<TouchRole::Stick>(input.touches.at(1).role));
  // The stick's full reach is 60 logical pixels: 30 to the right gives 0.5, and 120 up gives -1.
  input.touch({1, TouchPhase::Moved, 130, 500});
  EXPECT_NEAR(input.stick.x, 0.5F, 1e-6);
  input.touch({1, TouchPhase::Moved, 100, 380});
  EXPECT_NEAR(input.stick.y, -1.0F, 1e-6);
  input.touch({1, TouchPhase::Moved, 300, 500});
  EXPECT_NEAR(input.stick.x, 1.0F, 1e-6) << "cut to length 1";

  // A second touch in the left half while the stick is taken looks instead.
  input.touch({2, TouchPhase::Started, 50, 50});
  EXPECT_TRUE(std::holds_alternative<TouchRole::Look>(input.touches.at(2).role));
  input.touch({2, TouchPhase::Moved, 55, 50});
  // A look touch turns the camera 0.006 rad per pixel, like the cursor.
  EXPECT_FLOAT_EQ(input.yaw, input::default_yaw + 5 * 0.006F);
  // A look touch that ends after 5 pixels of travel is a tap, placed at its end point.
  input.touch({2, TouchPhase::Ended, 55, 50});
  EXPECT_EQ(input.taps, (std::vector{Point{55, 50}}));

  input.touch({1, TouchPhase::Ended, 300, 500});
  // Ending the stick touch sets the stick back to zero.
  EXPECT_EQ(input.stick, (Point{}));

  input.touch({3, TouchPhase::Started, 900, 100});
  EXPECT_TRUE(std::holds_alternative<TouchRole::Look>(input.touches.at(3).role)) << "right half";
  input.touch({3, TouchPhase::Cancelled, 900, 100});
  input.touch({4, TouchPhase::Started, 900, 100});
  input.touch({4, TouchPhase::Moved, 912, 100});
  input.touch({4, TouchPhase::Ended, 912, 100});
  input.touch({5, TouchPhase::Moved, 0, 0});  // unknown touch: nothing
  EXPECT_EQ(input.taps.size(), 1u) << "neither a cancelled touch nor a 12-pixel one is a tap";
  EXPECT_TRUE(input.touches.empty());
}

TEST(InputTouch, StickScalesWithTheWindow) {
  Input input;
  // At scale 2 the 60-pixel reach becomes 120 window pixels.
  input.scale = 2;
  input.touch({1, TouchPhase::Started, 0, 0});
  input.touch({1, TouchPhase::Moved, 60, 0});  // 30 logical pixels
  EXPECT_NEAR(input.stick.x, 0.5F, 1e-6);
}

TEST(InputTouch, ButtonsAndTheChargeButton) {
  Input input;
  input.set_buttons({{ButtonId::apply(), 0, 0, 100, 100}, {ButtonId::action(3), 200, 0, 100, 100}});
  // A touch inside the action(3) rectangle presses that button.
  input.touch({1, TouchPhase::Started, 250, 50});
  EXPECT_EQ(input.pressed_buttons, (std::vector{ButtonId::action(3)}));
  // A touch on apply() starts a charge instead of being reported.
  input.touch({2, TouchPhase::Started, 50, 50});
  ASSERT_TRUE(input.charge);
  EXPECT_TRUE(input.pressed_buttons.size() == 1) << "the charge button is never reported";
  // A charge touch never moves the stick, however far it travels.
  input.touch({2, TouchPhase::Moved, 500, 500});
  EXPECT_EQ(input.stick, (Point{}));
  input.sample(0.3F);
  input.touch({2, TouchPhase::Ended, 500, 500});
  EXPECT_FLOAT_EQ(*input.release, 0.3F);
  EXPECT_FALSE(input.charge);
  input.touch({1, TouchPhase::Ended, 250, 50});
  // Touches that began on buttons end as no tap.
  EXPECT_TRUE(input.taps.empty());
}

TEST(InputCamera, FollowHeadingWaitsASecondThenEases) {
  Input input;
  input.yaw = pi / 2;
  // Each sample adds its frame time to the idle time. At 0.5 s, follow_heading leaves the yaw
  // alone.
  input.sample(0.5F);
  input.follow_heading(0, 1.0F);
  EXPECT_EQ(input.yaw, pi / 2) << "turned by hand half a second ago";
  input.sample(0.5F);
  // Behind heading 0 is yaw -π/2: the difference -π is eased by 1 - e^-3.
  input.follow_heading(0, 1.0F);
  EXPECT_NEAR(input.yaw, pi / 2 - (1 - std::exp(-3.0F)) * pi, 1e-5);

  // The short way round: from just below π to just past -π.
  Input around;
  // An idle time of 2 is already past the one-second wait.
  around.idle = 2;
  around.yaw = 3.0F;
  const float heading = std::atan2(-std::cos(-3.0F), -std::sin(-3.0F));  // puts the target at -3
  // With dt 100 the ease is practically complete. The yaw goes from 3 up past π to about 3.283,
  // the same direction as -3, instead of down through 0.
  around.follow_heading(heading, 100.0F);
  EXPECT_NEAR(around.yaw, 3.0F + (2 * pi - 6.0F), 1e-4);
}

}  // namespace
}  // namespace vexa_client::input
