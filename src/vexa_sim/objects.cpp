// Live objects: spawning (with unique NetIds), templates, removal, scripted
// moves, visibility, solidity, colour and the queries scripts read.

#include <algorithm>
#include <limits>

#include "vexa_core/log.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;

// A scripted move or door order starts this many ticks later, so that every
// client hears of it before it starts.
constexpr std::uint64_t move_delay_ticks = 12;

namespace text {
// Message patterns for the errors and warnings below; each {} is filled by vexa_core::text::fill,
// with the quoted object name through with_name or with a count as in room_for_object.
constexpr std::string_view no_object = "объекта {} нет";
constexpr std::string_view object_gone = "объекта {} уже нет";
constexpr std::string_view move_needs_kinematic =
    "двигать можно только kinematic, trigger, none и liquid: у static и dynamic своя физика";
constexpr std::string_view own_motion = "у платформ и дверей своё движение";
constexpr std::string_view solidity_static_only = "проходимость меняется только у static";
constexpr std::string_view server_only = "объекты создаёт только сервер";
constexpr std::string_view no_template = "шаблона {} нет в разделе templates";
constexpr std::string_view name_taken = "имя {} пустое или уже занято";
constexpr std::string_view too_many_objects = "в игре уже {} объектов, больше нельзя";
constexpr std::string_view no_free_id = "свободных номеров объектов не осталось, создать объект {} нельзя";
}  // namespace text

using vexa_core::text::quoted_form;

// Fills the pattern's single placeholder with the name in its quoted form, so that a blank or odd
// name is still visible in the message.
std::string with_name(std::string_view pattern, std::string_view name) {
  return vexa_core::text::fill(pattern, {quoted_form(name)});
}

}  // namespace

void Simulation::despawn_entity(vexa_core::ecs::Entity entity) { world.entities.despawn(entity); }

// Picks the NetId for a new object. The counter is world.next_id, raised to at least
// first_spawned_id; an explicit id is wanted as given, otherwise the counter. On the server a
// wanted id already held by a live object or a player's character is refused. Example: explicit id
// 7 held by an object named door, counter 120 free: a warning is logged and 120 is returned.
// Nothing here advances world.next_id.
std::expected<NetId, std::string> Simulation::choose_net_id(bool explicit_id, std::uint32_t id, std::string_view name) {
  const NetId counter{std::max(world.next_id.value, first_spawned_id)};
  const NetId wanted = explicit_id ? NetId{id} : counter;
  // A mirror takes the ids of its server as they come, clashes included.
  if (!authoritative) return wanted;
  // Yields the holder's name for the warning: live objects are checked first, then every player's
  // character id.
  const auto taken = [&](NetId candidate) -> std::optional<std::string> {
    if (const auto index = runtime.live_by_net_id(candidate)) return runtime.objects[*index].name;
    for (const auto& [player, slot] : players) {
      if (slot.net_id == candidate) return "персонаж игрока " + std::to_string(player.value);
    }
    return std::nullopt;
  };
  const auto holder = taken(wanted);
  if (!holder) return wanted;
  if (explicit_id && !taken(counter)) {
    vexa_core::log::logger("vexa_sim::objects")
        ->warn("объект {} получает номер {}: номер {} уже занят объектом {}", quoted_form(name), counter.value, id,
               quoted_form(*holder));
    return counter;
  }
  // Reached whenever the counter itself is taken, whether the id was explicit or not, so no third
  // candidate is ever tried.
  return std::unexpected(with_name(text::no_free_id, name));
}

