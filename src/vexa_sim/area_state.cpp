// The shared state of an area (key-value store, named timers, teams with their
// scores) and the personal scores, as the rules scripts change them.

#include <cmath>
#include <string>

#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

// Lengths below are counted in characters by characters(), not in bytes. The counts cap the
// entries of one area; a key or timer that already exists can always be overwritten, so only new
// names count against a cap.
constexpr std::size_t max_state_keys = 32;
constexpr std::size_t max_key_length = 32;
constexpr std::size_t max_state_text = 200;
constexpr std::size_t max_timers = 32;
constexpr std::size_t max_timer_name = 32;

namespace text {
// Texts with {} get their limit filled in by vexa_core::text::fill; bad_timer_name carries its
// limit as fixed text, so changing max_timer_name does not change that message.
constexpr std::string_view no_area = "такой области нет";
constexpr std::string_view bad_key = "ключ состояния должен быть непустым и не длиннее {} знаков";
constexpr std::string_view too_many_keys = "в состоянии игры уже {} записей, больше нельзя";
constexpr std::string_view not_finite = "число должно быть конечным";
constexpr std::string_view bad_timer_name = "имя таймера должно быть непустым и не длиннее 32 знаков";
constexpr std::string_view too_many_timers = "таймеров уже {}, больше нельзя";
constexpr std::string_view no_team = "такой команды нет";
constexpr std::string_view no_player = "такого игрока нет";
}  // namespace text

// Length in characters; a text that is not UTF-8 counts its bytes.
std::size_t characters(std::string_view text) { return vexa_core::text::utf8_length(text).value_or(text.size()); }

// Wraps a fixed text as the error side of the result; texts with a placeholder go through fill
// instead.
std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace

// An empty value deletes the key. Deleting checks only that the area exists, skips every key rule,
// and succeeds even when the key is absent. Writing checks the key length, then the cap, then the
// value, in that order.
Outcome Simulation::set_state_in(Scope scope, std::string_view key, std::optional<vexa_core::world::Scalar> value) {
  game::Area* area = runtime.area(scope);
  if (area == nullptr) return refuse(text::no_area);
  if (!value) {
    if (const auto found = area->state.find(std::string(key)); found != area->state.end()) area->state.erase(found);
    return {};
  }
  const std::size_t length = characters(key);
  if (length == 0 || length > max_key_length) {
    return std::unexpected(vexa_core::text::fill(text::bad_key, {std::to_string(max_key_length)}));
  }
  const std::string owned_key(key);
  // With 32 keys stored, overwriting one of them succeeds, but a 33rd new key is refused. This
  // test comes before the number check, so a new key with NaN in a full store gets the cap
  // message.
  if (!area->state.contains(owned_key) && area->state.size() >= max_state_keys) {
    return std::unexpected(vexa_core::text::fill(text::too_many_keys, {std::to_string(max_state_keys)}));
  }
  // NaN and infinities are refused. Text is cut instead of refused: a 250-character text is stored
  // as its first 200 characters.
  if (value->is_number() && !std::isfinite(value->as_number())) return refuse(text::not_finite);
  if (value->is_text()) {
    value = vexa_core::world::Scalar::text(vexa_core::text::first_characters(value->as_text(), max_state_text));
  }
  area->state.insert_or_assign(owned_key, std::move(*value));
  return {};
}

// Returns a copy. A missing area gives an empty map, the same as an area with no state.
std::map<std::string, vexa_core::world::Scalar> Simulation::state_of(Scope scope) const {
  const game::Area* area = runtime.area(scope);
  return area == nullptr ? std::map<std::string, vexa_core::world::Scalar>{} : area->state;
}

// The name is checked before the area, so a bad name is refused even for a missing area. The due
// tick is tick plus at least 1: at tick 100, delay 0 is due at 101. Setting an existing name
// replaces its due tick and owner.
Outcome Simulation::set_timer_in(Scope scope, std::string_view name, std::uint64_t delay,
                                 std::optional<std::size_t> owner) {
  const std::size_t length = characters(name);
  if (length == 0 || length > max_timer_name) return refuse(text::bad_timer_name);
  game::Area* area = runtime.area(scope);
  if (area == nullptr) return refuse(text::no_area);
  const std::string owned_name(name);
  if (!area->timers.contains(owned_name) && area->timers.size() >= max_timers) {
    return std::unexpected(vexa_core::text::fill(text::too_many_timers, {std::to_string(max_timers)}));
  }
  area->timers.insert_or_assign(owned_name, game::AreaTimer{tick + std::max<std::uint64_t>(delay, 1), owner});
  return {};
}

// A missing area or an unknown timer is silently ignored.
void Simulation::clear_timer_in(Scope scope, std::string_view name) {
  if (game::Area* area = runtime.area(scope)) {
    if (const auto found = area->timers.find(std::string(name)); found != area->timers.end()) area->timers.erase(found);
  }
}

std::vector<game::TeamState> Simulation::teams_in(Scope scope) const {
  const game::Area* area = runtime.area(scope);
  return area == nullptr ? std::vector<game::TeamState>{} : area->teams;
}

// The team index is checked against the teams of the player's current area; with no area,
// team_count is 0 and every index is refused. An empty team clears it but leaves the character's
// colour as it was.
Outcome Simulation::set_team(PlayerId player, std::optional<std::size_t> team) {
  const game::Area* area = runtime.area(runtime.scope_of(player));
  const std::size_t team_count = area == nullptr ? 0 : area->teams.size();
  if (team && *team >= team_count) return refuse(text::no_team);
  auto* info = runtime.known_player(player);
  if (info == nullptr) return refuse(text::no_player);
  info->team = team;
  if (team) {
    if (const auto slot = players.find(player); slot != players.end()) {
      if (auto* primitive = world.entities.get<vexa_core::world::Primitive>(slot->second.character)) {
        // area is not null here: the index only passed the check above because the area had that
        // many teams.
        primitive->color = area->teams[*team].colour;
      }
    }
  }
  return {};
}

// Sets the first team whose name matches; an unknown name or area changes nothing and reports
// nothing.
void Simulation::set_team_score(Scope scope, std::string_view team_name, std::int32_t score) {
  game::Area* area = runtime.area(scope);
  if (area == nullptr) return;
  for (game::TeamState& team : area->teams) {
    if (team.name == team_name) {
      team.score = score;
      return;
    }
  }
}

void Simulation::add_score(PlayerId player, std::int32_t amount) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return;
  // Scores wrap like 32-bit machine integers; signed overflow would be undefined.
  const auto sum = static_cast<std::uint32_t>(info->score) + static_cast<std::uint32_t>(amount);
  // 2147483647 plus 1 gives the unsigned sum 2147483648, which converts back to -2147483648.
  info->score = static_cast<std::int32_t>(sum);
}

// An unknown player is ignored; no wrapping is needed because the score is replaced, not added to.
void Simulation::set_score(PlayerId player, std::int32_t score) {
  if (auto* info = runtime.known_player(player); info != nullptr) info->score = score;
}

}  // namespace vexa_sim
