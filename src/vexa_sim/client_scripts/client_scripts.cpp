#include "vexa_sim/client_scripts/client_scripts.hpp"

#include <algorithm>
#include <cassert>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/names.hpp"
#include "vexa_core/world/round_phase.hpp"
#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/client_scripts/messages.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/scripting/view.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::client_scripts {

using vexa_core::text::fill;

namespace {

constexpr std::string_view slot_order[] = {"top", "center", "bottom"};

Value event_value(const std::optional<Scalar>& value) { return value ? scripting::to_value(*value) : Value(); }

}  // namespace

std::expected<std::optional<ClientScripts>, vexa_script::ScriptError> ClientScripts::create(
    const vexa_game::validate::Game& game) {
  const auto is_client = [](const auto& script) { return script.side == vexa_game::file::Side::client; };
  if (std::none_of(game.scripts.begin(), game.scripts.end(), is_client)) return std::nullopt;

  ClientApi api;
  for (const auto& action : game.actions) api.view.actions.emplace_back(action.name, action.args);
  auto host = vexa_script::ScriptHost::create(client_step_limit, client_memory_limit, std::move(api));
  if (!host) return std::unexpected(std::move(host.error()));

  ClientScripts scripts(std::move(*host));
  for (const auto& script : game.scripts) {
    if (!is_client(script)) continue;
    auto reference = scripts.host_.load(script.name, script.source);
    if (!reference) {
      scripts.errors.push_back(fill(scripting::messages::script_failed, {script.name, reference.error().message()}));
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

const ClientApi& ClientScripts::api() const { return const_cast<ClientScripts*>(this)->api(); }

void enter_player(scripting::View& view, const ClientPlayer& player, bool own_scope) {
  view.names().insert_or_assign(player.id, player.name);
  if (!own_scope) return;
  view.players().insert_or_assign(player.id, scripting::PlayerView{player.name, player.team, player.score});
  std::map<std::string, Scalar> data;
  for (const auto& [key, value] : player.data) data.emplace(key, value);  // the first entry of a key counts
  view.player_data().insert_or_assign(player.id, std::move(data));
  view.inventory().insert_or_assign(player.id, scripting::InventoryView{player.inventory, player.held});
}

void ClientScripts::refresh_view(const Simulation& simulation, const UpdateInput& input) {
  View& client = api().view;
  scripting::View& view = client.shared;
  const Scope own = input.scope;
  const std::string_view prefix = scripting::instance_prefix(simulation, own);
  const game::GameRuntime& runtime = simulation.runtime;
  const std::uint64_t tick = simulation.tick;

  client.me = input.me;
  scripting::fill_area_header(view, simulation, own);
  view.players().clear();
  view.names().clear();
  view.player_data().clear();
  view.inventory().clear();
  for (const ClientPlayer& player : input.players) enter_player(view, player, player.scope == own);

  view.matches().clear();
  view.match_of().clear();
  for (const game::Area* area : runtime.areas()) {
    if (!area->match_id || !area->arena) continue;
    scripting::MatchView match{*area->arena, std::string(vexa_core::name_of(area->phase)), {}};
    for (const ClientPlayer& player : input.players) {
      if (player.scope == area->scope) match.players.push_back(player.id);
    }
    view.matches().insert_or_assign(*area->match_id, std::move(match));
  }
  for (const ClientPlayer& player : input.players) {
    const game::Area* area = runtime.area(player.scope);
    if (area != nullptr && area->match_id) view.match_of().insert_or_assign(player.id, *area->match_id);
  }

  view.launchers().clear();
  for (const LauncherInfo& launcher : simulation.launchers()) {
    if (!launcher.name.starts_with(prefix)) continue;
    view.launchers().insert_or_assign(launcher.name.substr(prefix.size()), scripting::LauncherView{launcher.tick, launcher.waiting});
  }

  const game::Area* area = runtime.area(own);
  view.teams().clear();
  view.state().clear();
  if (area != nullptr) {
    for (const game::TeamState& team : area->teams) view.teams().insert_or_assign(team.name, team.score);
    view.state() = area->state;
  }

  // A removed object keeps its name until a rebuild; it counts as absent, so
  // a live namesake is the one the scripts see.
  view.objects().clear();
  view.doors().clear();
  client.distances.clear();
  for (const game::RuntimeObject& object : runtime.objects) {
    if (object.name.empty() || object.scope != own || object.removed) continue;
    std::string name = object.name.starts_with(prefix) ? object.name.substr(prefix.size()) : object.name;
    if (input.position) client.distances.insert_or_assign(name, object.distance(*input.position, tick));
    if (const auto duration = object.door_duration()) {
      view.doors().insert_or_assign(name, object.door.fraction(tick, *duration) > 0);
    }
    view.objects().insert_or_assign(std::move(name), scripting::ObjectView{object.position_at(tick), object.tags, {}});
  }
}

std::vector<Send> ClientScripts::update(const Simulation& simulation, const UpdateInput& input) {
  ClientApi& client = api();
  refresh_view(simulation, input);
  client.sends.clear();
  client.log_records_left = max_log_records;
  host_.set_print_budget(max_log_records);

  for (auto label = client.labels.begin(); label != client.labels.end();) {
    if (!client.view.shared.objects().contains(label->first)) {
      label = client.labels.erase(label);
    } else {
      ++label;
    }
  }

  if (!started) {
    started = true;
    call_all("on_start", {});
  }
  for (const ClientEvent& event : input.events) {
    if (const auto* button = std::get_if<ClientEvent::Button>(&event.value)) {
      const Value arguments[] = {Value(button->id)};
      call_all("on_button", arguments);
    } else if (const auto* effect = std::get_if<ClientEvent::Effect>(&event.value)) {
      const Value arguments[] = {Value(effect->name), event_value(effect->value)};
      call_all("on_effect", arguments);
    } else if (const auto* click = std::get_if<ClientEvent::Click>(&event.value)) {
      const Value arguments[] = {click->object ? Value(*click->object) : Value(),
                                 Value(vexa_script::Vector{click->point.x, click->point.y, click->point.z})};
      call_all("on_click", arguments);
    }
  }
  call_all("on_update", {});
  std::vector<Send> sends = std::move(client.sends);
  client.sends.clear();
  return sends;
}

void ClientScripts::call_all(std::string_view function, std::span<const Value> arguments) {
  for (scripting::Loaded& script : loaded) script.call(host_, function, arguments, errors);
}

std::vector<std::pair<std::string, ScreenText>> ClientScripts::texts() const {
  std::vector<std::pair<std::string, ScreenText>> result;
  const auto& texts = api().texts;
  for (std::string_view slot : slot_order) {
    if (const auto found = texts.find(std::string(slot)); found != texts.end()) result.emplace_back(*found);
  }
  return result;
}

std::vector<std::pair<std::string, std::string>> ClientScripts::labels() const {
  const auto& labels = api().labels;
  return {labels.begin(), labels.end()};
}

std::vector<std::pair<std::string, std::string>> ClientScripts::buttons() const { return api().buttons; }

std::vector<ClientEffect> ClientScripts::take_effects() {
  std::vector<ClientEffect> effects = std::move(api().effects);
  api().effects.clear();
  return effects;
}

}  // namespace vexa_sim::client_scripts
