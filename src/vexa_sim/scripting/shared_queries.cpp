// The reading functions the server and the client scripts share, written once
// over the view each side fills. Where the client knows less, its
// ReadingRules say so; nothing else differs.

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_sim/scripting/bindings.hpp"
#include "vexa_sim/scripting/function_table.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

Value number(double value) { return Value(value); }

Value ids(const std::vector<PlayerId>& players) {
  vexa_script::List list;
  list.reserve(players.size());
  for (PlayerId id : players) list.emplace_back(static_cast<double>(id.value));
  return Value(std::move(list));
}

// The player a number names, by the side's rule: the server refuses a number
// that is no player id, the client finds no player in it.
std::expected<std::optional<PlayerId>, std::string> player_number(const ReadingRules& rules, Args arguments,
                                                                  std::size_t position) {
  // Server side: anything that is not a valid player id is an error.
  if (rules.strict_player_ids) {
    auto id = read_player_id(arguments, position);
    if (!id) return std::unexpected(std::move(id.error()));
    return *id;
  }
  auto value = read_number(arguments, position);
  if (!value) return std::unexpected(std::move(value.error()));
  // Client side: any number is read, and a number that names no player gives an empty result
  // instead of an error.
  return player_id_of(*value);
}

// A player of the view's own area.
std::expected<PlayerId, std::string> own_player(View& view, const ReadingRules& rules, Args arguments) {
  auto id = player_number(rules, arguments, 0);
  if (!id) return std::unexpected(std::move(id.error()));
  // `players()` holds only players of the view's area, plus a departing one, so a valid id of a
  // player elsewhere also fails here.
  if (!*id || !view.players().contains(**id)) return fail(messages::no_player);
  return **id;
}

// The inventory of a player argument, or "no such player".
std::expected<const InventoryView*, std::string> inventory_of(View& view, const ReadingRules& rules, Args arguments) {
  auto player = own_player(view, rules, arguments);
  if (!player) return std::unexpected(std::move(player.error()));
  const auto& inventories = view.inventory();
  const auto found = inventories.find(*player);
  // A player with no inventory entry is reported just like an unknown player.
  if (found == inventories.end()) return fail(messages::no_player);
  return &found->second;
}

// The tag must match an entry of the object's tag list exactly.
bool tagged(const ObjectView& object, std::string_view tag) {
  return std::find(object.tags.begin(), object.tags.end(), tag) != object.tags.end();
}

