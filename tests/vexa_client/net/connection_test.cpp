// The game-server connection against a real WebSocket server on 127.0.0.1:
// event order, whole messages both ways, every way a connection ends, and a
// dropped handle whose thread ends on its own.

#include "vexa_client/net/connection.hpp"

#include <gtest/gtest.h>

#include <span>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include "vexa_client/net/polling.hpp"
#include "vexa_client/support/scripted_link.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::net {
namespace {

using namespace polling;
using vexa_client::testing::Step;
using vexa_client::testing::close_frame;
using vexa_client::testing::Conversation;
using vexa_client::testing::Frame;
using vexa_client::testing::Opening;
using vexa_client::testing::open_link;
using vexa_client::testing::TestGameServer;
namespace step = vexa_client::testing::step;

Bytes input_message(std::uint32_t seq) {
  vexa_net::ClientMsg message{vexa_net::ClientMsg::Input{seq, {}}};
  return vexa_net::encode_client_msg(message).value();
}

std::vector<std::uint32_t> input_sequence(const TestGameServer& server) {
  std::vector<std::uint32_t> seqs;
  for (const auto& [connection, message] : server.received()) {
    if (const auto* input = std::get_if<vexa_net::ClientMsg::Input>(&message.value)) seqs.push_back(input->seq);
  }
  return seqs;
}

// A port on 127.0.0.1 where nothing listens.
std::uint16_t closed_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

TEST(ConnectionTest, DeliversConnectedThenEachBinaryMessageWholeAndInOrder) {
  const vexa_net::ServerMsg notice{vexa_net::ServerMsg::Notice{"привет"}};
  const Bytes notice_bytes = vexa_net::encode_server_msg(notice).value();
  const Bytes big(300'000, 0x5A);  // several TCP segments, still one message
  auto link = open_link(
      {Conversation{Opening::Accept, {step::Receive{}, step::SendBytes{{1, 2, 3}}, step::Send{notice}, step::SendBytes{big}}}});
  ASSERT_TRUE(link);
  auto& [server, connection] = *link;

  vexa_net::ClientMsg hello{vexa_net::ClientMsg::Hello{vexa_net::PROTOCOL, "Игрок", "kubiki", "token", ""}};
  connection.send(vexa_net::encode_client_msg(hello).value());
  const auto events = poll_count(connection, 4);

  ASSERT_EQ(described(events), (std::vector<std::string>{"Connected", "Data[3]", "Data[" + std::to_string(notice_bytes.size()) + "]",
                                                        "Data[300000]"}));
  EXPECT_EQ(std::get<Data>(events[1]).bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(std::get<Data>(events[2]).bytes, notice_bytes);
  EXPECT_EQ(std::get<Data>(events[3]).bytes, big);
  ASSERT_TRUE(server->wait_for_kind("Hello", 1, 2s));
  EXPECT_EQ(server->received().at(0).second, hello);
}

TEST(ConnectionTest, MessagesQueuedWhileOpeningAndInOneBurstLeaveAsSeparateMessagesInOrder) {
  auto link = open_link({Conversation{Opening::Accept, {}}});
  ASSERT_TRUE(link);
  auto& [server, connection] = *link;
  for (std::uint32_t seq = 1; seq <= 3; ++seq) connection.send(input_message(seq));  // before any event
  ASSERT_EQ(described(poll_count(connection, 1)), std::vector<std::string>{"Connected"});
  for (std::uint32_t seq = 4; seq <= 6; ++seq) connection.send(input_message(seq));  // one burst
  ASSERT_TRUE(server->wait_for_kind("Input", 6, 3s));
  EXPECT_EQ(input_sequence(*server), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  for (const Frame& frame : server->frames()) {
    if (frame.kind == "Input") {
      EXPECT_EQ(frame.size, input_message(1).size());
    }
  }
}

TEST(ConnectionTest, TextMessageIsIgnoredAndTheConnectionStaysOpen) {
  auto link = open_link({Conversation{Opening::Accept, {step::SendText{"не для клиента"}, step::SendBytes{{7}}}}});
  ASSERT_TRUE(link);
  auto& [server, connection] = *link;
  auto events = poll_count(connection, 2);
  const auto later = poll_count(connection, 1, 200ms);
  events.insert(events.end(), later.begin(), later.end());
  EXPECT_EQ(described(events), (std::vector<std::string>{"Connected", "Data[1]"}));
  connection.send(input_message(9));
  EXPECT_TRUE(server->wait_for_kind("Input", 1, 2s)) << "the connection must still carry messages";
}

struct Ending {
  const char* name;
  Step step;
  std::string reason_prefix;
  bool exact;
};

TEST(ConnectionTest, EachWayTheServerEndsGivesItsReasonOnceThenNothing) {
  const Ending endings[] = {
      {"close frame", step::Close{}, "сервер закрыл соединение", true},
      {"TCP reset", step::Reset{}, "ошибка соединения: ", false},
      // A whole two-byte frame header (length 5) with every reserved bit and a
      // reserved opcode set: no frame starts like this. The header must be whole,
      // or the client rightly waits for the rest of it.
      {"bytes outside WebSocket frames", step::SendRaw{{0xFF, 0x05, 0x13, 0x37, 0x42, 0x99, 0x01}},
       "ошибка соединения: ", false},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    auto link = open_link({Conversation{Opening::Accept, {step::SendBytes{{1}}, step::Pause{20ms}, ending.step}}});
    ASSERT_TRUE(link);
    auto& connection = link->connection;
    const auto events = poll_until_closed(connection);
    ASSERT_EQ(events.size(), 3U) << ::testing::PrintToString(described(events));
    EXPECT_EQ(describe(events[0]), "Connected");
    EXPECT_EQ(describe(events[1]), "Data[1]");
    const std::string reason = std::get<Closed>(events[2]).reason;
    if (ending.exact) {
      EXPECT_EQ(reason, ending.reason_prefix);
    } else {
      EXPECT_TRUE(reason.starts_with(ending.reason_prefix) && reason.size() > ending.reason_prefix.size()) << reason;
    }
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(connection.poll().has_value());
    EXPECT_TRUE(connection.closed());
  }
}

// Servers that end badly or never: each connection is over within the
// (shortened) close and idle limits, with the reason of what the server did.
TEST(ConnectionTest, AServerThatShutsHangsOrFallsSilentEndsWithinTheLimits) {
  vexa_client::testing::LinkOptions options;
  options.limits.close = 200ms;
  options.limits.idle = 400ms;
  const std::string timed_out =
      "ошибка соединения: " + boost::system::error_code(boost::beast::error::timeout).message();
  // A frame header with a reserved bit set: the stream fails on it.
  const Bytes broken{0xC2, 0x01, 0x07};
  const std::string broken_reason =
      "ошибка соединения: " +
      boost::system::error_code(boost::beast::websocket::error::bad_reserved_bits).message();
  struct Case {
    const char* name;
    std::vector<Step> ending;
    std::string reason;
    bool client_sends = false;  // an input every millisecond meanwhile
  };
  const Case cases[] = {
      // The client's answer to the close meets a shut socket.
      {"close frame, then the socket shut at once", {step::SendRaw{close_frame()}, step::Drop{}},
       "сервер закрыл соединение"},
      {"close frame, then the TCP connection left open", {step::Hang{close_frame()}}, "сервер закрыл соединение"},
      // The client closes on the broken frame, and nobody answers: the frame
      // is what ended the stream, not the wait for an answer.
      {"broken frame, then the TCP connection left open", {step::Hang{broken}}, broken_reason},
      {"broken frame while the client sends, then the TCP connection left open", {step::Hang{broken}},
       broken_reason, true},
      {"silence", {}, timed_out},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<Step> steps{step::SendBytes{{1}}};
    if (test.client_sends) steps.insert(steps.begin(), step::Pause{100ms});
    steps.insert(steps.end(), test.ending.begin(), test.ending.end());
    auto link = open_link({Conversation{Opening::Accept, steps}}, options);
    ASSERT_TRUE(link);
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t seq = 0;
    const auto events = poll_until(link->connection, [&](const std::vector<NetEvent>&) {
      if (test.client_sends) link->connection.send(input_message(++seq));
      return false;
    });
    EXPECT_EQ(described(events),
              (std::vector<std::string>{"Connected", "Data[1]", "Closed(" + test.reason + ")"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
}

// The networking library throws on a header field longer than it takes; the
// leading zeros of this port would make the upgrade's Host header 70,000 bytes
// long. Such an address is refused before the library sees it, and the
// connection ends with that reason instead of ending the program.
TEST(ConnectionTest, AnAddressTooLongForAHeaderEndsTheConnectionNotTheProgram) {
  auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, {}}});
  ASSERT_TRUE(server);
  const std::string address = "ws://127.0.0.1:" + std::string(70'000, '0') + std::to_string(server->port());
  auto connection = Connection::connect(address, {});
  ASSERT_TRUE(connection) << connection.error();
  const auto events = poll_until_closed(*connection);
  ASSERT_EQ(events.size(), 1U) << ::testing::PrintToString(described(events));
  EXPECT_TRUE(std::get<Closed>(events[0]).reason.ends_with(": неверный адрес (длиннее 2048 байт)"));
}

// Held back by a tiny limit again and again, the network thread still
// delivers every message, whole and in order.
TEST(ConnectionTest, AFloodHeldBackByTheLimitArrivesWholeAndInOrder) {
  vexa_client::testing::LinkOptions options;
  options.limits.max_undelivered = 256 * 1024;
  const vexa_net::ServerMsg notice{vexa_net::ServerMsg::Notice{std::string(64 * 1024, 'x')}};
  const std::size_t size = vexa_net::encode_server_msg(notice).value().size();
  constexpr std::size_t count = 300;
  auto link = open_link(
      {Conversation{Opening::Accept, {step::Flood{notice, count}, step::SendBytes{{7}}}}}, options);
  ASSERT_TRUE(link);
  auto& [server, connection] = *link;
  // More than the limit is sent before the client takes anything (the rest
  // waits on TCP).
  ASSERT_TRUE(server->wait_for_kind("Notice", 6, 5s));
  const auto events = poll_count(connection, count + 2, 20s);
  ASSERT_EQ(events.size(), count + 2) << describe(events.back());
  EXPECT_EQ(describe(events.front()), "Connected");
  for (std::size_t i = 1; i <= count; ++i) ASSERT_EQ(describe(events[i]), "Data[" + std::to_string(size) + "]") << i;
  EXPECT_EQ(std::get<Data>(events.back()).bytes, (Bytes{7}));
}

// Pings, empty messages and empty continuation frames are what a live server
// may send between snapshots; the idle limit is for a server that sends
// nothing at all.
TEST(ConnectionTest, AnyFrameReceivedCountsAsLifeForTheIdleLimit) {
  vexa_client::testing::LinkOptions options;
  options.limits.idle = 500ms;
  const Bytes ping{0x89, 0x00};
  struct Case {
    const char* name;
    std::vector<Step> before;  // opens what the frames continue
    Step keep_alive;
    std::vector<Step> after;   // ends with the message `last`
    Bytes last;
  };
  const Case cases[] = {
      {"pings", {}, step::SendRaw{ping}, {step::SendBytes{{7}}}, {7}},
      {"empty binary messages", {}, step::SendBytes{{}}, {step::SendBytes{{7}}}, {7}},
      {"empty text messages", {}, step::SendText{""}, {step::SendBytes{{7}}}, {7}},
      // A binary message begun with one byte, continued by empty frames that
      // are not its last, ended by a last frame with one more byte.
      {"empty continuation frames", {step::SendRaw{{0x02, 0x01, 5}}}, step::SendRaw{{0x00, 0x00}},
       {step::SendRaw{{0x80, 0x01, 7}}}, {5, 7}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<Step> steps = test.before;
    for (int i = 0; i < 30; ++i) {  // 1.5 s: three idle limits
      steps.push_back(test.keep_alive);
      steps.push_back(step::Pause{50ms});
    }
    steps.insert(steps.end(), test.after.begin(), test.after.end());
    auto link = open_link({Conversation{Opening::Accept, steps}}, options);
    ASSERT_TRUE(link);
    const auto events = poll_until(link->connection, [&](const std::vector<NetEvent>& seen) {
      const auto* data = seen.empty() ? nullptr : std::get_if<Data>(&seen.back());
      return data != nullptr && data->bytes == test.last;
    }, 10s);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(describe(events.back()), "Data[" + std::to_string(test.last.size()) + "]")
        << "the connection must outlive the idle limit";
  }
}

// A judge by the first byte: 0 is a welcome, 2 world state, anything else a
// text; a second byte 0xFF does not decode.
MessageRole role_by_first_byte(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return MessageRole::kept;
  if (bytes[0] == 0) return MessageRole::starts_over;
  return bytes[0] == 2 ? MessageRole::world : MessageRole::kept;
}
bool decodes_unless_ff(std::span<const std::uint8_t> bytes) { return bytes.size() < 2 || bytes[1] != 0xFF; }
constexpr native::MessageJudge first_byte_judge{role_by_first_byte, decodes_unless_ff};

// Whatever a conversation sends, read whole by the thread before the client
// takes any of it, then taken to the end.
struct Taken {
  std::vector<Bytes> delivered;
  std::optional<Closed> end;
};
Taken taken_after_the_end(std::vector<Step> steps, const native::ConnectionLimits& limits) {
  // Threads of earlier connections end on their own time; one ending below
  // would pass for this connection's.
  EXPECT_TRUE(network_threads_drop_to(0, 5s));
  vexa_client::testing::LinkOptions options;
  options.limits = limits;
  auto link = open_link({Conversation{Opening::Accept, std::move(steps)}}, options);
  if (!link) return {};
  EXPECT_EQ(described(poll_count(link->connection, 1)), std::vector<std::string>{"Connected"});
  EXPECT_TRUE(link->server->wait_for_kind("closing", 1, 10s));
  EXPECT_TRUE(network_threads_drop_to(0, 10s)) << "the thread reads on to the end";
  Taken taken;
  for (NetEvent& event : poll_until_closed(link->connection)) {
    if (auto* data = std::get_if<Data>(&event)) taken.delivered.push_back(std::move(data->bytes));
    if (auto* closed = std::get_if<Closed>(&event)) taken.end = std::move(*closed);
  }
  return taken;
}

// A connection that has ended does not make the game view wait behind the
// messages it has not taken yet: only the newest world state is left before
// the end, with every text meant for the player in order within its bounds
// (the newest kept, the older ones counted), and bytes that do not decode,
// which the view reports.
TEST(ConnectionTest, TheEndKeepsTheNewestWorldStateAndTheTextsWithinTheirBounds) {
  native::ConnectionLimits limits;
  limits.judge = first_byte_judge;
  limits.kept_at_end = 4;
  limits.kept_texts_at_end = 6;
  limits.kept_text_bytes_at_end = 12;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Bytes> delivered;
    std::uint64_t dropped_texts;
  };
  const std::vector<Case> cases{
      {"texts among a flood of world state",
       {step::SendBytes{{3, 1}}, step::FloodBytes{{2, 1}, 1000}, step::SendBytes{{2, 0xFF}}, step::SendBytes{{3, 2}},
        step::FloodBytes{{2, 2}, 20}, step::SendBytes{{3, 3}}, step::SendBytes{{2, 3}}, step::Close{}},
       {{3, 1}, {2, 0xFF}, {3, 2}, {2, 2}, {2, 2}, {2, 2}, {3, 3}, {2, 3}},
       0},
      {"texts past the count",
       {step::FloodBytes{{3, 1}, 500}, step::SendBytes{{3, 2}}, step::Close{}},
       {{3, 1}, {3, 1}, {3, 1}, {3, 1}, {3, 1}, {3, 2}},
       495},
      {"texts past the bytes, the newest whatever its size",
       {step::SendBytes{{3, 1}}, step::SendBytes{{3, 2, 2, 2, 2}}, step::SendBytes{{3, 3, 3, 3, 3}},
        step::SendBytes{{3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}}, step::Close{}},
       {{3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
       3},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Taken taken = taken_after_the_end(test.steps, limits);
    EXPECT_EQ(taken.delivered, test.delivered);
    ASSERT_TRUE(taken.end);
    EXPECT_EQ(taken.end->reason, "сервер закрыл соединение");
    EXPECT_EQ(taken.end->dropped_texts, test.dropped_texts);
  }
}

// A welcome that decodes makes the untaken world state before it go: the
// network thread reads on through a flood of them, however small the limit on
// what waits, and the game view gets the newest. Bytes that do not decode
// void nothing, whatever their first byte says, and are never void.
TEST(ConnectionTest, AWelcomeDropsTheUntakenWorldStateItMakesVoid) {
  native::ConnectionLimits limits;
  limits.judge = first_byte_judge;
  limits.max_undelivered_messages = 8;
  const Taken taken = taken_after_the_end(
      {step::SendBytes{{2, 1}}, step::SendBytes{{3, 1}}, step::SendBytes{{2, 0xFF}}, step::SendBytes{{0, 1}},
       step::FloodBytes{{2, 2}, 3}, step::FloodBytes{{0, 2}, 1000}, step::SendBytes{{3, 2}}, step::SendBytes{{0, 3}},
       step::SendBytes{{0, 0xFF}}, step::SendBytes{{2, 3}}, step::Close{}},
      limits);
  EXPECT_EQ(taken.delivered, (std::vector<Bytes>{{3, 1}, {2, 0xFF}, {3, 2}, {0, 3}, {0, 0xFF}, {2, 3}}));
  ASSERT_TRUE(taken.end);
  EXPECT_EQ(taken.end->reason, "сервер закрыл соединение");
}

// While reading is held back for a game view that takes nothing, the server
// shuts or resets its side of the TCP connection: the connection still ends
// by itself, with only the newest texts ahead of the end, instead of
// waiting for the view. (A close handshake left to the server waits for our
// answer, so its end comes as the view takes what is queued.)
TEST(ConnectionTest, AServerThatEndsWhileReadingIsHeldEndsTheConnection) {
  ASSERT_TRUE(network_threads_drop_to(0, 5s));
  const vexa_net::ServerMsg notice{vexa_net::ServerMsg::Notice{"x"}};
  const vexa_net::ServerMsg goodbye{vexa_net::ServerMsg::Notice{"прощай"}};
  struct Case {
    const char* name;
    std::vector<Step> ending;
    const char* recorded;  // the server's record of the ending
    std::string reason_prefix;
    bool goodbye_kept;  // a reset may take what was on its way with it
  };
  const Case cases[] = {
      {"close frame, then the socket shut", {step::SendRaw{close_frame()}, step::Drop{}}, "drop",
       "сервер закрыл соединение", true},
      {"TCP reset", {step::Reset{}}, "reset", "ошибка соединения: ", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    vexa_client::testing::LinkOptions options;
    options.limits.max_undelivered_messages = 64;
    options.limits.kept_texts_at_end = 4;
    options.limits.close = 100ms;
    // Far more than the limit, little enough for the sockets' buffers to hold
    // while nothing is read: the server's end is on its way at once.
    std::vector<Step> steps{step::Flood{notice, 2000}, step::Send{goodbye}, step::Pause{50ms}};
    steps.insert(steps.end(), test.ending.begin(), test.ending.end());
    auto link = open_link({Conversation{Opening::Accept, steps}}, options);
    ASSERT_TRUE(link);
    ASSERT_EQ(described(poll_count(link->connection, 1)), std::vector<std::string>{"Connected"});
    ASSERT_TRUE(link->server->wait_for_kind(test.recorded, 1, 10s));
    EXPECT_TRUE(network_threads_drop_to(0, 10s)) << "the thread ends while the view takes nothing";
    const auto events = poll_until_closed(link->connection);
    ASSERT_FALSE(events.empty());
    EXPECT_LE(events.size(), 5U) << describe(events.front());
    const std::string reason = std::get<Closed>(events.back()).reason;
    EXPECT_TRUE(reason.starts_with(test.reason_prefix)) << reason;
    if (test.goodbye_kept) {
      ASSERT_GE(events.size(), 2U);
      EXPECT_EQ(std::get<Data>(events[events.size() - 2]).bytes, vexa_net::encode_server_msg(goodbye).value());
    }
  }
}

TEST(ConnectionTest, FailedOpeningsGiveOnlyClosedWithTheirReason) {
  auto stalling = TestGameServer::start_scripted({Conversation{Opening::Stall, {}}});
  auto refusing = TestGameServer::start_scripted({Conversation{Opening::Refuse, {}}});
  ASSERT_TRUE(stalling && refusing);
  const std::string nowhere = "ws://127.0.0.1:" + std::to_string(closed_port());
  struct Case {
    const char* name;
    std::string address;
    std::string reason_prefix;
  };
  const Case cases[] = {
      {"upgrade never answered", stalling->address(), "сервер " + stalling->address() + " не ответил вовремя"},
      {"closed before the upgrade", refusing->address(), "не удалось подключиться к " + refusing->address() + ": "},
      {"nothing listens", nowhere, "не удалось подключиться к " + nowhere + ": "},
      {"not a WebSocket address", "http://127.0.0.1:1/", "не удалось подключиться к http://127.0.0.1:1/: "},
  };
  native::ConnectionLimits limits;
  limits.opening = 200ms;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto start = std::chrono::steady_clock::now();
    auto connection = Connection::connect(test.address, {}, limits);
    ASSERT_TRUE(connection) << connection.error();
    const auto events = poll_until_closed(*connection);
    ASSERT_EQ(events.size(), 1U) << ::testing::PrintToString(described(events));
    const std::string reason = std::get<Closed>(events[0]).reason;
    EXPECT_TRUE(reason.starts_with(test.reason_prefix)) << reason;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(connection->poll().has_value());
  }
}

TEST(ConnectionTest, MessageAboveTheCapClosesTheConnection) {
  vexa_client::testing::LinkOptions options;
  options.limits.max_message = 1024;
  auto link = open_link(
      {Conversation{Opening::Accept, {step::SendBytes{Bytes(1000, 1)}, step::SendBytes{Bytes(1025, 2)}}}}, options);
  ASSERT_TRUE(link);
  const auto events = poll_until_closed(link->connection);
  ASSERT_EQ(events.size(), 3U) << ::testing::PrintToString(described(events));
  EXPECT_EQ(describe(events[1]), "Data[1000]");
  EXPECT_TRUE(std::get<Closed>(events[2]).reason.starts_with("ошибка соединения: ")) << describe(events[2]);
}

TEST(ConnectionTest, DroppedHandleClosesTheWebSocketAndItsThreadEnds) {
  const std::size_t before = network_threads();
  auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, {}}});
  ASSERT_TRUE(server);
  {
    auto connection = Connection::connect(server->address(), {});
    ASSERT_TRUE(connection) << connection.error();
    ASSERT_EQ(described(poll_count(*connection, 1)), std::vector<std::string>{"Connected"});
    connection->send(input_message(1));
  }
  EXPECT_TRUE(server->wait_for_kind("close", 1, 2s)) << "a close frame from the client";
  EXPECT_TRUE(network_threads_drop_to(before, 2s));
  EXPECT_EQ(input_sequence(*server), std::vector<std::uint32_t>{1}) << "what was queued still leaves";
}

TEST(ConnectionTest, HandleDroppedWhileOpeningEndsItsThreadWithoutWaitingForTheLimit) {
  const std::size_t before = network_threads();
  auto server = TestGameServer::start_scripted({Conversation{Opening::Stall, {}}});
  ASSERT_TRUE(server);
  for (int i = 0; i < 3; ++i) {
    auto connection = Connection::connect(server->address(), {});  // the 10 s limit
    ASSERT_TRUE(connection) << connection.error();
  }
  // Dropped straight after connect, before or during the TCP connection.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Connection::connect(server->address(), {}));
  EXPECT_TRUE(network_threads_drop_to(before, 1500ms));
}

}  // namespace
}  // namespace vexa_client::net
