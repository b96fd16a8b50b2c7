// Looks, bodies and poses of characters. Every change is whole or nothing: the
// new look or body is built and checked first, then stored, or refused with a
// text and nothing changed.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_core::character::CharacterLook;
using vexa_core::text::quoted_form;

namespace text {
// These are the refusal texts. refuse_named fills a {} with the quoted name, and set_scale fills
// scale_range with the two scale bounds.
constexpr std::string_view body_out_of_range = "параметры тела вне пределов";
constexpr std::string_view driving = "игрок за рулём: тело сменится после выхода";
constexpr std::string_view no_body = "тела {} нет в разделе bodies";
constexpr std::string_view scale_range = "масштаб от {} до {}";
constexpr std::string_view look_out_of_range = "облик вне пределов";
constexpr std::string_view no_variant = "варианта облика {} нет в файле игры";
constexpr std::string_view no_template = "шаблона {} нет";
constexpr std::string_view attachments_out_of_range =
    "насадок больше четырёх, светящихся больше одной или смещение дальше двух метров";
constexpr std::string_view no_part = "части {} в сборке нет";
constexpr std::string_view part_out_of_range = "размер части вне пределов";
constexpr std::string_view no_pose = "позы {} нет ни среди встроенных, ни в файле игры";
}  // namespace text

// These are the inclusive bounds checked by set_scale; they also fill the scale_range text.
constexpr float smallest_scale = 0.5F;
constexpr float largest_scale = 3.0F;

// Wraps a fixed text as the error of an Outcome; a successful change returns an Outcome that holds
// a value.
Outcome refuse(std::string_view message) { return std::unexpected(std::string(message)); }
Outcome refuse_named(std::string_view pattern, std::string_view name) {
  return std::unexpected(vexa_core::text::fill(pattern, {quoted_form(name)}));
}
Outcome no_player() { return refuse(game::text_of(game::Refusal::NoPlayer)); }

std::uint64_t ticks_of(float seconds) { return vexa_core::time::long_ticks_from_seconds(seconds); }

// Clamps at the largest value instead of wrapping: a = max − 5 and b = 10 give max, so a very long
// pose ends in the far future rather than in the past.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

// The params are checked first, and the stored body is replaced before the collider, so a player
// without a character still keeps the new body. The call is refused while driving because
// data.body then holds the vehicle's body.
Outcome Simulation::set_body(PlayerId player, const vexa_core::body::BodyParams& params) {
  if (!params.is_sane()) return refuse(text::body_out_of_range);
  auto* info = runtime.known_player(player);
  if (info == nullptr) return no_player();
  game::PlayerInfo& data = *info;
  if (data.driving) return refuse(text::driving);
  const vexa_core::body::BodyParams old = data.body;
  data.body = params;
  if (const auto slot = players.find(player); slot != players.end()) {
    if (Character* character = world.entities.get<Character>(slot->second.character)) {
      const float scale = finite_traits(data.traits).scale;
      physics.set_body_collider(character->body, params, scale);
      // A taller collider is lifted so that it does not start in the ground.
      const float lift =
          scale * (params.collider.vertical_half_extent() - old.collider.vertical_half_extent());
      // Example: at scale 1.5, half extents going from 0.9 to 1.2 lift the character by 0.45. A
      // shorter body is not lowered.
      if (lift > 0.0F) character->state.position.y += lift;
      // Motion is cleared and the body teleported, so physics starts from the new collider at
      // rest.
      character->state.vertical_speed = 0.0F;
      character->state.velocity = {};
      physics.teleport_character(character->body, character->state.position);
    }
  }
  return {};
}

Outcome Simulation::set_body_named(PlayerId player, std::string_view name) {
  vexa_core::body::BodyParams params;
  std::optional<vexa_core::character::Rig> rig;
  // The walker name needs no entry in bodies: it keeps default BodyParams and no rig.
  if (name != game::walker_body_name) {
    const vexa_game::validate::BodySpec* spec = nullptr;
    if (game) {
      if (const auto found = game->bodies.find(name); found != game->bodies.end()) spec = &found->second;
    }
    if (spec == nullptr) return refuse_named(text::no_body, name);
    params = spec->params;
    rig = spec->rig;
  }
  // set_body runs before body_name or the rig change, so a refusal leaves all of them as they
  // were.
  if (auto result = set_body(player, params); !result) return result;

  game::PlayerInfo& data = runtime.players.at(player);
  data.body_name = std::string(name);
  if (!rig) {
    // The next body without a rig gives back the rig worn before the first
    // rigged one.
    if (data.own_rig) {
      data.look.rig = std::move(*data.own_rig);
      data.own_rig.reset();
      runtime.look_changed.push_back(player);
    }
  } else {
    // own_rig is filled only on the first rigged body, so swapping between rigged bodies keeps the
    // rig worn before any of them.
    if (!data.own_rig) data.own_rig = std::move(data.look.rig);
    data.look.rig = std::move(*rig);
    runtime.look_changed.push_back(player);
  }
  // The Body event is emitted only when this simulation is authoritative; the local change happens
  // either way.
  if (authoritative) runtime.emit_player(player, game::events::Body{player, std::string(name)});
  return {};
}

