// The App's answers to keys and screen buttons: the debug keys as soon as they
// are pressed, the keys pressed during play and every screen button pressed
// once per frame. What a key means is the key table's (input/key_table.hpp).

#include <algorithm>
#include <utility>

#include "vexa_client/app/app.hpp"
#include "vexa_client/app/app_internal.hpp"
#include "vexa_client/input/key_table.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace vexa_client {
namespace {

using vexa_core::from_glm;
using vexa_render::profile::DebugView;
using vexa_render::profile::TimeOfDay;

// Cycles Day → GoldenHour → Dusk → Day; the return after the switch covers a value outside the
// three enumerators.
TimeOfDay next_time(TimeOfDay time) {
  switch (time) {
    case TimeOfDay::Day: return TimeOfDay::GoldenHour;
    case TimeOfDay::GoldenHour: return TimeOfDay::Dusk;
    case TimeOfDay::Dusk: return TimeOfDay::Day;
  }
  return TimeOfDay::Day;
}

// Steps to the next view of `all_debug_views`, wrapping from the last back to the first; a view
// not in the list also gives the first.
DebugView next_view(DebugView view) {
  const auto& all = vexa_render::profile::all_debug_views;
  const auto at = std::ranges::find(all, view);
  return at == all.end() || at + 1 == all.end() ? all.front() : *(at + 1);
}

}  // namespace

// Dereferences `renderer` at once, so it must only be called while a renderer exists.
void App::debug_key(input::KeyCode code) {
  auto& shown = *renderer;
  switch (input::debug_key(code)) {
    case input::DebugCommand::none: break;
    case input::DebugCommand::next_time_of_day: {
      const TimeOfDay next = next_time(shown.time_of_day());
      shown.set_time_of_day(next);
      app_log()->info("время суток: {}", vexa_render::profile::time_of_day_name(next));
      break;
    }
    case input::DebugCommand::next_debug_view: {
      const DebugView next = next_view(shown.debug_view());
      shown.set_debug_view(next);
      app_log()->info("вид рендера: {}", vexa_render::profile::debug_view_name(next));
      break;
    }
    case input::DebugCommand::toggle_taa:
      // Without floating-point targets the history cannot be kept, so TAA never turns on.
      shown.quality().taa = shown.quality().taa ? false : shown.profile().float_targets;
      // The history is invalidated on every toggle, whichever way it went.
      shown.invalidate_history();
      app_log()->info("временное сглаживание: {}", shown.quality().taa);
      break;
    case input::DebugCommand::toggle_ssr:
      shown.set_ssr_enabled(!shown.ssr_enabled());
      app_log()->info("отражения в экранном пространстве: {}", shown.ssr_enabled());
      break;
  }
}

// Keys and buttons are moved out of `input`, so each press is handled exactly once and `input`
// starts the next frame empty; keys run first because they may append use, slot and action buttons
// to the same list.
void App::keys_and_buttons() {
  std::vector<input::KeyCode> keys = std::exchange(input.pressed_keys, {});
  std::vector<input::ButtonId> buttons = std::exchange(input.pressed_buttons, {});
  // Without a loaded game there are no actions: keys fire no declared action and action buttons
  // are dropped.
  const auto* actions = game.sim.game ? &game.sim.game->actions : nullptr;
  for (const input::KeyCode key : keys) {
    const input::GameKey meaning = input::game_key(key);
    switch (meaning.command) {
      case input::GameCommand::none: break;
      case input::GameCommand::use: buttons.push_back(input::ButtonId::use()); break;
      case input::GameCommand::drop_item:
        game.item_action(game::ItemAction{game::ItemAction::DropItem{from_glm(look_direction())}});
        break;
      case input::GameCommand::select_slot: buttons.push_back(input::ButtonId::slot(meaning.slot)); break;
      case input::GameCommand::toggle_controls:
        // The cursor is released only when `toggle_controls` returns true.
        if (input.toggle_controls()) grab_cursor(false);
        break;
      case input::GameCommand::release_mouse:
        input.unlock();
        grab_cursor(false);
        break;
    }
    // Any key, bound above or not, may also fire the first game action declared on it.
    if (actions == nullptr) continue;
    // Only the first action declared on the key fires; its index becomes the button payload, e.g.
    // a key matching the action at index 2 pushes `ButtonId::action(2)`.
    const auto declared = std::ranges::find_if(*actions, [&](const auto& action) {
      return action.key && input::action_key(*action.key) == key;
    });
    if (declared != actions->end())
      buttons.push_back(input::ButtonId::action(static_cast<std::uint64_t>(declared - actions->begin())));
  }

  // The release strength is taken and cleared at once; the item is used toward `aim_point`, which
  // aim_and_hover set during the previous frame's render, since render_game runs after this.
  if (const auto strength = std::exchange(input.release, std::nullopt))
    game.item_action(game::ItemAction{game::ItemAction::UseItem{from_glm(aim_point), *strength}});

  for (const input::ButtonId button : buttons) {
    switch (button.kind) {
      case input::ButtonId::Kind::Use: game.use_nearby(); break;
      case input::ButtonId::Kind::Action:
        // The payload is checked against the current action list; an index past its end is
        // ignored.
        if (actions != nullptr && button.payload < actions->size())
          game.send_action((*actions)[button.payload].name, {});
        break;
      // Apply needs nothing here.
      case input::ButtonId::Kind::Apply: break;
      case input::ButtonId::Kind::Slot:
        game.item_action(game::ItemAction{game::ItemAction::SelectSlot{static_cast<std::uint8_t>(button.payload)}});
        break;
      case input::ButtonId::Kind::Aim: input.toggle_aim(); break;
      case input::ButtonId::Kind::Script:
        // An index past the script buttons is ignored; the first of the pair is what the game is
        // told was pressed.
        if (button.payload < game.script_buttons.size()) game.press_button(game.script_buttons[button.payload].first);
        break;
      // down_toggle_offer reads this flag during the next render and clears it whenever the toggle
      // is not offered.
      case input::ButtonId::Kind::Down: input.down_toggled = !input.down_toggled; break;
    }
  }
}

}  // namespace vexa_client
