// Matches: sending players from the lobby into an arena instance and back,
// own-world requests, and the list of running matches.

#include <algorithm>
#include <string>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/rules/texts.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

namespace texts = rules::texts;
using vexa_core::text::fill;

}  // namespace

// Scans the instances in index order and returns the first one of this arena that can take
// `players` more. An idle instance (no match) needs only `max_players >= players`. An instance
// with a match must also be open and fit its current occupants too. With max_players 8 and 5
// inside, 3 more fit (wanted 8) but 4 do not (wanted 9).
std::optional<std::uint32_t> Simulation::free_instance(std::string_view arena, std::size_t players) const {
  for (std::uint32_t index = 0; index < runtime.arenas.size(); ++index) {
    const game::Area& area = runtime.arenas[index];
    if (area.arena != arena) continue;
    // 64-bit sums: a u32 capacity never overflows against a player count.
    const std::uint64_t wanted =
        players + (area.match_id ? runtime.players_in(area.scope).size() : std::size_t{0});
    // An idle instance counts as free whatever its open flag says.
    if ((!area.match_id || area.open) && area.max_players >= wanted) return index;
  }
  return std::nullopt;
}

// An arena that the game declares own_world is placed in its own world even when an instance is
// free. Otherwise the first free instance is used, and if none is free the answer is Nowhere.
// Without a game definition, only instances are considered.
MatchPlace Simulation::match_place(std::string_view arena, std::size_t players) const {
  if (game) {
    const auto found = game->arenas.find(arena);
    if (found != game->arenas.end() && found->second.own_world) return match_places::OwnWorld{};
  }
  if (const auto instance = free_instance(arena, players)) return match_places::Copy{*instance};
  return match_places::Nowhere{};
}

// Either joins the open match already running in the instance or starts a fresh one there, then
// moves the players in. Returns the match id.
std::expected<std::uint32_t, std::string> Simulation::start_match(std::uint32_t instance,
                                                                  std::span<const PlayerId> players) {
  if (instance >= runtime.arenas.size()) {
    return std::unexpected(fill(texts::no_instance, {std::to_string(instance)}));
  }
  const Scope scope = Scope::arena(instance);
  std::uint32_t match = 0;
  // Whether a match id is present decides between joining and starting, and it also decides
  // whether MatchStart is emitted below.
  const bool joining = runtime.arenas[instance].match_id.has_value();
  if (joining) {
    const game::Area& area = runtime.arenas[instance];
    if (!area.open) return std::unexpected(std::string(texts::match_running));
    // The occupants already inside count against the capacity, just as in free_instance.
    if (area.max_players < std::uint64_t{players.size()} + runtime.players_in(scope).size()) {
      return std::unexpected(std::string(texts::match_full));
    }
    match = *area.match_id;
  } else {
    const std::uint32_t capacity = runtime.arenas[instance].max_players;
    if (capacity < players.size()) {
      return std::unexpected(fill(texts::too_many_players, {std::to_string(players.size()), std::to_string(capacity)}));
    }
    // Each fresh match takes the counter's next value. A joined match keeps the id it already had.
    match = ++runtime.next_match;
    // The instance is rebuilt with the next generation before the match id is set. The area is
    // then read again, so the id is written on the rebuilt area.
    build_area(Scope::arena(instance), runtime.arenas[instance].generation + 1);
    game::Area& area = runtime.arenas[instance];
    area.match_id = match;
    // A closed arena may overlap the lobby: bystanders standing in it go back
    // to their spawn rather than being shut in.
    if (area.closed && area.bounds) {
      // Only lobby players who are not among the entrants and whose position lies inside the
      // bounds are respawned. A player with no position is left alone.
      for (const PlayerId lobby_player : runtime.players_in(Scope::lobby())) {
        if (std::ranges::find(players, lobby_player) != players.end()) continue;
        const auto position = player_position(lobby_player);
        if (position && area.bounds->contains(*position)) respawn(lobby_player);
      }
    }
  }
  // All entrants use the instance's carry setting, which is read once before the moves.
  const game::Carry carry = runtime.arenas[instance].carry;
  for (const PlayerId player : players) enter_scope(player, scope, carry);
  // Only a fresh match is announced to the lobby. Players joining a running match raise no
  // MatchStart.
  if (!joining) {
    runtime.emit(Scope::lobby(), game::events::MatchStart{match, runtime.arenas[instance].arena.value_or(""),
                                                          std::vector<PlayerId>(players.begin(), players.end())});
  }
  return match;
}

