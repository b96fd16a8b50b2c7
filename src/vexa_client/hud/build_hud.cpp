// The HUD model's steps, one function each; build_hud lists them in order.
// Every list is refilled in place (`next`, `finish`), so that a steady frame
// reuses the texts and lists of the last one.

#include "vexa_client/hud/build_hud.hpp"

#include <algorithm>
#include <array>

#include "vexa_client/game/own_scope.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_net/player_state.hpp"
#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {
namespace {

using vexa_core::world::Scope;
using vexa_sim::client_scripts::ScreenText;

constexpr std::array<std::string_view, 3> slot_order{"top", "center", "bottom"};

// The element at `count` of a list being refilled in place, then count + 1.
// Elements past the final count are dropped by `finish`.
template <class T>
T& next(std::vector<T>& list, std::size_t& count) {
  if (count == list.size()) list.emplace_back();
  return list[count++];
}

template <class T>
void finish(std::vector<T>& list, std::size_t count) {
  list.resize(count, T{});
}

const vexa_sim::game::Area* area_of(const vexa_sim::Simulation& simulation, Scope scope) {
  if (const auto arena = scope.arena_index()) {
    return *arena < simulation.runtime.arenas.size() ? &simulation.runtime.arenas[*arena] : nullptr;
  }
  return simulation.runtime.lobby ? &*simulation.runtime.lobby : nullptr;
}

std::size_t slot_rank(std::string_view slot) {
  const auto found = std::find(slot_order.begin(), slot_order.end(), slot);
  return found == slot_order.end() ? 0 : static_cast<std::size_t>(found - slot_order.begin()) + 1;
}

// Adds a script's text unless the game view has one in its slot.
void add_script_text(Hud& hud, std::size_t& count, const std::string& slot, const ScreenText& text) {
  const auto shown = std::span(hud.texts).first(count);
  if (std::any_of(shown.begin(), shown.end(), [&](const auto& entry) { return entry.first == slot; })) return;
  auto& entry = next(hud.texts, count);
  entry.first.assign(slot);
  entry.second.text.assign(text.text);
  entry.second.color = text.color;
}

// Orders the texts top, center, bottom with unknown slots first. An insertion
// sort: stable for the few texts, and without the buffer a stable sort takes.
void order_texts(Hud& hud) {
  for (auto it = hud.texts.begin(); it != hud.texts.end(); ++it) {
    const auto place = std::upper_bound(hud.texts.begin(), it, *it, [](const auto& a, const auto& b) {
      return slot_rank(a.first) < slot_rank(b.first);
    });
    std::rotate(place, it, std::next(it));
  }
}

// Adds a script's label above its object, looked up behind the instance's
// prefix first; nothing for an unknown object.
void add_script_label(Hud& hud, std::size_t& count, const vexa_sim::Simulation& simulation, std::string_view prefix,
                      std::string& prefixed, std::string_view object, std::string_view text) {
  std::optional<vexa_core::Vec3> top;
  if (!prefix.empty()) {
    prefixed.assign(prefix).append(object);
    top = simulation.object_top(prefixed);
  }
  if (!top) top = simulation.object_top(object);
  if (!top) return;
  WorldLabel& label = next(hud.labels, count);
  label.text.assign(text);
  label.colour.reset();
  label.position = *top + vexa_core::Vec3{0.0F, script_label_lift, 0.0F};
  label.name_tag = false;
}

// Copies `from` over `list` pair by pair.
template <class First, class Second>
void refill(std::vector<std::pair<First, Second>>& list, std::span<const std::pair<First, Second>> from) {
  std::size_t count = 0;
  for (const auto& [first, second] : from) {
    auto& entry = next(list, count);
    entry.first = first;
    entry.second = second;
  }
  finish(list, count);
}

// Sets `text` to `value`, keeping its buffer, or clears it.
void assign_or_reset(std::optional<std::string>& text, std::optional<std::string_view> value) {
  if (value) {
    if (!text) text.emplace();
    text->assign(*value);
  } else {
    text.reset();
  }
}

// The own player as this frame knows it: the server's state of it and its
// record in the simulation, either or both missing.
struct OwnPlayer {
  const vexa_net::PlayerState* state = nullptr;
  const vexa_sim::game::PlayerInfo* info = nullptr;
  Scope scope = Scope::lobby();

