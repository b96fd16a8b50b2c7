// Object lists (names, live objects and scenery, the context their behaviours
// refer to), templates and spawners; the lobby's steps that use them.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_game/validate/check_helpers.hpp"
#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/messages.hpp"

namespace vexa_game::validate {

using detail::decimal;
using detail::element;
using detail::to_vec3;
using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

// Upper bound on a spawner's count; spawns checks a lower bound of 1 as well.
constexpr std::uint32_t max_spawn_count = 500;

bool has_door(const file::ObjectDef& object) {
  const std::vector<file::BehaviorDef>& behaviors = object.role->behaviors;
  return std::any_of(behaviors.begin(), behaviors.end(), [](const file::BehaviorDef& behavior) {
    return std::holds_alternative<file::BehaviorDef::Door>(behavior.value);
  });
}

}  // namespace

// An object with a dynamic, kinematic, trigger or liquid body is always live. A static or bodiless
// object is live only if it has behaviours, a script, tags, a rig or a liquid; everything else is
// scenery.
bool is_live(const file::ObjectDef& object) {
  switch (object.body) {
    case file::BodyDef::dynamic:
    case file::BodyDef::kinematic:
    case file::BodyDef::trigger:
    case file::BodyDef::liquid:
      return true;
    case file::BodyDef::static_:
    case file::BodyDef::none:
      break;
  }
  // Dereferences role and naming without checks.
  const file::ObjectRole& role = *object.role;
  return !role.behaviors.empty() || role.script || !object.naming->tags.empty() || role.rig || role.liquid;
}

// Copies only placement, look, visibility and id. solid is true only for a static body, so a
// bodiless piece is non-solid.
landscape::LandscapeObject to_landscape_object(const ObjectSpec& spec) {
  landscape::LandscapeObject object;
  object.id = spec.id;
  object.position = spec.placement.translation;
  object.rotation = spec.placement.rotation;
  object.size = spec.placement.scale;
  object.shape = spec.primitive.shape;
  object.color = spec.primitive.color;
  object.material = spec.primitive.material;
  object.visible = spec.visible;
  object.solid = spec.body == file::BodyDef::static_;
  return object;
}

std::vector<CheckedObject> Checker::objects(std::string_view path, const std::vector<file::ObjectDef>& definitions,
                                            const GameTables& tables, std::uint32_t player_limit, bool in_arena) {
  std::vector<CheckedObject> checked;
  checked.reserve(definitions.size());
  check_objects(path, definitions, tables, player_limit, in_arena,
                [&](CheckedObject&& entry) { checked.push_back(std::move(entry)); });
  return checked;
}

// Works in two passes. The first fills context with names, doors and live indexes for the whole
// list. The second checks each object against that complete context, so a reference to an object
// later in the list is already known. take receives the objects in list order.
void Checker::check_objects(std::string_view path, const std::vector<file::ObjectDef>& definitions,
                            const GameTables& tables, std::uint32_t player_limit, bool in_arena,
                            const std::function<void(CheckedObject&&)>& take) {
  ObjectContext context{tables, {}, {}, {}, player_limit, in_arena};
  const std::size_t count = definitions.size();
  context.names.reserve(count);
  // Both tables are indexed by list position. live[i] stays empty for scenery.
  context.live.resize(count);
  context.doors.resize(count);

  // First pass: names, positions, doors, live indexes.
  std::size_t next_live = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const file::ObjectDef& object = definitions[i];
    const bool live = is_live(object);
    const std::optional<std::string>& given_name = object.naming->name;
    const std::string_view name = given_name ? vexa_core::text::trim_white_space(*given_name) : std::string_view{};
    // A blank name counts as no name. Names are trimmed first, so " a " and "a" collide.
    if (!name.empty()) {
      if (name.find('#') != std::string_view::npos) fail(element(path, i) + ".name", messages::object_name_hash);
      const auto [entry, inserted] = context.names.try_emplace(name, i);
      if (!inserted) {
        fail(element(path, i) + ".name", fill(messages::object_name_taken, {quoted_form(name)}));
        entry->second = i;  // the later object keeps the name
      }
    } else if (live) {
      fail(element(path, i) + ".name", messages::live_needs_name);
    }
    // Checked for every object, whether it is live or scenery.
    if (!object.placement->position) fail(element(path, i) + ".position", messages::object_position);
    context.doors[i] = has_door(object);
    // Live indexes count only live objects. For scenery, live, scenery, live, the two live ones
    // get 0 and 1.
    if (live) context.live[i] = next_live++;
  }

  for (std::size_t i = 0; i < count; ++i) {
    const file::ObjectDef& object = definitions[i];
    // The entry is marked as scenery exactly when the first pass gave it no live index.
    CheckedObject entry{this->object(element(path, i), object, context), !context.live[i].has_value()};
    // With no written id, the list index becomes the id. For example, the third object gets 2.
    entry.spec.id = vexa_core::world::NetId{object.id.value_or(static_cast<std::uint32_t>(i))};
    take(std::move(entry));
  }
}

