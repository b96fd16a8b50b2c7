#pragma once
// How the program starts: with the start menu, or straight into one game
// (through hub play tickets, or at a server address). The decision reads only
// the environment, so it is a plain value the caller turns into objects.

#include <string>
#include <string_view>
#include <variant>

namespace vexa_client {

// The server a direct game uses when VEXA_SERVER is not set.
inline constexpr std::string_view default_server_address = "ws://127.0.0.1:7777";
// The game asked of the hub when VEXA_PLAY names none.
inline constexpr std::string_view default_hub_game = "collect";

struct StartWithMenu {};
struct StartViaHub {
  std::string hub;   // VEXA_HUB as written (the hub client strips trailing slashes)
  std::string game;  // the slug the tickets are requested for
};
struct StartAtServer {
  std::string address;
};
using StartMode = std::variant<StartWithMenu, StartViaHub, StartAtServer>;

// The menu unless VEXA_SERVER, VEXA_PLAY or VEXA_TICKET is set and not blank;
// then hub tickets when VEXA_HUB is not blank, else the server of VEXA_SERVER
// (used as written, blank or not) or the default one.
StartMode start_mode();

}  // namespace vexa_client
