// The world as drawable pieces: the built-in game's objects, rigs, liquids and
// characters, the animation clock, seats, owner ids that stay apart, server
// poses off the float range, and a crowd drawn within the frame's budget.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

#include "vexa_client/game/prediction.hpp"
#include "vexa_client/game/world_visuals.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_heap_count/heap_count.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_net/player_state.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {
namespace {

using vexa_core::character::CharacterLook;
using vexa_core::character::Rig;
using vexa_core::world::Transform;

constexpr PlayerId me{0};

struct BuiltInWorld {
  vexa_game::validate::Game game = vexa_game::bundled();
  vexa_sim::Simulation simulation = vexa_sim::Simulation::from_world(game, std::nullopt, 1, true);
  NetId character = simulation.add_player(me, "Игрок");
  WorldVisuals visuals;
  std::vector<Visual> out;

  void build(double clock) { visuals.build(VisualsInput{.simulation = simulation, .clock = clock}, out); }
  std::vector<const Visual*> of(NetId owner) const {
    std::vector<const Visual*> found;
    for (const Visual& visual : out) {
      if (visual.owner == owner) found.push_back(&visual);
    }
    return found;
  }
};

std::size_t visible_parts(const Rig& rig) {
  return static_cast<std::size_t>(std::count_if(rig.parts.begin(), rig.parts.end(), [](const auto& part) { return part.visible; }));
}

TEST(WorldVisuals, OwnersOfIdsThatDifferAboveBit24StayApart) {
  // Arena copies and spawned objects reach ids at and above 2^24; the low 24
  // bits of these two are equal.
  const NetId low{5};
  const NetId high{5 + (1U << 24)};
  const Rig car = *Rig::builtin("car");
  WorldVisuals visuals;
  std::vector<Visual> out;
  visuals.push_rig(out, low, Transform{{0, 0, 0}}, character::LookView(car), vexa_core::body::BodyKind::Car, {1, 1, 1}, 0.05F);
  visuals.push_rig(out, high, Transform{{10, 0, 0}}, character::LookView(car), vexa_core::body::BodyKind::Car, {1, 1, 1}, 0.05F);
  character::PoseInput holding;
  holding.hold = 0;
  holding.item_size = {0.2F, 0.4F, 0.2F};
  const vexa_core::world::HeldItem sword;
  const CharacterLook look;
  const NetId low_character{9};
  const NetId high_character{9 + (1U << 24)};
  visuals.push_character(out, PlayerId{1}, low_character, {20, 0.9F, 0}, holding, &sword, 0.0F, look, 0.05F);
  visuals.push_character(out, PlayerId{2}, high_character, {30, 0.9F, 0}, holding, &sword, 0.0F, look, 0.05F);

  std::set<std::uint64_t> keys;
  for (const Visual& visual : out) {
    EXPECT_TRUE(visual.owner == low || visual.owner == high || visual.owner == low_character ||
                visual.owner == high_character);
    EXPECT_TRUE(keys.insert(piece_key(visual)).second) << "owner " << visual.owner.value << " part " << int{visual.part};
  }
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [&](const Visual& v) { return v.owner == high_character && v.part == held_item_part; }), 1);
  // Each rig keeps its own motion.
  ASSERT_NE(visuals.rig_motion(low), nullptr);
  ASSERT_NE(visuals.rig_motion(high), nullptr);
  EXPECT_EQ(visuals.rig_motion(low)->previous_position.x, 0.0F);
  EXPECT_EQ(visuals.rig_motion(high)->previous_position.x, 10.0F);
}

