// The player's actions: offline on the local simulation at once, online as
// client messages, refused while connecting or reconnecting; with the
// client's rate limits, counted in whole clock ticks.

#include <algorithm>

#include "vexa_client/game/game.hpp"
#include "vexa_client/game/game_log.hpp"

namespace vexa_client::game {

bool rate_allows(double clock, double last, double pause_ticks) {
  // The clock's fraction comes from a float accumulator, so two frames a
  // whole number of ticks apart may differ by a hair; a pause that ends on
  // that tick must still be over.
  return clock + rate_tolerance_ticks >= last + pause_ticks;
}

bool Game::use_allowed() {
  if (!rate_allows(clock, last_use, use_pause_ticks)) return false;
  last_use = clock;
  return true;
}

bool Game::use_nearby() {
  std::optional<NetId> target;
  if (own_id) {
    if (const auto seat = sim.vehicle_of(*own_id)) target = seat->vehicle;  // using while seated leaves
  }
  if (!target) {
    const auto prompt = nearest_prompt();
    if (!prompt) return false;
    target = prompt->first;
  }
  return use_object(*target);
}

// The limit is taken before the status is looked at: a use tried while
// connecting also restarts the pause.
bool Game::use_object(NetId object) {
  if (!use_allowed()) return false;
  if (status.is<Status::Online>()) {
    send(vexa_net::ClientMsg{vexa_net::ClientMsg::UseObject{object}});
    return true;
  }
  if (!status.is<Status::Offline>() || !own_id) return false;
  (void)sim.use_object(*own_id, object);  // a refused use is not reported
  return true;
}

bool Game::item_action(const ItemAction& action) {
  const bool select = std::holds_alternative<ItemAction::SelectSlot>(action.value);
  if (!select && !use_allowed()) return false;
  if (status.is<Status::Online>()) {
    send(vexa_net::ClientMsg{vexa_net::ClientMsg::Item{action}});
    return true;
  }
  if (!status.is<Status::Offline>() || !own_id) return false;
  std::expected<void, vexa_sim::game::Refusal> done;
  if (const auto* slot = std::get_if<ItemAction::SelectSlot>(&action.value)) {
    done = sim.select_slot(*own_id, slot->slot);
  } else if (const auto* use = std::get_if<ItemAction::UseItem>(&action.value)) {
    done = sim.use_item(*own_id, use->target, use->charge);
  } else {
    done = sim.drop_item(*own_id, std::get<ItemAction::DropItem>(action.value).direction);
  }
  if (!done) game_log()->debug(say(texts::item_refused, vexa_sim::game::text_of(done.error())));
  return true;
}

bool Game::send_action(std::string_view name, std::vector<vexa_core::world::Scalar> arguments) {
  if (!sim.game) return false;
  const ValidatedGame& validated = *sim.game;
  const auto& actions = validated.actions;
  const auto found = std::find_if(actions.begin(), actions.end(), [&](const auto& action) { return action.name == name; });
  const auto index = static_cast<std::size_t>(found - actions.begin());
  if (found == actions.end() || index >= action_times.size()) return false;
  if (!rate_allows(clock, action_times[index], static_cast<double>(found->interval) + action_slack_ticks)) return false;
  action_times[index] = clock;  // as with uses, taken before the status is looked at
  if (status.is<Status::Online>()) {
    send(vexa_net::ClientMsg{vexa_net::ClientMsg::Action{std::string(name), std::move(arguments)}});
    return true;
  }
  if (!status.is<Status::Offline>() || !own_id) return false;
  (void)sim.player_action(*own_id, name, std::move(arguments));  // its refusal is not reported
  return true;
}

void Game::press_button(std::string_view id) {
  const bool current = std::any_of(script_buttons.begin(), script_buttons.end(),
                                   [&](const auto& button) { return button.first == id; });
  if (current) queue_client_event(ClientEvent{ClientEvent::Button{std::string(id)}});
}

void Game::click(std::optional<std::string> object, Vec3 point) {
  queue_client_event(ClientEvent{ClientEvent::Click{std::move(object), point}});
}

}  // namespace vexa_client::game
