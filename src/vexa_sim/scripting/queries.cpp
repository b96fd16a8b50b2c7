// The functions that only read the view (random also advances its state), and log.

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_sim/scripting/function_table.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

Value number(double value) { return Value(value); }
Value id_value(PlayerId id) { return Value(static_cast<double>(id.value)); }
Value vector_value(Vec3 v) { return Value(vexa_script::Vector{v.x, v.y, v.z}); }

template <class Map>
Value id_list(const Map& map) {
  vexa_script::List list;
  list.reserve(map.size());
  for (const auto& entry : map) list.emplace_back(static_cast<double>(entry.first.value));
  return Value(std::move(list));
}

Value ids(const std::vector<PlayerId>& players) {
  vexa_script::List list;
  list.reserve(players.size());
  for (PlayerId id : players) list.push_back(id_value(id));
  return Value(std::move(list));
}

// Queues the first argument's text as a log record; it reads no state and never fails.
Answer log(GameApi& api, Args arguments) {
  api.commands.push_back(commands::Log{log_text(arguments.empty() ? nullptr : &arguments[0])});
  return Value();
}

Answer players(GameApi& api, Args) { return id_list(api.view.players()); }

Answer player_name(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player_id(arguments, 0));
  const auto& names = api.view.names();
  const auto found = names.find(player);
  return found == names.end() ? Value() : Value(found->second);
}

Answer score_of(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  return number(api.view.players().at(player).score);
}

Answer team_of(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  const auto& team = api.view.players().at(player).team;
  return team ? Value(*team) : Value();
}

Answer team_score(GameApi& api, Args arguments) {
  VEXA_TRY(team, read_string(arguments, 0));
  const auto& teams = api.view.teams();
  const auto found = teams.find(team);
  return found == teams.end() ? Value() : number(found->second);
}

Answer player_data(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  const auto& data = api.view.player_data();
  const auto entry = data.find(player);
  if (entry == data.end()) return fail(messages::no_player);
  VEXA_TRY(key, read_string(arguments, 1));
  const auto found = entry->second.find(key);
  return found == entry->second.end() ? Value() : to_value(found->second);
}

Answer state(GameApi& api, Args arguments) {
  VEXA_TRY(key, read_string(arguments, 0));
  const auto& map = api.view.state();
  const auto found = map.find(key);
  return found == map.end() ? Value() : to_value(found->second);
}

Answer is_open(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  const auto& doors = api.view.doors();
  const auto found = doors.find(object);
  if (found == doors.end()) return fail(messages::no_door);
  return Value(found->second);
}

Answer time(GameApi& api, Args) { return number(api.view.time); }
Answer round(GameApi& api, Args) { return number(api.view.round); }
Answer round_phase(GameApi& api, Args) { return Value(api.view.phase); }
Answer time_left(GameApi& api, Args) { return api.view.time_left ? number(*api.view.time_left) : Value(); }

Answer position_of(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  const auto& objects = api.view.objects();
  if (const auto found = objects.find(object); found != objects.end()) return vector_value(found->second.position);
  if (api.view.landscape) {
    if (const auto id = api.view.landscape->id_of(api.view.prefix + object)) {
      if (const auto* placed = api.view.landscape->get(*id)) return vector_value(placed->position);
    }
  }
  return Value();
}

Answer has_tag(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  VEXA_TRY(tag, read_string(arguments, 1));
  const auto& objects = api.view.objects();
  const auto found = objects.find(object);
  if (found == objects.end()) return Value(false);
  const auto& tags = found->second.tags;
  return Value(std::find(tags.begin(), tags.end(), tag) != tags.end());
}

Answer objects_with(GameApi& api, Args arguments) {
  VEXA_TRY(tag, read_string(arguments, 0));
  vexa_script::List list;
  for (const auto& [name, object] : api.view.objects()) {
    if (std::find(object.tags.begin(), object.tags.end(), tag) != object.tags.end()) list.emplace_back(name);
  }
  return Value(std::move(list));
}

// The inventory of a player argument, or "no such player".
std::expected<const InventoryView*, std::string> inventory_of(GameApi& api, Args arguments) {
  auto player = read_player(arguments, 0, api.view.players());
  if (!player) return std::unexpected(std::move(player.error()));
  const auto& inventories = api.view.inventory();
  const auto found = inventories.find(*player);
  if (found == inventories.end()) return std::unexpected(std::string(messages::no_player));
  return &found->second;
}

Answer item_count(GameApi& api, Args arguments) {
  VEXA_TRY(inventory, inventory_of(api, arguments));
  VEXA_TRY(kind, read_string(arguments, 1));
  for (const auto& [slot_kind, count] : inventory->slots) {
    if (slot_kind == kind) return number(count);
  }
  return number(0);
}

Answer held_item(GameApi& api, Args arguments) {
  VEXA_TRY(inventory, inventory_of(api, arguments));
  if (!inventory->selected || *inventory->selected >= inventory->slots.size()) return Value();
  return Value(inventory->slots[*inventory->selected].first);
}