// Places the entity, gives it a physics body by body kind, registers it in the ECS and hands a new
// RuntimeObject to runtime.push, whose result is the returned index. A failed NetId choice returns
// before anything is spawned.
std::expected<std::size_t, std::string> Simulation::spawn_object(const vexa_game::validate::ObjectSpec& spec,
                                                                 const vexa_core::world::Transform& placement,
                                                                 bool explicit_id, std::uint32_t id, Scope scope) {
  const auto net_id = choose_net_id(explicit_id, id, spec.name);
  if (!net_id) return std::unexpected(net_id.error());
  const auto kind = spec.body == BodyDef::dynamic ? vexa_core::world::ObjectKind::dynamic()
                                                  : vexa_core::world::ObjectKind::object();
  const auto spawned = world.spawn_primitive_with_id(*net_id, placement, spec.primitive, kind);

  // made starts as an error, so that a kind without a body case stays bodiless; wants_body tells
  // such an intended absence from a physics failure, and only the failure is logged.
  std::expected<vexa_physics::Body, vexa_physics::PhysicsError> made =
      std::unexpected(vexa_physics::PhysicsError::NonFinitePose);
  bool wants_body = true;
  switch (spec.body) {
    case BodyDef::static_: made = physics.add_static_box(placement); break;
    case BodyDef::dynamic:
      // A mirror gives a dynamic object a kinematic box, so its own physics never moves it.
      made = authoritative ? physics.add_dynamic_box(placement) : physics.add_kinematic_box(placement);
      break;
    case BodyDef::kinematic: made = physics.add_kinematic_box(placement); break;
    default: wants_body = false;
  }
  std::optional<vexa_physics::Body> body;
  if (made) {
    body = *made;
    world.entities.insert(spawned.entity, *made);
  } else if (wants_body) {
    vexa_core::log::logger("vexa_sim::objects")
        ->warn("объект {} остался без тела: {}", quoted_form(spec.name), vexa_physics::describe(made.error()));
  }
  // The Hidden component is what keeps an invisible object out of visible_primitives.
  if (!spec.visible) world.entities.insert(spawned.entity, Hidden{});

  game::RuntimeObject object = game::new_object(spawned.entity, *net_id, spec, body, explicit_id, scope);
  object.placement = placement;
  // Only counter-numbered objects expire. Example: tick 1000 with lifetime 300 gives despawn_at
  // 1300. An object spawned with an explicit id never gets a despawn tick here.
  if (!explicit_id && spec.lifetime) object.despawn_at = tick + *spec.lifetime;
  return runtime.push(std::move(object));
}

// Counts by the removed flag, because removed objects keep their entries in runtime.objects. The
// cost is one pass over every object ever pushed.
Outcome Simulation::room_for_object() const {
  const auto live = static_cast<std::size_t>(
      std::count_if(runtime.objects.begin(), runtime.objects.end(), [](const auto& o) { return !o.removed; }));
  if (live >= max_live_objects) {
    return std::unexpected(vexa_core::text::fill(text::too_many_objects, {std::to_string(live)}));
  }
  return {};
}

// Checks run in order: server only, template present, name non-blank and unused, room left. The
// spawn is then a copy of the template with the new name and position. The given rotation is
// multiplied in front of the template's own, so the template's orientation is kept and then
// turned. Scale and all other fields come from the template.
std::expected<std::size_t, std::string> Simulation::spawn_from_template_at(std::string_view template_name,
                                                                           Vec3 position, vexa_core::Quat rotation,
                                                                           std::string_view name, Scope scope) {
  if (!authoritative) return std::unexpected(std::string(text::server_only));
  const vexa_game::validate::ObjectSpec* template_spec = nullptr;
  if (game) {
    if (const auto found = game->templates.find(std::string(template_name)); found != game->templates.end()) {
      template_spec = &found->second;
    }
  }
  if (template_spec == nullptr) return std::unexpected(with_name(text::no_template, template_name));
  if (vexa_core::text::is_blank(name) || runtime.by_name.contains(name)) {
    return std::unexpected(with_name(text::name_taken, name));
  }
  if (auto room = room_for_object(); !room) return std::unexpected(std::move(room.error()));
  vexa_game::validate::ObjectSpec copy = *template_spec;
  copy.name = std::string(name);
  copy.placement.translation = position;
  copy.placement.rotation =
      vexa_core::from_glm(vexa_core::to_glm(rotation) * vexa_core::to_glm(template_spec->placement.rotation));
  // Not explicit, so the counter NetId and the template's lifetime both apply.
  return spawn_object(copy, copy.placement, false, 0, scope);
}

