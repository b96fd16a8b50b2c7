#pragma once
// Where a game view stands with its server, and where it gets play tickets.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace vexa_client::game {

namespace status {
// Created, no welcome yet (also while a ticket is being fetched).
struct Connecting {
  friend bool operator==(const Connecting&, const Connecting&) = default;
};
// Welcomed and playing on the server.
struct Online {
  friend bool operator==(const Online&, const Online&) = default;
};
// Lost while online; `waits` counts the waits already begun (0: the first,
// immediate attempt).
struct Reconnecting {
  std::uint32_t waits = 0;
  friend bool operator==(const Reconnecting&, const Reconnecting&) = default;
};
// Playing the built-in game; why, as shown to the player.
struct Offline {
  std::string reason;
  friend bool operator==(const Offline&, const Offline&) = default;
};
}  // namespace status

struct Status {
  using Connecting = status::Connecting;
  using Online = status::Online;
  using Reconnecting = status::Reconnecting;
  using Offline = status::Offline;

  std::variant<Connecting, Online, Reconnecting, Offline> value;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  friend bool operator==(const Status&, const Status&) = default;
};

// A server address with the play ticket for it. The ticket is a secret: it
// goes into the first message to the server and nowhere else.
struct Ticket {
  std::string address;
  std::string ticket;
};

// Where a hub game gets its server and ticket; asked afresh for every
// connection attempt. Both calls return at once.
class TicketSource {
 public:
  virtual ~TicketSource() = default;
  // Starts fetching a ticket in the background.
  virtual void request() = 0;
  // Nothing while the request runs (or none was made); else its result,
  // the error as a text.
  virtual std::optional<std::expected<Ticket, std::string>> poll() = 0;
};

}  // namespace vexa_client::game
