#include "vexa_client/support/test_game_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/json.hpp>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "vexa_game/builtin/bundled_game.hpp"
#include "vexa_game/validate/load.hpp"
#include "vexa_net/message_codec.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_net::ClientMsg;
using vexa_net::ServerMsg;

auto with(error_code& error) { return asio::redirect_error(asio::use_awaitable, error); }

std::string kind_of(const ServerMsg& message) {
  static constexpr const char* names[] = {"Welcome", "Refused",      "Snapshot",   "Notice",           "Announce",
                                          "ServerEffect", "Look",    "Chunks",     "UnloadChunks",     "ViewChunks",
                                          "UnloadViewChunks", "Coarse", "Show"};
  return names[message.value.index()];
}

std::string kind_of(const ClientMsg& message) {
  static constexpr const char* names[] = {"Hello", "Input", "UseObject", "Action", "Item"};
  return names[message.value.index()];
}

std::vector<std::uint8_t> encoded(const ServerMsg& message) {
  auto bytes = vexa_net::encode_server_msg(message);
  if (!bytes) ADD_FAILURE() << "test server cannot encode " << kind_of(message);
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

// One thing for a connection's writer to do, in order.
struct Outgoing {
  enum class Kind { Binary, Text, Raw, Close, Reset };
  Kind kind = Kind::Binary;
  std::vector<std::uint8_t> bytes;
  std::string label;  // the frame record's kind
};

}  // namespace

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
  asio::awaitable<void> accept_loop();
  asio::awaitable<void> tick_loop();
  std::vector<std::uint8_t> step_world();
  void close_all();
};

namespace {

template <class Stream>
class PeerOn : public ServerPeer, public std::enable_shared_from_this<PeerOn<Stream>> {
 public:
  static constexpr bool secure = !std::is_same_v<Stream, beast::tcp_stream>;

  template <class... Arguments>
  PeerOn(TestGameServer::State& state, tcp::socket socket, Arguments&... arguments)
      : state_(state), wake_(state.io), waiting_(state.io), ws_(std::move(socket), arguments...) {}

  asio::awaitable<void> serve(std::vector<Step> steps) {
    auto self = this->shared_from_this();
    error_code error;
    if constexpr (secure) co_await ws_.next_layer().async_handshake(asio::ssl::stream_base::server, with(error));
    if (!error) co_await ws_.async_accept(with(error));
    if (error) {
      end();
      co_return;
    }
    ws_.read_message_max(256 * 1024 * 1024);
    open = true;
    state_.record(index, false, "opened", 0);
    asio::co_spawn(state_.io, read_loop(), asio::detached);
    asio::co_spawn(state_.io, write_loop(), asio::detached);
    for (auto& action : steps) {
      if (ended) break;
      co_await std::visit([this](auto& item) { return run(item); }, action);
    }
  }

  void queue(Outgoing item) override {
    if (ended) return;
    outbox_.push_back(std::move(item));
    wake_.cancel();
  }

