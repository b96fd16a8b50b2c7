#pragma once
// The per-frame HUD model: everything the head-up display shows, condensed by
// the game view into one plain record that owns its texts and lists. Built by
// build_hud (build_hud.hpp), drawn by vexa_client::hud::draw (draw.hpp) and
// dropped afterwards. The record is the game view's product, so it keeps the
// game view's namespace; it lives here beside the code that builds and draws it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/round_phase.hpp"
#include "vexa_sim/client_scripts/client_view.hpp"

namespace vexa_client::game {

// A copy of a team's state in the own area.
struct HudTeam {
  std::string name;
  vexa_core::Rgb colour;  // linear
  std::int32_t score = 0;
  friend bool operator==(const HudTeam&, const HudTeam&) = default;
};

struct HudPlayer {
  std::optional<std::size_t> team;  // index into the area's teams
  std::string name;
  std::int32_t score = 0;
  bool me = false;
  bool present = true;
  friend bool operator==(const HudPlayer&, const HudPlayer&) = default;
};

// A running match, seen from outside it.
struct HudMatch {
  std::string name;  // empty when the area has none
  std::uint64_t players = 0;
  vexa_core::world::RoundPhase phase = vexa_core::world::RoundPhase::Waiting;
  friend bool operator==(const HudMatch&, const HudMatch&) = default;
};

// A text floating in the world: another player's name tag or a script's label.
struct WorldLabel {
  std::string text;
  std::optional<vexa_core::Rgb> colour;  // linear
  vexa_core::Vec3 position;              // world metres
  bool name_tag = false;
  friend bool operator==(const WorldLabel&, const WorldLabel&) = default;
};

struct Hud {
  std::optional<std::size_t> selected;
  std::vector<HudTeam> teams;
  std::vector<HudPlayer> roster;
  std::vector<std::pair<std::string, float>> announcements;  // (text, alpha), oldest first, at most four
  std::vector<std::pair<std::string, vexa_sim::client_scripts::ScreenText>> texts;  // top, center, bottom
  std::vector<WorldLabel> labels;                          // name tags, then script labels
  std::vector<std::pair<std::string, std::uint32_t>> inventory;
  std::vector<std::pair<std::string, std::string>> buttons;  // (identifier, caption)
  std::vector<HudMatch> matches;
  std::optional<std::string> prompt;
  std::optional<std::string> missing;  // the item kind the held item needs and the inventory lacks
  std::uint64_t slots = 0;
  std::optional<std::pair<float, float>> breath;  // (left, maximum) seconds
  std::optional<std::pair<float, float>> health;  // (current, maximum)
  bool hold_release = true;
  bool in_arena = false;
  friend bool operator==(const Hud&, const Hud&) = default;
};

}  // namespace vexa_client::game