// Does nothing without an area or a running match. Otherwise it sends every occupant back to the
// lobby with `reason` as their carried text. It then clears the match, deadline and timers, sets
// the phase to Playing and emits MatchEnd to the lobby.
void Simulation::finish_match(Scope scope, std::string_view reason) {
  game::Area* area = runtime.area(scope);
  if (area == nullptr || !area->match_id) return;
  const std::uint32_t match = *area->match_id;
  const game::Carry carry = area->carry;
  for (const PlayerId player : runtime.players_in(scope)) {
    runtime.players[player].carried_text = std::string(reason);
    enter_scope(player, Scope::lobby(), carry);
  }
  // The area is looked up again after the players have moved and before it is written.
  area = runtime.area(scope);
  area->match_id.reset();
  area->phase = vexa_core::world::RoundPhase::Playing;
  area->deadline.reset();
  area->timers.clear();
  // An every-rule zone waits one period from the end of the match it started.
  for (game::RuntimeObject& object : runtime.objects) {
    const auto* launcher = object.launcher_spec();
    // Only launchers whose running match is the one ending are rescheduled.
    if (launcher == nullptr || !object.launch || object.launch->running != match) continue;
    if (const auto* every = std::get_if<vexa_game::validate::LaunchStart::Every>(&launcher->start.value)) {
      // A zone with a 600-tick period whose match ends at tick 1000 fires next at tick 1600.
      object.launch->timer_at = tick + every->ticks;
    }
  }
  runtime.emit(Scope::lobby(), game::events::MatchEnd{match, area->arena.value_or(""), std::string(reason)});
}

// Refuses a missing area, the lobby itself and an area without a match, then ends the match.
Outcome Simulation::end_match(Scope scope, std::string_view reason) {
  const game::Area* area = runtime.area(scope);
  if (area == nullptr) return std::unexpected(std::string(texts::no_area));
  if (scope.is_lobby() || !area->match_id) return std::unexpected(std::string(texts::no_match));
  finish_match(scope, reason);
  return {};
}

Outcome Simulation::send_to_lobby(PlayerId player) {
  // An own world has no lobby to go back to: moving the player there would
  // strand them in a scope that does not exist and end the world's only match.
  if (!runtime.lobby) return std::unexpected(std::string(game::text_of(game::Refusal::NoPlayer)));
  auto* found = runtime.known_player(player);
  if (found != nullptr && !found->scope.is_lobby()) {
    const Scope scope = found->scope;
    const game::Area* area = runtime.area(scope);
    if (area == nullptr) return std::unexpected(std::string(game::text_of(game::Refusal::NoPlayer)));
    enter_scope(player, Scope::lobby(), area->carry);
    // When the last player leaves an instance, its match ends with the players reason.
    if (runtime.players_in(scope).empty()) finish_match(scope, texts::reason_players);
    return {};
  }
  return std::unexpected(std::string(texts::already_in_lobby));
}

// Takes the next match id and stamps it on each known player, clearing their carried text. Unknown
// ids are skipped there but still recorded in the launch list.
std::uint32_t Simulation::launch_own_world(std::string_view arena, std::span<const PlayerId> players) {
  const std::uint32_t match = ++runtime.next_match;
  for (const PlayerId player : players) {
    if (auto* found = runtime.known_player(player); found != nullptr) {
      found->match_index = match;
      found->carried_text.reset();
    }
  }
  auto& launches = runtime.own_world_launches;
  // Trims the list to its last limit-1 entries so that, after the push, it holds at most the
  // limit. For example, with a limit of 4 and 4 kept, the oldest one goes.
  if (launches.size() >= game::kept_own_world_launches) {
    launches.erase(launches.begin(), launches.end() - (game::kept_own_world_launches - 1));
  }
  launches.push_back(game::OwnWorldLaunch{std::string(arena), std::vector<PlayerId>(players.begin(), players.end())});
  runtime.emit(Scope::lobby(),
               game::events::MatchStart{match, std::string(arena), std::vector<PlayerId>(players.begin(), players.end())});
  return match;
}

// Lists running matches in instance order. Areas without an arena name are left out even if a
// match is running in them.
std::vector<MatchInfo> Simulation::matches() const {
  std::vector<MatchInfo> result;
  for (const game::Area& area : runtime.arenas) {
    if (!area.match_id || !area.arena) continue;
    result.push_back(MatchInfo{*area.match_id, *area.arena, area.phase, runtime.players_in(area.scope)});
  }
  return result;
}

}  // namespace vexa_sim