  void end() override {
    if (ended) return;
    ended = true;
    state_.record(index, false, "ended", 0);
    wake_.cancel();
    waiting_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  TestGameServer::State& state_;
  asio::steady_timer wake_;     // the writer sleeps on it
  asio::steady_timer waiting_;  // a step sleeps on it
  websocket::stream<Stream> ws_;
  std::deque<Outgoing> outbox_;
  bool echo_ = false;
  std::size_t messages_ = 0;  // binary messages the client sent
  std::size_t taken_ = 0;     // of those, awaited by Receive steps

  asio::awaitable<void> sleep(asio::steady_timer& timer, asio::steady_timer::duration duration) {
    timer.expires_after(duration);
    error_code ignored;
    co_await timer.async_wait(with(ignored));
  }

  asio::awaitable<void> run(step::Receive&) {
    while (messages_ <= taken_ && !ended) co_await sleep(waiting_, std::chrono::hours(1));
    ++taken_;
  }
  asio::awaitable<void> run(step::Welcome& item) {
    queue({Outgoing::Kind::Binary, encoded(welcome(item.player, item.world, item.game)), "Welcome"});
    co_return;
  }
  asio::awaitable<void> run(step::Send& item) {
    queue({Outgoing::Kind::Binary, encoded(item.message), kind_of(item.message)});
    co_return;
  }
  asio::awaitable<void> run(step::SendText& item) {
    queue({Outgoing::Kind::Text, std::vector<std::uint8_t>(item.text.begin(), item.text.end()), "text"});
    co_return;
  }
  asio::awaitable<void> run(step::SendBytes& item) {
    queue({Outgoing::Kind::Binary, item.bytes, "bytes"});
    co_return;
  }
  asio::awaitable<void> run(step::SendRaw& item) {
    queue({Outgoing::Kind::Raw, item.bytes, "raw"});
    co_return;
  }
  asio::awaitable<void> run(step::Close&) {
    queue({Outgoing::Kind::Close, {}, "close"});
    co_return;
  }
  asio::awaitable<void> run(step::Reset&) {
    queue({Outgoing::Kind::Reset, {}, "reset"});
    co_return;
  }
  asio::awaitable<void> run(step::Pause& item) { co_await sleep(waiting_, item.duration); }
  asio::awaitable<void> run(step::Echo&) {
    echo_ = true;
    co_return;
  }

  asio::awaitable<void> read_loop() {
    auto self = this->shared_from_this();
    beast::flat_buffer buffer;
    for (;;) {
      error_code error;
      const std::size_t size = co_await ws_.async_read(buffer, with(error));
      if (error) {
        if (!ended) state_.record(index, true, error == websocket::error::closed ? "close" : "ended", 0);
        end();
        co_return;
      }
      if (ws_.got_text()) {
        state_.record(index, true, "text", size);
      } else {
        const auto data = buffer.cdata();
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()), data.size());
        auto message = vexa_net::decode_client_msg(bytes);
        state_.record(index, true, message ? kind_of(*message) : "undecodable", size);
        if (message) {
          std::lock_guard lock(state_.mutex);
          state_.received.emplace_back(index, *message);
        }
        ++messages_;
        waiting_.cancel();
        if (echo_) queue({Outgoing::Kind::Binary, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "echo"});
        if (message && state_.world) state_.on_client_message(*this, *message);
      }
      buffer.consume(size);
    }
  }

  asio::awaitable<void> write_loop() {
    auto self = this->shared_from_this();
    for (;;) {
      while (outbox_.empty() && !ended) co_await sleep(wake_, std::chrono::hours(1));
      if (ended) co_return;
      Outgoing item = std::move(outbox_.front());
      outbox_.pop_front();
      error_code error;
      switch (item.kind) {
        case Outgoing::Kind::Binary:
          ws_.binary(true);
          co_await ws_.async_write(asio::buffer(item.bytes), with(error));
          break;
        case Outgoing::Kind::Text:
          ws_.text(true);
          co_await ws_.async_write(asio::buffer(item.bytes), with(error));
          break;
        case Outgoing::Kind::Raw:
          co_await asio::async_write(ws_.next_layer(), asio::buffer(item.bytes), with(error));
          break;
        case Outgoing::Kind::Close:
          co_await ws_.async_close(websocket::close_code::normal, with(error));
          break;
        case Outgoing::Kind::Reset: {
          auto& socket = beast::get_lowest_layer(ws_).socket();
          socket.set_option(asio::socket_base::linger(true, 0), error);
          state_.record(index, false, "reset", 0);
          end();
          co_return;
        }
      }
      if (error) {
        end();
        co_return;
      }
      state_.record(index, false, item.label, item.bytes.size());
    }
  }
};

}  // namespace

asio::awaitable<void> TestGameServer::State::accept_loop() {
  static const Conversation plain;  // simulating mode: upgrade, then the world answers
  for (;;) {
    error_code error;
    tcp::socket socket = co_await acceptor.async_accept(with(error));
    if (error) co_return;
    std::size_t index = 0;
    {
      std::lock_guard lock(mutex);
      index = accepted++;
    }
    changed.notify_all();
    const Conversation& conversation =
        conversations.empty() ? plain : conversations[std::min(index, conversations.size() - 1)];
    if (conversation.opening == Opening::Refuse) {
      record(index, false, "refused", 0);
      socket.close(error);
      continue;
    }
    if (conversation.opening == Opening::Stall) {
      record(index, false, "stalled", 0);
      stalled.push_back(std::move(socket));
      continue;
    }
    socket.set_option(tcp::no_delay(true), error);
    if (tls) {
      auto peer = std::make_shared<PeerOn<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(socket), *tls);
      peer->index = index;
      peers.push_back(peer);
      asio::co_spawn(io, peer->serve(conversation.steps), asio::detached);
    } else {
      auto peer = std::make_shared<PeerOn<beast::tcp_stream>>(*this, std::move(socket));
      peer->index = index;
      peers.push_back(peer);
      asio::co_spawn(io, peer->serve(conversation.steps), asio::detached);
    }
  }
}