Outcome Simulation::set_scale(PlayerId player, float scale) {
  // The test is written negated so that a NaN scale is refused too.
  if (!(scale >= smallest_scale && scale <= largest_scale)) {
    return std::unexpected(vexa_core::text::fill(
        text::scale_range,
        {vexa_core::text::plain_form(smallest_scale), vexa_core::text::plain_form(largest_scale)}));
  }
  auto* info = runtime.known_player(player);
  if (info == nullptr) return no_player();
  // The scale is stored on the look and, through apply_scale, in traits and the collider.
  info->look.scale = scale;
  runtime.look_changed.push_back(player);
  apply_scale(player, scale);
  return {};
}

// Keeps traits.scale and the character's collider in step. It does not touch the look or push
// look_changed; set_scale and set_player_look do that themselves.
void Simulation::apply_scale(PlayerId player, float scale) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return;
  game::PlayerInfo& data = *info;
  const float old = finite_traits(data.traits).scale;
  data.traits.scale = scale;
  const auto slot = players.find(player);
  if (slot == players.end()) return;
  Character* character = world.entities.get<Character>(slot->second.character);
  if (character == nullptr) return;
  physics.set_body_collider(character->body, data.body, scale);
  // A grown character keeps its feet on the ground; a shrunk one falls the
  // rest of the way by itself.
  if (scale > old) {
    // Example: going from scale 1 to scale 2 with a half extent of 0.9 raises the character by
    // 0.9.
    character->state.position.y += (scale - old) * data.body.collider.vertical_half_extent();
    physics.teleport_character(character->body, character->state.position);
  }
}

Outcome Simulation::set_look_variant(PlayerId player, std::string_view variant) {
  const CharacterLook* look = nullptr;
  if (game) {
    if (const auto found = game->looks.variants.find(variant); found != game->looks.variants.end()) {
      look = &found->second;
    }
  }
  if (look == nullptr) return refuse_named(text::no_variant, variant);
  // The variant is passed to set_player_look, so it is checked and its scale applied like any
  // other look.
  return set_player_look(player, *look);
}

Outcome Simulation::set_player_look(PlayerId player, const CharacterLook& look) {
  // The new look replaces the whole old one, including attachments and rig, and its scale resizes
  // the collider.
  if (!look.is_sane()) return refuse(text::look_out_of_range);
  auto* info = runtime.known_player(player);
  if (info == nullptr) return no_player();
  info->look = look;
  runtime.look_changed.push_back(player);
  apply_scale(player, look.scale);
  return {};
}

Outcome Simulation::attach(PlayerId player, vexa_core::character::Socket socket, std::string_view template_name,
                           Vec3 offset) {
  const vexa_game::validate::ObjectSpec* spec = nullptr;
  if (game) {
    if (const auto found = game->templates.find(template_name); found != game->templates.end()) {
      spec = &found->second;
    }
  }
  if (spec == nullptr) return refuse_named(text::no_template, template_name);
  auto* info = runtime.known_player(player);
  if (info == nullptr) return no_player();
  // The change is built on a copy, so a result that fails is_sane leaves the stored look
  // untouched.
  CharacterLook look = info->look;
  // A socket carries one attachment: a new one replaces what was there.
  std::erase_if(look.attachments, [&](const auto& attachment) { return attachment.socket == socket; });
  // The attachment takes the template's primitive and its placement scale, together with the given
  // offset.
  look.attachments.push_back(vexa_core::character::Attachment{socket, spec->primitive, spec->placement.scale, offset});
  if (!look.is_sane()) return refuse(text::attachments_out_of_range);
  info->look = std::move(look);
  runtime.look_changed.push_back(player);
  return {};
}

void Simulation::detach(PlayerId player, std::optional<vexa_core::character::Socket> socket) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return;
  // With no socket, every attachment is removed. look_changed is pushed even when nothing was
  // removed.
  std::erase_if(info->look.attachments,
                [&](const auto& attachment) { return !socket || attachment.socket == *socket; });
  runtime.look_changed.push_back(player);
}

