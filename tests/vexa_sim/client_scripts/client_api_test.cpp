/*
 * Tests the client-side script API by calling each function through its position in the manifest's
 * client-function list, against a view filled by hand, then checking the answers, the exact error
 * messages and the outputs the API keeps: screen texts, labels, buttons, sends and effects. The
 * fixture's call finds the name's index in api::client_functions and hands it to ClientApi::call,
 * and ok also expects success. The cases cover argument checks, players outside the own scope,
 * removed objects, the character limits on texts, and the caps on how many outputs are kept.
 */
#include "vexa_sim/client_scripts/client_api.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "vexa_sim/api/manifest.hpp"

namespace vexa_sim::client_scripts {
namespace {

using vexa_game::file::ArgType;
using vexa_script::List;
using vexa_script::Nil;
using vexa_script::Vector;

// A NaN passes the "must be a number" check but fails every range or lookup check: score_of
// answers "no such player", while shake and camera report their ranges.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// With a two-byte UTF-8 piece such as "ж", the limits below are shown to count characters, not
// bytes: 130 copies are cut to 120 characters, which is 240 bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t n = 0; n < times; ++n) text += piece;
  return text;
}

// A view with two players of the own scope (1 and 2), a stranger (7) known
// by name only, a door, a wall, two targets, a launcher and a match, filled
// by hand.
struct Client : ::testing::Test {
  // Holds both the view the functions read and the outputs they write (texts, labels, buttons,
  // effects, sends), so each test starts from a fresh, empty set of outputs.
  ClientApi api;

  // Player 1 is "me": team "красные", score 5, data "prize", and an inventory of лук 1 and стрела
  // 6 with held index 1, so held_item answers "стрела".
  void SetUp() override {
    View& client = api.view;
    scripting::View& view = client.shared;
    client.actions = {{"buy", {ArgType::number, ArgType::string}}, {"cheer", {}}};
    client.me = PlayerId{1};
    // The last argument marks players of the own scope; player 7 gets false, so players() lists
    // only 1 and 2, player_name still answers for 7, and score_of and team_of treat 7 as "no such
    // player".
    enter_player(view,
                 ClientPlayer{PlayerId{1}, "Аня", Scope::arena(0), "красные", 5, {{"prize", Scalar::boolean(true)}},
                              {{"лук", 1}, {"стрела", 6}}, 1},
                 true);
    enter_player(view, ClientPlayer{PlayerId{2}, "Боря", Scope::arena(0), std::nullopt, 0, {}, {}, std::nullopt}, true);
    enter_player(view, ClientPlayer{PlayerId{7}, "Чужой", Scope::lobby(), std::nullopt, 0, {}, {}, std::nullopt},
                 false);
    // Match 3 lists its players as 2 then 1, and match_players answers in that order rather than
    // sorted.
    view.matches()[3] = scripting::MatchView{"поле", "playing", {PlayerId{2}, PlayerId{1}}};
    view.match_of() = {{PlayerId{1}, 3}, {PlayerId{2}, 3}};
    // Launch tick 130 with the view at tick 100 leaves 30 ticks, which launch_in answers as 0.5,
    // so the test expects 60 ticks a second; "тихая" has no launch tick and answers nil.
    view.launchers() = {{"площадка", {130}}, {"тихая", {std::nullopt}}};
    view.tick = 100;
    view.phase = "playing";
    view.teams() = {{"красные", 4}};
    view.state() = {{"left", Scalar::number(3)}};
    // Removed objects ("мишень 0", "старая дверь") are left out of the view,
    // so they answer as absent.
    view.objects()["ворота"] = scripting::ObjectView{{3, 2, -14}, {}, {}};
    // Only "ворота" has a door entry; "стена" exists but is not a door, and an unknown or removed
    // name gives "no such door".
    view.doors()["ворота"] = false;
    view.objects()["стена"] = scripting::ObjectView{{1, 1, 1}, {}, {}};
    view.objects()["мишень 2"] = scripting::ObjectView{{18, 2, 0}, {"мишень"}, {}};
    view.objects()["мишень 1"] = scripting::ObjectView{{18, 1, 4}, {"мишень"}, {}};
    // Distances are looked up by name only: "стена" exists but has no entry, so distance_to
    // answers nil for it.
    client.distances = {{"ворота", 2.5F}, {"мишень 2", 9.0F}, {"мишень 1", 8.0F}};
    view.time_left = 12.5;
  }

