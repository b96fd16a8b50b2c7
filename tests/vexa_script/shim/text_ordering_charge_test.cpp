// What ordering two texts costs under the game's limits: the bytes compared up
// to the first difference, a step per 64, the same text nothing; the operators
// (interpreted or compiled) and table.sort's own comparison alike. Each row
// that finishes sits beside one whose texts differ late and so must pay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "../host/script_harness.hpp"
#include "logger_capture.hpp"

namespace vexa_script {
namespace {

// Runs a chunk as written under the game's limits: what it printed, or "step limit".
std::string printed_under_game_limits(const std::string& source) {
  testing::Harness harness;
  // The machine logs each printed line under "vexa_script::print".
  vexa_test::LoggerCapture printed("vexa_script::print", spdlog::level::debug);
  const auto chunk = harness.host->load("snippet", source);
  if (!chunk) {
    return chunk.error().kind == ScriptError::Kind::StepLimit ? "step limit" : "error: " + chunk.error().message();
  }
  std::string text;
  for (const std::string& line : printed.lines()) text += (text.empty() ? "" : "; ") + line;
  return text;
}

// Two 3 MB texts that agree on their first `equal` bytes, compared 1,000 times
// with operands alternating (so the compiler cannot hoist the comparison).
std::string alternating_after(int equal) {
  const std::string rest = std::to_string(2999999 - equal);
  return "local a = string.rep('z', " + std::to_string(equal) + ") .. 'a' .. string.rep('z', " + rest + ") " +
         "local b = string.rep('z', " + std::to_string(equal) + ") .. 'b' .. string.rep('z', " + rest + ") " +
         "local T, n = {a, b}, 0 for i = 1, 1000 do if T[1 + i % 2] < T[2 - i % 2] then n += 1 end end print(n)";
}

// 100 texts of 70,000 bytes that differ only in their first (or last) three
// bytes, sorted by `sort`; prints the first three bytes at three places.
std::string sorting(const char* texts, const char* sort) {
  return std::string("local tail, t = string.rep('z', 69997), {} for i = 1, 100 do ") + texts + " end " + sort +
         " print(t[1]:sub(1, 3), t[50]:sub(1, 3), t[100]:sub(1, 3))";
}

constexpr const char* differ_first = "t[i] = string.format('%03d', i * 37 % 100) .. tail";
constexpr const char* differ_last = "t[i] = tail .. string.format('%03d', i * 37 % 100)";
constexpr const char* with_order = "table.sort(t, function(a, b) return a < b end)";
constexpr const char* without_order = "table.sort(t)";

TEST(TextOrderingCharge, TextsPayForTheBytesUpToTheirFirstDifference) {
  const struct {
    const char* name;
    std::string source;
    std::string printed;
  } cases[] = {
      {"3 MB texts differing at their first byte",
       R"(local a = "a" .. string.rep("z", 2999999)
local b = "b" .. string.rep("z", 2999999)
local T, n = {a, b}, 0
for i = 1, 1000 do if T[1 + i % 2] < T[2 - i % 2] then n += 1 end end
print(n))",
       "500"},
      // 100 steps a comparison: 100,000 of the 200,000.
      {"3 MB texts differing after 6,400 bytes", alternating_after(6400), "500"},
      // 1,000 steps a comparison.
      {"3 MB texts differing after 64,000 bytes", alternating_after(64000), "step limit"},
      {"3 MB texts differing at their last byte", alternating_after(2999999), "step limit"},
      {"sorting texts differing early with an order", sorting(differ_first, with_order), "000\t049\t099"},
      {"sorting texts differing early", sorting(differ_first, without_order), "000\t049\t099"},
      {"sorting texts differing late with an order", sorting(differ_last, with_order), "step limit"},
      {"sorting texts differing late", sorting(differ_last, without_order), "step limit"},
      {"sorting copies of one 1 MB text",
       R"(local t = table.create(100, string.rep("a", 1000000))
print(pcall(table.sort, t))
print("after", #t))",
       "true; after\t100"},
      // Two different texts: the sort pays, and pcall passes the step error on.
      {"sorting two 1 MB texts differing at their last byte",
       "local a, b = string.rep('a', 1000000), string.rep('a', 999999) .. 'b' local t = {} "
       "for i = 1, 100 do t[i] = i % 2 == 0 and a or b end print(pcall(table.sort, t)) print('after', #t)",
       "step limit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printed_under_game_limits(c.source), c.printed) << c.name;
  }
}

// The charge at its edges, counted by hand: ordering two texts pays a step per
// 64 bytes compared up to and including the first that differs, none while
// fewer than 64 are compared or either text is 64 bytes or shorter; a text
// that is the start of the other compares all its bytes. A run (interpreted:
// called once) orders the two three times, each ordering checking the budget
// as it pays: it passes with three times the charge and stops with one fewer.
// With no charge, the run's own two steps (entry and return) must do: a step
// an ordering would stop the third.
TEST(TextOrderingCharge, EachOrderingPaysAStepPer64BytesUpToTheFirstDifference) {
  const struct {
    uint32_t length;
    uint32_t at;  // where the texts differ, from 0; at == length: b is a with one more byte
    uint64_t steps;
  } cases[] = {{200, 0, 0},           {200, 62, 0},         {200, 63, 1},         {200, 64, 1},
               {200, 126, 1},         {200, 127, 2},        {200, 199, 3},        {65, 64, 1},
               {64, 63, 0},           {64, 64, 0},          {65, 65, 1},          {200, 200, 3},
               {70000, 65534, 1023},  {70000, 65535, 1024}, {70000, 65536, 1024}, {140000, 131071, 2048},
               {131072, 131072, 2048}};
  const auto run_under = [](uint64_t step_limit, const std::vector<Value>& texts) {
    testing::Harness harness(step_limit);
    const auto chunk =
        harness.host->load("charge", "function run(a, b) local x = a < b local y = b < a local z = a <= b end");
    if (!chunk) return std::expected<bool, ScriptError>(std::unexpected(chunk.error()));
    return harness.host->call_event(*chunk, "run", texts);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + ", differing at " + std::to_string(c.at));
    const std::string a(c.length, 'a');
    std::string b = c.at == c.length ? a + 'a' : a;
    if (c.at < c.length) b[c.at] = 'b';
    const std::vector<Value> texts{Value(a), Value(b)};
    const uint64_t enough = std::max<uint64_t>(3 * c.steps, 2);
    EXPECT_TRUE(run_under(enough, texts).value_or(false));
    if (c.steps > 0) {
      EXPECT_EQ(run_under(enough - 1, texts), std::unexpected(ScriptError::steps(enough - 1)));
    }
  }
}

// The answers do not change with the charge: texts that differ at either side
// of a sixteen-byte lane, of 64 bytes and of a 64 KiB block, within the
// 128-byte rounds of the wide scan, by zero and high
// bytes, or one the start of the other, order as their bytes do (unsigned),
// in the interpreter and in compiled code, through the four operators and
// table.sort's own comparison.
TEST(TextOrderingCharge, TextsOrderAsTheirBytesWhereverTheyDiffer) {
  struct Pair {
    uint32_t length;
    uint32_t at;  // where `a` has byte_a and `b` has byte_b; at == length: b is a with a zero byte added
    int byte_a;
    int byte_b;
  };
  std::vector<Pair> pairs;
  for (const uint32_t length : {15u, 16u, 17u, 64u, 65u, 82u, 1000u, 65535u, 65536u, 65537u, 70000u}) {
    for (const uint32_t at : {0u, 15u, 16u, 63u, 64u, 100u, 500u, 65535u, 65536u, length - 1, length}) {
      if (at > length) continue;
      if (at == length) {
        pairs.push_back({length, at, 0, 0});
        continue;
      }
      pairs.push_back({length, at, 0, 255});
      pairs.push_back({length, at, 255, 0});
      pairs.push_back({length, at, 'b', 'a'});
    }
  }
  const auto make = [](const Pair& pair, int byte) {
    std::string text(pair.length, 'a');
    if (pair.at < pair.length) text[pair.at] = static_cast<char>(byte);
    return text;
  };
  testing::Harness harness(1'000'000'000);
  // `first` is the interpreter's: the compiler leaves a function that makes a
  // closure to it. The loop runs hot, compiled after its first calls.
  const std::string program =
      "function compare(length, at, byte_a, byte_b) "
      "  local function make(byte) "
      "    if at == length then return string.rep('a', length) end "
      "    return string.rep('a', at) .. string.char(byte) .. string.rep('a', length - at - 1) end "
      "  local a = make(byte_a) local b = at == length and a .. '\\0' or make(byte_b) "
      "  local first = (a < b and 't' or 'f') .. (a <= b and 't' or 'f') .. (a > b and 't' or 'f') .. "
      "                (a >= b and 't' or 'f') "
      "  local same = true "
      "  for pass = 1, 100 do "
      "    local answer = (a < b and 't' or 'f') .. (a <= b and 't' or 'f') .. (a > b and 't' or 'f') .. "
      "                   (a >= b and 't' or 'f') "
      "    same = same and answer == first end "
      "  local t = {b, a} table.sort(t) "
      "  report(first, t[1] == a, same) end";
  const auto chunk = harness.host->load("orderings", program);
  ASSERT_TRUE(chunk) << chunk.error().message();
  for (const Pair& pair : pairs) {
    const std::string a = make(pair, pair.byte_a);
    const std::string b = pair.at == pair.length ? a + '\0' : make(pair, pair.byte_b);
    const int order = a.compare(b);  // unsigned bytes, then the shorter first
    const auto letter = [](bool holds) { return holds ? "t" : "f"; };
    const std::string expected = std::string(letter(order < 0)) + letter(order <= 0) + letter(order > 0) +
                                 letter(order >= 0) + " | " + (order < 0 ? "true" : "false") + " | true";
    harness.reports.clear();
    const Value arguments[] = {Value(static_cast<double>(pair.length)), Value(static_cast<double>(pair.at)),
                               Value(static_cast<double>(pair.byte_a)), Value(static_cast<double>(pair.byte_b))};
    ASSERT_TRUE(harness.host->call_event(*chunk, "compare", arguments));
    EXPECT_EQ(harness.joined(), expected)
        << "length " << pair.length << ", at " << pair.at << ", bytes " << pair.byte_a << "/" << pair.byte_b;
  }
}

}  // namespace
}  // namespace vexa_script
