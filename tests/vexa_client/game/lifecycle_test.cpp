// Creating a game view, the first messages with its server, the fall-back to
// the built-in game and the reconnection schedule.

#include <gtest/gtest.h>

#include "game_fixture.hpp"
#include "vexa_client/support/log_capture.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_sim/offline/headless_game.hpp"

namespace vexa_client::game::testing {
namespace {

using vexa_game::validate::WorldKind;

TEST(GameStart, HelloCarriesTheProtocolAndTheFourTextsOnceConnected) {
  MemoryGame view;
  view.frames();
  EXPECT_TRUE(view.sent().empty());  // nothing before the connection says it is open

  view.events.push(net::Connected{});
  view.frames();
  auto bytes = view.outgoing.try_pop();
  ASSERT_TRUE(bytes.has_value());
  ASSERT_GE(bytes->size(), 2U);
  EXPECT_EQ((*bytes)[0], 0);   // the first message variant
  EXPECT_EQ((*bytes)[1], 24);  // protocol 24
  const auto hello = vexa_net::decode_client_msg(*bytes);
  ASSERT_TRUE(hello.has_value());
  EXPECT_EQ(*hello, (ClientMsg{ClientMsg::Hello{24, "Аня", "проба", "токен-секрет", "билет-секрет"}}));
  EXPECT_TRUE(view.sent().empty());
}

TEST(GameStart, WelcomeLoadsTheGameAndNamesTheWorld) {
  EXPECT_EQ(world_text(WorldKind::lobby()), "лобби");
  EXPECT_EQ(world_text(WorldKind::arena("поле")), "арена «поле»");

  struct Case {
    const char* name;
    WorldKind world;
    const char* record;
  };
  const Case cases[] = {
      {"lobby", WorldKind::lobby(), "в игре «проба», лобби, как PlayerId(7)"},
      {"arena", WorldKind::arena("поле"), "в игре «проба», арена «поле», как PlayerId(7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vexa_client::testing::LogCapture log;
    MemoryGame view;
    view.push(welcome_msg(PlayerId{7}, c.world, small_game_json(false)));
    view.frames();
    EXPECT_TRUE(view.game.status.is<Status::Online>());
    EXPECT_EQ(view.game.world, c.world);
    EXPECT_EQ(view.game.own_id, PlayerId{7});
    ASSERT_TRUE(view.game.sim.game.has_value());
    EXPECT_EQ(view.game.sim.game->name, "проба");
    EXPECT_FALSE(view.game.sim.authoritative);
    EXPECT_TRUE(log.contains(c.record));
  }
}

TEST(GameStart, AWelcomeGameThatNamesAScriptFileGoesOffline) {
  MemoryGame view;
  view.push(welcome_msg(PlayerId{7}, WorldKind::lobby(),
                        R"({"format": 1, "name": "x", "scripts": {"s": {"side": "server", "file": "a.luau"}}})"));
  view.frames();
  const auto* offline = std::get_if<Status::Offline>(&view.game.status.value);
  ASSERT_NE(offline, nullptr);
  EXPECT_TRUE(offline->reason.starts_with("сервер прислал игру, которую не удалось загрузить: "));
  EXPECT_NE(offline->reason.find("клиенту не положено читать файл a.luau"), std::string::npos);
  EXPECT_FALSE(view.game.connection.has_value());
}

TEST(GameStart, RefusalWhileConnectingFallsBackAtOnce) {
  MemoryGame view;
  view.push(ServerMsg{ServerMsg::Refused{"мест нет"}});
  view.frames();
  EXPECT_EQ(view.game.status, (Status{Status::Offline{"сервер отказал: мест нет"}}));
  EXPECT_FALSE(view.game.connection.has_value());
  EXPECT_TRUE(view.game.runner.has_value());  // the built-in game runs
}

TEST(GameStart, OfflineByChoicePlaysTheBuiltInGameAsTheLocalPlayer) {
  Game game = Game::offline();
  EXPECT_EQ(game.status, (Status{Status::Offline{"игра без сервера"}}));
  EXPECT_EQ(game.own_id, PlayerId{0});
  EXPECT_TRUE(game.own.ready);
  ASSERT_NE(game.sim.player_info(PlayerId{0}), nullptr);
  EXPECT_EQ(game.sim.player_info(PlayerId{0})->name, "Игрок");
  EXPECT_TRUE(game.sim.authoritative);
  EXPECT_TRUE(game.runner.has_value());
  EXPECT_TRUE(game.client_scripts.has_value());
  EXPECT_FALSE(game.connection.has_value());

  // Going offline again changes nothing.
  game.update(frame_seconds, {});
  const std::uint64_t tick = game.sim.tick;
  game.go_offline("другая причина");
  EXPECT_EQ(game.status, (Status{Status::Offline{"игра без сервера"}}));
  EXPECT_EQ(game.sim.tick, tick);

  // No input is ever queued offline.
  for (int i = 0; i < 30; ++i) game.update(frame_seconds, {});
  EXPECT_TRUE(game.pending_inputs.empty());
  EXPECT_EQ(game.input_seq, 0U);
}

// The view plays the built-in game exactly as the headless offline loop
// does: same ticks, same scripts, so the same world after the same input.
TEST(GameStart, OfflinePlayMatchesTheHeadlessLoop) {
  Game game = Game::offline();
  vexa_sim::offline::HeadlessGame headless_game(vexa_game::bundled());
  vexa_core::world::PlayerInput input;
  input.move = {0.6F, 0.8F};
  for (int i = 0; i < 240; ++i) {
    game.update(frame_seconds, input);
    headless_game.simulation.set_input(vexa_sim::offline::local_player, input);
    while (headless_game.simulation.tick < game.sim.tick) headless_game.tick();
  }
  EXPECT_EQ(game.sim.tick, headless_game.simulation.tick);
  EXPECT_GT(game.sim.tick, 230U);
  const auto viewed = game.sim.player_position(PlayerId{0});
  const auto headless = headless_game.simulation.player_position(PlayerId{0});
  ASSERT_TRUE(viewed && headless);
  EXPECT_EQ(*viewed, *headless);
  EXPECT_NE(*viewed, vexa_core::Vec3{});
}

TEST(GameStart, StandbyNeverConnects) {
  Game game = Game::standby();
  for (int i = 0; i < 200; ++i) game.update(frame_seconds, {});
  EXPECT_TRUE(game.status.is<Status::Connecting>());
  EXPECT_FALSE(game.connection.has_value());
  EXPECT_FALSE(game.own.ready);
  EXPECT_EQ(game.sim.tick, 0U);
}

TEST(GameStart, UndecodableMessagesAreSkippedAndTheConnectionKept) {
  MemoryGame view;
  view.events.push(net::Data{{0xFF, 0xFF, 0xFF}});
  view.events.push(net::Data{{}});
  view.push(ServerMsg{ServerMsg::Notice{"после мусора"}});
  view.frames();
  EXPECT_TRUE(view.game.connection.has_value());
  EXPECT_TRUE(view.game.status.is<Status::Connecting>());
  ASSERT_EQ(view.game.announcements.size(), 1U);
  EXPECT_EQ(view.game.announcements.front().second, "после мусора");
}

// Whatever step of the conversation the server drops at, the client ends in
// a sound status and keeps running.
TEST(GameStart, AServerDroppingAtEveryStepNeverBreaksTheView) {
  std::vector<net::NetEvent> conversation;
  conversation.push_back(net::Connected{});
  auto data = [](const ServerMsg& message) { return net::NetEvent{net::Data{*vexa_net::encode_server_msg(message)}}; };
  conversation.push_back(data(welcome_msg(PlayerId{3})));
  conversation.push_back(data(snapshot_msg(10, {player_state(PlayerId{3}, NetId{30}, {0, 1, 0})})));
  conversation.push_back(data(ServerMsg{ServerMsg::Notice{"привет"}}));
  conversation.push_back(net::NetEvent{net::Data{{1, 2, 3}}});
  conversation.push_back(data(snapshot_msg(12, {player_state(PlayerId{3}, NetId{30}, {0, 1, 1}, 1)})));

  for (std::size_t cut = 0; cut <= conversation.size(); ++cut) {
    SCOPED_TRACE(cut);
    MemoryGame view;
    for (std::size_t i = 0; i < cut; ++i) {
      view.events.push(conversation[i]);
      view.frames();
    }
    view.events.push(net::Closed{"соединение сброшено"});
    view.frames(3);
    const bool was_online = cut >= 2;
    if (was_online) {
      EXPECT_TRUE(view.game.status.is<Status::Reconnecting>());
    } else {
      EXPECT_EQ(view.game.status, (Status{Status::Offline{"соединение сброшено"}}));
    }
    view.frames(300);  // reconnection attempts to a port nobody listens on
  }
}

TEST(Reconnection, AnOnlineGameTriesAgainAtOnceThenAfterEachOf20Waits) {
  MemoryGame view;
  ScriptedTickets source;
  source.shared->game = &view.game;
  auto shared = source.shared;
  view.game.tickets = std::make_unique<ScriptedTickets>(std::move(source));
  view.go_online();

  view.events.push(net::Closed{"сервер ушёл"});
  view.frames();
  // The first attempt starts in the update that saw the loss.
  EXPECT_EQ(view.game.status, (Status{Status::Reconnecting{0}}));
  EXPECT_FALSE(view.game.connection.has_value());
  EXPECT_TRUE(view.game.pending_inputs.empty());
  ASSERT_EQ(shared->requests, 1);
  EXPECT_TRUE(view.game.awaiting_ticket);

  for (int attempt = 1; attempt <= 21; ++attempt) {
    shared->answers.push_back(std::unexpected(std::string("нет связи")));
    // Wait until the next request (or the fall-back after the last).
    for (int frame = 0; frame < 200 && shared->requests == attempt && !view.game.status.is<Status::Offline>();
         ++frame) {
      view.frames();
    }
  }
  EXPECT_EQ(shared->requests, 21);
  EXPECT_EQ(view.game.status, (Status{Status::Offline{"хаб: нет связи"}}));
  ASSERT_EQ(shared->requested_at.size(), 21U);
  for (std::size_t i = 1; i < shared->requested_at.size(); ++i) {
    const double gap = shared->requested_at[i] - shared->requested_at[i - 1];
    EXPECT_GE(gap, 120.0) << i;
    EXPECT_LE(gap, 122.5) << i;
  }
}

TEST(Reconnection, HubTicketsAreRequestedOnceAtCreationAndTheTicketOpensTheConnection) {
  ScriptedTickets source;
  auto shared = source.shared;
  Game game = Game::via_hub(std::make_unique<ScriptedTickets>(std::move(source)), {});
  EXPECT_EQ(shared->requests, 1);
  EXPECT_TRUE(game.awaiting_ticket);
  game.update(frame_seconds, {});
  EXPECT_TRUE(game.status.is<Status::Connecting>());
  EXPECT_EQ(shared->requests, 1);

  shared->answers.push_back(std::unexpected(std::string("билетов нет")));
  game.update(frame_seconds, {});
  EXPECT_EQ(game.status, (Status{Status::Offline{"хаб: билетов нет"}}));
  EXPECT_FALSE(game.awaiting_ticket);
}

TEST(Reconnection, ARefusalCountsAsAFailedAttemptOnlyForHubGames) {
  {
    SCOPED_TRACE("direct game");
    MemoryGame view;
    view.go_online();
    view.events.push(net::Closed{"сервер ушёл"});
    view.game.connection_limits.opening = std::chrono::milliseconds(200);
    view.frames();
    ASSERT_TRUE(view.game.status.is<Status::Reconnecting>());
    view.attach();
    view.push(ServerMsg{ServerMsg::Refused{"занято"}});
    view.frames();
    EXPECT_EQ(view.game.status, (Status{Status::Offline{"сервер отказал: занято"}}));
  }
  {
    SCOPED_TRACE("hub game");
    MemoryGame view;
    ScriptedTickets source;
    auto shared = source.shared;
    view.game.tickets = std::make_unique<ScriptedTickets>(std::move(source));
    view.go_online();
    view.events.push(net::Closed{"сервер ушёл"});
    view.frames();
    ASSERT_TRUE(view.game.awaiting_ticket);
    view.game.awaiting_ticket = false;  // as if the ticket arrived and a connection opened
    view.attach();
    view.push(ServerMsg{ServerMsg::Refused{"билет устарел"}});
    view.frames();
    EXPECT_EQ(view.game.status, (Status{Status::Reconnecting{1}}));
    EXPECT_FALSE(view.game.connection.has_value());
  }
}

TEST(Reconnection, TheSamePlayerKeepsItsViewAnotherStartsAfresh) {
  struct Case {
    const char* name;
    PlayerId returning;
    bool kept;
  };
  for (const Case c : {Case{"same player", PlayerId{7}, true}, Case{"another player", PlayerId{8}, false}}) {
    SCOPED_TRACE(c.name);
    MemoryGame view;
    view.go_online(PlayerId{7}, NetId{70});
    view.push(snapshot_msg(101, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0}), player_state(PlayerId{9}, NetId{90}, {3, 1, 0})}));
    view.frames();
    view.events.push(net::Closed{"сервер ушёл"});
    view.game.connection_limits.opening = std::chrono::milliseconds(200);
    view.frames();
    ASSERT_TRUE(view.game.status.is<Status::Reconnecting>());
    view.attach();
    view.push(welcome_msg(c.returning));
    view.frames();
    EXPECT_TRUE(view.game.status.is<Status::Online>());
    EXPECT_EQ(view.game.own_id, c.returning);
    EXPECT_EQ(view.game.own.ready, c.kept);
    EXPECT_EQ(view.game.own_net_id.has_value(), c.kept);
    EXPECT_EQ(view.game.players.size(), c.kept ? 2U : 0U);
    EXPECT_EQ(view.game.own_state.has_value(), c.kept);
    EXPECT_TRUE(view.game.snapshots.empty());
    EXPECT_FALSE(view.game.clock_offset.has_value());
  }
}

