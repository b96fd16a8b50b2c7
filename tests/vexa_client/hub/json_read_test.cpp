// The hub's replies are read strictly: anything a reader does not expect
// makes the whole reply unreadable instead of half-filling a record.

#include <gtest/gtest.h>

#include <chrono>

#include "vexa_client/hub/json_read.hpp"

namespace vexa_client::hub {
namespace {

TEST(HubJson, ListingEntriesAreReadWithTheirDefaults) {
  auto games = read_listings(
      R"([{"slug":"a","title":"A","players":1,"max":8,"extra":{"x":[1,2]}},
          {"slug":"b","title":"B","description":"d","players":0,"max":4,"protocol":null},
          {"slug":"c","title":"C","players":4294967295,"max":2,"protocol":23},
          ["d","D","dd",2,3,24],
          ["e","E","",5,6]])");
  ASSERT_TRUE(games) << games.error();
  ASSERT_EQ(games->size(), 5u);
  EXPECT_EQ((*games)[0].slug, "a");
  EXPECT_EQ((*games)[0].description, "");
  EXPECT_FALSE((*games)[0].protocol);
  EXPECT_FALSE((*games)[1].protocol);
  EXPECT_EQ((*games)[1].description, "d");
  EXPECT_EQ((*games)[2].players, 4294967295u);
  EXPECT_EQ((*games)[2].protocol, std::optional<std::uint16_t>(23));
  EXPECT_EQ((*games)[3].title, "D");
  EXPECT_EQ((*games)[3].protocol, std::optional<std::uint16_t>(24));
  EXPECT_EQ((*games)[4].max, 6u);
  EXPECT_FALSE((*games)[4].protocol);
}

TEST(HubJson, AnyBrokenEntryMakesTheListingUnreadable) {
  const char* cases[] = {
      R"([{"slug":"a","title":"A","max":8}])",                                // players missing
      R"([{"slug":"a","title":"A","players":1,"max":8,"slug":"b"}])",         // key twice
      R"([{"slug":"a","title":"A","players":1,"max":8,"x":{"k":1,"k":2}}])",  // key twice, even unknown
      R"([{"slug":"a","title":"A","players":-1,"max":8}])",                   // negative
      R"([{"slug":"a","title":"A","players":4294967296,"max":8}])",           // beyond u32
      R"([{"slug":"a","title":"A","players":1.0,"max":8}])",                  // not an integer
      R"([{"slug":"a","title":"A","players":1,"max":8,"protocol":65536}])",   // beyond u16
      R"([{"slug":"a","title":"A","players":1,"max":8,"description":null}])", // null for a defaulted text
      R"([{"slug":1,"title":"A","players":1,"max":8}])",                      // wrong type
      R"([["a","A"]])",                                                       // array too short
      R"([["a","A","",1,2,24,"x"]])",                                         // array too long
      R"({"slug":"a"})",                                                      // not an array
      R"([{"slug":"a","title":"A","players":1,"max":8}] trailing)",           // not JSON
      "",
  };
  for (const char* body : cases) {
    EXPECT_FALSE(read_listings(body)) << body;
  }
}

TEST(HubJson, RecordsFollowTheSameRules) {
  auto me = read_me(R"({"user":{"nick":"","email":"a@b.c"},"role":"x"})");
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(display_name(*me), "a@b.c");
  EXPECT_EQ(display_name(GrantedUser{" ", "a@b.c"}), " ");
  EXPECT_EQ(display_name(GrantedUser{"", std::nullopt}), "");
  EXPECT_FALSE(read_me(R"({"user":{"nick":"a","nick":"b"}})"));
  EXPECT_FALSE(read_me(R"({"nick":"a"})"));

  auto granted = read_granted(R"({"token":"nbd_x","user":{"nick":"Аня"}})");
  ASSERT_TRUE(granted) << granted.error();
  EXPECT_EQ(granted->token, "nbd_x");
  EXPECT_EQ(granted->user.nick, "Аня");
  EXPECT_FALSE(read_granted(R"({"user":{"nick":"a"}})"));

  auto refusal = read_refusal(R"({"retry_after_ms":18446744073709551615})");
  ASSERT_TRUE(refusal) << refusal.error();
  EXPECT_EQ(refusal->error, "");
  EXPECT_EQ(refusal->retry_after_ms, std::optional<std::uint64_t>(18446744073709551615ull));
  EXPECT_FALSE(read_refusal(R"({"retry_after_ms":18446744073709551616})"));
  EXPECT_FALSE(read_refusal(R"({"error":null})"));
  EXPECT_TRUE(read_refusal(R"({"retry_after_ms":null})"));

  auto play = read_play_reply(R"(["t","ws://x"])");
  ASSERT_TRUE(play) << play.error();
  EXPECT_EQ(play->ticket, "t");
  EXPECT_EQ(play->url, "ws://x");
  EXPECT_FALSE(read_play_reply(R"({"ticket":"t"})"));
}

TEST(HubJson, ARepeatedKeyIsNamedInTheError) {
  auto games = read_listings(R"([{"slug":"a","title":"A","players":1,"players":2,"max":8}])");
  ASSERT_FALSE(games);
  EXPECT_NE(games.error().find("players"), std::string::npos) << games.error();
  // The empty key and keys with control characters are named too, escaped.
  EXPECT_EQ(read_me(R"({"user":{"":1,"":2}})").error(), "поле \"\" повторяется");
  EXPECT_EQ(read_me(R"({"user":{"a\u001bb\n":1,"a\u001bb\n":2}})").error(), R"(поле "a\u{1b}b\n" повторяется)");
  // The same key in two different objects is not a repetition.
  EXPECT_TRUE(read_listings(R"([{"slug":"a","title":"A","players":1,"max":8},{"slug":"b","title":"B","players":1,"max":8}])"));
}

// A user record with `keys` distinct unknown keys, about 12 bytes each, and
// `tail` written after them.
std::string many_keys_reply(std::size_t keys, std::string_view tail) {
  std::string body = R"({"user":{"nick":"n")";
  for (std::size_t i = 0; i < keys; ++i) body += ",\"k" + std::to_string(i) + "\":0";
  return body + std::string(tail) + "}}";
}

TEST(HubJson, ManyKeysTakeTimeInProportion) {
  using namespace std::chrono_literals;
  // About 1 MiB each: comparing every key with every earlier one took seconds.
  const std::size_t keys = 100'000;
  const std::string distinct = many_keys_reply(keys, "");
  const std::string repeated_last = many_keys_reply(keys, R"(,"k0":1)");
  ASSERT_GT(distinct.size(), 1u << 20);
  auto start = std::chrono::steady_clock::now();
  auto me = read_me(distinct);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(me->nick, "n");
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(read_me(repeated_last).error(), "поле \"k0\" повторяется");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
}

}  // namespace
}  // namespace vexa_client::hub
