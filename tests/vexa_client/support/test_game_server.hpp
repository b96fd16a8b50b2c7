#pragma once
// A real WebSocket game server on 127.0.0.1 for tests: its own thread and
// io_context, plain or TLS, speaking our binary codec. Two modes:
//
// - scripted: each accepted connection follows a list of steps (wait for a
//   client message, send a welcome, a snapshot, any other message, a text
//   frame, raw bytes, a close frame, a TCP reset, echo...), and the test can
//   push more at any time with `send`, `send_text`, `close_connection`...;
// - simulating: the server holds an authoritative simulation of the game it
//   welcomes players to, applies their inputs one per tick, steps at a fixed
//   period and sends every welcomed client a snapshot with every player's
//   state (acknowledged input, backlog) and the objects that moved.
//
// Every frame in either direction is recorded (connection, direction, kind,
// size) and every decoded client message is kept, so tests can wait on and
// check what the server saw.
//
//   auto server = TestGameServer::start_simulating({});
//   Connection::connect(server->address(), options);
//   ...
//   server->wait_until([](const auto& frames) { return ...; }, 2s);

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_game/validate/world_kind.hpp"
#include "vexa_net/client_msg.hpp"
#include "vexa_net/server_msg.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_client::testing {

using namespace std::chrono_literals;

// A certificate and its private key, both PEM, for a TLS server.
struct TlsIdentity {
  std::string certificate_pem;
  std::string key_pem;
};

// One scripted action of a connection, done in list order.
namespace step {
// Waits for the next binary message of the client (kept in `received`).
struct Receive {};
// Sends a welcome (protocol 24, tick 0) for `player` with the game file text.
struct Welcome {
  vexa_core::world::PlayerId player{1};
  vexa_game::validate::WorldKind world = vexa_game::validate::WorldKind::lobby();
  std::string game;
};
// Sends any server message (Refused, Snapshot, Notice...).
struct Send {
  vexa_net::ServerMsg message;
};
// A text WebSocket message.
struct SendText {
  std::string text;
};
// A binary WebSocket message with these bytes as they are (garbage, say).
struct SendBytes {
  std::vector<std::uint8_t> bytes;
};
// Bytes written straight onto the connection, outside any WebSocket frame
// (through TLS when it is on): a peer that does not speak WebSocket.
struct SendRaw {
  std::vector<std::uint8_t> bytes;
};
// A WebSocket close frame; the conversation ends.
struct Close {};
// Drops the TCP connection with a reset (no close frame); the conversation ends.
struct Reset {};
// Closes the socket at once, without a close handshake and without a reset
// (after SendRaw of a close frame: a server that does not wait for the
// answer); the conversation ends.
struct Drop {};
// Writes these bytes outside any frame (a close frame, say), then neither
// reads nor writes again nor closes: a hung server whose TCP connection
// stays open until the test server stops.
struct Hang {
  std::vector<std::uint8_t> bytes;
};
// Sends one server message `count` times, each as soon as the last is
// written: a flood, held back only by TCP when the client stops reading.
struct Flood {
  vexa_net::ServerMsg message;
  std::size_t count = 0;
  // A snapshot's tick rises this much from one copy to the next, as a live
  // server's does; 0 repeats the same bytes.
  std::uint64_t tick_step = 0;
  // Whatever is queued behind it (a later step, or what the test sends with
  // `send`...) goes ahead of the copies left, as a server's other messages go
  // between its snapshots.
  bool lets_sends_through = false;
  // Each copy followed by this message (a small one between snapshots, say):
  // a flood of `count` pairs.
  std::optional<vexa_net::ServerMsg> paired;
};
// The same with a binary message of these bytes as they are (empty, say).
struct FloodBytes {
  std::vector<std::uint8_t> bytes;
  std::size_t count = 0;
};
// Waits this long.
struct Pause {
  std::chrono::milliseconds duration{0};
};
// From now on sends every binary message of the client straight back.
struct Echo {};
}  // namespace step

using Step = std::variant<step::Receive, step::Welcome, step::Send, step::SendText, step::SendBytes, step::SendRaw,
                          step::Close, step::Reset, step::Drop, step::Hang, step::Flood, step::FloodBytes, step::Pause,
                          step::Echo>;

// The bytes of a server's WebSocket close frame with this code, unmasked, for
// SendRaw and Hang.
std::vector<std::uint8_t> close_frame(std::uint16_t code = 1000);

// How one accepted TCP connection is opened.
enum class Opening {
  Accept,  // WebSocket upgrade answered, then the steps
  Refuse,  // the TCP connection is closed at once, before any upgrade
  Stall,   // the TCP connection is held open and the upgrade never answered
};