// Same spawn with a default-constructed rotation; the new index is dropped and only success or the
// message is passed on.
Outcome Simulation::spawn_from_template(std::string_view template_name, Vec3 position, std::string_view name,
                                        Scope scope) {
  const auto spawned = spawn_from_template_at(template_name, position, vexa_core::Quat{}, name, scope);
  if (!spawned) return std::unexpected(spawned.error());
  return {};
}

// Vehicle occupants are unseated first, from a copy of the seat list, so the loop walks the seats
// as they were before unseating. The entry is only marked removed. This method erases only its
// by_body entry, so lookups through by_name and by_net_id must check the flag.
void Simulation::remove_object(std::size_t index) {
  if (runtime.objects[index].vehicle) {
    const auto occupants = runtime.objects[index].vehicle->occupants;
    for (const auto& occupant : occupants) {
      if (occupant) unseat_player(*occupant);
    }
  }
  game::RuntimeObject& object = runtime.objects[index];
  if (object.removed) return;
  object.removed = true;
  if (object.body) {
    physics.remove_body(*object.body);
    runtime.by_body.erase(*object.body);
    object.body.reset();
  }
  despawn_entity(object.entity);
}

// A live object's name wins over a landscape object's. A landscape removal becomes a removed
// override; landscape_generation is bumped only on the first removal. The refresh drops the body
// if the object's chunk is loaded.
Outcome Simulation::remove_by_name(std::string_view name) {
  if (const auto found = runtime.by_name.find(name); found != runtime.by_name.end()) {
    remove_object(found->second);
    return {};
  }
  if (const auto id = landscape_id(name)) {
    LandscapeOverride& entry = override_for(*id);
    if (!entry.removed) ++landscape_generation;
    entry.removed = true;
    refresh_landscape_body(*id);
    return {};
  }
  return std::unexpected(with_name(text::no_object, name));
}

// Only kinematic-like objects without a platform or door behaviour can be moved. Example: at tick
// 100 with ticks 0, start is 112 and the end is 113, since a move always spans at least one tick.
// The move begins from position_at(start), so a running move is followed until then.
Outcome Simulation::move_to(std::string_view name, Vec3 target, std::uint64_t ticks) {
  const auto found = runtime.by_name.find(name);
  if (found == runtime.by_name.end()) return std::unexpected(with_name(text::no_object, name));
  game::RuntimeObject& object = runtime.objects[found->second];
  if (object.removed) return std::unexpected(with_name(text::object_gone, name));
  if (object.body_def == BodyDef::static_ || object.body_def == BodyDef::dynamic) {
    return std::unexpected(std::string(text::move_needs_kinematic));
  }
  if (game::first_behavior<Behavior::MovingPlatform>(object.behaviors) != nullptr ||
      game::first_behavior<Behavior::Door>(object.behaviors) != nullptr) {
    return std::unexpected(std::string(text::own_motion));
  }
  const std::uint64_t start = tick + move_delay_ticks;
  object.motion = game::ScriptedMove{start, tick + std::max<std::uint64_t>(ticks, 1) + move_delay_ticks,
                                     object.position_at(start), target};
  return {};
}

// A live object toggles its Hidden component and records the choice in shown. A landscape object
// gets a visibility override instead, which settle_override drops again once it holds only
// defaults.
Outcome Simulation::set_visible(std::string_view name, bool visible) {
  if (const auto index = runtime.live_by_name(name)) {
    game::RuntimeObject& object = runtime.objects[*index];
    object.shown = visible;
    if (visible) {
      world.entities.remove<Hidden>(object.entity);
    } else {
      world.entities.insert(object.entity, Hidden{});
    }
    return {};
  }
  if (const auto id = landscape_id(name)) {
    LandscapeOverride& entry = override_for(*id);
    if (entry.visible != visible) ++landscape_generation;
    entry.visible = visible;
    settle_override(*id);
    refresh_landscape_body(*id);
    return {};
  }
  return std::unexpected(with_name(text::no_object, name));
}

