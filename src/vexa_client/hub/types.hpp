#pragma once
// What the client and the hub say to each other: who the client is, the
// records of the hub's JSON replies, and the time limits of every exchange.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vexa_client/game/tickets.hpp"
#include "vexa_net/client_msg.hpp"

namespace vexa_client::hub {

// The wire-protocol version a listed game must speak to be playable: the one
// the client sends to game servers.
using vexa_net::PROTOCOL;

struct Auth {
  struct Guest {
    std::string token;  // the player token; a secret, never logged
    std::string name;
  };
  struct Device {
    std::string token;  // a device token issued at sign-in; a secret, never logged
  };
  std::variant<Guest, Device> who;
};

struct Listing {
  std::string slug;
  std::string title;
  std::string description;
  std::uint32_t players = 0;
  std::uint32_t max = 0;
  std::optional<std::uint16_t> protocol;
};

struct GrantedUser {
  std::string nick;
  std::optional<std::string> email;
};

struct Granted {
  std::string token;
  GrantedUser user;
};

struct Refusal {
  std::string error;
  std::optional<std::uint64_t> retry_after_ms;
};

struct PlayReply {
  std::string ticket;
  std::string url;
};

struct SignedIn {
  std::string token;
  std::string name;
};

// The server address and the one-time play ticket for it, as the game view takes them.
using Ticket = game::Ticket;

// Every wait of the hub client. The defaults are the product's; tests shrink them.
struct Limits {
  std::chrono::milliseconds request{15'000};         // one exchange, connect to last body byte
  std::chrono::milliseconds default_retry{2'000};    // a 202 without a usable wait
  std::chrono::milliseconds longest_retry{60'000};   // a hub's retry_after_ms is capped here
  std::chrono::milliseconds sign_in_wait{300'000};   // for the browser to come back
  std::chrono::milliseconds callback_read{5'000};    // for one loopback connection's request
  int ticket_attempts = 10;
};

// Whether a listed game can be played by this client: it names no protocol
// version, or ours. The hub client refuses a ticket for any other, and the
// menu turns every Play button off while one is listed.
constexpr bool plays_our_protocol(const Listing& listing) {
  return !listing.protocol || *listing.protocol == PROTOCOL;
}

// Nick when not empty, else e-mail when present, else empty.
std::string display_name(const GrantedUser& user);

}  // namespace vexa_client::hub
