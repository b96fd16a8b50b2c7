// The trigger stage: players entering and leaving zones, collectibles,
// pressure plates, touch pick-ups, detectors, players touching each other and
// dynamic objects hitting players. Sets kept between ticks are written only
// when they change, so a warm tick allocates nothing.

#include <algorithm>
#include <cmath>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_game::file::BodyDef;
using vexa_game::file::ScoreTarget;

// Detector sweeps test a point at least every this many metres of a move.
constexpr float sweep_step = 0.15F;
constexpr std::uint32_t max_sweep_samples = 64;
// A floating object is caught by a liquid detector when its lower part is in it.
constexpr float liquid_lowering = 0.45F;

// Plate tints: nobody on it, some but too few, enough.
constexpr float plate_idle = 1.0F;
constexpr float plate_partial = 1.6F;
constexpr float plate_full = 3.0F;

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Replaces an ordered set by sorted, unique values, only when they differ.
template <class T>
void assign_if_changed(std::set<T>& set, const std::vector<T>& values) {
  if (!std::ranges::equal(set, values)) set = std::set<T>(values.begin(), values.end());
}

template <class T>
bool contains_sorted(const std::vector<T>& values, const T& value) {
  return std::ranges::binary_search(values, value);
}

// A sphere holding every point that the zone's exact test at `now` can
// accept, with the given margin; most players and objects are far outside it,
// and the exact test (a rotation and the region) is then skipped.
struct Reach {
  Vec3 centre;
  float radius = 0.0F;

  bool excludes(Vec3 point, float slack = 0.0F) const { return length(point - centre) - slack > radius; }
};

Reach reach_of(const game::RuntimeObject& zone, std::uint64_t now, Vec3 margin) {
  const Vec3 half = zone.half_extents();
  const float height = std::abs(half.y) + margin.y;
  float across = 0.0F;
  if (const auto* prism = std::get_if<vexa_core::world::Region::Prism>(&zone.region.value)) {
    for (const auto corner : prism->corners) across = std::max(across, std::hypot(corner.x, corner.y));
  } else {
    across = std::hypot(std::abs(half.x) + margin.x, std::abs(half.z) + margin.z);
  }
  // A little more than exact, for the rounding of the rotation into local space.
  return Reach{zone.position_at(now), std::hypot(across, height) * 1.001F + 0.001F};
}

std::uint32_t sweep_samples(float distance) {
  const float samples = std::ceil(distance / sweep_step);
  if (!(samples >= 1.0F)) return 1;  // also NaN
  return samples >= static_cast<float>(max_sweep_samples) ? max_sweep_samples : static_cast<std::uint32_t>(samples);
}

}  // namespace