void TestGameServer::State::on_client_message(ServerPeer& peer, const ClientMsg& message) {
  std::lock_guard lock(world_mutex);
  if (const auto* hello = std::get_if<ClientMsg::Hello>(&message.value)) {
    auto [entry, fresh] = world->players_by_token.try_emplace(hello->token, PlayerId{world->next_player});
    if (fresh) ++world->next_player;
    const PlayerId player = entry->second;
    if (!world->simulation->players.contains(player)) world->simulation->add_player(player, hello->name);
    world->inputs[player];
    peer.player = player;
    peer.queue({Outgoing::Kind::Binary, encoded(welcome(player, world->options.world, world->game_text)), "Welcome"});
    return;
  }
  if (const auto* input = std::get_if<ClientMsg::Input>(&message.value); input && peer.player) {
    auto& waiting = world->inputs[*peer.player].waiting;
    waiting.push_back(*input);
    if (waiting.size() > 64) waiting.pop_front();  // a flooding client loses its oldest inputs
  }
}

namespace {

vexa_net::PlayerState player_state_of(const vexa_sim::Simulation& simulation, PlayerId player,
                                      const ServerWorld::Inputs& inputs) {
  vexa_net::PlayerState out;
  out.player = player;
  out.character = simulation.players.at(player).net_id;
  out.acked_input = inputs.acked;
  out.input_backlog = static_cast<std::int8_t>(std::min<std::size_t>(inputs.waiting.size(), 127));
  if (auto state = simulation.player_state(player)) out.state = state->second;
  if (auto primitive = simulation.player_primitive(player)) out.primitive = *primitive;
  if (const auto* info = simulation.player_info(player)) out.name = info->name;
  const vexa_physics::Traits traits = simulation.traits(player);
  out.speed_factor = traits.speed;
  out.jump_factor = traits.jump;
  out.frozen = traits.frozen;
  out.scale = traits.scale;
  out.swim = traits.swim;
  out.dive = traits.dive;
  if (auto pose = simulation.player_pose(player)) out.pose = vexa_net::PoseStart{pose->first, pose->second};
  out.held = simulation.held_look(player);
  if (auto breath = simulation.breath_of(player)) out.breath = vexa_net::Breath{breath->first, breath->second};
  if (auto health = simulation.health_of(player)) out.health = vexa_net::Health{health->first, health->second};
  out.body = simulation.player_body(player);
  out.scope = simulation.scope_of(player);
  return out;
}

}  // namespace

// One tick of the world: each player's oldest waiting input applied, the
// simulation stepped; the encoded snapshot when one is due.
std::vector<std::uint8_t> TestGameServer::State::step_world() {
  std::lock_guard lock(world_mutex);
  auto& simulation = *world->simulation;
  for (auto& [player, inputs] : world->inputs) {
    if (inputs.waiting.empty() || !simulation.players.contains(player)) continue;
    simulation.set_input(player, inputs.waiting.front().input.sanitized());
    inputs.acked = inputs.waiting.front().seq;
    inputs.waiting.pop_front();
  }
  simulation.step();
  if (simulation.tick % std::max<std::uint32_t>(world->options.snapshot_every, 1) != 0) return {};

  ServerMsg::Snapshot snapshot;
  snapshot.tick = simulation.tick;
  for (const auto& drawn : simulation.visible_primitives()) {
    if (std::holds_alternative<vexa_core::world::ObjectKind::Character>(drawn.kind.value)) continue;
    auto [last, fresh] = world->last_placement.try_emplace(drawn.id, drawn.transform);
    if (!fresh && last->second == drawn.transform) continue;
    last->second = drawn.transform;
    snapshot.moved.emplace_back(drawn.id, drawn.transform);
  }
  std::sort(snapshot.moved.begin(), snapshot.moved.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [player, slot] : simulation.players) {
    const auto inputs = world->inputs.find(player);
    snapshot.players.push_back(
        player_state_of(simulation, player, inputs == world->inputs.end() ? ServerWorld::Inputs{} : inputs->second));
  }
  const auto lobby = vexa_core::world::Scope::lobby();
  vexa_core::world::AreaSync area;
  area.scope = lobby;
  area.generation = simulation.round_in(lobby);
  area.phase = simulation.round_phase_in(lobby);
  snapshot.sync.areas.push_back(std::move(area));
  return encoded(ServerMsg{std::move(snapshot)});
}

