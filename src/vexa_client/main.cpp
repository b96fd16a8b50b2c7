// The program's entry point: logging, the account sub-commands when asked
// (they end the process and never open a window), the script engine's
// self-test, then the window's event loop with the application object until
// the window closes.

#include <SDL.h>
#include <fmt/core.h>

#include <cstdio>
#include <iostream>
#include <string_view>

#include "vexa_client/account.hpp"
#include "vexa_client/app.hpp"
#include "vexa_client/camera_option.hpp"
#include "vexa_client/options.hpp"
#include "vexa_client/startup.hpp"
#include "vexa_client/window/sdl_events.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/version.hpp"
#include "vexa_script/self_check.hpp"

namespace {

using vexa_client::App;

// The game the start decision asks for. The start menu and hub tickets are not
// part of this build yet: both start the built-in game without a server.
vexa_client::game::Game starting_game(const vexa_client::StartMode& mode) {
  const auto log = vexa_core::log::logger("vexa_client");
  if (const auto* server = std::get_if<vexa_client::StartAtServer>(&mode)) {
    auto game = vexa_client::game::Game::idle(server->address, vexa_client::connect_options());
    game.open();
    return game;
  }
  if (const auto* hub = std::get_if<vexa_client::StartViaHub>(&mode)) log->info("вход через хаб {}: игра {}", hub->hub, hub->game);
  log->warn("меню и вход через хаб ещё не собраны: игра без сервера");
  return vexa_client::game::Game::offline();
}

vexa_client::window::WindowMetrics metrics_of(SDL_Window* window) {
  vexa_client::window::WindowMetrics metrics;
  if (window == nullptr) return metrics;
  SDL_GetWindowSize(window, &metrics.window_width, &metrics.window_height);
  SDL_GL_GetDrawableSize(window, &metrics.drawable_width, &metrics.drawable_height);
  return metrics;
}

void run_loop(App& app) {
  app.resumed();
  SDL_Event event{};
  while (!app.exit_requested) {
    while (!app.exit_requested && SDL_PollEvent(&event) == 1) {
      if (auto user = vexa_client::take_user_event(event)) {
        app.user_event(std::move(*user));
        continue;
      }
      const auto translated = vexa_client::window::translate(event, metrics_of(app.window.get()));
      for (const auto& window_event : translated.view()) app.window_event(window_event);
    }
    if (!app.exit_requested) app.frame();
  }
}

}  // namespace

int main(int argc, char** argv) {
  vexa_core::log::setup_from_environment();
  // Only an exact first argument runs a sub-command; everything else starts the game.
  if (argc > 1 && std::string_view(argv[1]) == "login") return vexa_client::account_command(true, std::cout, std::cerr);
  if (argc > 1 && std::string_view(argv[1]) == "logout") return vexa_client::account_command(false, std::cout, std::cerr);
  const auto log = vexa_core::log::logger("vexa_client");
  log->info("vexa-client {} (protocol {})", vexa_core::client_version, vexa_core::protocol_version);
  // A failing engine is logged and start-up goes on: games without scripts still work.
  if (const auto failure = vexa_script::self_check::run())
    log->error("скрипты Luau не работают: {}", *failure);
  else
    log->info("скрипты Luau: проверка пройдена");

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "цикл событий: %s\n", SDL_GetError());
    return 1;
  }
  {
    const vexa_client::StartMode mode = vexa_client::start_mode();
    vexa_client::input::Input input;
    vexa_client::apply_camera_option(input);
    App app(starting_game(mode), std::move(input), vexa_client::audio::Audio(), vexa_client::AppClock::now());
    run_loop(app);
    // Whatever the loop left queued is ours to free before the window goes.
    vexa_client::discard_user_events();
  }
  SDL_Quit();
  return 0;
}
