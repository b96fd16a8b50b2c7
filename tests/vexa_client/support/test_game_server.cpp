/*
 * Runs a WebSocket game server for tests on its own thread and io_context, in scripted or
 * simulating mode. The factories build a State whose acceptor listens on a free local port.
 * start_thread then queues the accept loop and, when simulating on a timer, the tick timer, and
 * runs the io_context. Accepted sockets become peers following their Conversation; in simulating
 * mode client messages reach on_client_message, and each tick step_world advances the world under
 * world_mutex and queues snapshots. The test thread reaches the io thread only by posting work,
 * and reads the record under mutex, woken by the changed condition variable.
 */
#include "vexa_client/support/test_game_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <boost/asio/post.hpp>

#include "vexa_client/support/builtin_game_text.hpp"
#include "vexa_client/support/test_server_state.hpp"
#include "vexa_game/builtin/bundled_game.hpp"
#include "vexa_game/validate/load.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::testing {

namespace test_server_detail {

// Names are indexed by the variant's alternative index, so their order must follow the
// alternatives of ServerMsg's value.
std::string kind_of(const ServerMsg& message) {
  static constexpr const char* names[] = {"Welcome", "Refused",      "Snapshot",   "Notice",           "Announce",
                                          "ServerEffect", "Look",    "Chunks",     "UnloadChunks",     "ViewChunks",
                                          "UnloadViewChunks", "Coarse", "Show"};
  return names[message.value.index()];
}

// The same lookup for client messages, in the order of ClientMsg's alternatives.
std::string kind_of(const ClientMsg& message) {
  static constexpr const char* names[] = {"Hello", "Input", "UseObject", "Action", "Item"};
  return names[message.value.index()];
}

// An encoding failure fails the test and yields empty bytes, which callers such as tick_once treat
// as nothing to send.
std::vector<std::uint8_t> encoded(const ServerMsg& message) {
  auto bytes = vexa_net::encode_server_msg(message);
  if (!bytes) ADD_FAILURE() << "test server cannot encode " << kind_of(message);
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

}  // namespace test_server_detail

// Each successful accept re-arms the loop; an error, such as the acceptor being closed by
// close_all, ends it for good.
void TestGameServer::State::accept_next() {
  acceptor.async_accept([this](error_code error, tcp::socket socket) {
    if (error) return;
    on_accepted(std::move(socket));
    accept_next();
  });
}

void TestGameServer::State::on_accepted(tcp::socket socket) {
  static const Conversation plain;  // simulating mode: upgrade, then the world answers
  // The connection's index is taken under mutex because tests read accepted from their own thread.
  std::size_t index = 0;
  {
    std::lock_guard lock(mutex);
    index = accepted++;
  }
  // Wakes wait_until and stop, which wait on changed under the same mutex.
  changed.notify_all();
  // Connections past the list reuse the last conversation: with 3 conversations, the fifth
  // connection (index 4) gets conversations[min(4, 2)], the third one.
  const Conversation& conversation =
      conversations.empty() ? plain : conversations[std::min(index, conversations.size() - 1)];
  error_code error;
  if (conversation.opening == Opening::Refuse) {
    record(index, false, "refused", 0);
    socket.close(error);
    return;
  }
  if (conversation.opening == Opening::Stall) {
    record(index, false, "stalled", 0);
    // Kept in stalled so the connection stays open, unanswered, until close_all closes it.
    stalled.push_back(std::move(socket));
    return;
  }
  socket.set_option(tcp::no_delay(true), error);
  // The buffer size is set only when asked for; errors from either option are ignored.
  if (conversation.send_buffer > 0) socket.set_option(asio::socket_base::send_buffer_size(conversation.send_buffer), error);
  auto peer = tls ? start_tls_peer(*this, std::move(socket), conversation.steps)
                  : start_plain_peer(*this, std::move(socket), conversation.steps);
  peer->index = index;
  peers.push_back(std::move(peer));
}

// Runs under world_mutex because the test thread may be in inspect or step at the same time.
void TestGameServer::State::on_client_message(ServerPeer& peer, const ClientMsg& message) {
  std::lock_guard lock(world_mutex);
  if (const auto* hello = std::get_if<ClientMsg::Hello>(&message.value)) {
    // A token already seen maps back to its old player: with next_player 1, token A gets player 1
    // and next_player becomes 2, and A again gets player 1 while next_player stays 2.
    auto [entry, fresh] = world->players_by_token.try_emplace(hello->token, PlayerId{world->next_player});
    if (fresh) ++world->next_player;
    const PlayerId player = entry->second;
    // A returning player whose character is still in the simulation is not added again.
    if (!world->simulation->players.contains(player)) world->simulation->add_player(player, hello->name);
    // Makes sure an inputs entry exists, so step_world and snapshots see this player even before
    // any input arrives.
    world->inputs[player];
    peer.player = player;
    peer.queue({Outgoing::Kind::Binary, encoded(welcome(player, world->options.world, world->game_text)), "Welcome"});
    return;
  }
  // Inputs from a connection that has not sent a hello are dropped.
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
  // The backlog is clamped to 127 so it fits the int8 field.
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

// The round of every area and the launch zones, as a server reports them:
// a mirror that misses its area's round keeps it waiting, and its prediction
// then stands still while the server's character walks.
vexa_core::world::GameSync sync_of(const vexa_sim::Simulation& simulation) {
  vexa_core::world::GameSync sync;
  for (const vexa_sim::game::Area* area : simulation.areas()) {
    vexa_core::world::AreaSync record;
    record.scope = area->scope;
    record.match_id = area->match_id;
    record.generation = area->generation;
    record.phase = area->phase;
    record.deadline = area->deadline;
    for (const auto& team : area->teams) record.team_scores.push_back(team.score);
    record.state.assign(area->state.begin(), area->state.end());
    sync.areas.push_back(std::move(record));
  }
  for (const vexa_sim::LauncherInfo& launcher : simulation.launchers()) {
    if (const auto zone = simulation.net_id_of(launcher.name)) {
      sync.launchers.push_back(vexa_core::world::LauncherSync{*zone, launcher.tick, launcher.waiting});
    }
  }
  return sync;
}

}  // namespace

// One tick of the world: each player's oldest waiting input applied, the
// simulation stepped; the encoded snapshot when one is due.
std::vector<std::uint8_t> TestGameServer::State::step_world() {
  std::lock_guard lock(world_mutex);
  auto& simulation = *world->simulation;
  // In waiting mode the whole tick is skipped while any present player who has already had an
  // input acknowledged has none waiting; a player who never sent one does not hold the world back.
  if (world->options.wait_for_inputs) {
    for (const auto& [player, inputs] : world->inputs) {
      if (inputs.waiting.empty() && inputs.acked > 0 && simulation.players.contains(player)) return {};
    }
  }
  // Each player gets at most one input per tick, the oldest, and its sequence number becomes the
  // acknowledged one.
  for (auto& [player, inputs] : world->inputs) {
    if (inputs.waiting.empty() || !simulation.players.contains(player)) continue;
    simulation.set_input(player, inputs.waiting.front().input.sanitized());
    inputs.acked = inputs.waiting.front().seq;
    inputs.waiting.pop_front();
  }
  simulation.step();
  // A snapshot_every of 0 is treated as 1; with 3, snapshots go out on ticks 3, 6, 9 and so on.
  if (simulation.tick % std::max<std::uint32_t>(world->options.snapshot_every, 1) != 0) return {};

  ServerMsg::Snapshot snapshot;
  snapshot.tick = simulation.tick;
  for (const auto& drawn : simulation.visible_primitives()) {
    // Characters are left out of the moved list.
    if (std::holds_alternative<vexa_core::world::ObjectKind::Character>(drawn.kind.value)) continue;
    // Only objects that are new or whose transform changed since the last snapshot are listed;
    // last_placement keeps the transform last sent.
    auto [last, fresh] = world->last_placement.try_emplace(drawn.id, drawn.transform);
    if (!fresh && last->second == drawn.transform) continue;
    last->second = drawn.transform;
    snapshot.moved.emplace_back(drawn.id, drawn.transform);
  }
  // Sorted by id so the list order does not depend on how visible_primitives orders them.
  std::sort(snapshot.moved.begin(), snapshot.moved.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [player, slot] : simulation.players) {
    const auto inputs = world->inputs.find(player);
    snapshot.players.push_back(
        player_state_of(simulation, player, inputs == world->inputs.end() ? ServerWorld::Inputs{} : inputs->second));
  }
  snapshot.sync = sync_of(simulation);
  return encoded(ServerMsg{std::move(snapshot)});
}

// Only peers that are open, not ended and welcomed (player set by a hello) get the snapshot.
void TestGameServer::State::tick_once() {
  std::vector<std::uint8_t> snapshot = step_world();
  if (snapshot.empty()) return;
  for (const auto& peer : peers) {
    if (peer->open && !peer->ended && peer->player) peer->queue({Outgoing::Kind::Binary, snapshot, "Snapshot"});
  }
}

// Deadlines advance by whole periods from the previous deadline, not from when the handler ran, so
// small delays do not add up into drift.
void TestGameServer::State::tick_next(asio::steady_timer::time_point at) {
  const auto period = std::chrono::duration_cast<asio::steady_timer::duration>(world->options.tick_period);
  const auto now = asio::steady_timer::clock_type::now();
  // For example, with a 16.667 ms period, a deadline more than about 83 ms in the past is moved to
  // now instead of firing a burst of catch-up ticks.
  if (now - at > 5 * period) at = now;  // a stalled machine does not make the server race
  ticker->expires_at(at);
  ticker->async_wait([this, at, period](error_code error) {
    // A cancelled wait, as close_all causes, stops the chain of ticks.
    if (error) return;
    tick_once();
    tick_next(at + period);
  });
}

// Runs on the io thread, posted by stop; once the acceptor, timer, peers and stalled sockets are
// closed, io.run can run out of work and return.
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

// Loads the TLS identity first, then listens on port 0 so the system picks a free port, which is
// read back into state->port.
std::unique_ptr<TestGameServer::State> make_state(const ServerOptions& options) {
  auto state = std::make_unique<TestGameServer::State>();
  if (options.tls) {
    state->tls.emplace(asio::ssl::context::tls_server);
    error_code error;
    state->tls->use_certificate_chain(asio::buffer(options.tls->certificate_pem), error);
    if (!error) state->tls->use_private_key(asio::buffer(options.tls->key_pem), asio::ssl::context::pem, error);
    // The private key is loaded only if the certificate chain loaded, so error holds the first
    // failure.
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

// The work is queued before the thread starts, so io.run has something to do and does not return
// at once.
void start_thread(TestGameServer::State& state) {
  state.accept_next();
  if (state.world && !state.world->options.stepped_by_test) {
    state.tick_next(asio::steady_timer::clock_type::now() +
                    std::chrono::duration_cast<asio::steady_timer::duration>(state.world->options.tick_period));
  }
  // Capturing state by reference works because the State sits on the heap and keeps its address
  // when its unique_ptr moves into the TestGameServer.
  state.thread = std::thread([&state] {
    state.io.run();
    {
      std::lock_guard lock(state.mutex);
      // finished is set under mutex and signalled so that stop can tell a clean end from a
      // timeout.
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
  // Loading uses a reader that refuses every script file, so the game text must carry its scripts
  // inline.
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
  // Player ids start from the option's value; later hellos with new tokens count up from there.
  world.next_player = simulation.first_player.value;
  world.options = std::move(simulation);
  state->world.emplace(std::move(world));
  // Only simulating mode has a ticker; close_all checks for it before cancelling.
  state->ticker.emplace(state->io);
  start_thread(*state);
  return std::unique_ptr<TestGameServer>(new TestGameServer(std::move(state)));
}

void TestGameServer::stop() {
  // Returns when the server never started or was already joined, so the destructor after an
  // explicit stop does nothing.
  if (!state_ || !state_->thread.joinable()) return;
  // close_all runs on the io thread, because peers and sockets are touched only there.
  asio::post(state_->io, [state = state_.get()] { state->close_all(); });
  {
    std::unique_lock lock(state_->mutex);
    // Everything ends once closed; a peer stuck in a handshake is cut short.
    if (!state_->changed.wait_for(lock, 2s, [&] { return state_->finished; })) state_->io.stop();
  }
  // Joined after either a clean end or a forced io.stop.
  state_->thread.join();
}

// The host is always the loopback address the acceptor was bound to.
std::string TestGameServer::address() const {
  return std::string(state_->tls ? "wss://" : "ws://") + "127.0.0.1:" + std::to_string(state_->port);
}

std::string TestGameServer::address_with_host(std::string_view host) const {
  return std::string(state_->tls ? "wss://" : "ws://") + std::string(host) + ":" + std::to_string(state_->port);
}

std::uint16_t TestGameServer::port() const { return state_->port; }

// Returns a copy taken under mutex, so the caller never sees the record change under it.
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

// done runs with mutex held and is checked again on each notify of changed, so it must not call
// frames or any other method that takes that mutex.
bool TestGameServer::wait_until(const std::function<bool(std::span<const Frame>)>& done,
                                std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return done(state_->frames); });
}

// For example, kind "Snapshot" with count 3 returns true once three or more snapshot frames are in
// the record.
bool TestGameServer::wait_for_kind(std::string_view kind, std::size_t count, std::chrono::milliseconds limit) const {
  return wait_until(
      [&](std::span<const Frame> frames) {
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(),
                                                      [&](const Frame& frame) { return frame.kind == kind; })) >= count;
      },
      limit);
}

// The message is encoded on the test thread; the target peer is chosen on the io thread when the
// work runs, so a connection opened meanwhile can receive it.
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

// Answers 0 at once in scripted mode.
std::uint64_t TestGameServer::step() {
  if (!state_->world) return 0;
  // Shared with the posted work, which outlives this call should the thread have ended.
  auto ticked = std::make_shared<std::promise<std::uint64_t>>();
  auto tick = ticked->get_future();
  asio::post(state_->io, [state = state_.get(), ticked] {
    // The tick runs on the io thread like a timer tick, and the tick number is then read under
    // world_mutex.
    state->tick_once();
    std::lock_guard lock(state->world_mutex);
    ticked->set_value(state->world->simulation->tick);
  });
  // If the posted work never runs, as when the io thread has ended, the test fails after 10
  // seconds and 0 is returned.
  if (tick.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "test server did not step";
    return 0;
  }
  return tick.get();
}

std::string builtin_game_text() {
  auto text = builtin_game_file_with_scripts();
  // On failure the test is marked failed and the bundled game file text is used instead, without
  // inlined scripts.
  if (!text) {
    ADD_FAILURE() << text.error();
    return std::string(vexa_game::builtin::game_file_text());
  }
  return std::move(*text);
}

std::vector<std::uint8_t> close_frame(std::uint16_t code) {
  // 0x88 is a final close frame and 0x02 an unmasked two-byte payload; the code follows high byte
  // first, so 1000 gives 0x03 0xE8.
  return {0x88, 0x02, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)};
}

// Fills in the current protocol constant and the server name "test" around the given player, world
// and game text.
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