Outcome Simulation::set_part(PlayerId player, std::string_view part_name, std::optional<Vec3> size,
                             const PartColour& colour, std::optional<vexa_core::world::Shape> shape) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return no_player();
  // Parts are matched by exact name on a copy of the look. A missing part, or a result that fails
  // is_sane, leaves the stored look as it was.
  CharacterLook look = info->look;
  const auto part = std::find_if(look.rig.parts.begin(), look.rig.parts.end(),
                                 [&](const auto& candidate) { return candidate.name == part_name; });
  if (part == look.rig.parts.end()) return refuse_named(text::no_part, part_name);
  if (size) part->size = *size;
  // Team colour drops the part's own colour and resets its shade to 1. An Rgb replaces the colour
  // and keeps the shade.
  if (std::holds_alternative<TeamColour>(colour)) {
    part->color.reset();
    part->shade = 1.0F;
  } else if (const auto* own = std::get_if<vexa_core::Rgb>(&colour)) {
    part->color = *own;
  }
  if (shape) part->shape = *shape;
  if (!look.is_sane()) return refuse(text::part_out_of_range);
  info->look = std::move(look);
  runtime.look_changed.push_back(player);
  return {};
}

Outcome Simulation::set_pose(PlayerId player, std::string_view pose, float seconds) {
  // A pose must be built in or listed among the game's poses; built-in names are accepted even
  // with no game loaded.
  const bool builtin = std::ranges::find(vexa_core::character::builtin_pose_names, pose) !=
                       vexa_core::character::builtin_pose_names.end();
  if (!builtin && !(game && game->poses.contains(pose))) return refuse_named(text::no_pose, pose);
  auto* info = runtime.known_player(player);
  if (info == nullptr) return no_player();
  // A zero, negative or NaN duration clears the pose. Otherwise the pose runs from the current
  // tick for that many ticks.
  if (seconds > 0.0F) {
    info->pose = game::TimedPose{std::string(pose), tick, saturating_add(tick, ticks_of(seconds))};
  } else {
    info->pose.reset();
  }
  return {};
}

Outcome Simulation::set_face(PlayerId player, vexa_core::character::Face face) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return no_player();
  info->look.face = face;
  runtime.look_changed.push_back(player);
  return {};
}

Outcome Simulation::set_player_visibility(PlayerId player, vexa_core::world::Visibility visibility) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return no_player();
  // Unlike the look setters, this does not push look_changed.
  info->visibility = visibility;
  return {};
}

// Recolours only the primitive on the character's entity, not the stored look. Unknown players,
// and players without that primitive, are ignored.
void Simulation::set_player_color(PlayerId player, vexa_core::Rgb colour) {
  const auto slot = players.find(player);
  if (slot == players.end()) return;
  if (auto* primitive = world.entities.get<vexa_core::world::Primitive>(slot->second.character)) {
    primitive->color = colour;
  }
}

const CharacterLook* Simulation::player_look(PlayerId player) const {
  auto* info = runtime.known_player(player);
  return info == nullptr ? nullptr : &info->look;
}

std::optional<std::pair<std::string, std::uint64_t>> Simulation::player_pose(PlayerId player) const {
  auto* info = runtime.known_player(player);
  // An expired pose is not cleared; it is simply no longer reported once tick reaches until.
  if (info == nullptr || !info->pose || tick >= info->pose->until) return std::nullopt;
  return std::pair{info->pose->name, info->pose->since};
}

std::optional<vexa_core::character::JointPose> Simulation::pose_named(std::string_view name) const {
  if (!game) return std::nullopt;
  const auto found = game->poses.find(name);
  return found == game->poses.end() ? std::nullopt : std::optional(found->second);
}

std::optional<vexa_core::world::Primitive> Simulation::player_primitive(PlayerId player) const {
  const auto slot = players.find(player);
  if (slot == players.end()) return std::nullopt;
  const auto* primitive = world.entities.get<vexa_core::world::Primitive>(slot->second.character);
  return primitive == nullptr ? std::nullopt : std::optional(*primitive);
}

std::optional<std::string> Simulation::rig_of(NetId object) const {
  const auto found = runtime.by_net_id.find(object);
  if (found == runtime.by_net_id.end()) return std::nullopt;
  return runtime.objects[found->second].rig;
}

std::optional<vexa_core::character::Rig> Simulation::rig_named(std::string_view name) const {
  // With a game loaded, its rig_named answers; otherwise only built-in rigs are found.
  if (game) return game->rig_named(name);
  return vexa_core::character::Rig::builtin(name);
}

// Unknown objects and objects without a physics body are ignored.
void Simulation::mirror_pose(NetId object, const vexa_core::world::Transform& pose) {
  const auto found = runtime.by_net_id.find(object);
  if (found == runtime.by_net_id.end() || !runtime.objects[found->second].body) return;
  game::RuntimeObject& mirrored = runtime.objects[found->second];
  // The kinematic body is moved directly; the object's placement is left as it was.
  physics.set_kinematic_pose(*mirrored.body, vexa_physics::Pose{pose.translation, pose.rotation});
  // The body no longer stands where the movers stage put it.
  mirrored.posed_at.reset();
}

}  // namespace vexa_sim
