// Arenas, the lobby's slots with their arena copies, and the totals of the
// whole lobby world.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_game/validate/check_helpers.hpp"
#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/messages.hpp"

namespace vexa_game::validate {

using detail::decimal;
using detail::element;
using detail::to_vec3;
using detail::within;
using vexa_core::Vec3;
using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

// Arena names also may not contain '#' or '/', because a copy's prefix is built as
// "{arena}#{index}/" and names of copied scenery start with it.
constexpr std::size_t max_arena_name = 32;
// An own-world arena may hold far more objects than one placed in a lobby slot. The slot limit
// equals copy_id_stride, the id spacing between copies.
constexpr std::uint64_t max_own_world_objects = 3'145'728;
constexpr std::uint64_t max_slot_arena_objects = 65'536;
constexpr std::size_t max_spawn_points = 64;
constexpr std::size_t min_bounds_corners = 3;
constexpr std::size_t max_bounds_corners = 64;
constexpr float max_bounds_base = 10'000.0F;
constexpr std::size_t max_slots = 48;
// Used to turn a slot's yaw into the half-angle of a quaternion about the y axis: a yaw of 90
// gives about 0.785 rad, so the rotation is about (0, 0.707, 0, 0.707).
constexpr float degrees_to_radians = 0.017453292F;  // π/180 as a 32-bit float

// The order matters: a name's index here selects the entry of `carried`, which fills the Carry
// fields inventory, health, body and score in the same order.
constexpr std::array<std::string_view, 4> carry_names{"inventory", "health", "body", "score"};

// These predicates have no captures, so they can be passed to the `census` lambda in check_totals
// as plain function pointers.
bool is_dynamic(const ObjectSpec& spec) { return spec.body == file::BodyDef::dynamic; }
bool is_glowing(const ObjectSpec& spec) { return spec.visible && spec.primitive.material.emissive > 0.0F; }
bool is_any(const ObjectSpec&) { return true; }

// The x–z box of a copy's placed boundary.
struct Footprint {
  float min_x, max_x, min_z, max_z;
};

}  // namespace

