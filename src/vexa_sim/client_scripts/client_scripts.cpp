/*
 * Runs the client-side scripts of one game. create makes a single script machine around a
 * ClientApi and loads each client script, recording load failures instead of stopping. Each update
 * rebuilds the ClientApi's view from the simulation and the client's input by refilling maps in
 * place, prunes labels of absent objects, then calls on_start once, one handler per queued event
 * and on_update in every loaded script. What the scripts wrote stays in the ClientApi: sends are
 * moved out by update, effects are swapped out by take_effects, and texts and labels are copied
 * out on request.
 */
#include "vexa_sim/client_scripts/client_scripts.hpp"

#include <algorithm>
#include <cassert>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/names.hpp"
#include "vexa_core/world/round_phase.hpp"
#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/client_scripts/map_refill.hpp"
#include "vexa_sim/client_scripts/messages.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/scripting/view.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::client_scripts {

using vexa_core::text::fill;

namespace {

// texts() looks up only these keys, in this order; they are the same three slots show accepts, so
// every stored text is found.
constexpr std::string_view slot_order[] = {"top", "center", "bottom"};

// An absent effect value reaches the handler as an empty Value.
Value event_value(const std::optional<Scalar>& value) { return value ? scripting::to_value(*value) : Value(); }

}  // namespace

std::expected<std::optional<ClientScripts>, vexa_script::ScriptError> ClientScripts::create(
    const vexa_game::validate::Game& game) {
  const auto is_client = [](const auto& script) { return script.side == vexa_game::file::Side::client; };
  // Without any client script no machine is made: the caller gets an empty optional, not an error.
  if (std::none_of(game.scripts.begin(), game.scripts.end(), is_client)) return std::nullopt;

  ClientApi api;
  // The declared actions are copied in before the machine takes the API; send checks requests
  // against them, and refresh_view leaves them untouched.
  for (const auto& action : game.actions) api.view.actions.emplace_back(action.name, action.args);
  auto host = vexa_script::ScriptHost::create(client_step_limit, client_memory_limit, std::move(api));
  // Only the machine's own creation failure is an error; script load failures below are collected
  // instead.
  if (!host) return std::unexpected(std::move(host.error()));

  ClientScripts scripts(std::move(*host));
  for (const auto& script : game.scripts) {
    if (!is_client(script)) continue;
    auto reference = scripts.host_.load(script.name, script.source);
    if (!reference) {
      scripts.errors.push_back(fill(scripting::messages::script_failed, {script.name, reference.error().message()}));
      // A failed script still gets an unloaded entry, so loaded keeps one entry per client script
      // in game order.
      scripts.loaded.push_back(scripting::Loaded{script.name, false, std::nullopt, 0});
    } else {
      scripts.loaded.push_back(scripting::Loaded{script.name, true, *reference, 0});
    }
  }
  return std::optional<ClientScripts>(std::move(scripts));
}

// The machine is made with a ClientApi in `create` and never given another.
ClientApi& ClientScripts::api() {
  ClientApi* api = host_.api<ClientApi>();
  assert(api != nullptr && "the client machine serves the ClientApi");
  return *api;
}

// Forwards to the non-const lookup, which only reads the machine's API pointer.
const ClientApi& ClientScripts::api() const { return const_cast<ClientScripts*>(this)->api(); }

void enter_player(scripting::View& view, const ClientPlayer& player, bool own_scope) {
  // The name map covers every handed-over player; only players of the own scope get the fuller
  // entries below.
  view.names()[player.id] = player.name;
  if (!own_scope) return;
  scripting::PlayerView& entry = view.players()[player.id];
  entry.name = player.name;
  entry.team = player.team;
  entry.score = player.score;
  // Assigned from the last to the first, so that the first entry of a key counts.
  std::map<std::string, Scalar>& data = view.player_data()[player.id];
  // Keys the player no longer carries are erased first, so the nodes of keys that stay are kept.
  std::erase_if(data, [&](const auto& entry) {
    return std::none_of(player.data.begin(), player.data.end(), [&](const auto& value) { return value.first == entry.first; });
  });
  // With data [(hp, 1), (hp, 2)], hp is set to 2 and then to 1, ending at 1.
  for (auto value = player.data.rbegin(); value != player.data.rend(); ++value) data[value->first] = value->second;
  scripting::InventoryView& inventory = view.inventory()[player.id];
  inventory.slots = player.inventory;
  inventory.selected = player.held;
}

