// Items carried by players: slots, gifts and takes by scripts, and items put
// back into the world as objects.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexa_core/log.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using game::Refusal;
using vexa_core::world::HeldItem;

// Counts stop at the largest u32 instead of wrapping to a small number.
std::uint32_t add_saturating(std::uint32_t a, std::uint32_t b) {
  // `room` is how much can still be added before passing the maximum. For example, a = 4294967290
  // and b = 10 gives room 5; since b > room, the result is 4294967295.
  const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - a;
  return b > room ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

// The look of an item kind nobody has picked up yet: a small grey cube.
HeldItem default_item_look() {
  HeldItem look;
  look.primitive.color = {0.8F, 0.8F, 0.8F};
  look.primitive.material = {.roughness = 0.6F, .metallic = 0.0F, .emissive = 0.0F, .checker = false};
  look.size = {0.4F, 0.4F, 0.4F};
  return look;
}

// The match is an exact string comparison on the kind, and the first matching slot wins. pick_up
// and give_item add to this slot instead of opening a second one.
std::optional<std::size_t> slot_of(const game::PlayerInfo& info, std::string_view kind) {
  const auto found = std::ranges::find(info.inventory, kind, &game::InventorySlot::kind);
  if (found == info.inventory.end()) return std::nullopt;
  return static_cast<std::size_t>(found - info.inventory.begin());
}

// Items are used and taken by the use key at most once per this many ticks.
constexpr std::uint64_t item_pause_ticks = 15;
// Farthest a player may reach an item from, metres.
constexpr float pickup_reach = 3.0F;
// Targets farther out than this are taken for garbage.
constexpr float max_target_coordinate = 10000.0F;
// How far in front of the character a dropped item lands, metres.
constexpr float drop_offset = 1.2F;

bool too_soon(const game::PlayerInfo& info, std::uint64_t now) {
  // A player who has never used an item is never too soon. After a use at tick 100, ticks 100 to
  // 114 are refused and tick 115 is allowed.
  return info.item_used_at && now < *info.item_used_at + item_pause_ticks;
}

}  // namespace

std::expected<void, Refusal> Simulation::pick_up(PlayerId player, std::size_t object, Vec3 position, bool by_use_key) {
  // Checks run in a fixed order: the index is in range, then the target is live, an item and in
  // the player's scope, then it is within reach, then the player is known. Only after that come
  // the pause and inventory room.
  if (object >= runtime.objects.size()) return std::unexpected(Refusal::NoTarget);
  const game::RuntimeObject& item_object = runtime.objects[object];
  const auto* item = item_object.item();
  if (item_object.removed || item == nullptr || item_object.scope != runtime.scope_of(player)) {
    return std::unexpected(Refusal::NoTarget);
  }
  if (item_object.distance(position, tick) > pickup_reach) return std::unexpected(Refusal::TooFar);
  auto* found = runtime.known_player(player);
  if (found == nullptr) return std::unexpected(Refusal::NoPlayer);
  auto& info = *found;
  // Only pickups by the use key obey the pause, and only they restart it further down.
  if (by_use_key && too_soon(info, tick)) return std::unexpected(Refusal::TooSoon);
  auto slot = slot_of(info, item->kind);
  if (slot) {
    info.inventory[*slot].count = add_saturating(info.inventory[*slot].count, item->count);
  } else if (info.inventory.size() < runtime.inventory_slots) {
    info.inventory.push_back({item->kind, item->count});
    slot = info.inventory.size() - 1;
  } else {
    return std::unexpected(Refusal::InventoryFull);
  }
  if (by_use_key) info.item_used_at = tick;
  // An existing selection is kept. A picked-up item becomes selected only when the hand is empty.
  if (!info.selected_slot) info.selected_slot = slot;
  // The look is recorded once per kind, so later pickups of the same kind never change it.
  if (!runtime.held_looks.contains(item->kind)) {
    HeldItem look;
    // The first item picked up of a kind fixes its look, script recolouring included.
    const auto* primitive = world.entities.get<vexa_core::world::Primitive>(item_object.entity);
    look.primitive = primitive != nullptr ? *primitive : default_item_look().primitive;
    // The object's scale becomes the held size, which place_item reuses when the item is dropped
    // back into the world.
    look.size = item_object.placement.scale;
    look.needs = item->needs;
    look.usable = item->usable;
    look.hold = item_object.hold();
    runtime.held_looks.emplace(item->kind, std::move(look));
  }
  // The event is built while `item` still points at the live object, and it is emitted only after
  // the object is removed.
  game::events::Pickup event{player, item->kind, item->count};
  remove_object(object);
  runtime.emit_player(player, std::move(event));
  return {};
}