void Simulation::resolve_triggers(std::uint64_t now) {
  RuleScratch& scratch = rule_scratch_;
  scratch.positions.clear();
  for (const auto& [id, slot] : players) {
    if (const auto* character = world.entities.get<Character>(slot.character)) {
      scratch.positions.emplace_back(id, character->state.position);
    }
  }
  scratch.door_commands.clear();
  scratch.candidates_ready = false;

  const std::size_t object_count = runtime.objects.size();
  for (std::size_t index = 0; index < object_count; ++index) {
    {
      const game::RuntimeObject& zone = runtime.objects[index];
      if (zone.removed || (zone.body_def != BodyDef::trigger && zone.body_def != BodyDef::liquid)) continue;
    }
    // Players inside, in position order (ascending id); a liquid volume has none.
    auto& inside = scratch.inside;
    inside.clear();
    {
      const game::RuntimeObject& zone = runtime.objects[index];
      if (zone.body_def == BodyDef::trigger) {
        const Reach reach = reach_of(zone, now, {game::character_radius, game::character_half_height,
                                                 game::character_radius});
        for (const auto& [player, position] : scratch.positions) {
          if (reach.excludes(position)) continue;
          if (runtime.scope_of(player) == zone.scope && zone.contains(position, now)) inside.push_back(player);
        }
      }
      for (const PlayerId player : inside) {
        if (!zone.players_inside.contains(player)) runtime.emit(zone.scope, game::events::Enter{player, zone.name});
      }
      for (const PlayerId player : zone.players_inside) {
        if (!contains_sorted(inside, player)) runtime.emit(zone.scope, game::events::Leave{player, zone.name});
      }
    }

    // Behaviours by position: none of the calls below changes the list, but
    // removing the object or a pick-up may change the object's other fields.
    for (std::size_t b = 0; b < runtime.objects[index].behaviors.size(); ++b) {
      game::RuntimeObject& zone = runtime.objects[index];
      const auto& behavior = zone.behaviors[b].value;
      if (const auto* collectible = std::get_if<game::Behavior::Collectible>(&behavior)) {
        if (inside.empty()) continue;
        const PlayerId collector = inside.front();
        const std::int32_t points = collectible->score;
        const bool to_team = collectible->score_to == ScoreTarget::team;
        if (auto* info = runtime.known_player(collector); info != nullptr) {
          info->score = wrapping_add(info->score, points);
          game::Area* area = runtime.area(info->scope);
          if (to_team && info->team && area != nullptr && *info->team < area->teams.size()) {
            auto& team_score = area->teams[*info->team].score;
            team_score = wrapping_add(team_score, points);
          }
        }
        remove_object(index);
        runtime.emit(runtime.objects[index].scope, game::events::Collected{collector, runtime.objects[index].name});
      } else if (const auto* plate = std::get_if<game::Behavior::PressurePlate>(&behavior)) {
        const auto count = static_cast<std::uint32_t>(inside.size());
        const std::uint32_t required = plate->players_required;
        if (inside.size() != zone.players_inside.size()) {
          const float tint = count == 0 ? plate_idle : count < required ? plate_partial : plate_full;
          const vexa_core::Rgb base = zone.base_color;
          recolor(zone.net_id, base * tint);
          runtime.emit(zone.scope, game::events::Plate{zone.name, count, required});
        }
        const bool pressed = count >= required;
        if (pressed != zone.pressed) {
          zone.pressed = pressed;
          if (zone.activates) scratch.door_commands.emplace_back(*zone.activates, pressed);
          runtime.emit(zone.scope, game::events::Activated{zone.name, pressed});
        }
      } else if (const auto* item = std::get_if<game::Behavior::Item>(&behavior)) {
        if (item->pickup != vexa_game::file::Pickup::touch) continue;
        for (const PlayerId player : inside) {
          const auto position = std::ranges::find(scratch.positions, player, &std::pair<PlayerId, Vec3>::first);
          if (pick_up(player, index, position->second, false)) break;
        }
      } else if (std::holds_alternative<game::Behavior::Detector>(behavior)) {
        detect_objects(index, now);
      }
    }

    game::RuntimeObject& zone = runtime.objects[index];
    if (zone.script) {
      for (const PlayerId player : inside) {
        if (!zone.players_inside.contains(player)) runtime.emit(zone.scope, game::events::Touch{zone.net_id, player});
      }
    }
    assign_if_changed(zone.players_inside, inside);
  }

  if (runtime.touch_radius > 0.0F) touch_players();
  hit_players();

  for (game::RuntimeObject& object : runtime.objects) {
    if (object.removed || object.body_def != BodyDef::dynamic) continue;
    const auto* transform = world.entities.get<vexa_core::world::Transform>(object.entity);
    object.last_position = transform != nullptr ? std::optional(transform->translation) : std::nullopt;
  }

  for (const auto& [door, open] : scratch.door_commands) {
    if (const auto index = runtime.live_by_net_id(door)) runtime.schedule_door(*index, open, now);
  }
}