// The script of one accepted TCP connection. After its last step the
// connection stays open and keeps recording what the client sends.
struct Conversation {
  Opening opening = Opening::Accept;
  std::vector<Step> steps;
  // The socket's send buffer in bytes; 0 leaves the system's (which grows to
  // megabytes). A small one keeps what the server wrote on its way to the
  // client: a close written after a flood then reaches the client at once.
  int send_buffer = 0;
};

struct ServerOptions {
  std::optional<TlsIdentity> tls;  // wss:// when set
};

struct SimulationOptions {
  // The game welcomed with and simulated; the built-in game (scripts written
  // inline, see `builtin_game_text`) when empty. Scripts do not run on this
  // server: it moves players, bodies and movers only.
  std::string game;
  vexa_game::validate::WorldKind world = vexa_game::validate::WorldKind::lobby();
  std::chrono::microseconds tick_period{16'667};
  std::uint32_t snapshot_every = 1;  // ticks between two snapshots
  // The world waits while a playing client's inputs have run out, instead of
  // stepping its character on with the last input: tests that compare the
  // prediction with the server exactly, on a machine too loaded to keep a
  // client's inputs flowing every tick.
  bool wait_for_inputs = false;
  // Player ids are handed out from here; a client that comes back with a token
  // already seen gets its old player back.
  vexa_core::world::PlayerId first_player{1};
  // The world steps only when the test calls `step`, never on a timer: tests
  // that drive the client and the server on one clock, whatever the machine's speed.
  bool stepped_by_test = false;
};

// One WebSocket frame or connection event the server saw or made.
struct Frame {
  std::size_t connection = 0;  // accept order, from 0
  bool from_client = false;
  // A message variant's name ("Hello", "Input", "Welcome", "Snapshot",
  // "Refused"...), or "text", "bytes", "raw", "undecodable", "close",
  // "reset", "drop", "hang", "opened", "refused", "stalled", "ended", and
  // "closing" when the server's close frame is handed to its socket (every
  // message before it written).
  std::string kind;
  std::size_t size = 0;  // payload bytes
};

class TestGameServer {
 public:
  // Null (with a test failure added) when the server cannot start. A connection
  // accepted after the last conversation follows the last one again.
  static std::unique_ptr<TestGameServer> start_scripted(std::vector<Conversation> conversations,
                                                        ServerOptions options = {});
  // Null (with a test failure added) when the game does not load.
  static std::unique_ptr<TestGameServer> start_simulating(SimulationOptions simulation, ServerOptions options = {});

  ~TestGameServer();
  TestGameServer(const TestGameServer&) = delete;
  TestGameServer& operator=(const TestGameServer&) = delete;

  // "ws://127.0.0.1:PORT" ("wss://" with TLS).
  std::string address() const;
  // The same port under another host name, for TLS name checks.
  std::string address_with_host(std::string_view host) const;
  std::uint16_t port() const;

  // A copy of the frame record so far.
  std::vector<Frame> frames() const;
  // Every client binary message that decoded, in arrival order, with its connection.
  std::vector<std::pair<std::size_t, vexa_net::ClientMsg>> received() const;
  // TCP connections accepted so far.
  std::size_t connections() const;
  // Waits until `done` holds for the frame record, at most `limit`; false when it never did.
  bool wait_until(const std::function<bool(std::span<const Frame>)>& done, std::chrono::milliseconds limit) const;
  // Waits until at least `count` frames of `kind` were recorded.
  bool wait_for_kind(std::string_view kind, std::size_t count, std::chrono::milliseconds limit) const;

  // Acts on the newest open connection now, from the test thread; nothing
  // happens when no connection is open.
  void send(const vexa_net::ServerMsg& message);
  void send_bytes(std::vector<std::uint8_t> bytes);
  void send_text(std::string text);
  void close_connection();
  void reset_connection();

  // Simulating mode: runs `look` on the server's simulation under its lock
  // (between ticks). Nothing happens in scripted mode.
  void inspect(const std::function<void(const vexa_sim::Simulation&)>& look) const;
  // Simulating mode: the server's position of a player's character, if it has one.
  std::optional<vexa_core::Vec3> player_position(vexa_core::world::PlayerId player) const;
  // Simulating mode: one tick of the world on the server's thread, its snapshot
  // queued, as the timer would do it. Answers the world's tick after it, the
  // same as before while the world waits for inputs.
  std::uint64_t step();

  // Closes every connection and ends the thread; the destructor calls it.
  void stop();

  struct State;

 private:
  explicit TestGameServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The built-in game's file with each script written inline, as a server must
// send it (a client never reads script files).
std::string builtin_game_text();

// A welcome message as a server sends it.
vexa_net::ServerMsg welcome(vexa_core::world::PlayerId player, vexa_game::validate::WorldKind world, std::string game);

}  // namespace vexa_client::testing
