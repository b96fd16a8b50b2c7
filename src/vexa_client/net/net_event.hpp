#pragma once
// What a game-server connection reports to the game view, in the order it
// happens: at most one Connected, any number of Data, exactly one Closed.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vexa_client::net {

struct Connected {};
// The payload of one binary WebSocket message: one encoded server message.
struct Data {
  std::vector<std::uint8_t> bytes;
};
// The connection is over; the Russian reason. Always the last event.
struct Closed {
  std::string reason;
};

using NetEvent = std::variant<Connected, Data, Closed>;

}  // namespace vexa_client::net
