#pragma once
// The one event the application posts into its own event loop: the result of
// making the renderer. It travels as an SDL user event carrying a pointer; the
// pointer owns the event, so whoever takes it out of the queue frees it, and
// events still queued when the loop ends are freed by `discard_user_events`.

#include <memory>
#include <string>
#include <variant>

#include "vexa_render/renderer/renderer.hpp"

union SDL_Event;

namespace vexa_client {

struct RendererReady {
  std::unique_ptr<vexa_render::renderer::Renderer> renderer;
};
struct RendererFailed {
  std::string text;
};
using UserEvent = std::variant<RendererReady, RendererFailed>;

// Posts poster-owned events; registers the SDL event type on first use.
// Needs SDL's event subsystem. False (and the event freed) when the queue
// refused it.
bool post_user_event(UserEvent event);

// The event an SDL event carries, taken over; null for any other SDL event.
std::unique_ptr<UserEvent> take_user_event(const SDL_Event& event);

// Frees every user event still queued; the loop calls it when it ends.
void discard_user_events();

}  // namespace vexa_client
