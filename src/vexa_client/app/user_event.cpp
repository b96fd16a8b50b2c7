#include "vexa_client/app/user_event.hpp"

#include <SDL.h>

#include <array>

namespace vexa_client {
namespace {

// SDL hands out user event numbers at run time; one is ours for the process.
Uint32 user_event_type() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

}  // namespace

bool post_user_event(UserEvent event) {
  const Uint32 type = user_event_type();
  if (type == static_cast<Uint32>(-1)) return false;
  auto owned = std::make_unique<UserEvent>(std::move(event));
  SDL_Event sdl{};
  sdl.type = type;
  sdl.user.type = type;
  sdl.user.data1 = owned.get();
  if (SDL_PushEvent(&sdl) != 1) return false;  // `owned` frees the event
  owned.release();                              // the queue holds it now
  return true;
}

std::unique_ptr<UserEvent> take_user_event(const SDL_Event& event) {
  const Uint32 type = user_event_type();
  if (type == static_cast<Uint32>(-1) || event.type != type) return nullptr;
  return std::unique_ptr<UserEvent>(static_cast<UserEvent*>(event.user.data1));
}

void discard_user_events() {
  const Uint32 type = user_event_type();
  if (type == static_cast<Uint32>(-1)) return;
  std::array<SDL_Event, 16> batch{};
  for (;;) {
    const int taken = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT, type, type);
    if (taken <= 0) return;
    for (int i = 0; i < taken; ++i) take_user_event(batch[static_cast<std::size_t>(i)]);
  }
}

}  // namespace vexa_client