void Simulation::detect_objects(std::size_t detector, std::uint64_t now) {
  // Dynamic objects do not move or vanish during the zone pass: gather them once.
  auto& candidates = rule_scratch_.candidates;
  if (!rule_scratch_.candidates_ready) {
    rule_scratch_.candidates_ready = true;
    candidates.clear();
    for (const game::RuntimeObject& object : runtime.objects) {
      if (object.removed || object.body_def != BodyDef::dynamic) continue;
      const auto* transform = world.entities.get<vexa_core::world::Transform>(object.entity);
      if (transform == nullptr) continue;
      const Vec3 to = transform->translation;
      candidates.push_back({object.net_id, object.last_position.value_or(to), to, object.placement.scale.y});
    }
  }

  auto& detected = rule_scratch_.detected;
  detected.clear();
  const game::RuntimeObject& zone = runtime.objects[detector];
  const bool liquid = zone.body_def == BodyDef::liquid;
  const Reach reach = reach_of(zone, now, Vec3{});
  for (const DetectorCandidate& candidate : candidates) {
    const Vec3 move = candidate.to - candidate.from;
    const float distance = length(move);
    const Vec3 lowering{0.0F, liquid ? liquid_lowering * candidate.height : 0.0F, 0.0F};
    // Every sample lies within the move's length of the lowered end point.
    if (reach.excludes(candidate.to - lowering, distance)) continue;
    const std::uint32_t samples = sweep_samples(distance);
    bool found = zone.contains_point(candidate.to - lowering, now);
    for (std::uint32_t i = 0; i < samples && !found; ++i) {
      const float share = static_cast<float>(i) / static_cast<float>(samples);
      found = zone.contains_point(candidate.from + move * share - lowering, now);
    }
    if (found) detected.push_back(candidate.id);
  }
  std::ranges::sort(detected);
  detected.erase(std::unique(detected.begin(), detected.end()), detected.end());

  const auto name_of_id = [&](NetId id) -> const std::string* {
    const auto found = runtime.by_net_id.find(id);
    return found == runtime.by_net_id.end() ? nullptr : &runtime.objects[found->second].name;
  };
  for (const NetId id : detected) {
    if (zone.objects_inside.contains(id)) continue;
    if (const auto* name = name_of_id(id)) runtime.emit(zone.scope, game::events::ObjectEnter{zone.name, *name});
  }
  for (const NetId id : zone.objects_inside) {
    if (contains_sorted(detected, id)) continue;
    if (const auto* name = name_of_id(id)) runtime.emit(zone.scope, game::events::ObjectLeave{zone.name, *name});
  }
  assign_if_changed(runtime.objects[detector].objects_inside, detected);
}

void Simulation::touch_players() {
  const auto& positions = rule_scratch_.positions;
  auto& pairs = rule_scratch_.player_pairs;
  pairs.clear();
  const float radius = runtime.touch_radius;
  // Positions ascend by id, so the pairs come out ordered.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    for (std::size_t j = i + 1; j < positions.size(); ++j) {
      if (length(positions[i].second - positions[j].second) <= radius) {
        pairs.emplace_back(positions[i].first, positions[j].first);
      }
    }
  }
  for (const auto& [a, b] : pairs) {
    if (runtime.player_touches.contains({a, b})) continue;
    const Scope scope = runtime.scope_of(a);
    if (scope == runtime.scope_of(b)) runtime.emit(scope, game::events::PlayerTouch{a, b});
  }
  assign_if_changed(runtime.player_touches, pairs);
}

void Simulation::hit_players() {
  auto& pairs = rule_scratch_.object_pairs;
  pairs.clear();
  for (const game::RuntimeObject& object : runtime.objects) {
    if (object.removed || object.body_def != BodyDef::dynamic) continue;
    const auto* transform = world.entities.get<vexa_core::world::Transform>(object.entity);
    if (transform == nullptr) continue;
    // The grown box fits in this sphere; most players are far outside it.
    const float reach = length(transform->scale * 0.5F +
                               Vec3{game::character_radius, game::character_half_height, game::character_radius}) *
                            1.001F +
                        0.001F;
    for (const auto& [player, position] : rule_scratch_.positions) {
      if (object.owner == player) continue;
      if (length(position - transform->translation) > reach) continue;
      if (game::RuntimeObject::box_touches_character(*transform, position)) pairs.emplace_back(object.net_id, player);
    }
  }
  std::ranges::sort(pairs);
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (const auto& [id, player] : pairs) {
    if (runtime.object_touches.contains({id, player})) continue;
    const auto found = runtime.by_net_id.find(id);
    if (found == runtime.by_net_id.end()) continue;
    runtime.emit_object(found->second, game::events::Hit{runtime.objects[found->second].name, player});
  }
  assign_if_changed(runtime.object_touches, pairs);
}

}  // namespace vexa_sim