Answer inventory(GameApi& api, Args arguments) {
  VEXA_TRY(view, inventory_of(api, arguments));
  vexa_script::List list;
  for (const auto& slot : view->slots) list.emplace_back(slot.first);
  return Value(std::move(list));
}

Answer match_of(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player_id(arguments, 0));
  const auto& map = api.view.match_of();
  const auto found = map.find(player);
  return found == map.end() ? Value() : number(found->second);
}

Answer matches(GameApi& api, Args) {
  vexa_script::List list;
  for (const auto& entry : api.view.matches()) list.emplace_back(static_cast<double>(entry.first));
  return Value(std::move(list));
}

const MatchView* match_at(GameApi& api, std::uint32_t number) {
  const auto& map = api.view.matches();
  const auto found = map.find(number);
  return found == map.end() ? nullptr : &found->second;
}

Answer match_players(GameApi& api, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const MatchView* found = match_at(api, match);
  return found == nullptr ? Value(vexa_script::List{}) : ids(found->players);
}

Answer arena_of(GameApi& api, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const MatchView* found = match_at(api, match);
  return found == nullptr ? Value() : Value(found->arena);
}

Answer match_phase(GameApi& api, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const MatchView* found = match_at(api, match);
  return found == nullptr ? Value() : Value(found->phase);
}

Answer launch_in(GameApi& api, Args arguments) {
  VEXA_TRY(zone, read_string(arguments, 0));
  const auto& launchers = api.view.launchers();
  const auto found = launchers.find(zone);
  if (found == launchers.end()) return std::unexpected(fill(messages::no_launcher, {quoted_form(zone)}));
  if (!found->second.tick) return Value();
  const std::uint64_t due = *found->second.tick;
  return number(due > api.view.tick ? vexa_core::time::seconds_from_ticks(due - api.view.tick) : 0.0);
}

Answer players_in(GameApi& api, Args arguments) {
  VEXA_TRY(zone, read_string(arguments, 0));
  const auto& zones = api.view.zones();
  const auto found = zones.find(zone);
  if (found == zones.end()) return std::unexpected(fill(messages::no_zone, {quoted_form(zone)}));
  return ids(found->second);
}

template <class Map, class Convert>
Answer player_entry(GameApi& api, Args arguments, Map& (View::*field)(), Convert convert, Value otherwise) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  const auto& map = (api.view.*field)();
  const auto found = map.find(player);
  return found == map.end() ? otherwise : convert(found->second);
}

Answer player_position(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::positions, vector_value, Value());
}

Answer owner_of(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  const auto& objects = api.view.objects();
  const auto found = objects.find(object);
  if (found == objects.end() || !found->second.owner) return Value();
  return id_value(*found->second.owner);
}

Answer random(GameApi& api, Args arguments) {
  // The state advances before the argument is looked at, failing calls included.
  const double u = next_random(api.view.rng);
  if (arguments.empty()) return number(u);
  const double* n = arguments[0].number();
  if (n == nullptr) return number(u);
  // Not finite fails like a number below 1: an infinite range has no whole draw.
  if (!(*n >= 1) || !std::isfinite(*n)) return fail(messages::random_n);
  const double range = std::floor(*n);
  return number(std::floor(range * u) + 1);
}

Answer aim_direction(GameApi& api, Args arguments) {
  VEXA_TRY(from, read_vector(arguments, 0));
  VEXA_TRY(to, read_vector(arguments, 1));
  VEXA_TRY(speed, read_number(arguments, 2));
  if (!within_position_limit(from) || !within_position_limit(to) || !std::isfinite(speed) || !(speed > 0)) {
    return fail(messages::aim);
  }
  return vector_value(ballistic_direction(from, to, static_cast<float>(speed), api.view.gravity));
}

Value text_value(const std::string& text) { return Value(text); }
Value float_value(float value) { return Value(static_cast<double>(value)); }

Answer vehicle_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::vehicle_of, text_value, Value());
}
Answer body_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::body_of, text_value, Value("walker"));
}
Answer driver_of(GameApi& api, Args arguments) {
  VEXA_TRY(vehicle, read_string(arguments, 0));
  const auto& drivers = api.view.driver_of();
  const auto found = drivers.find(vehicle);
  return found == drivers.end() ? Value() : id_value(found->second);
}
Answer health_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::health_of, float_value, Value());
}
Answer liquid_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::liquid_of, text_value, Value());
}
Answer breath_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::breath_of, float_value, Value());
}

constexpr std::pair<std::string_view, ApiFunction> table[] = {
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
    {"players_in", players_in},
    {"player_position", player_position},
    {"owner_of", owner_of},
    {"random", random},
    {"aim_direction", aim_direction},
    {"vehicle_of", vehicle_of},
    {"body_of", body_of},
    {"driver_of", driver_of},
    {"health_of", health_of},
    {"liquid_of", liquid_of},
    {"breath_of", breath_of},
};

}  // namespace

ApiFunction query_function(std::string_view name) { return find_function(table, name); }

}  // namespace vexa_sim::scripting
