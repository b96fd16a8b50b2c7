// Play tickets fetched in the background: one request at a time, each result
// handed back once, and a thread that ends without a result reported,
// whatever its operation threw.

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "vexa_client/hub/background.hpp"
#include "vexa_client/hub/tickets.hpp"
#include "vexa_client/support/hub_server.hpp"
#include "vexa_client/support/log_capture.hpp"

namespace vexa_client::hub {
namespace {

using namespace std::chrono_literals;
using vexa_test::HubReply;

template <class Poll>
auto wait_for(Poll poll) -> decltype(poll()) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until) {
    if (auto value = poll()) return value;
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

TEST(HubTickets, OneRequestAtATimeAndEachResultOnce) {
  vexa_test::TestHub server;
  server.script("GET", "/api/games", {HubReply{200, "[" + vexa_test::listing_json("g") + "]"}});
  server.script("POST", "/api/games/g/play",
                {HubReply{200, R"({"ticket":"t1","url":"ws://a"})", {}, 200ms},
                 HubReply{403, R"({"error":"мест нет"})"}});
  HubTickets tickets(Hub(server.base(), Auth{Auth::Guest{"p", "n"}}, std::nullopt), "g");
  EXPECT_FALSE(tickets.poll());
  tickets.request();
  tickets.request();  // ignored: one is under way
  EXPECT_FALSE(tickets.poll());
  EXPECT_TRUE(tickets.pending());
  auto first = wait_for([&] { return tickets.poll(); });
  ASSERT_TRUE(first);
  ASSERT_TRUE(*first) << first->error();
  EXPECT_EQ((*first)->address, "ws://a");
  EXPECT_EQ((*first)->ticket, "t1");
  EXPECT_FALSE(tickets.pending());
  EXPECT_FALSE(tickets.poll());
  EXPECT_EQ(server.count("/api/games"), 1u);
  EXPECT_EQ(server.count("/api/games/g/play"), 1u);

  tickets.request();  // a fresh exchange, listing included
  auto second = wait_for([&] { return tickets.poll(); });
  ASSERT_TRUE(second);
  EXPECT_EQ(second->error(), "мест нет");
  EXPECT_EQ(server.count("/api/games"), 2u);
}

TEST(HubBackground, RunsOnANamedThread) {
  auto name = in_background([] {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return std::string(buffer);
  });
  EXPECT_EQ(wait_for([&] { return name.try_pop(); }), std::optional<std::string>("vexa-hub"));
}

// An operation that throws, whatever it throws, ends its thread with a record
// and leaves the receiver without a result; the program goes on.
TEST(HubBackground, WhateverAnOperationThrowsIsReportedAsALostResult) {
  vexa_client::testing::LogCapture capture;
  auto standard = in_background([]() -> int { throw std::runtime_error("сбой"); });
  auto other = in_background([]() -> int { throw 7; });
  for (auto* lost : {&standard, &other}) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!lost->finished() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(lost->finished());
    EXPECT_FALSE(lost->try_pop());
  }
  EXPECT_TRUE(capture.contains("фоновая задача оборвалась: сбой"));
  EXPECT_TRUE(capture.contains("фоновая задача оборвалась: неизвестная ошибка"));
}

}  // namespace
}  // namespace vexa_client::hub
