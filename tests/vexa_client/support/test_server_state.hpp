#pragma once
// The inside of the test game server, shared by its files: the server state,
// one connection's interface, and what a connection's writer sends. The
// connection itself is built once for plain WebSocket and once for TLS, in
// separate files, so that no file instantiates the WebSocket templates twice.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "vexa_client/support/test_game_server.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::testing {

namespace test_server_detail {

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_net::ClientMsg;
using vexa_net::ServerMsg;

std::string kind_of(const ServerMsg& message);
std::string kind_of(const ClientMsg& message);
// The message's bytes; a message that cannot be encoded fails the test.
std::vector<std::uint8_t> encoded(const ServerMsg& message);

// One thing for a connection's writer to do, in order.
struct Outgoing {
  enum class Kind { Binary, Text, Raw, Close, Reset, Drop, Hang };
  Kind kind = Kind::Binary;
  std::vector<std::uint8_t> bytes;
  std::string label;       // the frame record's kind
  std::size_t repeat = 1;  // times written in a row
  // Rewrites `bytes` and `label` between two copies; none repeats them as they are.
  std::function<void(Outgoing&)> next_copy;
  bool yields = false;  // later items go ahead of the copies left
};


}  // namespace test_server_detail

using namespace test_server_detail;

class ServerPeer {
 public:
  virtual ~ServerPeer() = default;
  virtual void queue(Outgoing item) = 0;
  virtual void end() = 0;
  std::size_t index = 0;
  std::optional<PlayerId> player;  // simulating mode, once welcomed
  bool open = false;
  bool ended = false;
};

// The authoritative world of simulating mode; guarded by State::world_mutex.
struct ServerWorld {
  SimulationOptions options;
  std::string game_text;
  std::optional<vexa_game::validate::Game> game;
  std::optional<vexa_sim::Simulation> simulation;
  std::map<std::string, PlayerId> players_by_token;
  std::uint32_t next_player = 1;
  struct Inputs {
    std::deque<ClientMsg::Input> waiting;
    std::uint32_t acked = 0;
  };
  std::map<PlayerId, Inputs> inputs;
  std::map<NetId, vexa_core::world::Transform> last_placement;
};

struct TestGameServer::State {
  asio::io_context io{1};  // first member: destroyed last
  std::optional<asio::ssl::context> tls;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::thread thread;
  std::vector<Conversation> conversations;

  mutable std::mutex world_mutex;
  std::optional<ServerWorld> world;
  std::optional<asio::steady_timer> ticker;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<Frame> frames;
  std::vector<std::pair<std::size_t, ClientMsg>> received;
  std::size_t accepted = 0;
  bool finished = false;  // the thread's io_context has run out

  // Network thread only.
  std::vector<std::shared_ptr<ServerPeer>> peers;
  std::vector<tcp::socket> stalled;

  void record(std::size_t connection, bool from_client, std::string kind, std::size_t size) {
    {
      std::lock_guard lock(mutex);
      frames.push_back(Frame{connection, from_client, std::move(kind), size});
    }
    changed.notify_all();
  }

  std::shared_ptr<ServerPeer> newest_open() const {
    for (auto peer = peers.rbegin(); peer != peers.rend(); ++peer) {
      if ((*peer)->open && !(*peer)->ended) return *peer;
    }
    return nullptr;
  }

  void on_client_message(ServerPeer& peer, const ClientMsg& message);
  void accept_next();
  void on_accepted(tcp::socket socket);
  void tick_next(asio::steady_timer::time_point at);
  std::vector<std::uint8_t> step_world();
  void tick_once();
  void close_all();
};


// Makes a connection on an accepted socket and starts its opening.
std::shared_ptr<ServerPeer> start_plain_peer(TestGameServer::State& state, tcp::socket socket, std::vector<Step> steps);
std::shared_ptr<ServerPeer> start_tls_peer(TestGameServer::State& state, tcp::socket socket, std::vector<Step> steps);

}  // namespace vexa_client::testing
