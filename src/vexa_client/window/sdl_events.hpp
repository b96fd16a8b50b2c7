#pragma once
// Translation of the platform layer's events into WindowEvents, as a pure
// function of the event and the window's sizes at that moment.

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "vexa_client/input/key_code.hpp"
#include "vexa_client/window/window_event.hpp"

union SDL_Event;

namespace vexa_client::window {

// The window's size in window coordinates (what the platform reports pointer
// positions in) and in physical pixels (what is drawn).
struct WindowMetrics {
  int window_width = 1;
  int window_height = 1;
  int drawable_width = 1;
  int drawable_height = 1;

  // Physical pixels per window coordinate, from the widths.
  double scale_factor() const;
};

// One platform event gives at most two of ours (pointer motion is both a
// cursor position and raw movement).
struct TranslatedEvents {
  std::array<WindowEvent, 2> events{};
  std::size_t count = 0;

  void add(WindowEvent event) { events[count++] = event; }
  std::span<const WindowEvent> view() const { return {events.data(), count}; }
};

TranslatedEvents translate(const SDL_Event& event, const WindowMetrics& metrics);

// The physical key at this scancode (an SDL_Scancode value), or none for keys we do not name.
std::optional<input::KeyCode> key_from_scancode(int scancode);

}  // namespace vexa_client::window
