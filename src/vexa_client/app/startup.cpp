#include "vexa_client/app/startup.hpp"

#include "vexa_client/settings/environment.hpp"

namespace vexa_client {

StartMode start_mode() {
  const bool direct = environment::non_blank_value("VEXA_SERVER") || environment::non_blank_value("VEXA_PLAY") ||
                      environment::non_blank_value("VEXA_TICKET");
  if (!direct) return StartWithMenu{};
  if (auto hub = environment::non_blank_value("VEXA_HUB")) {
    // The same value the connection options carry as their game.
    std::string play = environment::text_value("VEXA_PLAY").value_or("");
    if (play.empty()) play = default_hub_game;
    return StartViaHub{.hub = std::move(*hub), .game = std::move(play)};
  }
  // A blank VEXA_SERVER did not choose the direct mode, but once another
  // variable did, it is still the address the player wrote.
  auto server = environment::text_value("VEXA_SERVER");
  return StartAtServer{server ? std::move(*server) : std::string(default_server_address)};
}

}  // namespace vexa_client