std::expected<void, Refusal> Simulation::use_item(PlayerId player, Vec3 target, float charge) {
  auto* found = runtime.known_player(player);
  // A player without hands is refused as NotUsable even when nothing is selected. An unknown
  // player falls through to NothingHeld.
  if (found != nullptr && !found->body.hands) return std::unexpected(Refusal::NotUsable);
  if (found == nullptr || !found->selected_slot ||
      *found->selected_slot >= found->inventory.size()) {
    return std::unexpected(Refusal::NothingHeld);
  }
  auto& info = *found;
  const std::string kind = info.inventory[*info.selected_slot].kind;
  // Kinds with no recorded look, such as ones only ever given by scripts, skip the usable and
  // needs checks entirely.
  if (const auto look = runtime.held_looks.find(kind); look != runtime.held_looks.end()) {
    if (!look->second.usable) return std::unexpected(Refusal::NotUsable);
    if (const auto& needs = look->second.needs) {
      const auto needed = slot_of(info, *needs);
      // The needed kind must be present with a count above zero. This only checks for it; nothing
      // is taken.
      if (!needed || info.inventory[*needed].count == 0) return std::unexpected(Refusal::MissingItem);
    }
  }
  // The pause is checked after the other refusals, so a refused use does not start a new pause.
  if (too_soon(info, tick)) return std::unexpected(Refusal::TooSoon);
  info.item_used_at = tick;
  // For example, a target of (20000, 0, 0) or a NaN coordinate is replaced by the origin.
  const bool sane_target = is_finite(target) && std::max({std::abs(target.x), std::abs(target.y),
                                                          std::abs(target.z)}) <= max_target_coordinate;
  if (!sane_target) target = {0.0F, 0.0F, 0.0F};
  // For example, a charge of 1.7 becomes 1, -0.2 becomes 0, and NaN becomes 0.
  charge = std::isfinite(charge) ? std::clamp(charge, 0.0F, 1.0F) : 0.0F;
  runtime.emit_player(player, game::events::UseItem{player, kind, target, charge});
  return {};
}

std::expected<void, Refusal> Simulation::drop_item(PlayerId player, Vec3 direction) {
  const auto slot_found = players.find(player);
  const Character* character =
      slot_found == players.end() ? nullptr : world.entities.get<Character>(slot_found->second.character);
  auto* found = runtime.known_player(player);
  // A drop needs both a character entity in the player's slot and a known player record.
  if (character == nullptr || found == nullptr) return std::unexpected(Refusal::NoPlayer);
  auto& info = *found;
  if (!info.selected_slot || *info.selected_slot >= info.inventory.size()) {
    return std::unexpected(Refusal::NothingHeld);
  }
  if (too_soon(info, tick)) return std::unexpected(Refusal::TooSoon);
  info.item_used_at = tick;
  // The whole selected stack is dropped. Erasing it shifts later slots down, and the selection is
  // cleared rather than moved.
  const game::InventorySlot dropped = info.inventory[*info.selected_slot];
  info.inventory.erase(info.inventory.begin() + static_cast<std::ptrdiff_t>(*info.selected_slot));
  info.selected_slot.reset();

  // Only the horizontal part of `direction` counts. For example, (3, 5, 4) has length 5 and gives
  // an offset of (0.72, 0, 0.96). A near-zero or non-finite direction drops the item 1.2 m along
  // -z.
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  const bool usable_direction = is_finite(direction) && length > 0.001F;
  const Vec3 offset = usable_direction
                          ? Vec3{drop_offset * direction.x / length, 0.0F, drop_offset * direction.z / length}
                          : Vec3{0.0F, 0.0F, -drop_offset};
  std::optional<HeldItem> look;
  if (const auto known = runtime.held_looks.find(dropped.kind); known != runtime.held_looks.end()) look = known->second;
  const Scope scope = runtime.scope_of(player);
  // A failed placement is only logged. The stack has already left the inventory, and the Drop
  // event is still emitted.
  if (auto placed = place_item(dropped.kind, dropped.count, character->state.position + offset, look, scope); !placed) {
    vexa_core::log::logger("vexa_sim::inventory")->warn("выброшенный предмет не появился: {}", placed.error());
  }
  runtime.emit_player(player, game::events::Drop{player, dropped.kind, dropped.count});
  return {};
}

std::expected<void, Refusal> Simulation::select_slot(PlayerId player, std::size_t slot) {
  auto* found = runtime.known_player(player);
  if (found == nullptr) return std::unexpected(Refusal::NoPlayer);
  auto& info = *found;
  // An out-of-range slot empties the hand instead of being refused, and the call still succeeds.
  info.selected_slot = slot < info.inventory.size() ? std::optional(slot) : std::nullopt;
  return {};
}