// A frame handles what the server sent until its share of time is spent,
// on the clock the test gives it, and leaves the rest for the next frames:
// cheap messages all go in one frame, costly ones one a frame, so that a
// flood neither waits for frames nor stops them.
TEST(GameUpdate, AFrameHandlesMessagesUntilItsShareOfTimeIsSpent) {
  using std::chrono::milliseconds;
  const auto top = [](const Game& game) {
    const auto found = game.screen_texts.find("top");
    return found == game.screen_texts.end() ? -1 : std::stoi(found->second.text);
  };
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t size;
    milliseconds per_reading;  // how far the clock moves each time it is read
    std::size_t per_frame;     // messages each frame handles
  };
  const Case cases[] = {
      {"cheap messages, all in one frame", 20'000, 8, milliseconds(0), 20'000},
      {"messages of 1 MB, all in one frame", 16, 1 << 20, milliseconds(0), 16},
      // Read at the frame's start, then before each message but the first.
      {"each message taking a millisecond", 100, 8, milliseconds(1), 8},
      {"each message taking longer than the share", 5, 8, milliseconds(20), 1},
  };
  for (const Case& flood : cases) {
    SCOPED_TRACE(flood.name);
    MemoryGame view;
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    view.game.message_budget.per_frame = milliseconds(8);
    view.game.message_budget.now = [now, step = flood.per_reading] { return *now += step; };
    for (std::size_t i = 0; i < flood.count; ++i) {
      std::string text = std::to_string(i);
      text.resize(flood.size, ' ');
      view.push(ServerMsg{ServerMsg::Show{"top", std::move(text), {1, 1, 1}}});
    }
    for (std::size_t handled = flood.per_frame; handled < flood.count; handled += flood.per_frame) {
      view.frames();
      ASSERT_EQ(top(view.game), static_cast<int>(handled) - 1);
    }
    view.frames();
    EXPECT_EQ(top(view.game), static_cast<int>(flood.count) - 1);
  }

  // A welcome loads a whole game: it costs what it costs, and is the first
  // of its frame when earlier messages spent the share.
  MemoryGame view;
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  view.game.message_budget.now = [now] { return *now += milliseconds(5); };
  view.events.push(net::Connected{});
  view.push(ServerMsg{ServerMsg::Show{"top", "1", {1, 1, 1}}});
  view.push(ServerMsg{ServerMsg::Show{"top", "2", {1, 1, 1}}});
  view.push(welcome_msg(PlayerId{7}, WorldKind::lobby(), small_game_json(false)));
  view.frames();
  EXPECT_EQ(top(view.game), 2);
  EXPECT_FALSE(view.game.own_id.has_value());
  view.frames();
  EXPECT_EQ(view.game.own_id, PlayerId{7});
}