  // An unknown name is not found by std::find, which yields the list's size as the index;
  // ClientApi::call then answers with its "not implemented" error, as the index 99 check shows.
  Answer call(std::string_view name, std::vector<Value> arguments = {}) {
    const auto& names = api::client_functions();
    const auto index = std::find(names.begin(), names.end(), name) - names.begin();
    return api.call(static_cast<std::uint32_t>(index), arguments);
  }
  // Turns a failed call into an empty Value after reporting the error, so a single mistake does
  // not abort the rest of the test.
  Value ok(std::string_view name, std::vector<Value> arguments = {}) {
    auto answer = call(name, std::move(arguments));
    EXPECT_TRUE(answer) << name << ": " << (answer ? "" : answer.error());
    return answer ? *answer : Value();
  }
};

// The manifest lists 37 client names. Each must resolve through api::find to a function with
// either a client or a shared implementation, while a server-only function such as "announce" has
// no client one.
TEST(ClientFunctions, EveryClientNameOfTheManifestHasAFunction) {
  const auto& names = api::client_functions();
  EXPECT_EQ(names.size(), 37U);
  for (const std::string& name : names) {
    const api::Function* function = api::find(name);
    ASSERT_NE(function, nullptr) << name;
    EXPECT_TRUE(function->client != nullptr || function->shared != nullptr) << name;
  }
  EXPECT_EQ(api::find("announce")->client, nullptr);  // a server function
}

// Each case must fail with exactly its message. The id case uses 33 Cyrillic characters, one past
// the 32-character limit.
TEST_F(Client, EveryFunctionFailsWithItsMessage) {
  struct Case {
    std::string_view function;
    std::vector<Value> arguments;
    std::string message;
  };
  // A fixed camera fails in three ways: with no point at all, with a coordinate above 10000 (10000
  // itself is accepted later), or with an infinite coordinate.
  const std::string big_vector_fails = "fixed camera needs a finite point as a vector";
  const Case cases[] = {
      {"score_of", {}, "argument 1 must be a number"},
      {"score_of", {"1"}, "argument 1 must be a number"},
      {"score_of", {1.5}, "no such player"},
      {"score_of", {-1.0}, "no such player"},
      {"score_of", {nan}, "no such player"},
      {"score_of", {7.0}, "no such player"},  // known, but outside the own scope
      {"team_of", {7.0}, "no such player"},
      {"player_data", {1.0}, "argument 2 must be a string"},
      {"item_count", {9.0, "лук"}, "no such player"},
      {"held_item", {2.5}, "no such player"},
      {"inventory", {}, "argument 1 must be a number"},
      {"team_score", {1.0}, "argument 1 must be a string"},
      {"state", {}, "argument 1 must be a string"},
      {"is_open", {"стена"}, "this object is not a door"},
      {"is_open", {"нет"}, "no such door"},
      {"is_open", {"старая дверь"}, "no such door"},
      {"has_tag", {"стена"}, "argument 2 must be a string"},
      {"match_of", {"1"}, "argument 1 must be a number"},
      {"launch_in", {"зона\"1"}, "there is no launcher \"зона\\\"1\""},
      {"show", {"middle", "x"}, "there is no screen slot \"middle\", available: top, center, bottom"},
      {"show", {"top"}, "argument 2 must be a string"},
      {"show", {"top", "x", "red"}, "color \"red\" must look like \"#ff8800\""},
      {"label", {"мишень 1"}, "argument 2 must be a string"},
      {"label", {"нет", "x"}, "there is no object \"нет\""},
      {"label", {"мишень 0", "x"}, "there is no object \"мишень 0\""},
      {"send", {"dance"}, "action \"dance\" is not declared in the game file"},
      {"send", {"buy", 1.0}, "arguments of action \"buy\" do not match its declaration"},
      {"send", {"buy", "шлем", 1.0}, "arguments of action \"buy\" do not match its declaration"},
      {"send", {"buy", 1.0, "шлем", Nil{}}, "arguments of action \"buy\" do not match its declaration"},
      {"send", {"cheer", Vector{}}, "arguments of action \"cheer\" do not match its declaration"},
      {"play_sound", {"boom"}, "there is no sound \"boom\", available: click, pickup, hit, success, fail, tick"},
      {"flash", {"нет"}, "there is no object \"нет\""},
      {"flash", {"стена", "#12345"}, "color \"#12345\" must look like \"#ff8800\""},
      {"shake", {1.5}, "strength must be between 0 and 1"},
      {"shake", {nan}, "strength must be between 0 and 1"},
      {"highlight", {"мишень 0"}, "there is no object \"мишень 0\""},
      {"camera", {"third", 2.9}, "distance must be between 3 and 20"},
      {"camera", {"third", nan}, "distance must be between 3 and 20"},
      {"camera", {"top", 41.0}, "height must be between 6 and 40"},
      {"camera", {"fixed"}, big_vector_fails},
      {"camera", {"fixed", Vector{0, 10001, 0}}, big_vector_fails},
      {"camera", {"fixed", Vector{0, std::numeric_limits<float>::infinity(), 0}}, big_vector_fails},
      {"camera", {"side"}, "there is no camera mode \"side\": third, top or fixed"},
      {"controls", {"mouse"}, "there is no controls scheme \"mouse\": action or cursor"},
      {"button", {"", "x"}, "button id must be a word of up to 32 characters"},
      {"button", {repeated("я", 33), "x"}, "button id must be a word of up to 32 characters"},
      {"button", {"id"}, "argument 2 must be a string"},
  };
  // ASSERT stops at the first call that unexpectedly succeeds, since that call may already have
  // changed the outputs checked below.
  for (const Case& c : cases) {
    auto answer = call(c.function, c.arguments);
    ASSERT_FALSE(answer) << c.function << " " << c.message;
    EXPECT_EQ(answer.error(), c.message) << c.function;
  }
  // Failed calls left every output as it was.
  EXPECT_TRUE(api.texts.empty() && api.labels.empty() && api.buttons.empty());
  EXPECT_TRUE(api.effects.empty() && api.sends.empty());
  // The error names the function by its manifest entry, which is empty for an index past the end
  // of the list.
  EXPECT_EQ(api.call(99, {}).error(), "function \"\" is in the manifest but not implemented");
}

// Absent things answer nil rather than failing: a fractional or negative id, a team without a
// score, a removed object, a player with no held item.
TEST_F(Client, SharedFunctionsAnswerFromWhatTheClientHolds) {
  EXPECT_EQ(ok("players"), Value(List{1.0, 2.0}));
  EXPECT_EQ(ok("player_name", {7.0}), Value("Чужой"));  // any handed-over player
  EXPECT_EQ(ok("player_name", {1.5}), Value());
  EXPECT_EQ(ok("player_name", {-1.0}), Value());
  EXPECT_EQ(ok("score_of", {1.0}), Value(5.0));
  EXPECT_EQ(ok("team_of", {1.0}), Value("красные"));
  EXPECT_EQ(ok("team_of", {2.0}), Value());
  EXPECT_EQ(ok("team_score", {"красные"}), Value(4.0));
  EXPECT_EQ(ok("team_score", {"синие"}), Value());
  EXPECT_EQ(ok("player_data", {1.0, "prize"}), Value(true));
  EXPECT_EQ(ok("player_data", {2.0, "prize"}), Value());
  EXPECT_EQ(ok("state", {"left"}), Value(3.0));
  EXPECT_EQ(ok("is_open", {"ворота"}), Value(false));
  EXPECT_EQ(ok("time_left"), Value(12.5));
  EXPECT_EQ(ok("round_phase"), Value("playing"));
  EXPECT_EQ(ok("position_of", {"ворота"}), Value(Vector{3, 2, -14}));
  EXPECT_EQ(ok("position_of", {"мишень 0"}), Value());  // removed
  EXPECT_EQ(ok("has_tag", {"мишень 1", "мишень"}), Value(true));
  EXPECT_EQ(ok("has_tag", {"мишень 0", "мишень"}), Value(false));
  EXPECT_EQ(ok("objects_with", {"мишень"}), Value(List{"мишень 1", "мишень 2"}));
  EXPECT_EQ(ok("item_count", {1.0, "стрела"}), Value(6.0));
  EXPECT_EQ(ok("item_count", {1.0, "меч"}), Value(0.0));
  EXPECT_EQ(ok("held_item", {1.0}), Value("стрела"));
  EXPECT_EQ(ok("held_item", {2.0}), Value());
  EXPECT_EQ(ok("inventory", {1.0}), Value(List{"лук", "стрела"}));
  // The id 1.7 is truncated to player 1, not rejected the way score_of rejects 1.5.
  EXPECT_EQ(ok("match_of", {1.7}), Value(3.0));  // truncated, not checked for whole
  EXPECT_EQ(ok("match_of", {7.0}), Value());
  EXPECT_EQ(ok("matches"), Value(List{3.0}));
  EXPECT_EQ(ok("match_players", {3.0}), Value(List{2.0, 1.0}));  // in the view's order
  EXPECT_EQ(ok("match_players", {4.0}), Value(List{}));
  EXPECT_EQ(ok("arena_of", {3.0}), Value("поле"));
  EXPECT_EQ(ok("arena_of", {4.0}), Value());
  EXPECT_EQ(ok("match_phase", {3.0}), Value("playing"));
  EXPECT_EQ(ok("launch_in", {"площадка"}), Value(0.5));
  EXPECT_EQ(ok("launch_in", {"тихая"}), Value());
  EXPECT_EQ(ok("me"), Value(1.0));
  EXPECT_EQ(ok("distance_to", {"ворота"}), Value(2.5));
  EXPECT_EQ(ok("distance_to", {"стена"}), Value());
  EXPECT_EQ(ok("distance_to", {"мишень 0"}), Value());
  // Tick 200 is 70 ticks past the launch at 130, and the answer is clamped to 0.
  api.view.shared.tick = 200;  // past the launch: never negative
  EXPECT_EQ(ok("launch_in", {"площадка"}), Value(0.0));
}

// The colour "#ff0000" maps each byte to 0..1, giving (1, 0, 0). A blank text removes its slot
// instead of storing it.
TEST_F(Client, ScreenTextsKeepTheirSlotColourAndFirst120Characters) {
  ok("show", {"top", repeated("ж", 130), "#ff0000"});
  ASSERT_TRUE(api.texts.contains("top"));
  EXPECT_EQ(api.texts["top"].text, repeated("ж", 120));
  EXPECT_EQ(api.texts["top"].color, (Vec3{1, 0, 0}));
  ok("show", {"bottom", "внизу", 5.0});  // a colour that is not a text counts as absent
  EXPECT_EQ(api.texts["bottom"].color, (Vec3{1, 1, 1}));
  ok("show", {"top", " \t"});
  EXPECT_FALSE(api.texts.contains("top"));
  ok("show", {"center", "x"});
  // Only the kept 120 characters are judged blank.
  ok("show", {"center", std::string(120, ' ') + "поздно"});
  EXPECT_FALSE(api.texts.contains("center"));
}

// Thirty-three objects are made so that one is left over once the 32 labels are in place.
TEST_F(Client, LabelsAreLimitedTo32ObjectsAnd60Characters) {
  for (int n = 0; n < 33; ++n) api.view.shared.objects()["o" + std::to_string(n)] = scripting::ObjectView{};
  for (int n = 0; n < 32; ++n) ok("label", {"o" + std::to_string(n), "метка"});
  EXPECT_EQ(call("label", {"o32", "x"}).error(), "too many labels, the limit is 32");
  // Relabelling an object that already has a label does not count against the limit, and the 70
  // characters are cut to 60.
  ok("label", {"o5", repeated("щ", 70)});
  EXPECT_EQ(api.labels["o5"], repeated("щ", 60));
  ok("label", {"o5", "  "});
  EXPECT_FALSE(api.labels.contains("o5"));
  // Clearing the label of o5 freed one place, so o32 now fits and the count is back to 32.
  ok("label", {"o32", "теперь есть место"});
  EXPECT_EQ(api.labels.size(), 32U);
}

// Six buttons fill the limit. Relabelling "c" keeps it at index 2, with the text cut to 40
// characters, while an empty text removes "b" and the new "g" is appended at the end.
TEST_F(Client, ButtonsKeepTheirPlaceAndTheirLimit) {
  for (const char* id : {"a", "b", "c", "d", "e", "f"}) ok("button", {id, id});
  EXPECT_EQ(call("button", {"g", "x"}).error(), "too many buttons, the limit is 6");
  ok("button", {"c", repeated("ы", 50)});
  EXPECT_EQ(api.buttons[2], (std::pair<std::string, std::string>{"c", repeated("ы", 40)}));
  ok("button", {"b", ""});
  ok("button", {"g", "новая"});
  std::vector<std::string> ids;
  for (const auto& button : api.buttons) ids.push_back(button.first);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "d", "e", "f", "g"}));
  ok("button", {repeated("я", 32), ""});  // an id of 32 characters is fine; removing nothing is no error
}

