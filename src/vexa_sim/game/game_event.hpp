#pragma once
// What the simulation tells the server scripts: one variant per event, in tag
// order (the tag is the variant index). Each is queued with the scope it
// concerns (GameRuntime::events) and delivered to the handler of its name.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_sim/game/player_info.hpp"

namespace vexa_sim::game {

namespace events {
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;

struct PlayerJoin { PlayerId player; std::string name; };
// The player's data as it was before the move; shared so that events stay copyable.
struct PlayerLeave { PlayerId player; std::shared_ptr<const PlayerInfo> info; };
struct Touch { NetId object; PlayerId player; };
struct Collected { PlayerId player; std::string object; };
struct Activated { std::string object; bool on = false; };
struct Plate { std::string plate; std::uint32_t count = 0; std::uint32_t required = 0; };
struct Use { NetId object; PlayerId player; };
struct Timer { std::string name; std::optional<std::size_t> owner; };
struct Pickup { PlayerId player; std::string kind; std::uint32_t count = 0; };
struct UseItem { PlayerId player; std::string kind; vexa_core::Vec3 target; float charge = 0.0F; };
struct Drop { PlayerId player; std::string kind; std::uint32_t count = 0; };
struct ObjectEnter { std::string zone; std::string object; };
struct ObjectLeave { std::string zone; std::string object; };
struct Enter { PlayerId player; std::string zone; };
struct Leave { PlayerId player; std::string zone; };
struct PlayerTouch { PlayerId a; PlayerId b; };
struct Hit { std::string object; PlayerId player; };
struct EnterVehicle { PlayerId player; std::string vehicle; std::uint8_t seat = 0; };
struct LeaveVehicle { PlayerId player; std::string vehicle; };
struct RunOver { std::string vehicle; PlayerId player; };
struct Body { PlayerId player; std::string body; };
struct EnterLiquid { PlayerId player; std::string volume; };
struct LeaveLiquid { PlayerId player; std::string volume; };
struct Drowning { PlayerId player; std::string volume; };
struct Hurt { PlayerId player; std::string source; };
struct Health { PlayerId player; float health = 0.0F; std::string cause; };
struct Died { PlayerId player; std::string cause; };
struct Respawn { PlayerId player; };
struct RoundStart {};
struct RoundEnd { std::string reason; };
struct Action { PlayerId player; std::string action; std::vector<vexa_core::world::Scalar> arguments; };
// Shown to the players of the scope; no script handles it.
struct Announce { std::string text; };
struct MatchStart { std::uint32_t match = 0; std::string arena; std::vector<PlayerId> players; };
struct MatchEnd { std::uint32_t match = 0; std::string arena; std::string reason; };
struct LaunchFull { std::string zone; std::vector<PlayerId> overflow; };
}  // namespace events

using GameEvent =
    std::variant<events::PlayerJoin, events::PlayerLeave, events::Touch, events::Collected, events::Activated,
                 events::Plate, events::Use, events::Timer, events::Pickup, events::UseItem, events::Drop,
                 events::ObjectEnter, events::ObjectLeave, events::Enter, events::Leave, events::PlayerTouch,
                 events::Hit, events::EnterVehicle, events::LeaveVehicle, events::RunOver, events::Body,
                 events::EnterLiquid, events::LeaveLiquid, events::Drowning, events::Hurt, events::Health,
                 events::Died, events::Respawn, events::RoundStart, events::RoundEnd, events::Action,
                 events::Announce, events::MatchStart, events::MatchEnd, events::LaunchFull>;

inline constexpr std::size_t game_event_count = std::variant_size_v<GameEvent>;

// The script callback of each tag; Announce has none (empty). Use reaches
// "on_use" of the used object's own script, and the area's script as well
// through used_handler_name.
inline constexpr std::string_view used_handler_name = "on_used";
inline constexpr std::array<std::string_view, game_event_count> event_handler_names{
    "on_player_join", "on_player_leave", "on_touch",         "on_collected",     "on_activated",
    "on_plate",       "on_use",          "on_timer",         "on_pickup",        "on_use_item",
    "on_drop",        "on_object_enter", "on_object_leave",  "on_enter",         "on_leave",
    "on_player_touch", "on_hit",         "on_enter_vehicle", "on_leave_vehicle", "on_run_over",
    "on_body",        "on_enter_liquid", "on_leave_liquid",  "on_drowning",      "on_hurt",
    "on_health",      "on_died",         "on_respawn",       "on_round_start",   "on_round_end",
    "on_action",      "",                "on_match_start",   "on_match_end",     "on_launch_full"};

inline std::uint8_t event_tag(const GameEvent& event) { return static_cast<std::uint8_t>(event.index()); }
inline std::string_view handler_name(const GameEvent& event) { return event_handler_names[event.index()]; }

// The event as one line for logs and tests: the handler name ("announce" for
// Announce), then every field in declaration order, players and counts as
// numbers, objects as #id, texts as they are, a player list comma-joined
// ("-" for nothing):
// "on_match_start 1 поле 0,1".
std::string describe(const GameEvent& event);

struct ScopedEvent {
  vexa_core::world::Scope scope;
  GameEvent event;
};

}  // namespace vexa_sim::game
