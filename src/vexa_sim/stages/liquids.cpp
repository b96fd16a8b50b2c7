// The liquid stages of the tick: floating bodies, then each player's liquid,
// breath, drowning and liquid harm, and the damage that harm queues.

#include <algorithm>

#include "vexa_core/time/ticks.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_core::liquid::Harm;

// Breath drains one second per second fully under, and refills twice as fast.
constexpr float breath_drain = vexa_core::time::tick_seconds;
constexpr float breath_refill = 1.0F / 30.0F;
constexpr float fully_under = 0.95F;
// Drowning and liquid harm strike at most once a second.
constexpr std::uint64_t harm_interval = vexa_core::time::ticks_per_second;

// With no cap, breath grows by one refill step each call without bound. With a cap, it rises to
// the cap and stops there, and breath already at or above the cap is left as it is rather than
// lowered. Example: breath 0.99 with cap 1 gives min(0.99 + 1/30, 1) = 1.
float refilled(float breath, std::optional<float> cap) {
  if (!cap) return breath + breath_refill;
  return breath < *cap ? std::min(breath + breath_refill, *cap) : breath;
}

// The liquid state of one player, copied out of its game data so that players
// without game data pass through the same steps without keeping anything.
struct LiquidTrack {
  // The volume the player was in last tick; a change from this value raises the leave and enter
  // events.
  std::optional<NetId> liquid;
  // Earliest tick at which drowning or liquid harm may strike again; drowning and hurt share it.
  std::uint64_t due = 0;
  float breath = 0.0F;
  // When set, overrides the liquid's own breath allowance both as the full breath and as the
  // refill cap.
  std::optional<float> limit;
};

}  // namespace

void Simulation::float_dynamic_bodies(std::uint64_t now) {
  for (const game::RuntimeObject& object : runtime.objects) {
    if (object.removed || object.body_def != vexa_game::file::BodyDef::dynamic || !object.body) continue;
    const auto* transform = world.entities.get<vexa_core::world::Transform>(object.entity);
    if (transform == nullptr) continue;
    // Only the y scale sizes the test cube, so scale.y 2 gives a cube with half extent 1 on every
    // axis.
    const float half = object.placement.scale.y * 0.5F;
    vexa_core::body::BodyParams cube;
    cube.collider = vexa_core::body::Collider::box({half, half, half});
    const Medium medium = medium_at(cube, 1.0F, transform->translation, now);
    if (medium.liquid) {
      physics.apply_buoyancy(*object.body, medium.fraction, medium.liquid->params.buoyancy,
                             medium.liquid->params.drag);
    } else {
      // Outside any liquid the body still gets a call, with zero fraction, buoyancy and drag.
      physics.apply_buoyancy(*object.body, 0.0F, 0.0F, 0.0F);
    }
  }
}

void Simulation::run_liquids(std::uint64_t now) {
  auto& pending = character_scratch_.player_events;
  // An unknown net id gives an empty name, and an empty name suppresses the enter or leave event.
  const auto volume_name = [&](NetId id) -> std::string {
    const auto found = runtime.by_net_id.find(id);
    return found == runtime.by_net_id.end() ? std::string() : runtime.objects[found->second].name;
  };
  for (const auto& [id, slot] : players) {
    const Character* character = world.entities.get<Character>(slot.character);
    if (character == nullptr) continue;
    game::PlayerInfo* data = runtime.known_player(id);
    const vexa_core::body::BodyParams body = data != nullptr ? data->body : vexa_core::body::BodyParams{};
    const float scale = data != nullptr ? finite_traits(data->traits).scale : 1.0F;
    LiquidTrack track;
    // Without game data the track starts from its defaults on every tick, so nothing carries over.
    if (data != nullptr) track = {data->liquid, data->liquid_due, data->breath, data->breath_limit};

    const Medium medium = medium_at(body, scale, character->state.position, now);
    const bool in_liquid = medium.liquid && medium.fraction > 0.0F;
    const std::optional<NetId> volume = in_liquid ? std::optional(medium.liquid->volume) : std::nullopt;

    if (volume != track.liquid) {
      if (track.liquid) {
        if (std::string name = volume_name(*track.liquid); !name.empty()) {
          runtime.emit_player(id, game::events::LeaveLiquid{id, std::move(name)});
        }
      }
      if (volume) {
        if (std::string name = volume_name(*volume); !name.empty()) {
          runtime.emit_player(id, game::events::EnterLiquid{id, std::move(name)});
        }
      }
      // From one volume straight into another the breath carries over.
      if (!track.liquid && volume) track.breath = track.limit.value_or(medium.liquid->params.breath);
      track.liquid = volume;
      // Setting due to now lets harm strike on the very tick the volume changes.
      track.due = now;
    }

    pending.clear();
    if (in_liquid) {
      const vexa_core::liquid::LiquidParams& liquid = medium.liquid->params;
      const float allowance = track.limit.value_or(liquid.breath);
      // An allowance of zero or less means the player never drowns there; refilled then caps at 0,
      // which leaves non-negative breath unchanged.
      if (allowance > 0.0F && medium.fraction >= fully_under) {
        track.breath = std::max(track.breath - breath_drain, 0.0F);
        if (track.breath <= 0.0F && now >= track.due) {
          track.due = now + harm_interval;
          pending.emplace_back(game::events::Drowning{id, volume_name(*volume)});
        }
      } else {
        track.breath = refilled(track.breath, std::max(allowance, 0.0F));
      }
    } else {
      track.breath = refilled(track.breath, track.limit);
    }

    if (data != nullptr) {
      data->liquid = track.liquid;
      data->liquid_due = track.due;
      data->breath = track.breath;
    }

    const Harm harm = in_liquid ? medium.liquid->params.harm : Harm::None;
    // On a tick where drowning struck, due was just pushed forward, so hurt waits; both never
    // strike on the same tick.
    if (harm == Harm::Hurt && now >= track.due) {
      track.due = now + harm_interval;
      if (data != nullptr) data->liquid_due = track.due;
      std::string name = volume_name(*volume);
      // Hurt is still reported when the liquid's damage is zero; only the damage is skipped.
      if (medium.liquid->params.damage > 0.0F) {
        character_scratch_.damage.push_back(QueuedDamage{id, medium.liquid->params.damage, name});
      }
      pending.emplace_back(game::events::Hurt{id, std::move(name)});
    }
    // Events go out after the track is written back into the player's data.
    for (game::GameEvent& event : pending) runtime.emit_player(id, std::move(event));
    // A killing liquid kills on every tick the player is in it.
    if (harm == Harm::Kill) kill(id, volume_name(*volume));
  }
}

void Simulation::apply_queued_damage() {
  auto& queued = character_scratch_.damage;
  // Without max_health the queued damage is dropped, and the queue is cleared either way.
  if (runtime.max_health) {
    for (const QueuedDamage& entry : queued) (void)damage(entry.player, entry.amount, entry.cause);
  }
  queued.clear();
}

}  // namespace vexa_sim
