// The debug text of an event: its handler name, then each field in declaration
// order, for logs and test failure messages.

#include "vexa_sim/game/game_event.hpp"

#include <fmt/format.h>

#include <tuple>

namespace vexa_sim::game {
namespace {

using namespace events;

// Every overload starts with a space, so describe's line is the name followed by space-separated
// fields. Players print as bare numbers and NetIds as "#id".
void append(std::string& text, PlayerId player) { text += fmt::format(" {}", player.value); }
void append(std::string& text, NetId object) { text += fmt::format(" #{}", object.value); }
void append(std::string& text, const std::string& value) { text += ' ' + value; }
void append(std::string& text, bool value) { text += value ? " true" : " false"; }
void append(std::string& text, std::uint32_t value) { text += fmt::format(" {}", value); }
void append(std::string& text, std::uint8_t value) { text += fmt::format(" {}", value); }
void append(std::string& text, float value) { text += fmt::format(" {}", value); }
void append(std::string& text, vexa_core::Vec3 value) { text += fmt::format(" ({}, {}, {})", value.x, value.y, value.z); }
// A script owner prints as its index, or "-" when there is none.
void append(std::string& text, const std::optional<std::size_t>& value) {
  text += value ? fmt::format(" {}", *value) : std::string(" -");
}
// A PlayerLeave prints the earlier player's name, or "-" when the shared info is null.
void append(std::string& text, const std::shared_ptr<const PlayerInfo>& info) {
  text += info ? ' ' + info->name : std::string(" -");
}
// Ids are joined by commas without spaces, so players 0 and 1 give " 0,1"; an empty list gives "
// -".
void append(std::string& text, const std::vector<PlayerId>& players) {
  if (players.empty()) {
    text += " -";
    return;
  }
  text += ' ';
  for (std::size_t i = 0; i < players.size(); ++i) text += fmt::format("{}{}", i == 0 ? "" : ",", players[i].value);
}
// Each scalar is written after its own space, with string alternatives in double quotes and every
// other alternative formatted by fmt. An empty list adds nothing, so an Action without arguments
// ends at its action name.
void append(std::string& text, const std::vector<vexa_core::world::Scalar>& values) {
  for (const vexa_core::world::Scalar& value : values) {
    std::visit(
        [&](const auto& content) {
          if constexpr (std::is_same_v<std::decay_t<decltype(content)>, std::string>) {
            text += fmt::format(" \"{}\"", content);
          } else {
            text += fmt::format(" {}", content);
          }
        },
        value.value);
  }
}

// Each event's fields in declaration order.
auto fields(const PlayerJoin& e) { return std::tie(e.player, e.name); }
// Each overload ties references to the event's fields, so the tuple lives only as long as the
// event it is read from, as in describe.
auto fields(const PlayerLeave& e) { return std::tie(e.player, e.info); }
auto fields(const Touch& e) { return std::tie(e.object, e.player); }
auto fields(const Collected& e) { return std::tie(e.player, e.object); }
auto fields(const Activated& e) { return std::tie(e.object, e.on); }
auto fields(const Plate& e) { return std::tie(e.plate, e.count, e.required); }
auto fields(const Use& e) { return std::tie(e.object, e.player); }
auto fields(const Timer& e) { return std::tie(e.name, e.owner); }
auto fields(const Pickup& e) { return std::tie(e.player, e.kind, e.count); }
auto fields(const UseItem& e) { return std::tie(e.player, e.kind, e.target, e.charge); }
auto fields(const Drop& e) { return std::tie(e.player, e.kind, e.count); }
auto fields(const ObjectEnter& e) { return std::tie(e.zone, e.object); }
auto fields(const ObjectLeave& e) { return std::tie(e.zone, e.object); }
auto fields(const Enter& e) { return std::tie(e.player, e.zone); }
auto fields(const Leave& e) { return std::tie(e.player, e.zone); }
auto fields(const PlayerTouch& e) { return std::tie(e.a, e.b); }
auto fields(const Hit& e) { return std::tie(e.object, e.player); }
auto fields(const EnterVehicle& e) { return std::tie(e.player, e.vehicle, e.seat); }
auto fields(const LeaveVehicle& e) { return std::tie(e.player, e.vehicle); }
auto fields(const RunOver& e) { return std::tie(e.vehicle, e.player); }
auto fields(const Body& e) { return std::tie(e.player, e.body); }
auto fields(const EnterLiquid& e) { return std::tie(e.player, e.volume); }
auto fields(const LeaveLiquid& e) { return std::tie(e.player, e.volume); }
auto fields(const Drowning& e) { return std::tie(e.player, e.volume); }
auto fields(const Hurt& e) { return std::tie(e.player, e.source); }
auto fields(const Health& e) { return std::tie(e.player, e.health, e.cause); }
auto fields(const Died& e) { return std::tie(e.player, e.cause); }
auto fields(const Respawn& e) { return std::tie(e.player); }
// RoundStart has no fields, so it prints as its handler name alone.
auto fields(const RoundStart&) { return std::tuple<>(); }
auto fields(const RoundEnd& e) { return std::tie(e.reason); }
auto fields(const Action& e) { return std::tie(e.player, e.action, e.arguments); }
auto fields(const Announce& e) { return std::tie(e.text); }
auto fields(const MatchStart& e) { return std::tie(e.match, e.arena, e.players); }
auto fields(const MatchEnd& e) { return std::tie(e.match, e.arena, e.reason); }
auto fields(const LaunchFull& e) { return std::tie(e.zone, e.overflow); }

}  // namespace

// Announce's handler name is empty, so "announce" is written in its place. For every other event
// the line starts with its handler name; RoundEnd{"time"}, for example, gives "on_round_end time".
std::string describe(const GameEvent& event) {
  std::string text(std::holds_alternative<Announce>(event) ? "announce" : handler_name(event));
  std::visit(
      [&](const auto& alternative) {
        // The fold calls append once per field, left to right. Overload resolution picks the
        // append for each field's type, so a field type with no matching overload does not
        // compile.
        std::apply([&](const auto&... field) { (append(text, field), ...); }, fields(alternative));
      },
      event);
  return text;
}

}  // namespace vexa_sim::game