// Each arena goes through numbered steps and is stored under its name at the end.
void Checker::check_arenas(const file::GameFile& file, GameBuild& build) {
  const GameTables game_tables = tables(file, build);
  for (const auto& [name, def] : file.arenas) {
    const std::string path = detail::field("arenas", name);
    ArenaSpec arena;
    arena.name = name;

    // 1. Name, 2. players, 3. round.
    const bool name_ok = detail::is_good_name(name, max_arena_name) && name.find('#') == std::string::npos &&
                         name.find('/') == std::string::npos;
    if (!name_ok) fail(path, messages::arena_name);
    // Without a players entry the minimum is 1. The maximum falls back to the game's own player
    // maximum: with `players: {min: 2}` and a game maximum of 16, the range is 2..16.
    arena.min_players = def.players ? def.players->min : 1;
    arena.max_players = def.players && def.players->max ? *def.players->max : file.players.max;
    if (!(1 <= arena.min_players && arena.min_players <= arena.max_players && arena.max_players <= max_players)) {
      fail(path + ".players", fill(messages::player_counts, {decimal(max_players), decimal(arena.min_players),
                                                             decimal(arena.max_players)}));
    }
    if (def.round) round(path + ".round", *def.round);

    // 4. Objects: live ones stay objects, scenery becomes landscape objects.
    const std::string objects_path = path + ".objects";
    // The callback splits the checked objects. Scenery is converted to landscape objects, and a
    // non-empty name is kept under the object's unplaced id so slot copies can prefix it later.
    check_objects(objects_path, def.objects, game_tables, arena.max_players, true, [&](CheckedObject&& entry) {
      if (!entry.scenery) {
        arena.objects.push_back(std::move(entry.spec));
        return;
      }
      arena.scenery.push_back(to_landscape_object(entry.spec));
      if (!entry.spec.name.empty()) arena.scenery_names[entry.spec.id] = std::move(entry.spec.name);
    });
    // The limit applies to all declared objects, live and scenery together, before the split.
    const std::uint64_t object_limit = def.own_world ? max_own_world_objects : max_slot_arena_objects;
    if (def.objects.size() > object_limit) {
      fail(objects_path, fill(messages::arena_objects, {decimal(def.objects.size()), decimal(object_limit)}));
    }

    // 5. Spawn points, 6. spawners.
    for (std::size_t i = 0; i < def.spawn_points.size(); ++i) {
      arena.spawn_points.push_back(point(element(path + ".spawn_points", i), to_vec3(def.spawn_points[i])));
    }
    // Every point is checked and kept before the count is compared, so a list that is too long
    // still reports problems in its individual points.
    if (def.spawn_points.size() > max_spawn_points) fail(path + ".spawn_points", messages::arena_spawn_points);
    arena.spawns = spawns(path + ".spawn", def.spawn, build.game.templates);

    // 7. Bounds.
    if (def.bounds) {
      const file::BoundsDef& bounds_def = *def.bounds;
      const std::string bounds_path = path + ".bounds";
      if (bounds_def.points.size() < min_bounds_corners || bounds_def.points.size() > max_bounds_corners) {
        fail(bounds_path + ".points", messages::bounds_points);
      }
      if (!within(bounds_def.height, 1.0F, 2000.0F)) fail(bounds_path + ".height", messages::bounds_height);
      if (!within(bounds_def.base, -max_bounds_base, max_bounds_base)) fail(bounds_path + ".base", messages::bounds_base);
      // Each 2-D corner becomes a Vec3 with y set to 0, since Bounds reads only x and z.
      Bounds bounds{{}, bounds_def.base, bounds_def.height};
      for (std::size_t i = 0; i < bounds_def.points.size(); ++i) {
        const file::Point2& corner = bounds_def.points[i];
        bounds.corners.push_back(point(element(bounds_path + ".points", i), {corner[0], 0.0F, corner[1]}));
      }
      arena.bounds = std::move(bounds);
    }

    // 8. Rules, 9. carry, 10. a wall around an own world.
    if (def.rules) arena.rules = rules_script(path + ".rules", *def.rules, build);
    std::array<bool, 4> carried{};
    // A repeated carry name only sets its flag again. An unknown name fails and leaves the flags
    // unchanged.
    for (const std::string& entry : def.carry) {
      const auto found = std::find(carry_names.begin(), carry_names.end(), entry);
      if (found == carry_names.end()) {
        fail(path + ".carry", fill(messages::carry, {quoted_form(entry)}));
      } else {
        carried[static_cast<std::size_t>(found - carry_names.begin())] = true;
      }
    }
    arena.carry = Carry{carried[0], carried[1], carried[2], carried[3]};
    if (def.own_world && def.closed) fail(path + ".closed", messages::own_world_closed);

    // 11. Live objects, counting everything its spawners can create.
    std::uint64_t live = arena.objects.size();
    for (const Spawn& spawn : arena.spawns) live += spawn.count;
    if (live > max_live_objects) fail(objects_path, fill(messages::arena_live, {decimal(live), decimal(max_live_objects)}));

    // 12. Stored with the values as read.
    arena.round = def.round;
    arena.own_world = def.own_world;
    arena.closed = def.closed;
    arena.open = def.open;
    build.game.arenas[name] = std::move(arena);
  }
}

