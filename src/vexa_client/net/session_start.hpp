#pragma once
// What the network thread hands to the session that runs its connection: the
// address taken apart, and the wake-up that the outgoing queue posts. Plain
// WebSocket and TLS sessions are built in separate files, each instantiating
// the WebSocket templates once, which keeps every file's build affordable.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "vexa_client/net/address.hpp"
#include "vexa_client/net/network_thread.hpp"

namespace boost::asio {
class io_context;
}

namespace vexa_client::net::native {

// Room for the one wake-up that can be in flight (see Wake), so that waking
// the writer from the game view's thread allocates nothing.
struct WakeSlot {
  alignas(std::max_align_t) unsigned char bytes[256];
  bool used = false;
};

// The wake-up from the outgoing queue. At most one is posted at a time
// (`posted`); the io_context frees its memory before running it, so the slot
// is free again by the time `posted` clears. Lives longer than the io_context.
struct Wake {
  std::atomic<bool> posted{false};
  WakeSlot slot;
  std::function<void()> on_wake;  // set and called on the network thread only
};

// Starts the session on `io`; it ends by itself, after which `io` runs dry.
void start_plain_session(NetworkThreadStart& start, Wake& wake, Target target, boost::asio::io_context& io);
void start_tls_session(NetworkThreadStart& start, Wake& wake, Target target, boost::asio::io_context& io);

}  // namespace vexa_client::net::native
