// A client-side script in the style of the built-in game's HUD, run through the
// whole chain (front end, sandbox, libraries, host API): every frame it rebuilds
// its lines from the game state that the API answers.

#include <gtest/gtest.h>

#include <map>

#include "vexa_script/host/script_host.hpp"

namespace vexa_script {
namespace {

// Host functions are reached by their index in the functions() list. 0 is state, 1 is time_left, 2
// is show, 3 is play_sound and 4 is round_phase; any other index answers players. The test sets
// the public fields before each frame and reads shown and sounds afterwards.
struct HudApi : HostApi {
  // Values the script reads through state(name); a key that is not present answers the nil
  // helper's value.
  std::map<std::string, Value> state;
  double time_left = 0;
  // Last text given to show for each slot name; a later call for the same slot overwrites it.
  std::map<std::string, std::string> shown;
  std::vector<std::string> sounds;

  // The order of these names fixes the index that call receives for each function.
  std::vector<std::string> functions() const override {
    return {"state", "time_left", "show", "play_sound", "round_phase", "players"};
  }
  std::expected<Value, std::string> call(uint32_t index, std::span<const Value> arguments) override {
    // Builds a default-constructed Value. state and time_left answer it where the script tests for
    // nil; show and play_sound answer it as a result that nothing reads.
    auto nil = [] { return std::expected<Value, std::string>(std::in_place); };
    switch (index) {
      case 0: {
        // Only state checks its argument. show and play_sound dereference text() unchecked, so the
        // script must pass them strings.
        if (arguments.empty() || !arguments[0].text()) return std::unexpected(std::string("invalid argument #1"));
        const auto found = state.find(*arguments[0].text());
        return found == state.end() ? nil() : std::expected<Value, std::string>(found->second);
      }
      case 1:
        // A time_left of 0 or less answers nil. The script's `if time_left()` then drops the
        // timer, and `time_left() or 0` yields 0.
        return time_left > 0 ? std::expected<Value, std::string>(time_left) : nil();
      case 2:
        shown[*arguments[0].text()] = *arguments[1].text();
        return nil();
      case 3:
        sounds.push_back(*arguments[0].text());
        return nil();
      case 4:
        // The phase is always "countdown", so every frame computes a tick and may play a sound.
        return std::expected<Value, std::string>(std::in_place, "countdown");
      default:
        // Ids 3, 7 and 12; the script skips even ids, so the bottom line starts "3,7".
        return std::expected<Value, std::string>(std::in_place, List{3.0, 7.0, 12.0});
    }
  }
};

constexpr const char* hud_source = R"(
local last_tick: number? = nil
local COLORS = table.freeze({ gold = "#ffd94d", green = "#73ff8c" })

local function clock(seconds: number): string
  local whole = math.max(0, math.floor(seconds))
  return string.format("%d:%02d", whole // 60, whole % 60)
end

function on_update()
  local left = state("left")
  local timer = if time_left() then "   " .. clock(time_left()) else ""
  local tick = if round_phase() == "countdown" then math.ceil(time_left() or 0) else nil
  if tick and tick ~= last_tick then play_sound("tick") end
  last_tick = tick
  if left and left > 0 then
    show("top", `Осталось кубиков: {left}{timer}`)
  else
    show("top", "Кубики собраны. Вдвоём на жёлтую плиту!" .. timer)
  end
  local ids = {}
  for _, id in players() do
    if id % 2 == 0 then continue end
    ids[#ids + 1] = tostring(id)
  end
  local colours = 0
  for name, colour in COLORS do colours += #colour end
  show("bottom", table.concat(ids, ",") .. " " .. colours)
  local winner = state("winner")
  local bee = string.match(winner or "", "^пчела (%d+)$")
  show("center", if bee then `пчела {tonumber(bee) + 1}` else "")
end
)";

// Three frames run against one loaded chunk, so last_tick carries over between on_update calls.
TEST(HudScenario, FramesFollowTheGameState) {
  auto created = ScriptHost::create(default_step_limit, default_memory_limit, HudApi{});
  ASSERT_TRUE(created);
  ScriptHost& host = *created;
  HudApi& api = *host.api<HudApi>();
  // Loading runs the chunk's top level, which defines on_update and sets last_tick to nil.
  const auto chunk = host.load("collect-hud.luau", hud_source);
  ASSERT_TRUE(chunk) << chunk.error().message();

  // Frame one: 125.4 seconds floors to 125, which is 2:05. The tick ceils to 126 and differs from
  // nil, so one sound plays. The bottom line is "3,7" plus the lengths of both colour strings, 7 +
  // 7 = 14.
  api.state["left"] = 12.0;
  api.time_left = 125.4;
  ASSERT_EQ(host.call_event(*chunk, "on_update", {}), true);
  EXPECT_EQ(api.shown["top"], "Осталось кубиков: 12   2:05");
  EXPECT_EQ(api.shown["bottom"], "3,7 14");
  EXPECT_EQ(api.shown["center"], "");

  // Frame two: left is 0, so the collected message is shown without a timer because time_left
  // answers nil. The tick becomes ceil(0) = 0, which is new, giving a second sound. "пчела 41"
  // matches the pattern and is shown as 42.
  api.state["left"] = 0.0;
  api.state["winner"] = "пчела 41";
  api.time_left = 0;
  ASSERT_EQ(host.call_event(*chunk, "on_update", {}), true);
  EXPECT_EQ(api.shown["top"], "Кубики собраны. Вдвоём на жёлтую плиту!");
  EXPECT_EQ(api.shown["center"], "пчела 42");
  // One tick sound per new countdown number: 126 first, then 0.
  EXPECT_EQ(api.sounds, (std::vector<std::string>{"tick", "tick"}));
  // Frame three has the same state; the tick stays 0, equal to last_tick, so no sound is added.
  ASSERT_EQ(host.call_event(*chunk, "on_update", {}), true);
  EXPECT_EQ(api.sounds.size(), 2u);
}

}  // namespace
}  // namespace vexa_script