TEST(WorldVisuals, BuiltInGameBecomesObjectsRigsLiquidsAndTheCharacter) {
  BuiltInWorld world;
  for (int tick = 0; tick < 10; ++tick) world.simulation.step();
  world.build(static_cast<double>(world.simulation.tick));

  std::size_t rigs = 0;
  std::size_t liquids = 0;
  std::size_t plain = 0;
  for (const auto& drawn : world.simulation.visible_primitives()) {
    const auto pieces = world.of(drawn.id);
    ASSERT_FALSE(pieces.empty()) << drawn.id.value;
    if (drawn.kind.character_of()) {
      EXPECT_EQ(pieces.size(), visible_parts(Rig::humanoid())) << "the character is the humanoid";
      for (std::size_t k = 0; k < pieces.size(); ++k) EXPECT_EQ(pieces[k]->part, k);
    } else if (const auto rig = world.simulation.rig_of(drawn.id)) {
      EXPECT_EQ(pieces.size(), visible_parts(*Rig::builtin(*rig))) << *rig;
      ++rigs;
    } else if (const auto* liquid = world.simulation.liquid_of_object(drawn.id)) {
      ASSERT_EQ(pieces.size(), 1U);
      ASSERT_TRUE(pieces[0]->liquid.has_value());
      EXPECT_EQ(*pieces[0]->liquid, liquid->look);
      EXPECT_EQ(pieces[0]->primitive.color, liquid->look.color);
      EXPECT_FLOAT_EQ(pieces[0]->primitive.material.roughness, 0.08F);
      EXPECT_EQ(pieces[0]->transform, drawn.transform);
      ++liquids;
    } else {
      ASSERT_EQ(pieces.size(), 1U);
      EXPECT_EQ(pieces[0]->primitive, drawn.primitive);
      EXPECT_EQ(pieces[0]->transform, drawn.transform);
      ++plain;
    }
  }
  EXPECT_GE(rigs, 5U);  // horse, car, plane, helicopter, boat
  EXPECT_GE(liquids, 1U);
  EXPECT_GT(plain, 10U);
}

TEST(WorldVisuals, AnimationStepsByTheClockAtMostATenthOfASecond) {
  BuiltInWorld world;
  world.build(600.0);  // from a previous time of 0: capped
  const character::Motion* motion = world.visuals.character_motion(me);
  ASSERT_NE(motion, nullptr);
  EXPECT_FLOAT_EQ(motion->time, 0.1F);
  world.build(600.0);  // a second list in the same frame moves nothing
  EXPECT_FLOAT_EQ(motion->time, 0.1F);
  world.build(603.0);
  EXPECT_FLOAT_EQ(motion->time, 0.15F);
}

TEST(WorldVisuals, SeatedPlayersSitOnTheirSeatInTheSeatedPose) {
  BuiltInWorld world;
  const auto vehicles = world.simulation.vehicles();
  ASSERT_FALSE(vehicles.empty());
  std::optional<std::pair<NetId, std::uint8_t>> taken;
  for (const NetId vehicle : vehicles) {
    const auto index = world.simulation.runtime.live_by_net_id(vehicle);
    if (!index || !world.simulation.seat_offset(vehicle, 0)) continue;
    world.simulation.seat_player(me, *index, 0);
    taken = std::pair{vehicle, std::uint8_t{0}};
    break;
  }
  ASSERT_TRUE(taken.has_value());
  world.build(60.0);
  const auto pose = world.simulation.vehicle_pose(taken->first);
  const auto offset = world.simulation.seat_offset(taken->first, taken->second);
  ASSERT_TRUE(pose && offset);
  const glm::vec3 seat = vexa_core::to_glm(pose->translation) + vexa_core::to_glm(pose->rotation) * vexa_core::to_glm(offset->first);
  const auto pieces = world.of(world.character);
  ASSERT_FALSE(pieces.empty());
  // The torso stands straight over the seat point.
  EXPECT_NEAR(pieces[0]->transform.translation.x, seat.x, 1e-3F);
  EXPECT_NEAR(pieces[0]->transform.translation.z, seat.z, 1e-3F);
  // No held item while seated, and the seated pose is blending in.
  EXPECT_TRUE(std::none_of(pieces.begin(), pieces.end(), [](const Visual* v) { return v->part == held_item_part; }));
  EXPECT_GT(world.visuals.character_motion(me)->pose_weight, 0.5F);
}

