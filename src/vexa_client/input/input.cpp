/*
 * Turns keyboard, mouse, cursor and touch events into held keys, camera yaw and pitch, charge
 * time, queued clicks, taps and screen-button presses, and condenses them into a PlayerInput once
 * per frame through sample. The two control schemes share this state. In the cursor scheme a right
 * drag turns the camera and a short left drag counts as a click. In the other scheme a left click
 * outside the buttons captures the mouse, and relative motion then turns the camera. A touch gets
 * a role when it starts (button, stick or look) and keeps it until it ends; switching scheme,
 * unlocking or releasing everything clears the passing state and re-clamps pitch.
 */
#include "vexa_client/input/input.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexa_client/input/key_table.hpp"

namespace vexa_client::input {
namespace {

float length_of(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Cut to length 1 when longer; shorter vectors keep their length.
Point limited_to_unit(Point v) {
  // Comparing the squared length skips the square root for short vectors; (3, 4) has squared
  // length 25 and becomes (0.6, 0.8).
  const float squared = v.x * v.x + v.y * v.y;
  if (squared <= 1.0F) return v;
  const float length = std::sqrt(squared);
  return {v.x / length, v.y / length};
}

Point difference(Point to, Point from) { return {to.x - from.x, to.y - from.y}; }

}  // namespace

void Input::key(KeyCode code, bool pressed) {
  // Read before the bit is set, so a system repeat of a held key is not queued a second time.
  const bool was_down = is_held(code);
  held.set(index_of(code), pressed);
  // A key repeated by the system arrives as another press while already down.
  if (pressed && !was_down) pressed_keys.push_back(code);
}

bool Input::any_held(std::span<const KeyCode> keys) const {
  return std::ranges::any_of(keys, [this](KeyCode code) { return is_held(code); });
}

float Input::axis(std::span<const KeyCode> negative, std::span<const KeyCode> positive) const {
  return (any_held(positive) ? 1.0F : 0.0F) - (any_held(negative) ? 1.0F : 0.0F);
}

void Input::turn_by(float dx, float dy) {
  // Any real movement resets the idle time that follow_heading waits on.
  if (dx * dx + dy * dy > 0) idle = 0;
  yaw += dx * look_radians_per_pixel;
  // This clamp uses pitch_lower() as its lower bound, while clamp_pitch uses pitch_lower_limit.
  pitch = std::clamp(pitch + dy * look_radians_per_pixel, pitch_lower(), pitch_upper_limit);
}

void Input::clamp_pitch() { pitch = std::clamp(pitch, pitch_lower_limit, pitch_upper_limit); }

// Starts at zero only when charging is allowed; otherwise any running charge is dropped.
void Input::start_charge() { charge = charge_allowed ? std::optional<float>(0.0F) : std::nullopt; }

void Input::finish_charge() {
  if (!charge) return;
  // The released amount is capped at 1, so a charge held for 2.5 seconds releases 1.
  release = std::min(*charge, 1.0F);
  charge.reset();
}

void Input::clear_scheme_state() {
  drag.reset();
  charge.reset();
  aim_held = false;
  captured = false;
  right_drag = false;
  clamp_pitch();
}

void Input::cursor_moved(double x, double y) {
  const Point now{static_cast<float>(x), static_cast<float>(y)};
  if (cursor) {
    const Point moved = difference(now, *cursor);
    // Deltas are divided by the HUD scale, so turning and drag travel do not depend on screen
    // density. The first event only records the position.
    if (cursor_scheme && right_drag) turn_by(moved.x / scale, moved.y / scale);
    if (drag) drag->travel += length_of(moved) / scale;
  }
  cursor = now;
}

MouseReaction Input::mouse_button(MouseButton button, bool pressed) {
  const auto button_under_cursor = [this]() -> const ScreenButton* {
    return cursor ? button_at(buttons, cursor->x, cursor->y) : nullptr;
  };

  if (cursor_scheme) {
    if (button == MouseButton::Right) {
      aim_held = pressed;
      right_drag = pressed;
    } else if (button == MouseButton::Left && pressed) {
      if (const auto* hit = button_under_cursor()) {
        pressed_buttons.push_back(hit->id);
        return MouseReaction::Nothing;
      }
      // No drag is tracked while the cursor position is unknown, and a charge starts only when
      // nothing is hovered.
      drag = cursor ? std::optional<Drag>(Drag{*cursor, 0}) : std::nullopt;
      if (!hover) start_charge();
    } else if (button == MouseButton::Left) {
      if (charge) {
        finish_charge();
      } else if (drag && drag->travel < click_travel_limit) {
        clicks.push_back(drag->start);
      }
      drag.reset();
    }
    return MouseReaction::Nothing;
  }

  if (button == MouseButton::Right) {
    const bool was_aiming = aiming();
    aim_held = pressed;
    // The pitch is re-clamped only when this release really ends aiming, meaning aim was on and is
    // not toggled.
    if (!pressed && !aim_toggled && was_aiming) clamp_pitch();
  } else if (button == MouseButton::Left && captured) {
    if (pressed)
      start_charge();
    else
      finish_charge();
  } else if (button == MouseButton::Left && pressed) {
    if (const auto* hit = button_under_cursor()) {
      pressed_buttons.push_back(hit->id);
      return MouseReaction::Nothing;
    }
    // The caller reacts to CaptureMouse; later left presses then drive the charge in the branch
    // above.
    captured = true;
    return MouseReaction::CaptureMouse;
  }
  return MouseReaction::Nothing;
}

void Input::mouse_motion(double dx, double dy) {
  if (cursor_scheme || !captured) return;
  turn_by(static_cast<float>(dx) / scale, static_cast<float>(dy) / scale);
}

void Input::touch(const TouchEvent& event) {
  const Point at{static_cast<float>(event.x), static_cast<float>(event.y)};
  switch (event.phase) {
    case TouchPhase::Started: {
      touch_seen = true;
      TouchRole touch_role;
      auto& role = touch_role.role;
      if (const auto* hit = button_at(buttons, at.x, at.y)) {
        // The Apply button starts a charge instead of queuing a press, and the role remembers this
        // so the touch's end finishes it.
        const bool is_apply = hit->id.kind == ButtonId::Kind::Apply;
        if (is_apply)
          start_charge();
        else
          pressed_buttons.push_back(hit->id);
        role = TouchRole::Button{is_apply};
      } else {
        // Only one touch steers at a time, so a second touch on the left half becomes a look
        // touch.
        const bool stick_taken = std::ranges::any_of(
            touches, [](const auto& entry) { return std::holds_alternative<TouchRole::Stick>(entry.second.role); });
        if (!stick_taken && at.x < screen_width * 0.5F)
          role = TouchRole::Stick{at};
        else
          role = TouchRole::Look{0, at};
      }
      touches.insert_or_assign(event.id, touch_role);
      return;
    }
    case TouchPhase::Moved: {
      const auto found = touches.find(event.id);
      if (found == touches.end()) return;
      if (auto* look = std::get_if<TouchRole::Look>(&found->second.role)) {
        const Point moved = difference(at, look->last);
        look->travel += length_of(moved) / scale;
        look->last = at;
        turn_by(moved.x / scale, moved.y / scale);
      } else if (const auto* steer = std::get_if<TouchRole::Stick>(&found->second.role)) {
        const Point offset = difference(at, steer->origin);
        const float reach = stick_reach * scale;
        stick = limited_to_unit({offset.x / reach, offset.y / reach});
      }
      return;
    }
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
      const auto found = touches.find(event.id);
      if (found == touches.end()) return;
      // The role is copied before erase, because erasing invalidates found.
      const auto role = found->second.role;
      touches.erase(found);
      if (const auto* on_button = std::get_if<TouchRole::Button>(&role)) {
        if (on_button->charge) finish_charge();
      } else if (std::holds_alternative<TouchRole::Stick>(role)) {
        stick = {};
      } else if (const auto* look = std::get_if<TouchRole::Look>(&role)) {
        // A cancelled touch never taps, even when it barely moved.
        if (event.phase == TouchPhase::Ended && look->travel < click_travel_limit) taps.push_back(look->last);
      }
      return;
    }
  }
}

vexa_core::world::PlayerInput Input::sample(float dt) {
  // Each sample adds the frame time to a running charge, which finish_charge later caps at 1.
  if (charge) *charge += dt;
  idle += dt;

  yaw += axis(turn_left_keys, turn_right_keys) * key_turn_radians_per_second * dt;

  // Stick y is subtracted because screen y grows downward. Limiting the sum keeps diagonals from
  // being faster: forward plus right gives about (0.707, 0.707).
  const Point local =
      limited_to_unit({axis(left_keys, right_keys) + stick.x, axis(back_keys, forward_keys) - stick.y});

  const bool jump = jump_pulse > 0 || any_held(jump_keys);
  // jump_pulse forces jump for that many samples.
  if (jump_pulse > 0) --jump_pulse;

  const float sin_yaw = std::sin(yaw);
  const float cos_yaw = std::cos(yaw);
  // Rotates the local stick direction into world space by the camera yaw.
  const Point move{local.x * sin_yaw - local.y * cos_yaw, -local.x * cos_yaw - local.y * sin_yaw};

  const float cos_pitch = std::cos(pitch);
  // While cos(pitch) stays positive, this gives atan2(-cos yaw, -sin yaw), so yaw 0 is sent as
  // -pi/2. The sent pitch is the camera pitch negated.
  const float aim_yaw = std::atan2(-cos_yaw * cos_pitch, -sin_yaw * cos_pitch);
  const float aim_pitch = std::asin(std::clamp(-std::sin(pitch), -1.0F, 1.0F));

  const bool down = any_held(down_keys) || down_toggled;

  vexa_core::world::PlayerInput result;
  result.move = move;
  result.jump = jump;
  result.yaw = aim_yaw;
  result.pitch = aim_pitch;
  result.charging = charge.has_value();
  result.stick = local;
  result.descend = down;
  return result;
}

void Input::set_controls(bool cursor) {
  // Setting the same scheme again keeps its drag, charge and capture intact.
  if (cursor == cursor_scheme) return;
  cursor_scheme = cursor;
  clear_scheme_state();
}

bool Input::toggle_controls() {
  // A locked scheme reports false. Otherwise the result tells the caller whether the mouse had
  // been captured.
  if (scheme_locked) return false;
  const bool was_captured = captured;
  cursor_scheme = !cursor_scheme;
  clear_scheme_state();
  return was_captured;
}

void Input::set_aim_style(bool on) {
  aim_style = on;
  clamp_pitch();
}

void Input::toggle_aim() {
  aim_toggled = !aim_toggled;
  // When the toggle turns off, pitch is kept free only while a held right button still aims in the
  // other scheme.
  const bool held_aim_goes_on = aim_held && !cursor_scheme;
  if (!aim_toggled && !held_aim_goes_on) clamp_pitch();
}

void Input::unlock() {
  captured = false;
  charge.reset();
  aim_held = false;
  clamp_pitch();
}

void Input::release_all() {
  held.reset();
  touches.clear();
  captured = false;
  right_drag = false;
  drag.reset();
  charge.reset();
  aim_held = false;
  stick = {};
  clamp_pitch();
}

void Input::follow_heading(float heading, float dt) {
  // The camera only drifts behind the heading after at least one second without turning.
  if (idle < 1.0F) return;
  constexpr float turn = 2.0F * std::numbers::pi_v<float>;
  const float behind = std::atan2(-std::cos(heading), -std::sin(heading));
  // Wrapping into -pi..pi makes the camera turn the short way. At dt = 1/60 s the step covers
  // about 4.9 percent of the gap.
  float difference_to_target = std::fmod(behind - yaw, turn);
  if (difference_to_target > std::numbers::pi_v<float>)
    difference_to_target -= turn;
  else if (difference_to_target < -std::numbers::pi_v<float>)
    difference_to_target += turn;
  yaw += (1.0F - std::exp(-3.0F * dt)) * difference_to_target;
}

// A zero width is raised to 1.
void Input::set_screen_width(std::uint32_t width) { screen_width = static_cast<float>(std::max(width, 1U)); }

}  // namespace vexa_client::input
