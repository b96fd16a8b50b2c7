// What a player does to the world besides moving: the use key on items,
// vehicles and buttons, the prompts that say what it would do, and the game's
// named actions with their rate limits.

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "vexa_core/text/code_points.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using game::Refusal;
using vexa_core::world::Scalar;
using vexa_game::file::ArgType;
using vexa_game::file::Pickup;

namespace text {
constexpr std::string_view take = "Взять {}";
constexpr std::string_view sit = "Сесть";
}  // namespace text

// The use key works once per this many ticks (shared with item pick-ups and drops).
constexpr std::uint64_t use_pause_ticks = 15;
// Farthest a player may stand from a vehicle to get in, metres.
constexpr float vehicle_reach = 3.0F;
// The use key reaches this much farther than a button's own prompt radius.
constexpr float button_slack = 1.0F;
// Reach of the "take" and "sit" prompts, metres.
constexpr float prompt_reach = 2.0F;
// How near a pointed spot must be to an object to point at it, metres.
constexpr float pointing_slack = 0.25F;
// A held door's closing is scheduled this long after it is fully open, and the
// closing order itself takes effect 12 ticks later (door orders wait that long).
constexpr std::uint64_t door_order_delay = 12;
// Longest text argument of an action, in Unicode scalar values.
constexpr std::size_t max_argument_chars = 200;

// How near a player must stand to use an object, when anything can be done to it.
std::optional<float> use_reach(const game::RuntimeObject& object) {
  if (const auto* button = object.button()) return button->radius;
  if (const auto* item = object.item()) {
    if (item->pickup != Pickup::use) return std::nullopt;
    return prompt_reach;
  }
  if (object.free_seat()) return prompt_reach;
  return std::nullopt;
}

// What the prompt offers for an object `use_reach` accepts, written over `out`
// so that a prompt asked for every frame keeps its capacity.
void write_prompt(const game::RuntimeObject& object, std::string& out) {
  if (const auto* button = object.button()) {
    out.assign(button->prompt);
  } else if (const auto* item = object.item()) {
    const std::size_t gap = text::take.find("{}");
    out.assign(text::take.substr(0, gap)).append(item->kind).append(text::take.substr(gap + 2));
  } else {
    out.assign(text::sit);
  }
}

// The nearest live object usable from `point`: its index and distance.
std::optional<std::pair<std::size_t, float>> nearest_usable(std::span<const game::RuntimeObject> objects, Vec3 point,
                                                            std::uint64_t tick) {
  std::optional<std::pair<std::size_t, float>> nearest;
  for (std::size_t index = 0; index < objects.size(); ++index) {
    const game::RuntimeObject& object = objects[index];
    if (object.removed) continue;
    const auto reach = use_reach(object);
    if (!reach) continue;
    const float distance = object.distance(point, tick);
    if (!(distance <= *reach)) continue;
    if (!nearest || distance < nearest->second) nearest = std::pair{index, distance};
  }
  return nearest;
}

bool fits_declaration(const Scalar& argument, ArgType type) {
  switch (type) {
    case ArgType::number: return argument.is_number() && std::isfinite(argument.as_number());
    case ArgType::boolean: return argument.is_bool();
    case ArgType::string:
      return argument.is_text() && vexa_core::text::code_point_count(argument.as_text()) <= max_argument_chars;
  }
  return false;
}

}  // namespace

std::expected<void, Refusal> Simulation::use_object(PlayerId player, NetId id) {
  const auto slot = players.find(player);
  const Character* character = slot == players.end() ? nullptr : world.entities.get<Character>(slot->second.character);
  if (character == nullptr) return std::unexpected(Refusal::NoPlayer);
  const Vec3 position = character->state.position;

  const auto index = runtime.live_by_net_id(id);
  if (!index) return std::unexpected(Refusal::NoTarget);
  const game::RuntimeObject& object = runtime.objects[*index];
  if (object.scope != runtime.scope_of(player)) return std::unexpected(Refusal::NoTarget);

  if (const auto* item = object.item(); item != nullptr && item->pickup == Pickup::use) {
    return pick_up(player, *index, position, true);
  }
  auto* info = runtime.known_player(player);
  // The pause between uses; a player without game data cannot use anything.
  const auto paused = [&]() -> std::expected<void, Refusal> {
    if (info == nullptr) return std::unexpected(Refusal::NoPlayer);
    const auto& used_at = info->item_used_at;
    if (used_at && tick < *used_at + use_pause_ticks) return std::unexpected(Refusal::TooSoon);
    return {};
  };

  if (object.vehicle) {
    if (info != nullptr && info->seat && info->seat->vehicle == object.net_id) {
      return leave_vehicle(player);
    }
    if (object.distance(position, tick) > vehicle_reach) return std::unexpected(Refusal::TooFar);
    if (auto pause = paused(); !pause) return pause;
    const auto entered = enter(player, id, std::nullopt);
    if (!entered) return std::unexpected(entered.error());
    // Only a seat taken starts the pause: a refused request changes nothing.
    info->item_used_at = tick;
    return {};
  }

  const auto* button = object.button();
  if (button == nullptr) return std::unexpected(Refusal::NoTarget);
  if (object.distance(position, tick) > button->radius + button_slack) return std::unexpected(Refusal::TooFar);
  if (auto pause = paused(); !pause) return pause;
  info->item_used_at = tick;
  press_button(*index, player, tick);
  return {};
}