// Solidity is passability inverted. It can only change on static live objects, and on landscape
// objects whose data marks them solid.
Outcome Simulation::set_solid(std::string_view name, bool solid) {
  if (const auto index = runtime.live_by_name(name)) {
    if (runtime.objects[*index].body_def != BodyDef::static_) {
      return std::unexpected(std::string(text::solidity_static_only));
    }
    apply_passable(*index, !solid);
    return {};
  }
  if (const auto id = landscape_id(name)) {
    const LandscapeObject* object = landscape->get(*id);
    if (object == nullptr || !object->solid) return std::unexpected(std::string(text::solidity_static_only));
    LandscapeOverride& entry = override_for(*id);
    // landscape_generation is bumped only on an actual change, so activate_landscape re-streams
    // only when something differs.
    if (entry.passable != !solid) ++landscape_generation;
    entry.passable = !solid;
    settle_override(*id);
    refresh_landscape_body(*id);
    return {};
  }
  return std::unexpected(with_name(text::no_object, name));
}

// Live objects are looked up first; landscape names that landscape_id filters out as removed
// report no object.
Outcome Simulation::set_color(std::string_view name, vexa_core::Rgb colour) {
  if (const auto index = runtime.live_by_name(name)) {
    recolor(runtime.objects[*index].net_id, colour);
    return {};
  }
  if (const auto id = landscape_id(name)) {
    recolor(*id, colour);
    return {};
  }
  return std::unexpected(with_name(text::no_object, name));
}

// Returns early when nothing changes or the object is removed. Passable: the body leaves physics,
// by_body and the ECS. Solid: a fresh static box is made at placement and registered in all three,
// and posed_at is cleared.
void Simulation::apply_passable(std::size_t index, bool passable) {
  game::RuntimeObject& object = runtime.objects[index];
  if (object.passable == passable || object.removed) return;
  object.passable = passable;
  if (passable) {
    if (object.body) {
      physics.remove_body(*object.body);
      runtime.by_body.erase(*object.body);
      world.entities.remove<vexa_physics::Body>(object.entity);
      object.body.reset();
    }
    return;
  }
  if (const auto body = physics.add_static_box(object.placement)) {
    object.posed_at.reset();
    object.body = *body;
    runtime.by_body[*body] = index;
    world.entities.insert(object.entity, *body);
  }
}

// An id that is neither a live object nor in the landscape is ignored. In both other cases the
// colour is also kept in runtime.colours under the NetId.
void Simulation::recolor(NetId id, vexa_core::Rgb colour) {
  if (const auto index = runtime.live_by_net_id(id)) {
    if (auto* primitive = world.entities.get<vexa_core::world::Primitive>(runtime.objects[*index].entity)) {
      primitive->color = colour;
    }
    runtime.colours[id] = colour;
    return;
  }
  if (landscape->get(id) == nullptr) return;
  LandscapeOverride& entry = override_for(id);
  if (entry.colour != colour) ++landscape_generation;
  entry.colour = colour;  // the colour has no say in whether the object has a body
  runtime.colours[id] = colour;
}

// The top is the centre raised by half the height. Example: centre y 5 with height 2 gives y 6.
// Rotation is not considered; a live object uses its scripted position at the current tick.
std::optional<Vec3> Simulation::object_top(std::string_view name) const {
  if (const auto found = runtime.by_name.find(name); found != runtime.by_name.end()) {
    const game::RuntimeObject& object = runtime.objects[found->second];
    if (object.removed) return std::nullopt;
    return object.position_at(tick) + Vec3{0.0F, object.placement.scale.y * 0.5F, 0.0F};
  }
  if (const auto id = landscape_id(name)) {
    if (const LandscapeObject* object = landscape->get(*id)) {
      return object->position + Vec3{0.0F, object->size.y * 0.5F, 0.0F};
    }
  }
  return std::nullopt;
}

// A dynamic object's position is read from its Transform. Every other object, or a dynamic one
// without a Transform, takes position_at(tick).
Vec3 Simulation::live_position(std::size_t index) const {
  const game::RuntimeObject& object = runtime.objects[index];
  if (object.body_def == BodyDef::dynamic) {
    if (const auto* transform = world.entities.get<vexa_core::world::Transform>(object.entity)) {
      return transform->translation;
    }
  }
  return object.position_at(tick);
}

