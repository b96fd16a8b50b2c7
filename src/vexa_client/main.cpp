// The program's entry point: logging, the account sub-commands when asked
// (they end the process and never open a window), the script engine's
// self-test, the start decision (the start menu, a game through hub tickets, or
// a server at once), then the window's event loop with the application object
// until the window closes or SIGTERM or SIGINT asks the program to end.

#include <SDL.h>
#include <fmt/core.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

#include "vexa_client/account.hpp"
#include "vexa_client/app/app.hpp"
#include "vexa_client/app/startup.hpp"
#include "vexa_client/app/termination.hpp"
#include "vexa_client/camera/camera_option.hpp"
#include "vexa_client/hub/tickets.hpp"
#include "vexa_client/menu/menu.hpp"
#include "vexa_client/settings/environment.hpp"
#include "vexa_client/settings/options.hpp"
#include "vexa_client/window/sdl_events.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/log_process.hpp"
#include "vexa_core/standard_descriptors.hpp"
#include "vexa_core/version.hpp"
#include "vexa_net/client_msg.hpp"
#include "vexa_script/self_check.hpp"

namespace {

using vexa_client::App;

// The game view and the optional start menu the start decision asks for.
struct Start {
  vexa_client::game::Game game;
  std::unique_ptr<vexa_client::menu::Menu> menu;
};

Start starting_game(const vexa_client::StartMode& mode) {
  namespace vc = vexa_client;
  const auto log = vexa_core::log::logger("vexa_client");
  if (std::holds_alternative<vc::StartWithMenu>(mode)) {
    vc::net::ConnectOptions options = vc::connect_options();
    std::optional<std::filesystem::path> token_path;
    if (auto dir = vc::config_dir()) token_path = *dir / vc::device_token_file;
    auto menu = std::make_unique<vc::menu::Menu>(vc::hub_base(), std::move(options.tls_ca), std::move(token_path),
                                                 std::move(options.token), std::move(options.name),
                                                 !vc::environment::is_present("VEXA_NO_BROWSER"));
    // The menu's game is never opened: it only stands in until a choice is made.
    return {vc::game::Game::idle("", {}), std::move(menu)};
  }
  vc::net::ConnectOptions options = vc::connect_options();
  if (const auto* via_hub = std::get_if<vc::StartViaHub>(&mode)) {
    vc::hub::Auth who{vc::hub::Auth::Guest{options.token, options.name}};
    if (auto device = vc::stored_device_token()) who = vc::hub::Auth{vc::hub::Auth::Device{std::move(*device)}};
    vc::hub::Hub hub(via_hub->hub, std::move(who), options.tls_ca);
    log->info("вход через хаб {}: игра {}", via_hub->hub, via_hub->game);
    auto tickets = std::make_unique<vc::hub::HubTickets>(std::move(hub), via_hub->game);
    return {vc::game::Game::via_hub(std::move(tickets), std::move(options)), nullptr};
  }
  const std::string& address = std::get<vc::StartAtServer>(mode).address;
  vexa_core::log::add_known_address(address);
  auto game = vc::game::Game::idle(address, std::move(options));
  game.open();
  return {std::move(game), nullptr};
}

vexa_client::window::WindowMetrics metrics_of(SDL_Window* window) {
  vexa_client::window::WindowMetrics metrics;
  if (window == nullptr) return metrics;
  SDL_GetWindowSize(window, &metrics.window_width, &metrics.window_height);
  SDL_GL_GetDrawableSize(window, &metrics.drawable_width, &metrics.drawable_height);
  return metrics;
}

bool keep_running(const App& app, const vexa_client::TerminationWatch& termination) {
  return !app.exit_requested && !termination.requested();
}

void run_loop(App& app, const vexa_client::TerminationWatch& termination) {
  app.resumed();
  SDL_Event event{};
  while (keep_running(app, termination)) {
    while (keep_running(app, termination) && SDL_PollEvent(&event) == 1) {
      if (auto user = vexa_client::take_user_event(event)) {
        app.user_event(std::move(*user));
        continue;
      }
      const auto translated = vexa_client::window::translate(event, metrics_of(app.window.get()));
      for (const auto& window_event : translated.view()) app.window_event(window_event);
    }
    if (keep_running(app, termination)) app.frame();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, for every mode: a standard descriptor the launcher left
  // closed would be taken by the next file or socket (the display's
  // connection), and the log would write into that. Without /dev/null there
  // is nowhere safe to say so.
  if (!vexa_core::open_closed_standard_descriptors()) return 1;
  // A reader of standard error or output that goes away (a launcher that
  // exits, `vexa-client 2>&1 | head`) must not end a game: a failed write
  // costs its record only.
  signal(SIGPIPE, SIG_IGN);
  vexa_core::log::setup_from_environment();
  // Only an exact first argument runs a sub-command; everything else starts the game.
  if (argc > 1 && std::string_view(argv[1]) == "login") return vexa_client::account_command(true, std::cout, std::cerr);
  if (argc > 1 && std::string_view(argv[1]) == "logout") return vexa_client::account_command(false, std::cout, std::cerr);
  const auto log = vexa_core::log::logger("vexa_client");
  // Before any thread starts, so that every thread leaves the signals to the watch.
  vexa_client::TerminationWatch::block_signals();
  // Whatever a frame is stuck on, a requested end comes within the grace; the
  // loop's own end is the normal road.
  vexa_client::TerminationWatch termination(vexa_client::termination_grace, [log] {
    log->warn("завершение: программа не закончила работу за {} мс после сигнала и завершается сразу",
              vexa_client::termination_grace.count());
    // Standard error is written by a thread of its own: the warning goes out
    // unless standard error is blocked, and then the end does not wait for it.
    vexa_core::log::flush_standard_error();
    std::_Exit(0);
  });
  log->info("vexa-client {} (protocol {})", vexa_core::client_version, vexa_net::PROTOCOL);
  // A failing engine is logged and start-up goes on: games without scripts still work.
  if (const auto failure = vexa_script::self_check::run())
    log->error("скрипты Luau не работают: {}", *failure);
  else
    log->info("скрипты Luau: проверка пройдена");

  // The watch takes SIGTERM and SIGINT; SDL leaves them alone.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "цикл событий: %s\n", SDL_GetError());
    return 1;
  }
  {
    const vexa_client::StartMode mode = vexa_client::start_mode();
    vexa_client::input::Input input;
    vexa_client::apply_camera_option(input);
    Start start = starting_game(mode);
    App app(std::move(start.game), std::move(input), vexa_client::audio::Audio(), vexa_client::AppClock::now(),
            std::move(start.menu));
    run_loop(app, termination);
    // Whatever the loop left queued is ours to free before the window goes.
    vexa_client::discard_user_events();
  }
  SDL_Quit();
  return 0;
}
