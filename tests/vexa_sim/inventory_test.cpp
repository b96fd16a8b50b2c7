/*
 * Tests the per-player inventory. Slots hold a kind and a count, and their number is capped by
 * runtime.inventory_slots. give_item and take_item fill and empty the slots, and select_slot picks
 * the held slot, whose kind selects a look in runtime.held_looks. place_item, pick_up, use_item
 * and drop_item move items between inventories and item objects numbered "kind #n" in the world.
 * Refusals come back as game::Refusal values, and pauses between use-key actions are measured
 * against sim.tick. Bag caps the inventory at four slots so a full inventory is easy to reach.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "character_fixture.hpp"
#include "sim_fixture.hpp"

namespace vexa_sim {
namespace {

using namespace testing;
using game::InventorySlot;
using game::Refusal;

struct Bag {
  Simulation simulation = Simulation::from_game(testing::small_game(), 1, true);
  PlayerId player{1};
  Bag() {
    // Four slots are set before the player is added.
    simulation.runtime.inventory_slots = 4;
    simulation.add_player(player, "игрок");
  }
  // at() throws if the player is gone, so only use this on Bag's own player.
  game::PlayerInfo& info() { return simulation.runtime.players.at(player); }
};

TEST(Inventory, GiftsFillSlotsSelectTheFirstAndSaturate) {
  Bag bag;
  auto& sim = bag.simulation;
  EXPECT_EQ(sim.give_item(PlayerId{9}, "a", 1).error(), Refusal::NoPlayer);
  ASSERT_TRUE(sim.give_item(bag.player, "a", 0));  // a slot of 0 items is kept
  // Together with "a", these three kinds fill all four slots.
  for (const char* kind : {"b", "c", "d"}) ASSERT_TRUE(sim.give_item(bag.player, kind, 2));
  EXPECT_EQ(sim.give_item(bag.player, "e", 1).error(), Refusal::InventoryFull);
  EXPECT_EQ(game::text_of(Refusal::InventoryFull), "в инвентаре нет места");
  // The first gift selected slot 0, and later gifts left the selection alone.
  EXPECT_EQ(bag.info().selected_slot, 0U);
  // "b" holds 2, and 2 + 4294967293 = 4294967295, exactly the uint32 maximum. The following gift
  // of 5 would wrap, but the count saturates instead.
  ASSERT_TRUE(sim.give_item(bag.player, "b", 4294967293U));
  ASSERT_TRUE(sim.give_item(bag.player, "b", 5));  // more of a held kind fits even when full
  EXPECT_EQ(bag.info().inventory.at(1), (InventorySlot{"b", std::numeric_limits<std::uint32_t>::max()}));
  EXPECT_EQ(bag.info().inventory.size(), 4U);
}

TEST(Inventory, TakingRemovesEmptySlotsAndTheSelectionFollows) {
  Bag bag;
  auto& sim = bag.simulation;
  for (const char* kind : {"a", "b", "c"}) ASSERT_TRUE(sim.give_item(bag.player, kind, 2));
  // Holding slot 2 ("c") shows how the selection follows slots that move when an earlier one is
  // removed.
  ASSERT_TRUE(sim.select_slot(bag.player, 2));
  // Taking 3 from a slot of 2, taking an absent kind and taking from an unknown player are all
  // refused, and each leaves the counts unchanged.
  EXPECT_FALSE(sim.take_item(bag.player, "b", 3));
  EXPECT_FALSE(sim.take_item(bag.player, "x", 1));
  EXPECT_FALSE(sim.take_item(PlayerId{9}, "a", 1));
  EXPECT_EQ(bag.info().inventory.at(1).count, 2U);
  // Taking the whole count removes the slot, and the slots after it shift up by one.
  EXPECT_TRUE(sim.take_item(bag.player, "b", 2));
  EXPECT_EQ(bag.info().inventory, (std::vector<InventorySlot>{{"a", 2}, {"c", 2}}));
  EXPECT_EQ(bag.info().selected_slot, 1U);  // c moved up with its slot
  EXPECT_TRUE(sim.take_item(bag.player, "c", 2));
  EXPECT_EQ(bag.info().selected_slot, std::nullopt);  // the held slot itself went
  // A partial take only lowers the count; the slot stays.
  EXPECT_TRUE(sim.take_item(bag.player, "a", 1));
  EXPECT_EQ(bag.info().inventory, (std::vector<InventorySlot>{{"a", 1}}));
}

TEST(Inventory, SelectingBeyondTheSlotsPutsTheItemAway) {
  Bag bag;
  auto& sim = bag.simulation;
  EXPECT_EQ(sim.select_slot(PlayerId{9}, 0).error(), Refusal::NoPlayer);
  for (const char* kind : {"a", "b", "c"}) ASSERT_TRUE(sim.give_item(bag.player, kind, 1));
  ASSERT_TRUE(sim.select_slot(bag.player, 1));
  EXPECT_EQ(sim.inventory(bag.player)->second, 1U);
  // held_look goes from the selected slot's kind to runtime.held_looks, so it is empty until a
  // look is recorded for that kind.
  EXPECT_EQ(sim.held_look(bag.player), std::nullopt);  // no recorded look for "b"
  vexa_core::world::HeldItem bow;
  bow.needs = "стрела";
  sim.runtime.held_looks.emplace("b", bow);
  EXPECT_EQ(sim.held_look(bag.player), bow);
  // Slot 7 lies beyond the three slots, but the call succeeds and clears the selection instead of
  // refusing.
  ASSERT_TRUE(sim.select_slot(bag.player, 7));
  EXPECT_EQ(sim.inventory(bag.player)->second, std::nullopt);
  EXPECT_EQ(sim.held_look(bag.player), std::nullopt);
  EXPECT_EQ(sim.inventory(PlayerId{9}), std::nullopt);
}

TEST(Inventory, PlacedItemsAreNumberedRestOnThePointAndRespectTheObjectCap) {
  Bag bag;
  auto& sim = bag.simulation;
  // Each kind counts its own placements: the first is "#1", the next "#2". The count passed
  // becomes the item's count, and the pickup mode defaults to use.
  EXPECT_EQ(sim.place_item("стрела", 3, {1, 2, 3}, std::nullopt, Scope::lobby()), "стрела #1");
  EXPECT_EQ(sim.place_item("стрела", 1, {0, 0, 0}, std::nullopt, Scope::lobby()), "стрела #2");
  const auto index = sim.runtime.live_by_name("стрела #1").value();
  const auto& object = sim.runtime.objects.at(index);
  ASSERT_NE(object.item(), nullptr);
  EXPECT_EQ(object.item()->kind, "стрела");
  EXPECT_EQ(object.item()->count, 3U);
  EXPECT_EQ(object.item()->pickup, vexa_game::file::Pickup::use);
  EXPECT_EQ(sim.live_position(index), (Vec3{1, 2.2F, 3}));  // half of the 0.4 m default cube above the point
  sim.remove_object(index);
  // Removing "#1" does not free its number: the next placement gets "#3".
  EXPECT_EQ(sim.place_item("стрела", 1, {0, 0, 0}, std::nullopt, Scope::lobby()), "стрела #3");

  // Fill the world up to the cap with placeholder live objects.
  const auto live = [&] {
    // Removed objects stay in the vector with removed set, so only the others count toward the
    // cap.
    return static_cast<std::size_t>(std::ranges::count_if(sim.runtime.objects, [](const auto& o) { return !o.removed; }));
  };
  // A copy of a live item object is used as filler and pushed until the live count reaches
  // max_live_objects.
  const auto filler = sim.runtime.objects.at(sim.runtime.live_by_name("стрела #2").value());
  while (live() < max_live_objects) sim.runtime.objects.push_back(filler);
  // The size is kept so the test can show that the refused placement appended nothing.
  const auto objects_before = sim.runtime.objects.size();
  EXPECT_EQ(sim.place_item("стрела", 1, {0, 0, 0}, std::nullopt, Scope::lobby()).error(),
            "в игре уже 20000 объектов, больше нельзя");
  EXPECT_EQ(sim.runtime.objects.size(), objects_before);
}

// An item object of `kind` lying at the player's feet; its index.
std::size_t item_at_feet(Bag& bag, std::string_view kind, std::uint32_t count = 1) {
  auto& sim = bag.simulation;
  // Placing the item at the player's own position keeps it within reach for the pick-up checks.
  const auto name = sim.place_item(kind, count, sim.player_position(bag.player).value(), std::nullopt, Scope::lobby());
  return sim.runtime.live_by_name(name.value()).value();
}

TEST(Inventory, PickUpChecksReachScopeRoomAndTheUseKeyPause) {
  Bag bag;
  auto& sim = bag.simulation;
  const Vec3 here = sim.player_position(bag.player).value();
  const auto arrow = item_at_feet(bag, "стрела", 2);
  // The third argument is the position reach is measured from; passing one 10 units off the item
  // gives TooFar.
  EXPECT_EQ(sim.pick_up(bag.player, arrow, here + Vec3{10, 0, 0}, true).error(), Refusal::TooFar);
  // An item in an arena scope cannot be picked up from the lobby and is reported as NoTarget.
  sim.runtime.objects[arrow].scope = Scope::arena(0);
  EXPECT_EQ(sim.pick_up(bag.player, arrow, here, true).error(), Refusal::NoTarget);
  sim.runtime.objects[arrow].scope = Scope::lobby();
  // The item's colour is carried into held_looks for its kind when it is picked up, as the check
  // after the pick-up shows.
  ASSERT_TRUE(sim.set_color(sim.runtime.objects[arrow].name, {1, 0, 0}));
  sim.tick = 100;
  // A pick-up with the use key at tick 100 records item_used_at = 100 and removes the object.
  ASSERT_TRUE(sim.pick_up(bag.player, arrow, here, true));
  EXPECT_TRUE(sim.runtime.objects[arrow].removed);
  EXPECT_EQ(events_of<game::events::Pickup>(sim).at(0).count, 2U);
  EXPECT_EQ(bag.info().selected_slot, 0U);  // the first item gained is held at once
  EXPECT_EQ(sim.runtime.held_looks.at("стрела").primitive.color, (vexa_core::Rgb{1, 0, 0}));

  sim.tick = 110;
  // Tick 110 is only 10 ticks after that pick-up, so a use-key pick-up is TooSoon.
  EXPECT_EQ(sim.pick_up(bag.player, item_at_feet(bag, "стрела"), here, true).error(), Refusal::TooSoon);
  sim.tick = 101;
  // A touch pick-up at tick 101 is not paused and does not update item_used_at, which stays at
  // 100.
  ASSERT_TRUE(sim.pick_up(bag.player, item_at_feet(bag, "камень"), here, false));  // touch: no pause
  EXPECT_EQ(bag.info().item_used_at, 100U);
  EXPECT_EQ(bag.info().selected_slot, 0U);  // a later kind leaves the selection alone

  // Arrow, stone, c and d now fill the four slots.
  for (const char* kind : {"c", "d"}) ASSERT_TRUE(sim.give_item(bag.player, kind, 1));
  const auto fifth = item_at_feet(bag, "e");
  // A fifth kind is refused, and the object stays in the world.
  EXPECT_EQ(sim.pick_up(bag.player, fifth, here, false).error(), Refusal::InventoryFull);
  EXPECT_FALSE(sim.runtime.objects[fifth].removed);
  // A pick-up past the 32-bit count saturates, as gifts do.
  bag.info().inventory.at(0).count = 4294967294U;
  ASSERT_TRUE(sim.pick_up(bag.player, item_at_feet(bag, "стрела", 3), here, false));
  EXPECT_EQ(bag.info().inventory.at(0).count, std::numeric_limits<std::uint32_t>::max());
}

TEST(Inventory, UsingTheHeldItemChecksLookNeedsAndPauseAndCleansInput) {
  Bag bag;
  auto& sim = bag.simulation;
  EXPECT_EQ(sim.use_item(bag.player, {}, 0.5F).error(), Refusal::NothingHeld);
  vexa_core::world::HeldItem bow;
  bow.needs = "стрела";
  sim.runtime.held_looks.emplace("лук", bow);
  ASSERT_TRUE(sim.give_item(bag.player, "лук", 1));
  // The bow's look needs arrows, so using it with none held is MissingItem.
  EXPECT_EQ(sim.use_item(bag.player, {}, 0.5F).error(), Refusal::MissingItem);
  EXPECT_EQ(game::text_of(Refusal::MissingItem), "нет нужного предмета");
  ASSERT_TRUE(sim.give_item(bag.player, "стрела", 1));
  sim.tick = 50;
  // Using at tick 50 is recorded with a zero target for the distant 1e6 point and a charge of 1
  // for 2.5.
  ASSERT_TRUE(sim.use_item(bag.player, {1e6F, 0, 0}, 2.5F));
  EXPECT_EQ(bag.info().inventory.at(1).count, 1U);  // the needed item is not consumed
  // The same tick is within the pause after a use.
  EXPECT_EQ(sim.use_item(bag.player, {}, 0).error(), Refusal::TooSoon);
  // 15 ticks after the last use is enough. A charge of −1 is recorded as 0, and a NaN target and
  // NaN charge become a zero vector and 0.
  sim.tick = 65;
  ASSERT_TRUE(sim.use_item(bag.player, {1, 2, 3}, -1.0F));
  sim.tick = 80;
  ASSERT_TRUE(sim.use_item(bag.player, {NAN, 0, 0}, NAN));
  const auto uses = events_of<game::events::UseItem>(sim);
  ASSERT_EQ(uses.size(), 3U);
  EXPECT_EQ(uses[0].target, (Vec3{0, 0, 0}));
  EXPECT_EQ(uses[0].charge, 1.0F);
  EXPECT_EQ(uses[1].target, (Vec3{1, 2, 3}));
  EXPECT_EQ(uses[1].charge, 0.0F);
  EXPECT_EQ(uses[2].target, (Vec3{0, 0, 0}));
  EXPECT_EQ(uses[2].charge, 0.0F);
  // A look marked not usable refuses the use, and so does a body without hands, even with a usable
  // look.
  sim.runtime.held_looks.at("лук").usable = false;
  sim.tick = 200;
  EXPECT_EQ(sim.use_item(bag.player, {}, 0).error(), Refusal::NotUsable);
  sim.runtime.held_looks.at("лук").usable = true;
  bag.info().body.hands = false;
  EXPECT_EQ(sim.use_item(bag.player, {}, 0).error(), Refusal::NotUsable);
}

TEST(Inventory, DroppingPutsTheWholeSlotBesideTheCharacter) {
  Bag bag;
  auto& sim = bag.simulation;
  EXPECT_EQ(sim.drop_item(PlayerId{9}, {}).error(), Refusal::NoPlayer);
  EXPECT_EQ(sim.drop_item(bag.player, {}).error(), Refusal::NothingHeld);
  const Vec3 here = sim.player_position(bag.player).value();
  struct Case {
    Vec3 direction;
    Vec3 offset;
    const char* name;
  };
  // The item lands 1.2 along the horizontal direction. (3, 7, 4) drops its y part and becomes
  // (0.6, 0, 0.8), so the offset is (0.72, 0, 0.96). A zero or non-finite direction falls back to
  // (0, 0, −1.2).
  const Case cases[] = {{{3, 7, 4}, {0.72F, 0, 0.96F}, "стрела #1"}, {{0, 0, 0}, {0, 0, -1.2F}, "стрела #2"},
                        {{INFINITY, 0, 1}, {0, 0, -1.2F}, "стрела #3"}};
  // Drops are spaced 15 ticks apart, which is enough for the pause to pass.
  std::uint64_t t = 100;
  for (const Case& c : cases) {
    ASSERT_TRUE(sim.give_item(bag.player, "стрела", 4));
    sim.tick = t;
    ASSERT_TRUE(sim.drop_item(bag.player, c.direction));
    // The whole slot went with the first drop, so nothing is held for a second one.
    EXPECT_EQ(sim.drop_item(bag.player, c.direction).error(), Refusal::NothingHeld);
    EXPECT_TRUE(bag.info().inventory.empty());
    const auto index = sim.runtime.live_by_name(c.name).value();
    // Subtracting half of the 0.4 cube height and the player's position leaves the offset from the
    // character.
    const Vec3 at = sim.live_position(index) - Vec3{0, 0.2F, 0} - here;
    EXPECT_NEAR(at.x, c.offset.x, 1e-5F) << c.name;
    EXPECT_NEAR(at.y, c.offset.y, 1e-5F) << c.name;
    EXPECT_NEAR(at.z, c.offset.z, 1e-5F) << c.name;
    EXPECT_EQ(sim.runtime.objects[index].item()->count, 4U);
    t += 15;
  }
  ASSERT_TRUE(sim.give_item(bag.player, "стрела", 1));
  // After the loop, t − 1 is 14 ticks after the last drop, which is within the pause.
  sim.tick = t - 1;
  EXPECT_EQ(sim.drop_item(bag.player, {}).error(), Refusal::TooSoon);
  // Refused drops queue no event: only the three successful drops are counted.
  EXPECT_EQ(events_of<game::events::Drop>(sim).size(), 3U);
}

}  // namespace
}  // namespace vexa_sim