  bool known() const { return state != nullptr || info != nullptr; }
};

OwnPlayer find_own_player(const HudSource& source) {
  OwnPlayer own;
  own.state = source.own_state;
  own.info = source.own_id ? source.simulation.runtime.known_player(*source.own_id) : nullptr;
  own.scope = own_scope(source.simulation, source.own_id, source.own_state);
  return own;
}

// Teams of the own area.
void fill_teams(Hud& hud, const vexa_sim::game::Area* own_area) {
  std::size_t count = 0;
  if (own_area != nullptr) {
    for (const auto& team : own_area->teams) {
      HudTeam& entry = next(hud.teams, count);
      entry.name = team.name;
      entry.colour = team.colour;
      entry.score = team.score;
    }
  }
  finish(hud.teams, count);
}

// Roster of the own area, its first max_roster_rows: offline from the
// simulation's records, otherwise from the snapshot in the server's order.
void fill_roster(Hud& hud, const HudSource& source, Scope own_scope) {
  std::size_t count = 0;
  if (source.offline) {
    for (const auto& [id, info] : source.simulation.runtime.players) {
      if (info.scope != own_scope) continue;
      if (count == max_roster_rows) break;
      HudPlayer& entry = next(hud.roster, count);
      entry.team = info.team;
      entry.name = info.name;
      entry.score = info.score;
      entry.me = source.own_id == id;
      entry.present = true;
    }
  } else {
    for (const auto& state : source.players) {
      if (state.scope != own_scope) continue;
      if (count == max_roster_rows) break;
      HudPlayer& entry = next(hud.roster, count);
      entry.team = state.team ? std::optional<std::size_t>(*state.team) : std::nullopt;
      entry.name = state.name;
      entry.score = state.score;
      entry.me = source.own_id == state.player;
      entry.present = state.connected;
    }
  }
  finish(hud.roster, count);
}

std::uint64_t players_in(const HudSource& source, Scope scope) {
  if (source.offline) {
    const auto& players = source.simulation.runtime.players;
    return static_cast<std::uint64_t>(std::count_if(players.begin(), players.end(),
                                                    [&](const auto& player) { return player.second.scope == scope; }));
  }
  return static_cast<std::uint64_t>(std::count_if(source.players.begin(), source.players.end(),
                                                  [&](const auto& state) { return state.scope == scope; }));
}

// Running matches: arena areas marked as a match, the lobby area first.
void fill_matches(Hud& hud, const HudSource& source) {
  const auto& runtime = source.simulation.runtime;
  std::size_t count = 0;
  const auto add_match = [&](const vexa_sim::game::Area& area) {
    if (!area.scope.arena_index() || !area.match_id) return;
    HudMatch& entry = next(hud.matches, count);
    entry.name = area.arena.value_or(std::string());
    entry.phase = area.phase;
    entry.players = players_in(source, area.scope);
  };
  if (runtime.lobby) add_match(*runtime.lobby);
  for (const auto& arena : runtime.arenas) add_match(arena);
  finish(hud.matches, count);
}

// The newest announcements, oldest first, fading out once shown long enough.
void fill_announcements(Hud& hud, const HudSource& source) {
  std::size_t count = 0;
  const std::size_t queued = source.announcements != nullptr ? source.announcements->size() : 0;
  const std::size_t first = queued > shown_announcements ? queued - shown_announcements : 0;
  for (std::size_t k = first; k < queued; ++k) {
    const auto& [added, text] = (*source.announcements)[k];
    auto& entry = next(hud.announcements, count);
    entry.first = text;
    const double age = source.clock - added;
    entry.second =
        static_cast<float>(std::clamp((announcement_lifetime_ticks - age) / announcement_fade_ticks, 0.0, 1.0));
  }
  finish(hud.announcements, count);
}

// Screen texts of the game view in slot order, then the client scripts'
// in the slots still free, ordered again.
void fill_screen_texts(Hud& hud, const HudSource& source) {
  std::size_t count = 0;
  for (std::string_view slot : slot_order) {
    if (source.screen_texts == nullptr) break;
    const auto found = source.screen_texts->find(std::string(slot));
    if (found == source.screen_texts->end()) continue;
    auto& entry = next(hud.texts, count);
    entry.first = found->first;
    entry.second.text = found->second.text;
    entry.second.color = found->second.color;
  }
  if (source.script_texts != nullptr) {
    for (std::string_view slot : slot_order) {
      const auto found = source.script_texts->find(std::string(slot));
      if (found != source.script_texts->end()) add_script_text(hud, count, found->first, found->second);
    }
  }
  finish(hud.texts, count);
  if (source.script_texts != nullptr) order_texts(hud);
}

// Name tags of the other players drawn this frame, coloured by their team in
// their own area.
void add_name_tags(Hud& hud, std::size_t& count, const HudSource& source) {
  for (const auto& state : source.players) {
    if (source.own_id == state.player) continue;
    const auto drawn = std::lower_bound(source.characters.begin(), source.characters.end(), state.character,
                                        [](const DrawnCharacter& entry, NetId id) { return entry.character < id; });
    if (drawn == source.characters.end() || drawn->character != state.character) continue;
    WorldLabel& label = next(hud.labels, count);
    label.text = state.name;
    label.position = drawn->position + vexa_core::Vec3{0.0F, name_tag_lift, 0.0F};
    label.name_tag = true;
    label.colour.reset();
    const vexa_sim::game::Area* area = area_of(source.simulation, state.scope);
    if (area != nullptr && state.team && *state.team < area->teams.size())
      label.colour = area->teams[*state.team].colour;
  }
}

// Labels: name tags online, then the client scripts' labels.
void fill_labels(Hud& hud, const HudSource& source, Scope own_scope) {
  std::size_t count = 0;
  if (source.online) add_name_tags(hud, count, source);
  if (source.script_labels != nullptr) {
    const std::string_view prefix = vexa_sim::scripting::instance_prefix(source.simulation, own_scope);
    std::string unkept;
    std::string& prefixed = source.name_scratch != nullptr ? *source.name_scratch : unkept;
    for (const auto& [object, text] : *source.script_labels)
      add_script_label(hud, count, source.simulation, prefix, prefixed, object, text);
  }
  finish(hud.labels, count);
}

// The own held item: offline the look of the selected slot's kind, otherwise
// the snapshot's.
const vexa_core::world::HeldItem* held_item(const HudSource& source, const OwnPlayer& own) {
  if (source.offline) {
    if (own.info == nullptr || !own.info->selected_slot || *own.info->selected_slot >= own.info->inventory.size()) {
      return nullptr;
    }
    const auto& held_looks = source.simulation.runtime.held_looks;
    const auto found = held_looks.find(own.info->inventory[*own.info->selected_slot].kind);
    return found != held_looks.end() ? &found->second : nullptr;
  }
  return own.state != nullptr && own.state->held ? &*own.state->held : nullptr;
}

// Inventory, selection and slot count.
void fill_inventory(Hud& hud, const HudSource& source) {
  refill(hud.inventory, source.inventory);
  hud.selected = source.selected;
  hud.slots = source.simulation.runtime.inventory_slots;
}

// The held item: how it is used and what it lacks.
void fill_held_item(Hud& hud, const HudSource& source, const OwnPlayer& own) {
  const vexa_core::world::HeldItem* held = held_item(source, own);
  hud.hold_release = held == nullptr || held->usable;
  const bool lacking = held != nullptr && held->needs &&
                       std::none_of(source.inventory.begin(), source.inventory.end(),
                                    [&](const auto& entry) { return entry.first == *held->needs && entry.second > 0; });
  assign_or_reset(hud.missing, lacking ? std::optional<std::string_view>(*held->needs) : std::nullopt);
}

// Breath and health: offline from the simulation, otherwise from the snapshot.
void fill_breath_and_health(Hud& hud, const HudSource& source, const OwnPlayer& own) {
  if (source.offline) {
    hud.breath = source.own_id ? source.simulation.breath_of(*source.own_id) : std::nullopt;
    hud.health = source.own_id ? source.simulation.health_of(*source.own_id) : std::nullopt;
    return;
  }
  hud.breath.reset();
  hud.health.reset();
  if (own.state != nullptr && own.state->breath)
    hud.breath = std::pair{own.state->breath->left, own.state->breath->total};
  if (own.state != nullptr && own.state->health)
    hud.health = std::pair{own.state->health->current, own.state->health->maximum};
}

}  // namespace