void Simulation::press_button(std::size_t button, PlayerId player, std::uint64_t now) {
  const game::RuntimeObject& pressed = runtime.objects[button];
  const NetId button_id = pressed.net_id;
  const std::optional<std::uint32_t> hold = pressed.button()->hold;
  if (pressed.activates) {
    if (const auto found = runtime.by_net_id.find(*pressed.activates); found != runtime.by_net_id.end()) {
      const std::size_t door = found->second;
      const NetId door_id = runtime.objects[door].net_id;
      std::erase_if(runtime.door_closings, [&](const game::DoorClosing& closing) { return closing.door == door_id; });
      if (hold) {
        runtime.schedule_door(door, true, now);
        const std::uint64_t duration = runtime.objects[door].door_duration().value_or(0);
        runtime.door_closings.push_back(game::DoorClosing{now + *hold + duration + door_order_delay, door_id});
      } else {
        runtime.schedule_door(door, runtime.objects[door].door.to < 0.5F, now);
      }
    }
  }
  runtime.emit_object(button, game::events::Use{button_id, player});
  press_launch_button(button_id, player);
}

std::optional<UsePrompt> Simulation::button_in_reach(Vec3 point) const {
  const auto nearest = nearest_usable(runtime.objects, point, tick);
  if (!nearest) return std::nullopt;
  const game::RuntimeObject& object = runtime.objects[nearest->first];
  UsePrompt found{nearest->second, object.net_id, {}};
  write_prompt(object, found.prompt);
  return found;
}

std::optional<NetId> Simulation::button_in_reach(Vec3 point, std::string& prompt) const {
  const auto nearest = nearest_usable(runtime.objects, point, tick);
  if (!nearest) return std::nullopt;
  const game::RuntimeObject& object = runtime.objects[nearest->first];
  write_prompt(object, prompt);
  return object.net_id;
}

std::optional<UsePrompt> Simulation::prompt_at(Vec3 spot, Vec3 player_position) const {
  UsePrompt found;
  const auto id = prompt_at(spot, player_position, found.prompt);
  if (!id) return std::nullopt;
  found.id = *id;
  return found;
}

std::optional<NetId> Simulation::prompt_at(Vec3 spot, Vec3 player_position, std::string& prompt) const {
  for (const game::RuntimeObject& object : runtime.objects) {
    if (object.removed) continue;
    const auto reach = use_reach(object);
    if (!reach) continue;
    if (!object.contains_point(spot, tick) && !(object.distance(spot, tick) <= pointing_slack)) continue;
    if (!(object.distance(player_position, tick) <= *reach)) continue;
    write_prompt(object, prompt);
    return object.net_id;
  }
  return std::nullopt;
}

std::expected<void, Refusal> Simulation::player_action(PlayerId player, std::string_view name,
                                                       std::vector<Scalar> arguments) {
  const auto action = std::ranges::find(runtime.actions, name, &vexa_game::validate::Action::name);
  if (action == runtime.actions.end()) return std::unexpected(Refusal::NoTarget);
  if (arguments.size() != action->args.size()) return std::unexpected(Refusal::BadArguments);
  for (std::size_t n = 0; n < arguments.size(); ++n) {
    if (!fits_declaration(arguments[n], action->args[n])) return std::unexpected(Refusal::BadArguments);
  }
  auto* info = runtime.known_player(player);
  if (info == nullptr) return std::unexpected(Refusal::NoPlayer);
  const auto action_index = static_cast<std::size_t>(action - runtime.actions.begin());
  auto& used_at = info->action_used_at;
  if (const auto last = used_at.find(action_index); last != used_at.end() && tick < last->second + action->interval) {
    return std::unexpected(Refusal::TooSoon);
  }
  used_at[action_index] = tick;
  runtime.emit(info->scope, game::events::Action{player, action->name, std::move(arguments)});
  return {};
}

}  // namespace vexa_sim
