// The game-server connection over loopback against the test server in echo
// mode. Round trip of one input message through our Connection (main thread ->
// network thread -> server -> network thread -> main thread) against a bare
// blocking WebSocket client of the same library in the same run, so the
// figure to read is the ratio: what the thread hand-over costs. And a steady
// stream of one input and one answer per tick, counting allocations made on
// the main thread's send and poll path once warm, with the connection's buffer
// recycling and without it.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>

#include "vexa_client/net/connection.hpp"
#include "vexa_heap_count/heap_count.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "vexa_net/message_codec.hpp"

namespace {

using vexa_client::net::Closed;
using vexa_client::net::Data;
using vexa_client::net::native::Bytes;
using vexa_client::net::native::Connection;
using vexa_client::testing::Conversation;
using vexa_client::testing::Opening;
using vexa_client::testing::TestGameServer;
namespace step = vexa_client::testing::step;

std::unique_ptr<TestGameServer> echo_server() {
  return TestGameServer::start_scripted({Conversation{Opening::Accept, {step::Echo{}}}});
}

vexa_net::ClientMsg input(std::uint32_t seq) {
  vexa_core::world::PlayerInput control;
  control.move = {0.0F, 1.0F};
  control.yaw = 0.5F;
  return vexa_net::ClientMsg{vexa_net::ClientMsg::Input{seq, control}};
}

// Connected, or false when the server never answered.
bool wait_connected(Connection& connection) {
  for (int i = 0; i < 5000; ++i) {
    if (auto event = connection.poll()) return std::holds_alternative<vexa_client::net::Connected>(*event);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Spins until the next Data event; false on Closed.
bool next_data(Connection& connection, Bytes& into) {
  for (;;) {
    if (auto event = connection.poll()) {
      if (auto* data = std::get_if<Data>(&*event)) {
        into = std::move(data->bytes);
        return true;
      }
      return false;
    }
  }
}

void BM_RoundTripThroughConnection(benchmark::State& state) {
  auto server = echo_server();
  auto connection = Connection::connect(server->address(), {});
  if (!server || !connection || !wait_connected(*connection)) {
    state.SkipWithError("no echo connection");
    return;
  }
  std::uint32_t seq = 0;
  Bytes answer;
  for (auto _ : state) {
    Bytes message = connection->take_buffer();
    (void)vexa_net::encode_client_msg_into(input(++seq), message);
    connection->send(std::move(message));
    if (!next_data(*connection, answer)) {
      state.SkipWithError("connection closed");
      return;
    }
    connection->recycle(std::move(answer));
  }
}
BENCHMARK(BM_RoundTripThroughConnection)->UseRealTime();

// The baseline: the same exchange written and read directly on the calling thread.
void BM_RoundTripBareWebSocket(benchmark::State& state) {
  namespace beast = boost::beast;
  using tcp = boost::asio::ip::tcp;
  auto server = echo_server();
  boost::asio::io_context io;
  beast::websocket::stream<tcp::socket> ws(io);
  beast::error_code error;
  ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), server->port()}, error);
  if (!error) ws.next_layer().set_option(tcp::no_delay(true), error);
  if (!error) ws.handshake("127.0.0.1", "/", error);
  if (error) {
    state.SkipWithError(error.message().c_str());
    return;
  }
  ws.binary(true);
  std::uint32_t seq = 0;
  Bytes message;
  beast::flat_buffer answer;
  for (auto _ : state) {
    (void)vexa_net::encode_client_msg_into(input(++seq), message);
    ws.write(boost::asio::buffer(message), error);
    if (!error) ws.read(answer, error);
    if (error) {
      state.SkipWithError(error.message().c_str());
      return;
    }
    answer.consume(answer.size());
  }
  ws.close(beast::websocket::close_code::normal, error);
}
BENCHMARK(BM_RoundTripBareWebSocket)->UseRealTime();

// One tick of a client: an input out, whatever came back handled. With
// recycling, outgoing buffers come from the connection and answers go back.
void steady_ticks(benchmark::State& state, bool recycle) {
  auto server = echo_server();
  auto connection = Connection::connect(server->address(), {});
  if (!server || !connection || !wait_connected(*connection)) {
    state.SkipWithError("no echo connection");
    return;
  }
  const int warm_ticks = 120;
  const int measured_ticks = vexa_bench::smoke_run() ? 30 : 600;
  std::uint32_t seq = 0;
  std::size_t answers = 0;
  auto tick = [&] {
    Bytes message = recycle ? connection->take_buffer() : Bytes{};
    (void)vexa_net::encode_client_msg_into(input(++seq), message);
    connection->send(std::move(message));
    while (auto event = connection->poll()) {
      if (auto* data = std::get_if<Data>(&*event)) {
        ++answers;
        if (recycle) connection->recycle(std::move(data->bytes));
      }
    }
  };
  for (auto _ : state) {
    for (int i = 0; i < warm_ticks; ++i) {
      tick();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::size_t allocations = 0;
    for (int i = 0; i < measured_ticks; ++i) {
      allocations += vexa_heap_count::thread_heap_use_of(tick).allocations;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / measured_ticks;
  }
  state.counters["answers"] = static_cast<double>(answers);
}

void BM_SteadyTicksRecycled(benchmark::State& state) { steady_ticks(state, true); }
void BM_SteadyTicksFreshBuffers(benchmark::State& state) { steady_ticks(state, false); }
BENCHMARK(BM_SteadyTicksRecycled)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SteadyTicksFreshBuffers)->Iterations(1)->UseRealTime();

}  // namespace