void build_hud(const HudSource& source, Hud& hud) {
  const OwnPlayer own = find_own_player(source);
  hud.in_arena = own.known() && own.scope.arena_index().has_value();
  fill_teams(hud, area_of(source.simulation, own.scope));
  fill_roster(hud, source, own.scope);
  fill_matches(hud, source);
  fill_announcements(hud, source);
  assign_or_reset(hud.prompt, source.prompt);
  fill_screen_texts(hud, source);
  fill_labels(hud, source, own.scope);
  fill_inventory(hud, source);
  fill_held_item(hud, source, own);
  fill_breath_and_health(hud, source, own);
  refill(hud.buttons, source.buttons);
}

Hud build_hud(const HudSource& source) {
  Hud hud;
  build_hud(source, hud);
  return hud;
}

void add_script_outputs(Hud& hud, const vexa_sim::Simulation& simulation, Scope own_scope,
                        std::span<const std::pair<std::string, ScreenText>> texts,
                        std::span<const std::pair<std::string, std::string>> labels) {
  std::size_t count = hud.texts.size();
  for (const auto& [slot, text] : texts) add_script_text(hud, count, slot, text);
  order_texts(hud);
  const std::string_view prefix = vexa_sim::scripting::instance_prefix(simulation, own_scope);
  std::string prefixed;
  count = hud.labels.size();
  for (const auto& [object, text] : labels) add_script_label(hud, count, simulation, prefix, prefixed, object, text);
}

}  // namespace vexa_client::game