// Only the newest announcements are ever shown, so only they are kept: a
// server sending line after line does not pile them up.
TEST(GameUpdate, OnlyTheShownAnnouncementsAreKept) {
  MemoryGame view;
  view.go_online();
  for (int i = 0; i < 10; ++i) view.push(ServerMsg{ServerMsg::Notice{"строка " + std::to_string(i)}});
  view.frames();
  ASSERT_EQ(view.game.announcements.size(), 4U);
  EXPECT_EQ(view.game.announcements.front().second, "строка 6");
  EXPECT_EQ(view.game.announcements.back().second, "строка 9");
  EXPECT_EQ(view.game.hud().announcements.size(), 4U);
}

// The texts of the captured records that start with `start`, in order.
std::vector<std::string> records_starting(const vexa_client::testing::LogCapture& log, std::string_view start) {
  std::vector<std::string> found;
  for (const auto& record : log.records()) {
    if (record.text.starts_with(start)) found.push_back(record.text);
  }
  return found;
}

// A server sending garbage many times a frame gets one warning, then one
// summary a second with the count, not a record per message.
TEST(GameLog, RepeatedBadMessagesAreToldOnceThenCountedOnceASecond) {
  vexa_client::testing::LogCapture log;
  const auto records = [&](std::string_view start) { return records_starting(log, start); };
  const std::string_view single = "непонятное сообщение сервера: ";
  const std::string_view summary = "ещё непонятных сообщений сервера: ";
  MemoryGame view;
  const auto garbage = [&](int count) {
    for (int i = 0; i < count; ++i) view.events.push(net::Data{i % 2 == 0 ? net::native::Bytes{} : net::native::Bytes{0xFF}});
  };

  garbage(100);
  view.frames();
  EXPECT_EQ(records(single).size(), 1U) << "the first is told as it is";
  garbage(50);
  // A frame takes the network first, at the clock the frame before left: the
  // first was told at tick 0, and these frames see ticks 1 to 59.
  view.frames(59);
  EXPECT_EQ(records(single).size(), 1U);
  EXPECT_TRUE(records(summary).empty());
  view.frames();  // tick 60: a second
  ASSERT_EQ(records(summary).size(), 1U);
  EXPECT_TRUE(records(summary).front().starts_with(std::string(summary) + "149, последнее: ")) << records(summary).front();

  garbage(10);
  view.frames(59);
  EXPECT_EQ(records(summary).size(), 1U) << "at most one summary a second";
  view.frames();
  EXPECT_EQ(records(summary).size(), 2U);
  EXPECT_TRUE(records(summary).back().starts_with(std::string(summary) + "10, ")) << records(summary).back();

  view.frames(120);  // quiet: nothing to tell
  EXPECT_EQ(records(summary).size(), 2U);
  garbage(1);
  view.frames();
  EXPECT_EQ(records(single).size(), 2U) << "after a quiet second the next is told as it is";
  EXPECT_TRUE(view.game.connection.has_value());
}

