#pragma once
// What a game-server connection reports to the game view, in the order it
// happens: at most one Connected, any number of Data, exactly one Closed.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vexa_client::net {

// How a received message stands to the ones around it, as the game view's
// protocol judges it (see ConnectionLimits::judge): what the network thread
// may drop before the view takes it.
enum class MessageRole : std::uint8_t {
  // Never void: a text meant for the player, or bytes that do not decode
  // (the view reports those).
  kept,
  // The world's state by its kind (a snapshot, an effect, a look, landscape,
  // coarse objects), not yet known to decode: void after a newer welcome, and
  // at the end behind the newest ones, once the decoder takes it.
  world,
  // A welcome that decodes: it replaces the whole world, and is world state
  // itself (an older one is void behind a newer).
  starts_over,
};

struct Connected {};
// The payload of one binary WebSocket message: one encoded server message.
struct Data {
  std::vector<std::uint8_t> bytes;
  // The network thread's note, so that it asks the decoder once at most.
  MessageRole role = MessageRole::kept;
};
// The connection is over; the Russian reason. Always the last event.
struct Closed {
  std::string reason;
  // Texts meant for the player dropped ahead of the end past the bound of
  // those kept (see ConnectionLimits::kept_texts_at_end), for the log to tell.
  std::uint64_t dropped_texts = 0;
};

using NetEvent = std::variant<Connected, Data, Closed>;

}  // namespace vexa_client::net