const MatchView* match_at(View& view, std::uint32_t number) {
  const auto& map = view.matches();
  const auto found = map.find(number);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

// GCC 12 (at -O1, with the sanitizers) takes each move of a script value into
// an answer for a read of variant alternatives the value does not hold: a false
// -Wmaybe-uninitialized from inside <variant>, quieted for these bindings only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace shared {

// The ids come from the view's area players, so players in other areas are not listed.
Answer players(View& view, const ReadingRules&, Args) {
  vexa_script::List list = take_list(view);
  for (const auto& entry : view.players()) list.emplace_back(static_cast<double>(entry.first.value));
  return Value(std::move(list));
}

Answer player_name(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(player, player_number(rules, arguments, 0));
  // A number that names nobody on the client gives nil. `names()` covers every player, so unlike
  // `score_of`, a player of another area still gets a name.
  if (!player) return Value();
  const auto& names = view.names();
  const auto found = names.find(*player);
  return found == names.end() ? Value() : Value(found->second);
}

Answer score_of(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(player, own_player(view, rules, arguments));
  // `own_player` has already checked membership, so `at` finds the entry.
  return number(view.players().at(player).score);
}

Answer team_of(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(player, own_player(view, rules, arguments));
  const auto& team = view.players().at(player).team;
  return team ? Value(*team) : Value();
}

Answer team_score(View& view, const ReadingRules&, Args arguments) {
  VEXA_TRY(team, read_string(arguments, 0));
  const auto& teams = view.teams();
  const auto found = teams.find(team);
  return found == teams.end() ? Value() : number(found->second);
}

// The player is checked before the key is read, so a bad player is reported even when the key
// argument is also bad. A missing key gives nil.
Answer player_data(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(player, own_player(view, rules, arguments));
  const auto& data = view.player_data();
  const auto entry = data.find(player);
  if (entry == data.end()) return fail(messages::no_player);
  VEXA_TRY(key, read_string(arguments, 1));
  const auto found = entry->second.find(key);
  return found == entry->second.end() ? Value() : to_value(found->second);
}

Answer state(View& view, const ReadingRules&, Args arguments) {
  VEXA_TRY(key, read_string(arguments, 0));
  const auto& map = view.state();
  const auto found = map.find(key);
  return found == map.end() ? Value() : to_value(found->second);
}

// An open door reads true. An unknown name fails with "no door". Where the rules ask for it, an
// object that exists but is no door gets the separate "not a door" error.
Answer is_open(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  const auto& doors = view.doors();
  const auto found = doors.find(object);
  if (found != doors.end()) return Value(found->second);
  if (rules.names_non_doors && view.objects().contains(object)) return fail(messages::not_a_door);
  return fail(messages::no_door);
}

Answer time(View& view, const ReadingRules&, Args) { return number(view.time); }
Answer round(View& view, const ReadingRules&, Args) { return number(view.round); }
Answer round_phase(View& view, const ReadingRules&, Args) { return Value(view.phase); }
// With no deadline in the area, there is no time left to report and the answer is nil.
Answer time_left(View& view, const ReadingRules&, Args) { return view.time_left ? number(*view.time_left) : Value(); }

// Objects of the view's area take precedence. Otherwise, when the rules allow it and a landscape
// exists, the name is looked up with the view's prefix added. Anything not found gives nil.
Answer position_of(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  const auto vector = [](Vec3 v) { return Value(vexa_script::Vector{v.x, v.y, v.z}); };
  const auto& objects = view.objects();
  if (const auto found = objects.find(object); found != objects.end()) return vector(found->second.position);
  if (rules.scenery_positions && view.landscape) {
    if (const auto id = view.landscape->id_of(view.prefix + object)) {
      if (const auto* placed = view.landscape->get(*id)) return vector(placed->position);
    }
  }
  return Value();
}

Answer has_tag(View& view, const ReadingRules&, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  VEXA_TRY(tag, read_string(arguments, 1));
  const auto& objects = view.objects();
  const auto found = objects.find(object);
  // An unknown object answers false, not an error.
  return Value(found != objects.end() && tagged(found->second, tag));
}

Answer objects_with(View& view, const ReadingRules&, Args arguments) {
  VEXA_TRY(tag, read_text(arguments, 0));
  vexa_script::List list = take_list(view);
  for (const auto& [name, object] : view.objects()) {
    if (tagged(object, tag)) list.emplace_back(name);
  }
  return Value(std::move(list));
}

// Returns the count of the first slot whose kind matches, and 0 when no slot matches.
Answer item_count(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(inventory, inventory_of(view, rules, arguments));
  VEXA_TRY(kind, read_string(arguments, 1));
  for (const auto& [slot_kind, count] : inventory->slots) {
    if (slot_kind == kind) return number(count);
  }
  return number(0);
}

Answer held_item(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(inventory, inventory_of(view, rules, arguments));
  // No selection, or a selected index past the last slot, gives nil.
  if (!inventory->selected || *inventory->selected >= inventory->slots.size()) return Value();
  return Value(inventory->slots[*inventory->selected].first);
}

Answer inventory(View& view, const ReadingRules& rules, Args arguments) {
  VEXA_TRY(inventory, inventory_of(view, rules, arguments));
  vexa_script::List list;
  list.reserve(inventory->slots.size());
  for (const auto& slot : inventory->slots) list.emplace_back(slot.first);
  return Value(std::move(list));
}

Answer match_of(View& view, const ReadingRules& rules, Args arguments) {
  // The client reads any number here, truncated like a match number.
  PlayerId player;
  if (rules.strict_player_ids) {
    VEXA_TRY(id, read_player_id(arguments, 0));
    player = id;
  } else {
    VEXA_TRY(id, read_match_number(arguments, 0));
    player = PlayerId{id};
  }
  const auto& map = view.match_of();
  const auto found = map.find(player);
  return found == map.end() ? Value() : number(found->second);
}

// Lists the number of every match the view holds, not only the view's own.
Answer matches(View& view, const ReadingRules&, Args) {
  vexa_script::List list;
  list.reserve(view.matches().size());
  for (const auto& entry : view.matches()) list.emplace_back(static_cast<double>(entry.first));
  return Value(std::move(list));
}

Answer match_players(View& view, const ReadingRules&, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const MatchView* found = match_at(view, match);
  // An unknown match gives an empty list here, while `arena_of` and `match_phase` give nil.
  return found == nullptr ? Value(vexa_script::List{}) : ids(found->players);
}

Answer arena_of(View& view, const ReadingRules&, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const MatchView* found = match_at(view, match);
  return found == nullptr ? Value() : Value(found->arena);
}

Answer match_phase(View& view, const ReadingRules&, Args arguments) {
  VEXA_TRY(match, read_match_number(arguments, 0));
  const MatchView* found = match_at(view, match);
  return found == nullptr ? Value() : Value(found->phase);
}

Answer launch_in(View& view, const ReadingRules&, Args arguments) {
  VEXA_TRY(zone, read_text(arguments, 0));
  // A scan of the few zones: a lookup by key would copy the name, which a
  // script asking every update would pay for every time.
  const auto& launchers = view.launchers();
  const auto found =
      std::find_if(launchers.begin(), launchers.end(), [&](const auto& entry) { return entry.first == zone; });
  if (found == launchers.end()) return std::unexpected(fill(messages::no_launcher, {quoted_form(zone)}));
  // A launcher with no pending tick answers nil.
  if (!found->second.tick) return Value();
  const std::uint64_t due = *found->second.tick;
  // A due tick at or before now gives 0, which also keeps the unsigned subtraction from wrapping.
  // For example, a due tick of 130 at tick 100 gives `seconds_from_ticks(30)`.
  return number(due > view.tick ? vexa_core::time::seconds_from_ticks(due - view.tick) : 0.0);
}

}  // namespace shared

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace vexa_sim::scripting