asio::awaitable<void> TestGameServer::State::tick_loop() {
  const auto period = std::chrono::duration_cast<asio::steady_timer::duration>(world->options.tick_period);
  auto next = asio::steady_timer::clock_type::now();
  for (;;) {
    next += period;
    const auto now = asio::steady_timer::clock_type::now();
    if (now - next > 5 * period) next = now;  // a stalled machine does not make the server race
    ticker->expires_at(next);
    error_code error;
    co_await ticker->async_wait(with(error));
    if (error) co_return;
    std::vector<std::uint8_t> snapshot = step_world();
    if (snapshot.empty()) continue;
    for (const auto& peer : peers) {
      if (peer->open && !peer->ended && peer->player) peer->queue({Outgoing::Kind::Binary, snapshot, "Snapshot"});
    }
  }
}

void TestGameServer::State::close_all() {
  error_code ignored;
  acceptor.close(ignored);
  if (ticker) ticker->cancel();
  for (auto& peer : peers) peer->end();
  for (auto& socket : stalled) socket.close(ignored);
}

TestGameServer::TestGameServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

TestGameServer::~TestGameServer() { stop(); }

namespace {

std::unique_ptr<TestGameServer::State> make_state(const ServerOptions& options) {
  auto state = std::make_unique<TestGameServer::State>();
  if (options.tls) {
    state->tls.emplace(asio::ssl::context::tls_server);
    error_code error;
    state->tls->use_certificate_chain(asio::buffer(options.tls->certificate_pem), error);
    if (!error) state->tls->use_private_key(asio::buffer(options.tls->key_pem), asio::ssl::context::pem, error);
    if (error) {
      ADD_FAILURE() << "test server TLS identity refused: " << error.message();
      return nullptr;
    }
  }
  error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state->acceptor.open(endpoint.protocol(), error);
  if (!error) state->acceptor.bind(endpoint, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    ADD_FAILURE() << "test server cannot listen: " << error.message();
    return nullptr;
  }
  state->port = state->acceptor.local_endpoint().port();
  return state;
}

void start_thread(TestGameServer::State& state) {
  asio::co_spawn(state.io, state.accept_loop(), asio::detached);
  if (state.world) asio::co_spawn(state.io, state.tick_loop(), asio::detached);
  state.thread = std::thread([&state] {
    state.io.run();
    {
      std::lock_guard lock(state.mutex);
      state.finished = true;
    }
    state.changed.notify_all();
  });
}

}  // namespace

std::unique_ptr<TestGameServer> TestGameServer::start_scripted(std::vector<Conversation> conversations,
                                                               ServerOptions options) {
  auto state = make_state(options);
  if (!state) return nullptr;
  state->conversations = std::move(conversations);
  start_thread(*state);
  return std::unique_ptr<TestGameServer>(new TestGameServer(std::move(state)));
}

std::unique_ptr<TestGameServer> TestGameServer::start_simulating(SimulationOptions simulation, ServerOptions options) {
  auto state = make_state(options);
  if (!state) return nullptr;
  ServerWorld world;
  world.game_text = simulation.game.empty() ? builtin_game_text() : simulation.game;
  auto refuse = [](std::string_view name) -> std::expected<std::string, std::string> {
    return std::unexpected("test server reads no script file " + std::string(name));
  };
  auto game = vexa_game::validate::load(world.game_text, refuse);
  if (!game) {
    ADD_FAILURE() << "test server game does not load: "
                  << (game.error().empty() ? std::string() : game.error().front().message);
    return nullptr;
  }
  world.game = std::move(*game);
  const std::string* arena = simulation.world.arena_name();
  world.simulation.emplace(vexa_sim::Simulation::from_world(
      *world.game, arena ? std::optional<std::string_view>(*arena) : std::nullopt, 1, true));
  world.next_player = simulation.first_player.value;
  world.options = std::move(simulation);
  state->world.emplace(std::move(world));
  state->ticker.emplace(state->io);
  start_thread(*state);
  return std::unique_ptr<TestGameServer>(new TestGameServer(std::move(state)));
}

