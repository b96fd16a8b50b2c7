// Snapshots from a hostile or broken server applied to a client's mirror of
// the built-in game: whatever a decoded GameSync says, the mirror must neither
// crash nor let a number that is not finite reach a body, a character or a
// vehicle while it keeps stepping.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "vexa_core/log.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_net/message_codec.hpp"
#include "vexa_sim/simulation.hpp"

namespace {

using vexa_core::Vec3;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(vexa_core::Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

void require(bool condition) {
  if (!condition) std::abort();
}

void require_finite_body(const vexa_sim::Simulation& mirror, vexa_physics::Body body) {
  const auto pose = mirror.physics.pose(body);
  require(pose.has_value());
  require(finite(pose->translation) && finite(pose->rotation));
  if (const auto velocity = mirror.physics.linear_velocity(body)) require(finite(*velocity));
}

void require_finite_state(const vexa_core::world::CharacterState& state) {
  require(finite(state.position) && std::isfinite(state.vertical_speed) && std::isfinite(state.heading) &&
          std::isfinite(state.velocity.x) && std::isfinite(state.velocity.y));
}

void check(const vexa_sim::Simulation& mirror) {
  for (const auto& object : mirror.runtime.objects) {
    if (object.body) require_finite_body(mirror, *object.body);
    require(finite(object.placement.translation) && finite(object.placement.rotation));
    require(std::isfinite(object.door.from) && std::isfinite(object.door.to));
    if (object.motion) require(finite(object.motion->from) && finite(object.motion->to));
    if (object.vehicle) require_finite_state(object.vehicle->state);
  }
  for (const auto& [player, slot] : mirror.players) {
    const auto* character = mirror.world.entities.get<vexa_sim::Character>(slot.character);
    require(character != nullptr);
    require_finite_state(character->state);
    require_finite_body(mirror, character->body);
  }
  for (const auto& [key, bodies] : mirror.chunk_bodies) {
    for (const auto& [id, body] : bodies) require_finite_body(mirror, body);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Warnings about refused bodies are expected here and only slow the run down.
  vexa_core::log::setup(vexa_core::log::Filter{.default_level = vexa_core::log::Level::off, .directives = {}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexa_game::validate::Game game = vexa_game::bundled();
  const auto decoded = vexa_net::decode_server_msg(std::span(data, size));
  if (!decoded) return 0;
  const auto* snapshot = std::get_if<vexa_net::ServerMsg::Snapshot>(&decoded->value);
  if (snapshot == nullptr) return 0;

  auto mirror = vexa_sim::Simulation::from_game(game, 0, false);
  mirror.add_player(vexa_core::world::PlayerId{0}, "Игрок");
  // Twice, so that the second snapshot meets what the first one changed.
  for (int round = 0; round < 2; ++round) {
    mirror.apply_sync(snapshot->sync);
    check(mirror);
    for (int tick = 0; tick < 3; ++tick) mirror.step();
    check(mirror);
  }
  return 0;
}