// Keeps only live objects, giving each one its original index as its id unless an id was written,
// so ids match check_objects' default. For example, [scenery, live] keeps one object with id 1.
std::vector<file::ObjectDef> trim_objects(std::vector<file::ObjectDef> objects) {
  std::vector<file::ObjectDef> kept;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!is_live(objects[i])) continue;
    objects[i].id = objects[i].id.value_or(static_cast<std::uint32_t>(i));
    kept.push_back(std::move(objects[i]));
  }
  return kept;
}

std::vector<Spawn> Checker::spawns(std::string_view path, const std::vector<file::SpawnDef>& definitions,
                                   const ByName<ObjectSpec>& templates) {
  std::vector<Spawn> result;
  result.reserve(definitions.size());
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    const file::SpawnDef& def = definitions[i];
    const std::string base = element(path, i);
    // Each problem is reported on its own, and the spawn is still added to the result.
    if (!templates.contains(def.template_name)) {
      fail(base + ".template", fill(messages::spawn_template, {quoted_form(def.template_name)}));
    }
    if (def.count < 1 || def.count > max_spawn_count) fail(base + ".count", fill(messages::spawn_count, {decimal(def.count)}));
    const vexa_core::Vec3 first = point(base + ".area[0]", to_vec3(def.area[0]));
    const vexa_core::Vec3 second = point(base + ".area[1]", to_vec3(def.area[1]));
    // Compared per axis with equal values allowed, so an area can shrink to a single point.
    if (first.x > second.x || first.y > second.y || first.z > second.z) fail(base + ".area", messages::spawn_area);
    result.push_back(Spawn{def.template_name, def.count, {first, second}});
  }
  return result;
}

GameTables Checker::tables(const file::GameFile& file, const GameBuild& build) const {
  return GameTables{build.game.rigs, build.game.liquids, build.script_positions, build.game.scripts, file.arenas};
}

// Live objects go into game.objects; scenery goes into lobby_landscape, where an empty name
// becomes no name.
void Checker::check_lobby_objects(const file::GameFile& file, GameBuild& build) {
  check_objects("objects", file.objects, tables(file, build), file.players.max, false, [&](CheckedObject&& entry) {
    if (!entry.scenery) {
      build.game.objects.push_back(std::move(entry.spec));
      return;
    }
    std::optional<std::string> name;
    if (!entry.spec.name.empty()) name = std::move(entry.spec.name);
    build.lobby_landscape.insert(std::move(name), to_landscape_object(entry.spec));
  });
}

void Checker::check_templates(const file::GameFile& file, GameBuild& build) {
  // Names, doors and live indexes are left empty, since a template belongs to no list.
  const ObjectContext context{tables(file, build), {}, {}, {}, file.players.max, false};
  for (const auto& [name, def] : file.templates) {
    const std::string path = detail::field("templates", name);
    // Only the presence of a name or a position is tested, so even a blank written name is
    // reported.
    if (def.naming->name || def.placement->position) fail(path, messages::template_place);
    const std::vector<file::BehaviorDef>& behaviors = def.role->behaviors;
    const bool refers_by_name = std::any_of(behaviors.begin(), behaviors.end(), [](const file::BehaviorDef& b) {
      return std::holds_alternative<file::BehaviorDef::PressurePlate>(b.value) ||
             std::holds_alternative<file::BehaviorDef::Door>(b.value) ||
             std::holds_alternative<file::BehaviorDef::Button>(b.value) ||
             std::holds_alternative<file::BehaviorDef::Launcher>(b.value);
    });
    if (refers_by_name) fail(path + ".behaviors", messages::template_behaviors);
    // Each template is checked and stored under its key even when it has problems.
    build.game.templates[name] = object(path, def, context);
  }
}

void Checker::check_lobby_spawns(const file::GameFile& file, GameBuild& build) {
  // Must run after check_templates, because each spawn looks its template up in
  // build.game.templates.
  build.game.spawns = spawns("spawn", file.spawn, build.game.templates);
}

}  // namespace vexa_game::validate