bool finite(const Transform& t) {
  for (const float value : {t.translation.x, t.translation.y, t.translation.z, t.rotation.x, t.rotation.y, t.rotation.z,
                            t.rotation.w, t.scale.x, t.scale.y, t.scale.z}) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

bool finite(const character::Motion& m) {
  for (const float value : {m.previous_position.x, m.previous_position.y, m.previous_position.z, m.previous_heading,
                            m.body_yaw, m.walk_phase, m.speed, m.charge_time, m.pose_weight, m.time, m.roll_phase,
                            m.spin_phase, m.climb_lean, m.turn_lean}) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// A server may send any float. A car and another player's character placed
// huge, infinite or at no number, with such speeds and angles, leave no piece
// without a finite place; once the server is sane again both are drawn whole
// and their animation runs on as before.
TEST(WorldVisuals, ServerPosesOffTheFloatRangeNeverPoisonTheAnimation) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float value;  // position, vertical speed and every angle
  };
  const NetId car_id{7000};
  const NetId rider_id{7001};
  const PlayerId rider{3};
  BuiltInWorld world;
  const Rig car = rig_look(world.simulation, "car")->rig;
  for (const Case& c : {Case{"huge", 1e38F}, Case{"largest negative", -std::numeric_limits<float>::max()},
                        Case{"infinite", inf}, Case{"minus infinity", -inf}, Case{"no number", nan}}) {
    world.visuals = WorldVisuals{};
    double clock = 100.0;
    // The car and the rider at x, and the rider's body state and look angles at `value`.
    const auto frame = [&](float x, float value) {
      Snapshot snapshot;
      vexa_net::ObjectState body{.id = car_id, .translation = {x, 0.5F, 0.0F}, .rig = "car"};
      if (value != 0.0F) body.rotation = {value, value, value, value};
      snapshot.objects = {body};
      vexa_net::PlayerState state{.player = rider, .character = rider_id};
      state.state.position = {x, 0.9F, 3.0F};
      state.state.vertical_speed = value;
      state.state.heading = value;
      state.aim_yaw = value;
      state.aim_pitch = value;
      snapshot.players = {state};
      const std::vector<vexa_net::PlayerState> players{state};
      const Interpolation between{&snapshot, &snapshot, clock, 1.0F};
      clock += 3.0;  // 0.05 s a frame
      world.visuals.build(VisualsInput{.simulation = world.simulation, .clock = clock, .online = true,
                                       .interpolation = &between, .players = players},
                          world.out);
      for (const Visual& visual : world.out) {
        ASSERT_TRUE(finite(visual.transform)) << c.name << ": owner " << visual.owner.value << " part " << int{visual.part};
      }
    };
    frame(0.0F, 0.0F);
    frame(c.value, c.value);
    frame(c.value, c.value);
    float x = 0.0F;
    for (int k = 0; k < 30; ++k, x += 0.5F) frame(x, 0.0F);  // 10 m/s

    EXPECT_EQ(world.of(car_id).size(), visible_parts(car)) << c.name;
    EXPECT_EQ(world.of(rider_id).size(), visible_parts(Rig::humanoid())) << c.name;
    for (const character::Motion* motion : {world.visuals.rig_motion(car_id), world.visuals.character_motion(rider)}) {
      ASSERT_NE(motion, nullptr);
      ASSERT_TRUE(finite(*motion)) << c.name;
      EXPECT_NEAR(motion->speed, 10.0F, 0.1F) << c.name;
      // Half a metre more turns the wheels by 2 rad and the stride by pi/2.
      const character::Motion before = *motion;
      frame(x, 0.0F);
      EXPECT_NEAR(std::remainder(motion->roll_phase - before.roll_phase - 2.0F, 2.0F * std::numbers::pi_v<float>), 0.0F,
                  1e-3F) << c.name;
      EXPECT_NEAR(std::remainder(motion->walk_phase - before.walk_phase - std::numbers::pi_v<float> / 2.0F,
                                 2.0F * std::numbers::pi_v<float>), 0.0F, 1e-3F) << c.name;
      x += 0.5F;
    }
  }
}