// Slots merge the same way as in pick_up, but a gift records no look, emits no event and ignores
// the pause. A count of 0 for a new kind still opens a slot holding 0.
std::expected<void, Refusal> Simulation::give_item(PlayerId player, std::string_view kind, std::uint32_t count) {
  auto* found = runtime.known_player(player);
  if (found == nullptr) return std::unexpected(Refusal::NoPlayer);
  auto& info = *found;
  auto slot = slot_of(info, kind);
  if (slot) {
    info.inventory[*slot].count = add_saturating(info.inventory[*slot].count, count);
  } else if (info.inventory.size() < runtime.inventory_slots) {
    info.inventory.push_back({std::string(kind), count});
    slot = info.inventory.size() - 1;
  } else {
    return std::unexpected(Refusal::InventoryFull);
  }
  if (!info.selected_slot) info.selected_slot = slot;
  return {};
}

bool Simulation::take_item(PlayerId player, std::string_view kind, std::uint32_t count) {
  auto* found = runtime.known_player(player);
  if (found == nullptr) return false;
  auto& info = *found;
  const auto slot = slot_of(info, kind);
  // Taking is all or nothing: asking for more than the slot holds returns false and leaves the
  // count unchanged.
  if (!slot || info.inventory[*slot].count < count) return false;
  info.inventory[*slot].count -= count;
  if (info.inventory[*slot].count == 0) {
    info.inventory.erase(info.inventory.begin() + static_cast<std::ptrdiff_t>(*slot));
    // For example, with slots [a, b, c] and c selected at 2, emptying a erases index 0 and the
    // selection moves to 1, which is still c.
    if (info.selected_slot == slot) {
      info.selected_slot.reset();
    } else if (info.selected_slot && *info.selected_slot > *slot) {
      --*info.selected_slot;
    }
  }
  return true;
}

std::expected<std::string, std::string> Simulation::place_item(std::string_view kind, std::uint32_t count,
                                                               Vec3 position, const std::optional<HeldItem>& look,
                                                               Scope scope) {
  std::string name;
  // This picks the first unused suffix. For example, if "coin #1" and "coin #2" exist, the new
  // object is named "coin #3".
  for (std::uint64_t n = 1;; ++n) {
    name = std::string(kind) + " #" + std::to_string(n);
    if (!runtime.by_name.contains(name)) break;
  }
  return place_item_named(kind, count, position, look, name, scope);
}

std::expected<std::string, std::string> Simulation::place_item_named(std::string_view kind, std::uint32_t count,
                                                                     Vec3 position, const std::optional<HeldItem>& look,
                                                                     std::string_view name, Scope scope) {
  // When the world has no room for another object, its error is returned unchanged and nothing is
  // spawned.
  if (auto room = room_for_object(); !room) return std::unexpected(std::move(room.error()));
  // Without a known look, the default grey cube supplies the size and behaviour fields as well as
  // the colour.
  const HeldItem shown = look ? *look : default_item_look();
  vexa_game::validate::ObjectSpec spec;
  spec.name = std::string(name);
  spec.behaviors = {vexa_game::validate::Behavior{vexa_game::validate::Behavior::Item{
      .kind = std::string(kind),
      .count = count,
      .pickup = vexa_game::file::Pickup::use,
      .needs = shown.needs,
      .usable = shown.usable,
      .hold = shown.hold,
  }}};
  spec.primitive = shown.primitive;
  // The item rests on the point.
  spec.placement.translation = position + Vec3{0.0F, shown.size.y / 2.0F, 0.0F};
  spec.placement.scale = shown.size;
  // The placed item is a trigger with use pickup, so it is taken back through pick_up with the use
  // key.
  spec.body = vexa_game::file::BodyDef::trigger;
  auto spawned = spawn_object(spec, spec.placement, false, 0, scope);
  if (!spawned) return std::unexpected(std::move(spawned.error()));
  return spec.name;
}

std::optional<std::pair<std::vector<game::InventorySlot>, std::optional<std::size_t>>> Simulation::inventory(
    PlayerId player) const {
  // Returns a copy of the slots and the selection. Unknown players get nullopt rather than an
  // empty inventory.
  auto* found = runtime.known_player(player);
  if (found == nullptr) return std::nullopt;
  return std::pair{found->inventory, found->selected_slot};
}

std::optional<HeldItem> Simulation::held_look(PlayerId player) const {
  auto* found = runtime.known_player(player);
  if (found == nullptr || !found->selected_slot) return std::nullopt;
  const auto& info = *found;
  // A selection past the end of the inventory is treated the same as no selection.
  if (*info.selected_slot >= info.inventory.size()) return std::nullopt;
  const auto look = runtime.held_looks.find(info.inventory[*info.selected_slot].kind);
  // A held kind that was never picked up from the world has no recorded look, so nothing is
  // returned.
  if (look == runtime.held_looks.end()) return std::nullopt;
  return look->second;
}

}  // namespace vexa_sim