void TestGameServer::stop() {
  if (!state_ || !state_->thread.joinable()) return;
  asio::post(state_->io, [state = state_.get()] { state->close_all(); });
  {
    std::unique_lock lock(state_->mutex);
    // Everything ends once closed; a peer stuck in a handshake is cut short.
    if (!state_->changed.wait_for(lock, 2s, [&] { return state_->finished; })) state_->io.stop();
  }
  state_->thread.join();
}

std::string TestGameServer::address() const {
  return std::string(state_->tls ? "wss://" : "ws://") + "127.0.0.1:" + std::to_string(state_->port);
}

std::string TestGameServer::address_with_host(std::string_view host) const {
  return std::string(state_->tls ? "wss://" : "ws://") + std::string(host) + ":" + std::to_string(state_->port);
}

std::uint16_t TestGameServer::port() const { return state_->port; }

std::vector<Frame> TestGameServer::frames() const {
  std::lock_guard lock(state_->mutex);
  return state_->frames;
}

std::vector<std::pair<std::size_t, ClientMsg>> TestGameServer::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::size_t TestGameServer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->accepted;
}

bool TestGameServer::wait_until(const std::function<bool(std::span<const Frame>)>& done,
                                std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return done(state_->frames); });
}

bool TestGameServer::wait_for_kind(std::string_view kind, std::size_t count, std::chrono::milliseconds limit) const {
  return wait_until(
      [&](std::span<const Frame> frames) {
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(),
                                                      [&](const Frame& frame) { return frame.kind == kind; })) >= count;
      },
      limit);
}

void TestGameServer::send(const ServerMsg& message) {
  asio::post(state_->io, [state = state_.get(), bytes = encoded(message), kind = kind_of(message)]() mutable {
    if (auto peer = state->newest_open()) peer->queue({Outgoing::Kind::Binary, std::move(bytes), kind});
  });
}

void TestGameServer::send_bytes(std::vector<std::uint8_t> bytes) {
  asio::post(state_->io, [state = state_.get(), bytes = std::move(bytes)]() mutable {
    if (auto peer = state->newest_open()) peer->queue({Outgoing::Kind::Binary, std::move(bytes), "bytes"});
  });
}

void TestGameServer::send_text(std::string text) {
  asio::post(state_->io, [state = state_.get(), text = std::move(text)] {
    if (auto peer = state->newest_open())
      peer->queue({Outgoing::Kind::Text, std::vector<std::uint8_t>(text.begin(), text.end()), "text"});
  });
}

void TestGameServer::close_connection() {
  asio::post(state_->io, [state = state_.get()] {
    if (auto peer = state->newest_open()) peer->queue({Outgoing::Kind::Close, {}, "close"});
  });
}

void TestGameServer::reset_connection() {
  asio::post(state_->io, [state = state_.get()] {
    if (auto peer = state->newest_open()) peer->queue({Outgoing::Kind::Reset, {}, "reset"});
  });
}

void TestGameServer::inspect(const std::function<void(const vexa_sim::Simulation&)>& look) const {
  std::lock_guard lock(state_->world_mutex);
  if (state_->world) look(*state_->world->simulation);
}

std::optional<vexa_core::Vec3> TestGameServer::player_position(PlayerId player) const {
  std::optional<vexa_core::Vec3> position;
  inspect([&](const vexa_sim::Simulation& simulation) { position = simulation.player_position(player); });
  return position;
}

std::string builtin_game_text() {
  boost::json::value game = boost::json::parse(vexa_game::builtin::game_file_text());
  if (auto* scripts = game.as_object().if_contains("scripts")) {
    for (auto& [name, script] : scripts->as_object()) {
      auto& fields = script.as_object();
      const auto* file = fields.if_contains("file");
      if (file == nullptr) continue;
      auto text = vexa_game::builtin::resolve_script(std::string_view(file->as_string()));
      if (!text) {
        ADD_FAILURE() << text.error();
        continue;
      }
      fields.erase("file");
      fields["source"] = *text;
    }
  }
  return boost::json::serialize(game);
}

ServerMsg welcome(PlayerId player, vexa_game::validate::WorldKind world, std::string game) {
  ServerMsg::Welcome message;
  message.protocol = vexa_net::PROTOCOL;
  message.player = player;
  message.server = "test";
  message.world = std::move(world);
  message.game = std::move(game);
  return ServerMsg{std::move(message)};
}

}  // namespace vexa_client::testing