// This reads build.game.arenas, so it depends on check_arenas having run first.
void Checker::check_slots(const file::GameFile& file, GameBuild& build) {
  if (file.slots.size() > max_slots) {
    fail("slots", fill(messages::slot_count, {decimal(file.slots.size()), decimal(max_slots)}));
  }
  std::vector<std::optional<Footprint>> footprints;
  footprints.reserve(file.slots.size());
  for (std::size_t i = 0; i < file.slots.size(); ++i) {
    const file::SlotDef& slot = file.slots[i];
    const std::string path = element("slots", i);
    vexa_core::world::Transform placement;
    placement.translation = point(path + ".at", to_vec3(slot.at));
    if (!std::isfinite(slot.yaw)) fail(path + ".yaw", messages::slot_yaw);
    // `half` is half the yaw in radians, because a unit quaternion about y stores sin and cos of
    // half the angle.
    const float half = slot.yaw * degrees_to_radians * 0.5F;
    placement.rotation = {0.0F, std::sin(half), 0.0F, std::cos(half)};
    // The copy's index is the slot's index. The copy is pushed even when its arena is rejected, so
    // game.instances stays aligned with file.slots.
    InstanceSpec copy = InstanceSpec::make(slot.arena, static_cast<std::uint32_t>(i), placement);

    std::optional<Footprint> footprint;
    const auto found = build.game.arenas.find(slot.arena);
    if (found == build.game.arenas.end()) {
      fail(path + ".arena", fill(messages::arena_unknown, {quoted_form(slot.arena)}));
    } else if (found->second.own_world) {
      fail(path + ".arena", fill(messages::slot_own_world, {quoted_form(slot.arena)}));
    } else if (!found->second.bounds) {
      fail(path + ".arena", fill(messages::slot_bounds, {quoted_form(slot.arena)}));
    } else {
      const ArenaSpec& arena = found->second;
      for (const landscape::LandscapeObject& object : arena.scenery) {
        std::optional<std::string> name;
        if (const auto named = arena.scenery_names.find(object.id); named != arena.scenery_names.end()) {
          // With arena "duel" in slot 3, scenery named "crate" enters the lobby landscape as
          // "duel#3/crate".
          name = copy.prefix + named->second;
        }
        build.lobby_landscape.insert(std::move(name), copy.place_scenery(object));
      }
    }
    // A footprint exists whenever the arena is known and has bounds, even in the own-world case
    // that already failed above. Otherwise the slot takes no part in the overlap test.
    if (found != build.game.arenas.end() && found->second.bounds) {
      Footprint box{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
      for (const Vec3& corner : found->second.bounds->corners) {
        const Vec3 placed = copy.place(corner);
        // This is the axis-aligned box of the placed corners. A turned polygon yields a box at
        // least as large as its own area, so the overlap test may flag slots whose actual polygons
        // only come near each other.
        box.min_x = std::min(box.min_x, placed.x), box.max_x = std::max(box.max_x, placed.x);
        box.min_z = std::min(box.min_z, placed.z), box.max_z = std::max(box.max_z, placed.z);
      }
      footprint = box;
    }
    footprints.push_back(footprint);
    build.game.instances.push_back(std::move(copy));
  }

  // Boundaries of two slots may touch but not overlap.
  for (std::size_t i = 0; i < footprints.size(); ++i) {
    if (!footprints[i]) continue;
    for (std::size_t j = i + 1; j < footprints.size(); ++j) {
      if (!footprints[j]) continue;
      const Footprint& a = *footprints[i];
      const Footprint& b = *footprints[j];
      // The comparisons are strict, so shared edges pass: a spanning x 0..50 and b spanning
      // 50..100 gives 50 > 50, which is false. A clash is reported on the later slot and names the
      // earlier one.
      if (b.max_x > a.min_x && a.max_x > b.min_x && b.max_z > a.min_z && a.max_z > b.min_z) {
        fail(element("slots", j), fill(messages::slot_overlap, {decimal(i)}));
      }
    }
  }
}

// This reads the lobby landscape and the arena copies, so it runs after check_slots.
void Checker::check_totals(GameBuild& build) {
  const Game& game = build.game;

  // Every object the landscape holds counts, also when ids repeat.
  const std::uint64_t landscape_objects = build.lobby_landscape.object_count();
  std::uint64_t landscape_lights = 0;
  // A landscape light has the same test as is_glowing: visible with positive emission.
  for (const landscape::Chunk& chunk : build.lobby_landscape.chunks()) {
    for (const landscape::LandscapeObject& object : chunk.objects) {
      if (object.visible && object.material.emissive > 0.0F) ++landscape_lights;
    }
  }
  if (landscape_objects > max_landscape_objects) {
    fail("objects", fill(messages::landscape_total, {decimal(landscape_objects), decimal(max_landscape_objects)}));
  }

  // The objects of the lobby world with a property: the lobby's own, what its
  // spawners create, and the same for every slot's arena copy.
  const auto census = [&](bool (*has)(const ObjectSpec&)) {
    std::uint64_t count = 0;
    for (const ObjectSpec& object : game.objects) count += has(object) ? 1 : 0;
    const auto spawned = [&](const std::vector<Spawn>& spawns) {
      for (const Spawn& spawn : spawns) {
        const auto found = game.templates.find(spawn.template_name);
        if (found != game.templates.end() && has(found->second)) count += spawn.count;
      }
    };
    spawned(game.spawns);
    for (const InstanceSpec& copy : game.instances) {
      const auto arena = game.arenas.find(copy.arena);
      if (arena == game.arenas.end()) continue;
      for (const ObjectSpec& object : arena->second.objects) count += has(object) ? 1 : 0;
      spawned(arena->second.spawns);
    }
    return count;
  };

  if (const std::uint64_t live = census(is_any); live > max_live_objects) {
    fail("objects", fill(messages::live_total, {decimal(live), decimal(max_live_objects)}));
  }
  if (const std::uint64_t dynamic = census(is_dynamic); dynamic > max_dynamic_bodies) {
    fail("objects", fill(messages::dynamic_total, {decimal(dynamic), decimal(max_dynamic_bodies)}));
  }
  // Lights sum the glowing live objects and the glowing scenery, against one shared limit.
  if (const std::uint64_t lights = census(is_glowing) + landscape_lights; lights > max_lights) {
    fail("objects", fill(messages::lights_total, {decimal(lights), decimal(max_lights)}));
  }
}

}  // namespace vexa_game::validate