namespace {

// Erases the entries of players no longer handed over (or no longer of the
// own scope, with `own_only`).
template <class Map>
void drop_players_not_in(Map& map, std::span<const ClientPlayer> players, Scope own, bool own_only) {
  // A key is erased unless some handed-over player has that id and, with own_only, is in `own`; a
  // player who moved to another scope keeps its name entry but loses its score, data and inventory
  // entries.
  std::erase_if(map, [&](const auto& entry) {
    return std::none_of(players.begin(), players.end(), [&](const ClientPlayer& player) {
      return player.id == entry.first && (!own_only || player.scope == own);
    });
  });
}

}  // namespace

// Every map is refilled in place rather than cleared, so that a steady world
// reuses the nodes, keys and values of the last update.
void ClientScripts::refresh_view(const Simulation& simulation, const UpdateInput& input) {
  View& client = api().view;
  scripting::View& view = client.shared;
  const Scope own = input.scope;
  // Launcher and object names are stored with this instance prefix stripped.
  const std::string_view prefix = scripting::instance_prefix(simulation, own);
  const game::GameRuntime& runtime = simulation.runtime;
  const std::uint64_t tick = simulation.tick;

  client.me = input.me;
  scripting::fill_area_header(view, simulation, own);
  // Stale players are dropped before entering, so enter_player only updates or adds.
  drop_players_not_in(view.names(), input.players, own, false);
  drop_players_not_in(view.players(), input.players, own, true);
  drop_players_not_in(view.player_data(), input.players, own, true);
  drop_players_not_in(view.inventory(), input.players, own, true);
  for (const ClientPlayer& player : input.players) enter_player(view, player, player.scope == own);

  runtime.for_each_area([&](const game::Area& area) {
    // Only areas that run a match in an arena appear among the matches.
    if (!area.match_id || !area.arena) return;
    scripting::MatchView& match = refill_put(view.matches(), *area.match_id, marks_);
    match.arena = *area.arena;
    match.phase = vexa_core::name_of(area.phase);
    // The match's player list is rebuilt every update but keeps its capacity.
    match.players.clear();
    for (const ClientPlayer& player : input.players) {
      if (player.scope == area.scope) match.players.push_back(player.id);
    }
  });
  // Each map is swept right after its own puts, because a sweep clears marks_ for the next map;
  // sweeping later would mix the marks of several maps.
  refill_sweep(view.matches(), marks_);
  for (const ClientPlayer& player : input.players) {
    const game::Area* area = runtime.area(player.scope);
    // A player whose area has no match gets no entry, and the sweep below erases any entry it had.
    if (area != nullptr && area->match_id) refill_put(view.match_of(), player.id, marks_) = *area->match_id;
  }
  refill_sweep(view.match_of(), marks_);

  simulation.launchers(launchers_);
  for (const LauncherInfo& launcher : launchers_) {
    if (!launcher.name.starts_with(prefix)) continue;
    // name_ is reused as key storage; refill_put copies it into the map only when the key is new.
    name_.assign(launcher.name, prefix.size());
    refill_put(view.launchers(), name_, marks_) = scripting::LauncherView{launcher.tick, launcher.waiting};
  }
  refill_sweep(view.launchers(), marks_);

  const game::Area* area = runtime.area(own);
  if (area != nullptr) {
    for (const game::TeamState& team : area->teams) refill_put(view.teams(), team.name, marks_) = team.score;
    view.state() = area->state;  // a map's copy reuses its nodes
  } else {
    // Without an own area the state is emptied, and the teams sweep below erases every team
    // because none was put.
    view.state().clear();
  }
  refill_sweep(view.teams(), marks_);

  // A removed object keeps its name until a rebuild; it counts as absent, so
  // a live namesake is the one the scripts see.
  for (const game::RuntimeObject& object : runtime.objects) {
    // Unnamed objects and objects of other scopes are skipped as well.
    if (object.name.empty() || object.scope != own || object.removed) continue;
    const std::string_view full = object.name;
    // A name that lacks the prefix is kept whole.
    name_.assign(full.starts_with(prefix) ? full.substr(prefix.size()) : full);
    // Distances exist only while the own position is known; without it nothing is put and the
    // sweep empties the map.
    if (input.position) refill_put(client.distances, name_, distance_marks_) = object.distance(*input.position, tick);
    if (const auto duration = object.door_duration()) {
      // Objects without a door duration get no door entry; the entry is true while the door's
      // fraction is above zero.
      refill_put(view.doors(), name_, door_marks_) = object.door.fraction(tick, *duration) > 0;
    }
    scripting::ObjectView& seen = refill_put(view.objects(), name_, marks_);
    seen.position = object.position_at(tick);
    seen.tags = object.tags;
    // Every object's owner is reset at each update.
    seen.owner.reset();
  }
  // Doors and distances keep their own marks because their puts interleave with the objects' in
  // the loop above; with one shared list the first sweep would clear the others' marks.
  refill_sweep(view.objects(), marks_);
  refill_sweep(view.doors(), door_marks_);
  refill_sweep(client.distances, distance_marks_);
}

