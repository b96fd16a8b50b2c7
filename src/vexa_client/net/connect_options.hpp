#pragma once
// What start-up hands to a game-server connection: the four texts of the
// first message to the server, and the extra trusted certificates for secure
// addresses.

#include <optional>
#include <string>

namespace vexa_client::net {

struct ConnectOptions {
  std::string play;    // the game's slug as the player asked for it (may be empty)
  std::string name;    // the player's display name (may be empty)
  std::string token;   // the player token; a secret, never logged
  std::string ticket;  // the play ticket, empty when none; a secret, never logged
  // Bytes of a PEM file of extra trusted roots, parsed only for secure addresses.
  std::optional<std::string> tls_ca;
};

}  // namespace vexa_client::net
