// The 25 functions the client shares with the server scripts, answered from
// what this client holds. They differ from the server's where the client knows
// less: player numbers that are not player ids are simply not players here,
// only runtime objects have positions, and log writes at once.

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "vexa_core/log.hpp"
#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_sim/scripting/function_table.hpp"
#include "vexa_sim/client_scripts/client_api.hpp"
#include "vexa_sim/client_scripts/messages.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"

namespace vexa_sim::client_scripts {

using scripting::fail;
using scripting::find_function;
using scripting::read_match_number;
using scripting::read_number;
using scripting::read_string;
using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

Value number(double value) { return Value(value); }

// Turns any sized range of integer keys into a script list of doubles, in the order the range
// yields them; the size is reserved first so the list allocates once.
template <class Keys>
Value numbers(const Keys& keys) {
  vexa_script::List list;
  list.reserve(keys.size());
  for (const auto& key : keys) list.emplace_back(static_cast<double>(key));
  return Value(std::move(list));
}

// A number argument as a PlayerId when it is one: non-negative and whole.
std::optional<PlayerId> exact_player_id(double value) {
  // `!(value >= 0)` rejects NaN as well as negatives, because NaN compares false. The trunc test
  // rejects fractions such as 2.5. The upper limit rejects infinity and anything beyond uint32, so
  // the cast below cannot overflow. For example, 3.0 gives PlayerId 3 and 3.5 gives nothing.
  if (!(value >= 0) || value != std::trunc(value) || value > 4294967295.0) return std::nullopt;
  return PlayerId{static_cast<std::uint32_t>(value)};
}

// A player of the own scope named by argument 1.
std::expected<const ClientPlayer*, std::string> read_player(ClientApi& api, Args arguments) {
  auto value = read_number(arguments, 0);
  if (!value) return std::unexpected(std::move(value.error()));
  const auto id = exact_player_id(*value);
  // A number that is not a valid id is compared against end(), so it fails the same way as an
  // unknown id: argument 1 is not a player of this view.
  const auto found = id ? api.view.players.find(*id) : api.view.players.end();
  if (found == api.view.players.end()) return fail(scripting::messages::no_player);
  return &found->second;
}

// An object of the view that is there and not removed.
const ObjectView* present(const ClientApi& api, const std::string& name) {
  const auto found = api.view.objects.find(name);
  // Removed objects stay in the map but count as absent for every query that uses this helper.
  return found == api.view.objects.end() || found->second.removed ? nullptr : &found->second;
}

bool tagged(const ObjectView& object, const std::string& tag) {
  return std::find(object.tags.begin(), object.tags.end(), tag) != object.tags.end();
}

// Always answers nil. Each written record uses up one of api.log_records_left, and once that count
// is zero further calls do nothing.
Answer log(ClientApi& api, Args arguments) {
  static const auto logger = vexa_core::log::logger("vexa_sim::client_scripts");
  // Checked before rendering: a script must not make the client render texts
  // nobody reads, or write more than its share.
  if (!logger->should_log(spdlog::level::info) || api.log_records_left == 0) return Value();
  --api.log_records_left;
  // With no arguments, log_text receives nullptr rather than an argument.
  const std::string text = scripting::log_text(arguments.empty() ? nullptr : &arguments[0]);
  // The text is cut to log_record_characters before being filled into the record template, so one
  // call cannot write an unbounded line.
  logger->info(fill(messages::log_record, {vexa_core::text::first_characters(text, log_record_characters)}));
  return Value();
}

// Ids of view.players in map iteration order, as numbers.
Answer players(ClientApi& api, Args) {
  vexa_script::List list;
  list.reserve(api.view.players.size());
  for (const auto& entry : api.view.players) list.emplace_back(static_cast<double>(entry.first.value));
  return Value(std::move(list));
}

// Unlike read_player, an unknown or non-id number answers nil rather than an error. The lookup
// uses view.names, a separate map from view.players.
Answer player_name(ClientApi& api, Args arguments) {
  VEXA_TRY(value, read_number(arguments, 0));
  const auto id = exact_player_id(value);
  const auto found = id ? api.view.names.find(*id) : api.view.names.end();
  return found == api.view.names.end() ? Value() : Value(found->second);
}

Answer score_of(ClientApi& api, Args arguments) {
  VEXA_TRY(player, read_player(api, arguments));
  return number(player->score);
}

Answer team_of(ClientApi& api, Args arguments) {
  VEXA_TRY(player, read_player(api, arguments));
  // A player without a team answers nil.
  return player->team ? Value(*player->team) : Value();
}

Answer team_score(ClientApi& api, Args arguments) {
  VEXA_TRY(team, read_string(arguments, 0));
  const auto found = api.view.team_scores.find(team);
  return found == api.view.team_scores.end() ? Value() : number(found->second);
}

// The player is read before the key, so a bad player number fails first. Data pairs are searched
// linearly, the first matching key wins, and a missing key answers nil.
Answer player_data(ClientApi& api, Args arguments) {
  VEXA_TRY(player, read_player(api, arguments));
  VEXA_TRY(key, read_string(arguments, 1));
  for (const auto& [entry_key, value] : player->data) {
    if (entry_key == key) return scripting::to_value(value);
  }
  return Value();
}

Answer state(ClientApi& api, Args arguments) {
  VEXA_TRY(key, read_string(arguments, 0));
  const auto found = api.view.state.find(key);
  return found == api.view.state.end() ? Value() : scripting::to_value(found->second);
}

// Distinguishes two failures: a missing or removed object fails with no_door, while a present
// object without a door_open value fails with not_a_door. Otherwise it answers the door's open
// flag.
Answer is_open(ClientApi& api, Args arguments) {
  VEXA_TRY(name, read_string(arguments, 0));
  const ObjectView* object = present(api, name);
  if (object == nullptr) return fail(scripting::messages::no_door);
  if (!object->door_open) return fail(messages::not_a_door);
  return Value(*object->door_open);
}

Answer time(ClientApi& api, Args) { return number(api.view.time); }
Answer round(ClientApi& api, Args) { return number(api.view.round); }
Answer round_phase(ClientApi& api, Args) { return Value(api.view.phase); }
// nil while the view has no time left set.
Answer time_left(ClientApi& api, Args) { return api.view.time_left ? number(*api.view.time_left) : Value(); }

// A missing or removed object answers nil here, not an error.
Answer position_of(ClientApi& api, Args arguments) {
  VEXA_TRY(name, read_string(arguments, 0));
  const ObjectView* object = present(api, name);
  if (object == nullptr) return Value();
  return Value(vexa_script::Vector{object->position.x, object->position.y, object->position.z});
}

// Both arguments are read before the lookup, so a bad tag argument fails even when the object is
// missing. A missing object simply answers false.
Answer has_tag(ClientApi& api, Args arguments) {
  VEXA_TRY(name, read_string(arguments, 0));
  VEXA_TRY(tag, read_string(arguments, 1));
  const ObjectView* object = present(api, name);
  return Value(object != nullptr && tagged(*object, tag));
}

// Names of the non-removed objects carrying the tag, in map iteration order; the list is empty
// when none match.
Answer objects_with(ClientApi& api, Args arguments) {
  VEXA_TRY(tag, read_string(arguments, 0));
  vexa_script::List list;
  for (const auto& [name, object] : api.view.objects) {
    if (!object.removed && tagged(object, tag)) list.emplace_back(name);
  }
  return Value(std::move(list));
}

// Only the first slot of the given kind is counted, so counts in further slots of the same kind
// are not added. A kind the player lacks answers 0, not nil.
Answer item_count(ClientApi& api, Args arguments) {
  VEXA_TRY(player, read_player(api, arguments));
  VEXA_TRY(kind, read_string(arguments, 1));
  for (const auto& [slot_kind, count] : player->inventory) {
    if (slot_kind == kind) return number(count);
  }
  return number(0);
}

Answer held_item(ClientApi& api, Args arguments) {
  VEXA_TRY(player, read_player(api, arguments));
  // A held index beyond the inventory answers nil, so the subscript below stays in range.
  if (!player->held || *player->held >= player->inventory.size()) return Value();
  return Value(player->inventory[*player->held].first);
}

// Kinds in slot order; a kind held in two slots appears twice.
Answer inventory(ClientApi& api, Args arguments) {
  VEXA_TRY(player, read_player(api, arguments));
  vexa_script::List list;
  list.reserve(player->inventory.size());
  for (const auto& slot : player->inventory) list.emplace_back(slot.first);
  return Value(std::move(list));
}

// An unknown player answers nil rather than the no_player failure that read_player gives.
Answer match_of(ClientApi& api, Args arguments) {
  VEXA_TRY(id, read_match_number(arguments, 0));  // truncated like a match number
  const auto found = api.view.match_of.find(PlayerId{id});
  return found == api.view.match_of.end() ? Value() : number(found->second);
}

Answer matches(ClientApi& api, Args) {
  std::vector<std::uint32_t> keys;
  keys.reserve(api.view.matches.size());
  for (const auto& entry : api.view.matches) keys.push_back(entry.first);
  return numbers(keys);
}

const scripting::MatchView* match_at(const ClientApi& api, std::uint32_t number) {
  const auto found = api.view.matches.find(number);
  return found == api.view.matches.end() ? nullptr : &found->second;
}

// An unknown match answers an empty list, whereas arena_of and match_phase answer nil.
Answer match_players(ClientApi& api, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const scripting::MatchView* found = match_at(api, match);
  if (found == nullptr) return Value(vexa_script::List{});
  std::vector<std::uint32_t> ids;
  ids.reserve(found->players.size());
  for (PlayerId id : found->players) ids.push_back(id.value);
  return numbers(ids);
}

Answer arena_of(ClientApi& api, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const scripting::MatchView* found = match_at(api, match);
  return found == nullptr ? Value() : Value(found->arena);
}

Answer match_phase(ClientApi& api, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const scripting::MatchView* found = match_at(api, match);
  return found == nullptr ? Value() : Value(found->phase);
}

// An unknown zone is an error naming the quoted zone. A launcher with no due tick answers nil.
// Otherwise the answer is the seconds until the due tick, or 0 once it is reached; the comparison
// keeps the unsigned subtraction from wrapping. For example, due 130 at tick 100 gives
// seconds_from_ticks(30).
Answer launch_in(ClientApi& api, Args arguments) {
  VEXA_TRY(zone, read_string(arguments, 0));
  const auto found = api.view.launchers.find(zone);
  if (found == api.view.launchers.end()) {
    return std::unexpected(fill(scripting::messages::no_launcher, {quoted_form(zone)}));
  }
  if (!found->second) return Value();
  const std::uint64_t due = *found->second;
  return number(due > api.view.tick ? vexa_core::time::seconds_from_ticks(due - api.view.tick) : 0.0);
}

// The names scripts use, mapped to these functions; find_function looks them up by name.
constexpr std::pair<std::string_view, ClientFunction> table[] = {
    {"log", log},
    {"players", players},
    {"player_name", player_name},
    {"score_of", score_of},
    {"team_of", team_of},
    {"team_score", team_score},
    {"player_data", player_data},
    {"state", state},
    {"is_open", is_open},
    {"time", time},
    {"round", round},
    {"round_phase", round_phase},
    {"time_left", time_left},
    {"position_of", position_of},
    {"has_tag", has_tag},
    {"objects_with", objects_with},
    {"item_count", item_count},
    {"held_item", held_item},
    {"inventory", inventory},
    {"match_of", match_of},
    {"matches", matches},
    {"match_players", match_players},
    {"arena_of", arena_of},
    {"match_phase", match_phase},
    {"launch_in", launch_in},
};

}  // namespace

ClientFunction client_query(std::string_view name) { return find_function(table, name); }

}  // namespace vexa_sim::client_scripts
