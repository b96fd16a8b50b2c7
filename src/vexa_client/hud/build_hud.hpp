#pragma once
// Building the per-frame HUD model (hud.hpp) from what the game view holds:
// its simulation, the own player's state and the player states of the newest
// snapshot, the characters the frame draws, announcements, screen texts, the own
// inventory and the client scripts' outputs.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vexa_client/game/world_visuals.hpp"
#include "vexa_client/hud/hud.hpp"
#include "vexa_core/time/fixed_step.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scope.hpp"

namespace vexa_net {
struct PlayerState;
}
namespace vexa_sim {
class Simulation;
}

namespace vexa_client::game {

// How long an announcement stays fully visible (6 s), and how long it then
// fades (1 s), in ticks. The game view drops it once its lifetime, both
// together, has passed.
inline constexpr double announcement_shown_ticks = 6.0 * vexa_core::time::ticks_per_second;
inline constexpr double announcement_fade_ticks = 1.0 * vexa_core::time::ticks_per_second;
inline constexpr double announcement_lifetime_ticks = announcement_shown_ticks + announcement_fade_ticks;
// Only the newest announcements are shown, and only these are kept.
inline constexpr std::size_t shown_announcements = 4;
// The roster keeps the first rows of the own area in its order: more than a
// scoreboard shows on any window (the rest would be laid out below its edge,
// every frame, however many players a server sends).
inline constexpr std::size_t max_roster_rows = 256;
// Name tags float this far above the character's first drawn piece.
inline constexpr float name_tag_lift = 1.25F;
// Script labels float this far above the top of their object.
inline constexpr float script_label_lift = 0.35F;

// What the HUD model reads of the game view this frame.
struct HudSource {
  const vexa_sim::Simulation& simulation;
  bool offline = true;  // the local authoritative simulation; otherwise a mirror
  bool online = false;  // connected: other players get name tags
  std::optional<PlayerId> own_id;
  // The server's newest state of the own player, as the game view holds it;
  // none offline. The own scope follows `own_scope` (game/own_scope.hpp).
  const vexa_net::PlayerState* own_state = nullptr;
  std::span<const vexa_net::PlayerState> players;                   // the newest snapshot's player states
  double clock = 0.0;                                               // ticks
  const std::deque<std::pair<double, std::string>>* announcements = nullptr;  // (clock when added, text), oldest first
  const std::map<std::string, vexa_sim::client_scripts::ScreenText>* screen_texts = nullptr;  // by slot
  std::optional<std::string_view> prompt;                           // nearest use prompt
  std::span<const std::pair<std::string, std::uint32_t>> inventory;  // own inventory
  std::optional<std::size_t> selected;
  std::span<const std::pair<std::string, std::string>> buttons;      // client-script buttons
  std::span<const DrawnCharacter> characters;  // the characters this frame draws, by NetId: name tags online
  // The client scripts' screen texts and labels, added as `add_script_outputs`
  // adds them, for the own player's scope.
  const std::map<std::string, vexa_sim::client_scripts::ScreenText>* script_texts = nullptr;  // by slot
  const std::map<std::string, std::string>* script_labels = nullptr;                           // by object name
  // Where labelled objects' names are spelled behind the instance's prefix;
  // a caller that keeps it between frames spares the allocation.
  std::string* name_scratch = nullptr;
};

// Fills `hud` anew. Its lists and texts are reused in place, so that a steady
// frame allocates nothing.
void build_hud(const HudSource& source, Hud& hud);
Hud build_hud(const HudSource& source);

// Adds the client scripts' screen texts (a slot the game view already has
// keeps its own) and their labels on known objects, then orders the texts top,
// center, bottom with unknown slots first. Scripts name objects as their own
// arena instance sees them, so a label is looked up behind the instance's
// prefix first.
void add_script_outputs(Hud& hud, const vexa_sim::Simulation& simulation, vexa_core::world::Scope own_scope,
                        std::span<const std::pair<std::string, vexa_sim::client_scripts::ScreenText>> texts,
                        std::span<const std::pair<std::string, std::string>> labels);

}  // namespace vexa_client::game
