#pragma once
// Where a game view stands with its server.

#include <cstdint>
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

}  // namespace vexa_client::game