// A round's notice and its start 0.2 s later, with the same words: the HUD
// shows one line, refreshed, and the log has both.
TEST(GameLog, ANoticeAndAnAnnounceAFifthOfASecondApartAreBothLogged) {
  vexa_client::testing::LogCapture log;
  MemoryGame view;
  view.go_online();
  view.push(ServerMsg{ServerMsg::Notice{"Раунд!"}});
  view.frames(12);  // 0.2 s of ticks
  view.push(ServerMsg{ServerMsg::Announce{"Раунд!"}});
  view.frames(120);
  EXPECT_EQ(records_starting(log, "объявлени"),
            (std::vector<std::string>{"объявление: Раунд!", "объявление: Раунд!"}));
  EXPECT_TRUE(records_starting(log, "ещё объявлений: ").empty());
  EXPECT_EQ(view.game.announcements.size(), 1U);
}

// Announcements at any game's pace (up to ten a second) are each logged as
// they come; past it, the rest of a second is counted into one summary, so a
// flood of megabyte-long announcements writes about ten capped records a
// second. The HUD shows every one as it comes, and no announcement is missing
// from the records' count.
TEST(GameLog, AnnouncementsAreLoggedEachUpToTenASecondAndAFloodIsSummarised) {
  // Eleven records a second (ten and a summary) of the log's 4 KiB cap.
  constexpr std::size_t most_records_a_second = 11;
  constexpr std::size_t most_bytes_a_second = most_records_a_second * (4096 + 256);
  const std::string_view single = "объявление: ";
  const std::string_view summary = "ещё объявлений: ";
  struct Case {
    const char* name;
    int every_ticks;     // a batch every this many ticks
    int at_once;         // announcements in a batch, all in one frame
    int batches;
    std::size_t padding;  // bytes added to each text
    bool each_told;       // every one logged as it is, no summary
  };
  const Case cases[] = {
      {"ten a second", 6, 1, 30, 0, true},
      {"ten at once, then a second of quiet", 60, 10, 3, 0, true},
      {"distinct 1 MB announcements, one a frame", 1, 1, 150, 1 << 20, false},
      {"thirty a frame", 1, 30, 120, 0, false},
  };
  for (const Case& run : cases) {
    SCOPED_TRACE(run.name);
    vexa_client::testing::LogCapture log;
    MemoryGame view;
    view.go_online();
    std::vector<std::string> texts;
    std::size_t counted_records = 0;
    std::size_t counted_bytes = 0;
    const int ticks = run.every_ticks * run.batches + 120;  // and two quiet seconds for the last summary
    for (int tick = 0; tick < ticks; ++tick) {
      if (tick % run.every_ticks == 0 && tick / run.every_ticks < run.batches) {
        for (int k = 0; k < run.at_once; ++k) {
          std::string text = "строка " + std::to_string(texts.size());
          text.append(run.padding, static_cast<char>('a' + texts.size() % 26));
          view.push(texts.size() % 2 == 0 ? ServerMsg{ServerMsg::Notice{text}} : ServerMsg{ServerMsg::Announce{text}});
          texts.push_back(std::move(text));
        }
      }
      view.frames();
      ASSERT_EQ(view.game.announcements.back().second, texts.back()) << "the HUD shows each as it comes";
      if ((tick + 1) % 60 != 0) continue;
      std::size_t records = 0;
      std::size_t bytes = 0;
      for (const auto& text : records_starting(log, "")) {
        if (!text.starts_with(single) && !text.starts_with(summary)) continue;
        ++records;
        bytes += text.size();
      }
      EXPECT_LE(records - counted_records, most_records_a_second) << "second " << tick / 60;
      EXPECT_LE(bytes - counted_bytes, most_bytes_a_second) << "second " << tick / 60;
      counted_records = records;
      counted_bytes = bytes;
    }

    const auto told = records_starting(log, single);
    const auto summaries = records_starting(log, summary);
    std::size_t in_summaries = 0;
    for (const auto& text : summaries) in_summaries += std::stoull(text.substr(summary.size()));
    EXPECT_EQ(told.size() + in_summaries, texts.size()) << "each is logged or counted";
    if (run.each_told) {
      std::vector<std::string> expected;
      for (const auto& text : texts) expected.push_back(std::string(single) + text);
      EXPECT_EQ(told, expected);
      EXPECT_TRUE(summaries.empty());
    } else {
      EXPECT_FALSE(summaries.empty());
      EXPECT_LT(told.size(), texts.size());
    }
  }
}

