// Listing the hub's games (a fresh connection, the request, the reply and
// reading 1,000 listings strictly) against a bare HTTP request that fetches
// the same bytes from the same test hub without reading them. With
// VEXA_BENCH_SMOKE=1 the listing shrinks to 10 games.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "vexa_client/hub/hub.hpp"
#include "vexa_client/support/hub_server.hpp"

namespace {

namespace http = boost::beast::http;

// Builds the listing body once as a JSON array, with commas only between entries. Every third
// game, where i % 3 == 0, gets the value 24, which makes 334 of 1000. The hub is scripted to
// answer GET /api/games with that body.
struct Bench {
  vexa_test::TestHub hub;
  std::string body;
  Bench() {
    const int games = vexa_bench::smoke_run() ? 10 : 1000;
    body = "[";
    for (int i = 0; i < games; ++i) {
      if (i > 0) body += ",";
      body += vexa_test::listing_json("game-" + std::to_string(i), i % 3 == 0 ? std::optional<int>(24) : std::nullopt);
    }
    body += "]";
    hub.script("GET", "/api/games", {vexa_test::HubReply{200, body}});
  }
};

// The function-local static builds one hub and one body on first use, and both benchmarks then
// share them.
Bench& bench() {
  static Bench instance;
  return instance;
}

// Each iteration opens a fresh TCP connection and sends an HTTP/1.1 GET (version 11). It reads the
// whole response into a string without parsing the body.
void BareRequest(benchmark::State& state) {
  auto& b = bench();
  boost::asio::io_context io;
  boost::asio::ip::tcp::resolver resolver(io);
  const auto endpoints = resolver.resolve("127.0.0.1", std::to_string(b.hub.port()));
  for (auto _ : state) {
    boost::beast::tcp_stream stream(io);
    stream.connect(endpoints);
    http::request<http::empty_body> request{http::verb::get, "/api/games", 11};
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    benchmark::DoNotOptimize(response.body().data());
  }
  // Only the body's size is counted, not the headers, so both benchmarks report throughput over
  // the same bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.body.size()));
}

void HubGames(benchmark::State& state) {
  auto& b = bench();
  // Uses a default Auth and no optional third argument, against the test hub's base address.
  const vexa_client::hub::Hub hub(b.hub.base(), vexa_client::hub::Auth{}, std::nullopt);
  for (auto _ : state) {
    auto games = hub.games();
    if (!games) state.SkipWithError(games.error().c_str());
    benchmark::DoNotOptimize(games);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.body.size()));
}

BENCHMARK(BareRequest);
BENCHMARK(HubGames);

}  // namespace
