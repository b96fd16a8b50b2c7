#include "vexa_client/hud/build_hud.hpp"

#include <algorithm>
#include <array>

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

const vexa_net::PlayerState* state_of(std::span<const vexa_net::PlayerState> players, std::optional<PlayerId> id) {
  if (!id) return nullptr;
  const auto found = std::find_if(players.begin(), players.end(), [&](const auto& state) { return state.player == *id; });
  return found == players.end() ? nullptr : &*found;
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
  label.position = {top->x, top->y + script_label_lift, top->z};
  label.name_tag = false;
}

}  // namespace

void build_hud(const HudSource& source, Hud& hud) {
  const vexa_sim::Simulation& simulation = source.simulation;
  const auto& runtime = simulation.runtime;
  const vexa_net::PlayerState* own_state = state_of(source.players, source.own_id);
  const vexa_sim::game::PlayerInfo* own_info = source.own_id ? runtime.known_player(*source.own_id) : nullptr;

  // 1. Own scope.
  Scope own_scope = Scope::lobby();
  if (own_state != nullptr) {
    own_scope = own_state->scope;
  } else if (own_info != nullptr) {
    own_scope = own_info->scope;
  }
  hud.in_arena = (own_state != nullptr || own_info != nullptr) && own_scope.arena_index().has_value();

  // 2. Teams of the own area.
  const vexa_sim::game::Area* own_area = area_of(simulation, own_scope);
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

  // 3. Roster of the own area.
  count = 0;
  if (source.offline) {
    for (const auto& [id, info] : runtime.players) {
      if (info.scope != own_scope) continue;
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
      HudPlayer& entry = next(hud.roster, count);
      entry.team = state.team ? std::optional<std::size_t>(*state.team) : std::nullopt;
      entry.name = state.name;
      entry.score = state.score;
      entry.me = source.own_id == state.player;
      entry.present = state.connected;
    }
  }
  finish(hud.roster, count);

  // 4. Running matches.
  count = 0;
  const auto add_match = [&](const vexa_sim::game::Area& area) {
    if (!area.scope.arena_index() || !area.match_id) return;
    HudMatch& entry = next(hud.matches, count);
    entry.name = area.arena.value_or(std::string());
    entry.phase = area.phase;
    if (source.offline) {
      entry.players = static_cast<std::uint64_t>(std::count_if(runtime.players.begin(), runtime.players.end(),
                                                               [&](const auto& player) { return player.second.scope == area.scope; }));
    } else {
      entry.players = static_cast<std::uint64_t>(std::count_if(source.players.begin(), source.players.end(),
                                                               [&](const auto& state) { return state.scope == area.scope; }));
    }
  };
  if (runtime.lobby) add_match(*runtime.lobby);
  for (const auto& arena : runtime.arenas) add_match(arena);
  finish(hud.matches, count);

  // 5. The newest announcements, oldest first, fading after six seconds.
  count = 0;
  const std::size_t queued = source.announcements != nullptr ? source.announcements->size() : 0;
  const std::size_t first = queued > shown_announcements ? queued - shown_announcements : 0;
  for (std::size_t k = first; k < queued; ++k) {
    const auto& [added, text] = (*source.announcements)[k];
    auto& entry = next(hud.announcements, count);
    entry.first = text;
    const double age = source.clock - added;
    entry.second = static_cast<float>(std::clamp((announcement_shown_ticks + announcement_fade_ticks - age) / announcement_fade_ticks, 0.0, 1.0));
  }
  finish(hud.announcements, count);

  // 6. Use prompt.
  if (source.prompt) {
    if (!hud.prompt) hud.prompt.emplace();
    hud.prompt->assign(*source.prompt);
  } else {
    hud.prompt.reset();
  }

  // 7. Screen texts of the game view, in slot order.
  count = 0;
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

  // 8. Name tags of the other players, online only.
  count = 0;
  if (source.online) {
    for (const auto& state : source.players) {
      if (source.own_id == state.player) continue;
      const auto drawn = std::find_if(source.visuals.begin(), source.visuals.end(),
                                      [&](const Visual& visual) { return visual.owner == state.character; });
      if (drawn == source.visuals.end()) continue;
      WorldLabel& label = next(hud.labels, count);
      label.text = state.name;
      label.position = {drawn->transform.translation.x, drawn->transform.translation.y + name_tag_lift,
                        drawn->transform.translation.z};
      label.name_tag = true;
      label.colour.reset();
      const vexa_sim::game::Area* area = area_of(simulation, state.scope);
      if (area != nullptr && state.team && *state.team < area->teams.size()) label.colour = area->teams[*state.team].colour;
    }
  }
  if (source.script_labels != nullptr) {
    const std::string_view prefix = vexa_sim::scripting::instance_prefix(simulation, source.script_scope);
    std::string unkept;
    std::string& prefixed = source.name_scratch != nullptr ? *source.name_scratch : unkept;
    for (const auto& [object, text] : *source.script_labels)
      add_script_label(hud, count, simulation, prefix, prefixed, object, text);
  }
  finish(hud.labels, count);

  // 9. Inventory.
  count = 0;
  for (const auto& [kind, amount] : source.inventory) {
    auto& entry = next(hud.inventory, count);
    entry.first = kind;
    entry.second = amount;
  }
  finish(hud.inventory, count);
  hud.selected = source.selected;
  hud.slots = runtime.inventory_slots;

  // 10. The held item: how it is used and what it lacks.
  const vexa_core::world::HeldItem* held = nullptr;
  if (source.offline && own_info != nullptr) {
    if (own_info->selected_slot && *own_info->selected_slot < own_info->inventory.size()) {
      const auto found = runtime.held_looks.find(own_info->inventory[*own_info->selected_slot].kind);
      if (found != runtime.held_looks.end()) held = &found->second;
    }
  } else if (!source.offline && own_state != nullptr && own_state->held) {
    held = &*own_state->held;
  }
  hud.hold_release = held == nullptr || held->usable;
  const bool lacking = held != nullptr && held->needs &&
                       std::none_of(source.inventory.begin(), source.inventory.end(), [&](const auto& entry) {
                         return entry.first == *held->needs && entry.second > 0;
                       });
  if (lacking) {
    if (!hud.missing) hud.missing.emplace();
    hud.missing->assign(*held->needs);
  } else {
    hud.missing.reset();
  }

  // 11. Breath and health.
  if (source.offline) {
    hud.breath = source.own_id ? simulation.breath_of(*source.own_id) : std::nullopt;
    hud.health = source.own_id ? simulation.health_of(*source.own_id) : std::nullopt;
  } else {
    hud.breath.reset();
    hud.health.reset();
    if (own_state != nullptr && own_state->breath) hud.breath = std::pair{own_state->breath->left, own_state->breath->total};
    if (own_state != nullptr && own_state->health) hud.health = std::pair{own_state->health->current, own_state->health->maximum};
  }

  // 12. Client-script buttons.
  count = 0;
  for (const auto& [id, caption] : source.buttons) {
    auto& entry = next(hud.buttons, count);
    entry.first = id;
    entry.second = caption;
  }
  finish(hud.buttons, count);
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