// Online, the snapshots' objects and the other players come out in NetId
// order; another player stands between its two snapshots and is drawn only
// while the newest snapshot still lists it.
TEST(WorldVisuals, SnapshotObjectsAndOtherPlayersInterleaveByIdBetweenTwoSnapshots) {
  const vexa_sim::Simulation simulation = vexa_sim::Simulation::empty();
  const NetId first{5000};
  const NetId character{5001};
  const NetId last{5002};
  const PlayerId other{3};
  const auto player_at = [&](float x) {
    vexa_net::PlayerState state{.player = other, .character = character};
    state.state.position = {x, 0.9F, 0.0F};
    return state;
  };
  Snapshot from;
  from.tick = 100;
  from.objects = {vexa_net::ObjectState{.id = first}, vexa_net::ObjectState{.id = last}};
  from.players = {player_at(0.0F)};
  Snapshot to = from;
  to.tick = 104;
  to.players = {player_at(4.0F)};
  const Interpolation between{&from, &to, 102.0, 0.5F};

  WorldVisuals visuals;
  std::vector<Visual> out;
  const auto build = [&](std::span<const vexa_net::PlayerState> newest) {
    visuals.build(VisualsInput{.simulation = simulation, .clock = 100.0, .online = true, .interpolation = &between,
                               .players = newest},
                  out);
  };
  const std::vector<vexa_net::PlayerState> newest{player_at(4.0F)};
  build(newest);
  ASSERT_GT(out.size(), 2U);
  EXPECT_EQ(out.front().owner, first);
  EXPECT_EQ(out.back().owner, last);
  for (std::size_t k = 1; k + 1 < out.size(); ++k) {
    EXPECT_EQ(out[k].owner, character) << k;
    EXPECT_NEAR(out[k].transform.translation.x, 2.0F, 1.0F) << "halfway between the snapshots, part " << k;
  }
  // Name tags stand over the character's first piece.
  EXPECT_EQ(std::vector<DrawnCharacter>(visuals.drawn_characters().begin(), visuals.drawn_characters().end()),
            (std::vector<DrawnCharacter>{{character, out[1].transform.translation}}));

  build({});
  ASSERT_EQ(out.size(), 2U) << "no newest state, no character";
  EXPECT_TRUE(visuals.drawn_characters().empty());
  EXPECT_EQ(out[0].owner, first);
  EXPECT_EQ(out[1].owner, last);
}