// A live entry with this id decides alone: removed or unnamed gives nothing, even if a landscape
// object has the same id. Otherwise a removed landscape override hides the landscape name.
std::optional<std::string> Simulation::name_of(NetId id) const {
  if (const auto found = runtime.by_net_id.find(id); found != runtime.by_net_id.end()) {
    const game::RuntimeObject& object = runtime.objects[found->second];
    if (object.removed || object.name.empty()) return std::nullopt;
    return object.name;
  }
  if (const LandscapeOverride* entry = landscape_override(id); entry != nullptr && entry->removed) {
    return std::nullopt;
  }
  if (const auto name = landscape->name_of(id)) return std::string(*name);
  return std::nullopt;
}

// Same precedence as name_of: a removed live object shadows a landscape object of the same name.
std::optional<NetId> Simulation::net_id_of(std::string_view name) const {
  if (const auto found = runtime.by_name.find(name); found != runtime.by_name.end()) {
    const game::RuntimeObject& object = runtime.objects[found->second];
    if (object.removed) return std::nullopt;
    return object.net_id;
  }
  return landscape_id(name);
}

std::vector<DrawnPrimitive> Simulation::visible_primitives() const {
  std::vector<DrawnPrimitive> drawn;
  visible_primitives(drawn);
  return drawn;
}

// Collects every entity carrying all four components and no Hidden, then sorts by NetId so the
// order does not depend on ECS storage.
void Simulation::visible_primitives(std::vector<DrawnPrimitive>& out) const {
  out.clear();
  world.entities.each<NetId, vexa_core::world::Transform, vexa_core::world::Primitive, vexa_core::world::ObjectKind>(
      vexa_core::ecs::without<Hidden>,
      [&](vexa_core::ecs::Entity, const NetId& id, const vexa_core::world::Transform& transform,
          const vexa_core::world::Primitive& primitive, const vexa_core::world::ObjectKind& kind) {
        out.push_back(DrawnPrimitive{id, transform, primitive, kind});
      });
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
}

std::optional<vexa_core::world::Transform> Simulation::drawn_pose(NetId id) const {
  const auto index = runtime.live_by_net_id(id);
  if (!index) return std::nullopt;
  const auto* transform = world.entities.get<vexa_core::world::Transform>(runtime.objects[*index].entity);
  if (transform == nullptr) return std::nullopt;
  return *transform;
}

std::vector<LauncherInfo> Simulation::launchers() const {
  std::vector<LauncherInfo> result;
  launchers(result);
  return result;
}

// Overwrites out's existing elements in place and grows it only when it runs short, then trims the
// leftovers. The server reads launch state, where the tick is countdown_at if nonzero, else
// timer_at. A mirror lists server-reported zones and skips those with no name here.
void Simulation::launchers(std::vector<LauncherInfo>& out) const {
  std::size_t count = 0;
  const auto next = [&]() -> LauncherInfo& {
    if (count == out.size()) out.emplace_back();
    return out[count++];
  };
  if (authoritative) {
    for (const game::RuntimeObject& object : runtime.objects) {
      if (object.removed || !object.launch) continue;
      const auto& launch = *object.launch;
      LauncherInfo& info = next();
      info.name = object.name;
      info.tick = launch.countdown_at ? launch.countdown_at : launch.timer_at;
      info.waiting = static_cast<std::uint32_t>(launch.queue.size());
    }
  } else {
    for (const auto& mirrored : runtime.mirrored_launchers) {
      if (auto name = name_of(mirrored.zone)) next() = LauncherInfo{std::move(*name), mirrored.start, mirrored.waiting};
    }
  }
  out.resize(count);
}

// NetIds of live vehicle objects, in runtime object order.
std::vector<NetId> Simulation::vehicles() const {
  std::vector<NetId> result;
  for (const game::RuntimeObject& object : runtime.objects) {
    if (!object.removed && object.vehicle) result.push_back(object.net_id);
  }
  return result;
}

}  // namespace vexa_sim
