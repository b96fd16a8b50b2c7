// Health: damage, healing, setting it outright, and death, which puts the
// player back at its spawn with full health in the same call.

#include <algorithm>
#include <cmath>

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

namespace text {
constexpr std::string_view no_health = "у игры нет здоровья: задайте players.health";
constexpr std::string_view bad_damage = "урон должен быть неотрицательным числом";
constexpr std::string_view bad_healing = "лечение должно быть неотрицательным числом";
constexpr std::string_view bad_health = "здоровье должно быть числом";
}  // namespace text

// Returns a plain Outcome, unlike the helper of the same name in the area state code.
Outcome refuse(std::string_view message) { return std::unexpected(std::string(message)); }

// -0 passes: it is not below zero.
bool is_amount(float amount) { return std::isfinite(amount) && amount >= 0.0F; }

}  // namespace

// Health ends within 0 and the maximum. Health 30, maximum 100, damage 50: it becomes 0, a Health
// event reports 0, then kill refills it to 100. Damage of 0 still emits a Health event.
Outcome Simulation::damage(PlayerId player, float amount, std::string_view cause) {
  if (!runtime.max_health) return refuse(text::no_health);
  auto* info = runtime.known_player(player);
  if (info == nullptr) return refuse(game::text_of(game::Refusal::NoPlayer));
  if (!is_amount(amount)) return refuse(text::bad_damage);
  float& health = info->health;
  // The outer min also caps health that was above the maximum.
  health = std::min(std::max(health - amount, 0.0F), *runtime.max_health);
  runtime.emit_player(player, game::events::Health{player, health, std::string(cause)});
  if (health <= 0.0F) kill(player, cause);
  return {};
}

// Healing never kills: 90 plus 25 with a maximum of 100 gives 100.
Outcome Simulation::heal(PlayerId player, float amount, std::string_view cause) {
  if (!runtime.max_health) return refuse(text::no_health);
  auto* info = runtime.known_player(player);
  if (info == nullptr) return refuse(game::text_of(game::Refusal::NoPlayer));
  if (!is_amount(amount)) return refuse(text::bad_healing);
  float& health = info->health;
  health = std::min(health + amount, *runtime.max_health);
  runtime.emit_player(player, game::events::Health{player, health, std::string(cause)});
  return {};
}

// Any finite value is accepted: -5 becomes 0 and then kills, 500 becomes the maximum.
Outcome Simulation::set_health(PlayerId player, float value, std::string_view cause) {
  if (!runtime.max_health) return refuse(text::no_health);
  auto* info = runtime.known_player(player);
  if (info == nullptr) return refuse(game::text_of(game::Refusal::NoPlayer));
  if (!std::isfinite(value)) return refuse(text::bad_health);
  float& health = info->health;
  health = std::min(std::max(value, 0.0F), *runtime.max_health);
  runtime.emit_player(player, game::events::Health{player, health, std::string(cause)});
  if (health <= 0.0F) kill(player, cause);
  return {};
}

// Returns current and maximum health, or nothing when the player is unknown or the game has no
// health.
std::optional<std::pair<float, float>> Simulation::health_of(PlayerId player) const {
  auto* info = runtime.known_player(player);
  if (info == nullptr || !runtime.max_health) return std::nullopt;
  return std::pair{info->health, *runtime.max_health};
}

// Works even without health in the game: it unseats the player, moves them to their respawn point,
// clears the liquid, refills health, then emits Died before Respawn.
void Simulation::kill(PlayerId player, std::string_view cause) {
  unseat_player(player);
  vexa_core::world::CharacterState state;
  state.position = respawn_point(player);
  set_player_state(player, state);
  auto* info = runtime.known_player(player);
  if (info != nullptr) {
    info->liquid.reset();
    if (runtime.max_health) info->health = *runtime.max_health;
  }
  runtime.emit_player(player, game::events::Died{player, std::string(cause)});
  runtime.emit_player(player, game::events::Respawn{player});
}

}  // namespace vexa_sim