// A snapshot with far more players and objects than a frame draws: the
// nearest within the budget are drawn, and the own character besides; as the
// crowd moves, the animation memory of those long left out is dropped, and a
// warm frame allocates nothing.
TEST(WorldVisuals, ACrowdIsDrawnNearestFirstWithinTheBudget) {
  const vexa_sim::Simulation simulation = vexa_sim::Simulation::empty();
  constexpr std::uint32_t others = 2000;
  constexpr std::uint32_t objects = 3000;
  constexpr VisualsBudget budget{.characters = 10, .objects = 20};
  const PlayerId own{1};
  const NetId own_character{1};
  const auto character_of = [](std::uint32_t k) { return NetId{50000 + k}; };
  const auto object_of = [](std::uint32_t k) { return NetId{100000 + k}; };
  // In round `round` the other player k stands (k + 700 round) mod 2000 + 1 m
  // away; object k is k + 1 m away, all with a size of 1 m.
  const auto crowd = [&](std::uint32_t round) {
    Snapshot snapshot;
    snapshot.tick = 100 + round;
    for (std::uint32_t k = 0; k < objects; ++k) {
      snapshot.objects.push_back(vexa_net::ObjectState{.id = object_of(k), .translation = {0.0F, 0.5F, -1.5F - static_cast<float>(k)}});
    }
    for (std::uint32_t k = 0; k < others; ++k) {
      vexa_net::PlayerState state{.player = PlayerId{10 + k}, .character = character_of(k)};
      state.state.position = {1.0F + static_cast<float>((k + 700 * round) % others), 0.9F, 0.0F};
      snapshot.players.push_back(state);
    }
    return snapshot;
  };
  WorldVisuals visuals;
  std::vector<Visual> out;
  double clock = 100.0;
  const auto build = [&](const Snapshot& snapshot) {
    const Interpolation between{&snapshot, &snapshot, clock, 1.0F};
    clock += 1.0;
    visuals.build(VisualsInput{.simulation = simulation,
                               .clock = clock,
                               .own_id = own,
                               .own_net_id = own_character,
                               .own_position = vexa_core::Vec3{0.0F, 0.9F, 0.0F},
                               .online = true,
                               .interpolation = &between,
                               .players = snapshot.players,
                               .own_primitive = vexa_core::world::Primitive{},
                               .budget = budget},
                  out);
  };
  for (std::uint32_t round = 0; round < 4; ++round) {
    const Snapshot snapshot = crowd(round);
    build(snapshot);
    std::set<std::uint32_t> drawn;
    for (const Visual& visual : out) drawn.insert(visual.owner.value);
    std::set<std::uint32_t> nearest{own_character.value};
    for (std::uint32_t j = 0; j < budget.characters; ++j) nearest.insert(character_of((j + others * 4 - 700 * round) % others).value);
    for (std::uint32_t j = 0; j < budget.objects; ++j) nearest.insert(object_of(j).value);
    EXPECT_EQ(drawn, nearest) << "round " << round;
    EXPECT_LE(out.size(), (budget.characters + 1) * 32 + budget.objects) << "round " << round;
    EXPECT_EQ(visuals.drawn_characters().size(), budget.characters + 1) << "round " << round;
  }
  // Four rounds drew 40 others: those of the first rounds are forgotten.
  EXPECT_EQ(visuals.character_motion(PlayerId{10}), nullptr);
  EXPECT_NE(visuals.character_motion(PlayerId{10 + (others * 4 - 700 * 3) % others}), nullptr);
  EXPECT_NE(visuals.character_motion(own), nullptr);

  const Snapshot steady = crowd(3);
  build(steady);
  EXPECT_EQ(vexa_heap_count::thread_heap_use_of([&] { build(steady); }).allocations, 0U);
}

TEST(WorldVisuals, RigsAndPosesResolveByName) {
  BuiltInWorld world;
  const auto plane = rig_look(world.simulation, "plane");
  ASSERT_TRUE(plane.has_value());
  EXPECT_EQ(plane->rig, *Rig::builtin("plane"));
  EXPECT_FLOAT_EQ(plane->scale, 1.0F);
  EXPECT_TRUE(plane->attachments.empty());
  EXPECT_FALSE(rig_look(world.simulation, "дракон").has_value());
  EXPECT_FALSE(rig_look(vexa_sim::Simulation::empty(), "дракон").has_value());

  EXPECT_FALSE(resolve_pose(world.simulation, 100.0, std::nullopt).has_value());
  // A built-in pose animates from its start; a pose that started later counts from 0.
  EXPECT_EQ(resolve_pose(world.simulation, 160.0, std::pair{std::string_view("wave"), std::uint64_t{100}}),
            vexa_core::character::builtin_pose("wave", 1.0F));
  EXPECT_EQ(resolve_pose(world.simulation, 50.0, std::pair{std::string_view("wave"), std::uint64_t{100}}),
            vexa_core::character::builtin_pose("wave", 0.0F));
  EXPECT_FALSE(resolve_pose(world.simulation, 50.0, std::pair{std::string_view("нет такой"), std::uint64_t{0}}).has_value());
}

}  // namespace
}  // namespace vexa_client::game