// Tokens, tickets and message bytes never reach a log record, at any level,
// from the first message to the close.
TEST(GameLog, NoSecretAndNoMessageBytesAreLogged) {
  vexa_client::testing::LogCapture log;
  MemoryGame view;
  view.events.push(net::Connected{});
  view.push(welcome_msg(PlayerId{7}, WorldKind::lobby(), small_game_json()));
  view.events.push(net::Data{{0xEE, 'Z', 'Q', 'X', '-', 'b', 'y', 't', 'e', 's'}});
  view.push(snapshot_msg(100, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0})}));
  view.push(ServerMsg{ServerMsg::ServerEffect{"вспышка-ZQX", std::nullopt}});
  view.frames(20);
  view.events.push(net::Closed{"сервер ушёл"});
  view.frames(3);
  view.game.go_offline("надоело");

  ASSERT_FALSE(log.records().empty());  // the capture works: the welcome and the loss are logged
  EXPECT_TRUE(log.contains("Пробую вернуться в мир Lobby"));
  EXPECT_FALSE(log.contains("токен-секрет"));
  EXPECT_FALSE(log.contains("билет-секрет"));
  EXPECT_FALSE(log.contains("ZQX"));
  EXPECT_FALSE(log.contains("on_button"));  // the welcome's game text
}

}  // namespace
}  // namespace vexa_client::game::testing