std::vector<Send> ClientScripts::update(const Simulation& simulation, const UpdateInput& input) {
  ClientApi& client = api();
  refresh_view(simulation, input);
  // Sends are cleared before any handler runs, so max_sends counts this update's requests only.
  client.sends.clear();
  // The log binding's budget and the machine's print budget both restart at max_log_records (20)
  // each update.
  client.log_records_left = max_log_records;
  host_.set_print_budget(max_log_records);

  // Labels whose object left the view are pruned before the scripts run, so labels() names only
  // objects present in the view.
  for (auto label = client.labels.begin(); label != client.labels.end();) {
    if (!client.view.shared.objects().contains(label->first)) {
      label = client.labels.erase(label);
    } else {
      ++label;
    }
  }

  // on_start runs once, at the first update, after the view is built, so it reads a filled view.
  if (!started) {
    started = true;
    call_all("on_start", {});
  }
  // Events reach their handlers in queue order; an event of any other kind calls nothing.
  for (const ClientEvent& event : input.events) {
    if (const auto* button = std::get_if<ClientEvent::Button>(&event.value)) {
      const Value arguments[] = {Value(button->id)};
      call_all("on_button", arguments);
    } else if (const auto* effect = std::get_if<ClientEvent::Effect>(&event.value)) {
      const Value arguments[] = {Value(effect->name), event_value(effect->value)};
      call_all("on_effect", arguments);
    } else if (const auto* click = std::get_if<ClientEvent::Click>(&event.value)) {
      // A click without an object passes an empty Value first, then the clicked point as a vector.
      const Value arguments[] = {click->object ? Value(*click->object) : Value(),
                                 Value(vexa_script::Vector{click->point.x, click->point.y, click->point.z})};
      call_all("on_click", arguments);
    }
  }
  call_all("on_update", {});
  // The clear makes the moved-from vector's state definite, so sends stay empty between updates.
  std::vector<Send> sends = std::move(client.sends);
  client.sends.clear();
  return sends;
}

void ClientScripts::call_all(std::string_view function, std::span<const Value> arguments) {
  // Every script is called in load order whatever the earlier ones did; call is handed errors to
  // record failures in.
  for (scripting::Loaded& script : loaded) script.call(host_, function, arguments, errors);
}

std::vector<std::pair<std::string, ScreenText>> ClientScripts::texts() const {
  std::vector<std::pair<std::string, ScreenText>> result;
  const auto& texts = api().texts;
  for (std::string_view slot : slot_order) {
    // A std::string is built for each lookup because the map compares std::string keys.
    if (const auto found = texts.find(std::string(slot)); found != texts.end()) result.emplace_back(*found);
  }
  return result;
}

std::vector<std::pair<std::string, std::string>> ClientScripts::labels() const {
  const auto& labels = api().labels;
  // Copies the name-ordered map, so labels come out sorted by object name.
  return {labels.begin(), labels.end()};
}


void ClientScripts::take_effects(std::vector<ClientEffect>& out) {
  // Clearing `out` and then swapping hands the caller's old storage, now empty, back to the API
  // for the next effects.
  out.clear();
  out.swap(api().effects);
}

}  // namespace vexa_sim::client_scripts