// Five valid sends are made: the first four are kept and the fifth is dropped without an error.
// The loop's n = 1 call, with the number 3, lands at index 3.
TEST_F(Client, SendsAreCheckedAgainstTheDeclarationAndFourAreKept) {
  ok("send", {"buy", 1.0, "шлем"});
  ok("send", {"cheer"});
  for (int n = 0; n < 3; ++n) ok("send", {"buy", static_cast<double>(n + 2), "x"});
  ASSERT_EQ(api.sends.size(), 4U);  // the fifth went without an error
  EXPECT_EQ(api.sends[0], (Send{"buy", {Scalar::number(1), Scalar::text("шлем")}}));
  EXPECT_EQ(api.sends[1], (Send{"cheer", {}}));
  EXPECT_EQ(api.sends[3].second[0], Scalar::number(3));
}

// Defaults, traced: shake with no argument or a non-number is 0.5; highlight with nil is off, but
// missing or any other value is on; the third camera defaults to distance 9 and the top camera to
// height 16; flash defaults to white.
TEST_F(Client, EffectsCarryTheirDefaultsAndSixteenAreQueued) {
  ok("shake");
  ok("shake", {"strong"});
  ok("shake", {0.0});
  ok("shake", {1.0});
  ok("highlight", {"стена", Nil{}});
  ok("highlight", {"стена"});
  ok("highlight", {"стена", "yes"});
  ok("camera", {"third"});
  ok("camera", {"top"});
  ok("camera", {"top", 40.0});
  ok("camera", {"fixed", Vector{1, 10000, -3}});
  ok("controls", {"cursor"});
  ok("flash", {"ворота"});
  ok("play_sound", {"tick"});
  using E = ClientEffect;
  const std::vector<ClientEffect> expected = {
      {E::Shake{0.5F}}, {E::Shake{0.5F}}, {E::Shake{0.0F}}, {E::Shake{1.0F}},
      {E::Highlight{"стена", false}}, {E::Highlight{"стена", true}}, {E::Highlight{"стена", true}},
      {E::Camera{{CameraMode::Third{9}}}}, {E::Camera{{CameraMode::Top{16}}}}, {E::Camera{{CameraMode::Top{40}}}},
      {E::Camera{{CameraMode::Fixed{{1, 10000, -3}}}}}, {E::Controls{true}}, {E::Flash{"ворота", {1, 1, 1}}},
      {E::Sound{"tick"}}};
  EXPECT_EQ(api.effects, expected);
  // Fourteen effects are queued above, so two of these clicks fill the queue to 16 and the last
  // three are dropped, each call still succeeding.
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(call("play_sound", {"click"}));
  EXPECT_EQ(api.effects.size(), 16U);  // the 17th was dropped, the call still answered
  EXPECT_EQ(api.effects.back(), (ClientEffect{E::Sound{"click"}}));
}

}  // namespace
}  // namespace vexa_sim::client_scripts
