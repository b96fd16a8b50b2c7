#pragma once
// A game-server connection whose other side is two in-memory queue ends held
// by the test: the test pushes the events the game view polls and reads the
// messages it sends, with no thread and no socket, so a game view can be
// stepped deterministically.

#include "vexa_client/channel.hpp"
#include "vexa_client/net/connection.hpp"

namespace vexa_client::testing {

struct MemoryPeer {
  net::native::Connection connection;
  Sender<net::NetEvent> events;            // what `connection.poll` hands out
  Receiver<net::native::Bytes> outgoing;   // what `connection.send` queued
};

inline MemoryPeer make_memory_peer() {
  auto [event_sender, event_receiver] = make_channel<net::NetEvent>();
  auto [bytes_sender, bytes_receiver] = make_channel<net::native::Bytes>();
  return MemoryPeer{net::native::Connection::from_queues(std::move(event_receiver), std::move(bytes_sender)),
                    std::move(event_sender), std::move(bytes_receiver)};
}

}  // namespace vexa_client::testing
