// Rounds of an area: waiting for players, counting down, playing to a time or
// score limit, and the pause before the next round.

#include <cmath>
#include <limits>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_sim/rules/texts.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

namespace text {
using namespace rules::texts;
constexpr std::string_view no_round = "у этой области нет раздела round";
constexpr std::string_view not_playing = "раунд не идёт, фаза {}";
}  // namespace text

using vexa_core::world::RoundPhase;

std::size_t count_players(const game::GameRuntime& runtime, Scope scope) {
  std::size_t n = 0;
  for (const auto& [id, info] : runtime.players) n += info.scope == scope ? 1 : 0;
  return n;
}

// True when any player of the area's scope, or any of its teams, has reached the limit. With a
// limit of 0, any player whose score is not negative already meets it.
bool score_reached(const game::GameRuntime& runtime, const game::Area& area, std::int32_t limit) {
  for (const auto& [id, info] : runtime.players) {
    if (info.scope == area.scope && info.score >= limit) return true;
  }
  for (const auto& team : area.teams) {
    if (team.score >= limit) return true;
  }
  return false;
}

std::uint64_t round_ticks(float seconds) { return vexa_core::time::long_ticks_from_seconds(seconds); }

}  // namespace

// Steps each area's round through its phases. Areas without a round section are skipped, and so
// are arena instances without a match; the lobby always runs. Within Playing, time is checked
// before score and score before players, so when several hold, the reason given is time.
void Simulation::advance_rounds(std::uint64_t now) {
  const std::size_t area_count = runtime.area_count();
  for (std::size_t n = 0; n < area_count; ++n) {
    const Scope scope = runtime.area_scope(n);
    game::Area* area = runtime.area(scope);
    if (area == nullptr || !area->round || (!scope.is_lobby() && !area->match_id)) continue;
    const game::RoundSettings& round = *area->round;
    const std::size_t players = count_players(runtime, scope);
    const bool enough = players >= area->min_players;
    // Without a deadline, nothing is ever due.
    const bool due = area->deadline && now >= *area->deadline;
    switch (area->phase) {
      case RoundPhase::Waiting:
        if (enough) {
          area->phase = RoundPhase::Countdown;
          area->deadline = now + round_ticks(round.countdown);
        }
        break;
      case RoundPhase::Countdown:
        if (!enough) {
          area->phase = RoundPhase::Waiting;
          area->deadline.reset();
        } else if (due) {
          area->phase = RoundPhase::Playing;
          // With no duration, Playing has no deadline and ends only by score or by too few
          // players.
          area->deadline = round.duration ? std::optional(now + round_ticks(*round.duration)) : std::nullopt;
          runtime.emit(scope, game::events::RoundStart{});
        }
        break;
      case RoundPhase::Playing:
        if (due) {
          finish_round(scope, text::reason_time, now);
        } else if (round.score_limit && score_reached(runtime, *area, *round.score_limit)) {
          finish_round(scope, text::reason_score, now);
        } else if (area->min_players >= 2 && !enough) {
          finish_round(scope, text::reason_players, now);
        }
        break;
      case RoundPhase::Ended:
        if (!due) break;
        // The pause is over: an arena's match ends, the lobby starts afresh.
        if (scope.is_lobby()) {
          build_area(Scope::lobby(), area->generation + 1);
        } else {
          finish_match(scope, text::reason_round);
        }
        break;
    }
  }
}

// Moves to Ended and sets the deadline restart_after seconds past `at_tick`. That deadline is the
// one the Ended phase waits for.
void Simulation::finish_round(Scope scope, std::string_view reason, std::uint64_t at_tick) {
  game::Area* area = runtime.area(scope);
  if (area == nullptr || !area->round) return;
  area->phase = RoundPhase::Ended;
  area->deadline = at_tick + round_ticks(area->round->restart_after);
  runtime.emit(scope, game::events::RoundEnd{std::string(reason)});
}

// Refuses a missing area, an area without a round section, and any phase but Playing, naming the
// current phase. The round then finishes at the current tick.
Outcome Simulation::end_round_in(Scope scope, std::string_view reason) {
  const game::Area* area = runtime.area(scope);
  if (area == nullptr) return std::unexpected(std::string(text::no_area));
  if (!area->round) return std::unexpected(std::string(text::no_round));
  if (area->phase != RoundPhase::Playing) {
    return std::unexpected(vexa_core::text::fill(
        text::not_playing, {vexa_core::world::round_phase_names[static_cast<std::size_t>(area->phase)]}));
  }
  finish_round(scope, reason, tick);
  return {};
}

// A missing area is ignored silently.
void Simulation::restart_in(Scope scope) {
  const game::Area* area = runtime.area(scope);
  if (area == nullptr) return;
  build_area(scope, area->generation + 1);
}

// The generation serves as the round number. A missing area gives 0.
std::uint32_t Simulation::round_in(Scope scope) const {
  const game::Area* area = runtime.area(scope);
  return area == nullptr ? 0 : area->generation;
}

// A missing area reports Playing, the same phase a finished match leaves behind.
vexa_core::world::RoundPhase Simulation::round_phase_in(Scope scope) const {
  const game::Area* area = runtime.area(scope);
  return area == nullptr ? RoundPhase::Playing : area->phase;
}

std::optional<std::uint64_t> Simulation::round_deadline(Scope scope) const {
  const game::Area* area = runtime.area(scope);
  return area == nullptr ? std::nullopt : area->deadline;
}

}  // namespace vexa_sim
