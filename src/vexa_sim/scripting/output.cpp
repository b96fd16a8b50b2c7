// The functions that send output to players and change scores, teams,
// health, breath, per-player data and inventories. Each checks its arguments
// in a fixed order, corrects the view so that later reads of the same call
// see the change, and queues one command.

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_sim/scripting/bindings.hpp"
#include "vexa_sim/scripting/function_table.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

// Wraps each player-facing output into one commands::Private, which tell, show_to, effect and
// effect_to all share.
void queue_private(GameApi& api, Private output) { api.queue(commands::Private{std::move(output)}); }

// The effect's name and value from `position` on.
std::expected<client_scripts::Effect, std::string> read_effect(Args arguments, std::size_t position) {
  auto name = read_string(arguments, position);
  if (!name) return std::unexpected(std::move(name.error()));
  // utf8_length returns an empty optional for some texts, and that is refused just like a length
  // outside 1 to 32 characters.
  const auto length = vexa_core::text::utf8_length(*name);
  if (!length || *length < 1 || *length > 32) return fail(messages::effect_name);
  std::optional<Scalar> value;
  // If the value argument is missing, or is nil, a vector or a list, the effect goes out with no
  // value, because to_scalar returns nullopt for those kinds.
  if (position + 1 < arguments.size()) value = to_scalar(arguments[position + 1]);
  return client_scripts::Effect{std::move(*name), std::move(value)};
}

// A score argument: finite, at most a million either way, truncated.
std::expected<std::int32_t, std::string> read_score(Args arguments, std::size_t position) {
  auto number = read_number(arguments, position);
  if (!number) return std::unexpected(std::move(number.error()));
  // NaN and infinities fail isfinite. The cast then truncates toward zero, so 2.7 becomes 2, -2.7
  // becomes -2, and exactly 1000000 is still accepted.
  if (!std::isfinite(*number) || std::fabs(*number) > 1000000) return fail(messages::score_range);
  return static_cast<std::int32_t>(*number);
}

using commands::HealthChange;

Answer change_health(GameApi& api, Args arguments, HealthChange kind) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  VEXA_TRY(amount, read_number(arguments, 1));
  // Only values from 0 to 100000 pass, and NaN fails at isfinite before the comparisons.
  if (!std::isfinite(amount) || amount < 0 || amount > 100000) return fail(messages::health_amount);
  // By default the cause is the function's own name.
  std::string cause(api.function_name());
  // A nil cause counts as absent, so it keeps the function's name as the cause.
  if (!absent(arguments, 2)) {
    VEXA_TRY(given, read_string(arguments, 2));
    cause = std::move(given);
  }
  const auto value = static_cast<float>(amount);
  // The simulation refuses health changes in a game without health, so the
  // view keeps answering nil there; with health it clamps as the game will.
  if (api.view.max_health) {
    // Example with max_health 100: health 30 minus a damage of 50 clamps to 0, and health 90 plus
    // a heal of 20 clamps to 100.
    float& health = api.view.health_of()[player];
    const float changed = kind == HealthChange::Damage ? health - value
                          : kind == HealthChange::Heal ? health + value
                                                       : value;
    health = std::clamp(changed, 0.0F, *api.view.max_health);
  }
  // The command carries the unclamped amount. Clamping here only keeps the view in step with what
  // the simulation will do.
  api.queue(commands::Health{kind, player, value, std::move(cause)});
  return Value();
}

// The three arguments that give and take share: the player, the item kind, and a count that
// read_count has already checked.
struct ItemArguments {
  PlayerId player;
  std::string kind;
  std::uint32_t count = 0;
};

// Reads player, then kind, then count, and returns the first error found, so a stranger is
// reported before a bad count.
std::expected<ItemArguments, std::string> read_items(GameApi& api, Args arguments) {
  auto player = read_player(arguments, 0, api.view.players());
  if (!player) return std::unexpected(std::move(player.error()));
  auto kind = read_string(arguments, 1);
  if (!kind) return std::unexpected(std::move(kind.error()));
  auto count = read_count(arguments, 2);
  if (!count) return std::unexpected(std::move(count.error()));
  return ItemArguments{*player, std::move(*kind), *count};
}

}  // namespace

namespace bindings {

Answer announce(GameApi& api, Args arguments) {
  VEXA_TRY(text, read_string(arguments, 0));
  api.queue(commands::Announce{std::move(text)});
  return Value();
}

Answer tell(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  VEXA_TRY(text, read_string(arguments, 1));
  // Only the named player gets the text, unlike announce, which takes no player.
  queue_private(api, Private{privates::Announce{player, std::move(text)}});
  return Value();
}

Answer show_to(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  VEXA_TRY(slot, read_string(arguments, 1));
  // The slot names are compared exactly, so "Top" is refused.
  if (slot != "top" && slot != "center" && slot != "bottom") {
    return std::unexpected(fill(messages::screen_slot, {quoted_form(slot)}));
  }
  Vec3 colour{1, 1, 1};
  // The colour argument is parsed before the text argument, so a bad colour is reported even when
  // the text is missing. A fourth argument that is not text quietly keeps white.
  if (arguments.size() >= 4) {
    if (const std::string* given = arguments[3].text()) {
      VEXA_TRY(parsed, parse_color(*given));
      colour = parsed;
    }
  }
  VEXA_TRY(text, read_string(arguments, 2));
  queue_private(api, Private{privates::Show{player, std::move(slot), std::move(text), colour}});
  return Value();
}

Answer effect(GameApi& api, Args arguments) {
  VEXA_TRY(event, read_effect(arguments, 0));
  // The event is addressed to the view's scope, not to one player, which is the only difference
  // from effect_to.
  queue_private(api, Private{privates::Event{api.view.scope, client_scripts::ClientEvent{std::move(event)}}});
  return Value();
}

Answer effect_to(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  VEXA_TRY(event, read_effect(arguments, 1));
  queue_private(api, Private{privates::Event{player, client_scripts::ClientEvent{std::move(event)}}});
  return Value();
}

Answer add_score(GameApi& api, Args arguments) {
  // The amount first, so that a bad amount is reported even for a stranger.
  VEXA_TRY(amount, read_score(arguments, 1));
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  // The view's score is corrected so that later reads in the same call see the new score.
  api.view.players()[player].score += amount;
  api.queue(commands::AddScore{player, amount});
  return Value();
}

Answer set_score(GameApi& api, Args arguments) {
  // The score is read before the player, as in add_score, so a bad score is reported first.
  VEXA_TRY(score, read_score(arguments, 1));
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  api.view.players()[player].score = score;
  api.queue(commands::SetScore{player, score});
  return Value();
}

Answer set_team_score(GameApi& api, Args arguments) {
  VEXA_TRY(team, read_string(arguments, 0));
  VEXA_TRY(number, read_number(arguments, 1));
  auto& teams = api.view.teams();
  const auto found = teams.find(team);
  // Unlike the player scores, the team is checked before the score's range, so an unknown team
  // wins over a bad number.
  if (found == teams.end()) return std::unexpected(fill(messages::no_team, {quoted_form(team)}));
  if (!std::isfinite(number) || std::fabs(number) > 1000000) return fail(messages::score_range);
  const auto score = static_cast<std::int32_t>(number);
  found->second = score;
  api.queue(commands::SetTeamScore{std::move(team), score});
  return Value();
}

Answer set_team(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  std::optional<std::string> team;
  if (arguments.size() >= 2) {
    // Only a text names a team. A missing second argument, nil, or any other kind of value leaves
    // team empty, which clears the player's team.
    if (const std::string* given = arguments[1].text()) team = *given;
  }
  if (team && !api.view.teams().contains(*team)) return std::unexpected(fill(messages::no_team, {quoted_form(*team)}));
  api.view.players()[player].team = team;
  api.queue(commands::SetTeam{player, std::move(team)});
  return Value();
}

Answer damage(GameApi& api, Args arguments) { return change_health(api, arguments, HealthChange::Damage); }

Answer heal(GameApi& api, Args arguments) { return change_health(api, arguments, HealthChange::Heal); }

Answer set_health(GameApi& api, Args arguments) { return change_health(api, arguments, HealthChange::Set); }

Answer allow(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  auto what = read_string(arguments, 1);
  if (!what) return std::unexpected(std::move(what.error()));
  if (*what != "swim" && *what != "dive") return std::unexpected(fill(messages::allow_what, {api.function_name()}));
  const commands::Ability ability = *what == "swim" ? commands::Ability::Swim : commands::Ability::Dive;
  std::optional<bool> allowed;
  // A missing or nil third argument leaves allowed empty, and the command passes that on. Any
  // other kind of value that is not a boolean is refused.
  if (!absent(arguments, 2)) {
    const bool* flag = arguments[2].boolean();
    if (flag == nullptr) return fail(messages::allowed);
    allowed = *flag;
  }
  api.queue(commands::Allow{player, ability, allowed});
  return Value();
}

Answer set_breath(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  std::optional<float> seconds;
  if (!absent(arguments, 1)) {
    const double* number = arguments[1].number();
    // Written as a negated range test so that NaN fails too.
    if (number == nullptr || !(*number >= 0 && *number <= 600)) return fail(messages::breath_seconds);
    seconds = static_cast<float>(*number);
  }
  api.queue(commands::SetBreath{player, seconds});
  return Value();
}

Answer set_player_data(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  VEXA_TRY(key, read_string(arguments, 1));
  std::optional<Scalar> value;
  // A missing third argument, or one that to_scalar cannot convert (nil, vector, list), erases the
  // key from the view and sends an empty value.
  if (arguments.size() >= 3) value = to_scalar(arguments[2]);
  auto& data = api.view.player_data()[player];
  if (value) {
    data[key] = *value;
  } else {
    data.erase(key);
  }
  api.queue(commands::SetPlayerData{player, std::move(key), std::move(value)});
  return Value();
}

Answer give(GameApi& api, Args arguments) {
  VEXA_TRY(items, read_items(api, arguments));
  // Adds to the first slot of the same kind. For example, giving 3 "arrow" when a slot holds 5
  // makes it 8; with no such slot, a new one is appended at the end.
  auto& slots = api.view.inventory()[items.player].slots;
  bool added = false;
  for (auto& slot : slots) {
    if (slot.first == items.kind) {
      slot.second += items.count;
      added = true;
      break;
    }
  }
  if (!added) slots.emplace_back(items.kind, items.count);
  api.queue(commands::Give{items.player, std::move(items.kind), items.count});
  return Value();
}

Answer take(GameApi& api, Args arguments) {
  VEXA_TRY(items, read_items(api, arguments));
  InventoryView& inventory = api.view.inventory()[items.player];
  for (std::size_t index = 0; index < inventory.slots.size(); ++index) {
    auto& slot = inventory.slots[index];
    // Skips slots of another kind and slots holding fewer than count, so a later slot of the same
    // kind can still serve. If no slot qualifies, nothing is queued and the function returns
    // false.
    if (slot.first != items.kind || slot.second < items.count) continue;
    slot.second -= items.count;
    if (slot.second == 0) {
      inventory.slots.erase(inventory.slots.begin() + static_cast<std::ptrdiff_t>(index));
      // If the emptied slot was the selected one, the view no longer has a selection.
      if (inventory.selected == index) inventory.selected.reset();
    }
    api.queue(commands::Take{items.player, std::move(items.kind), items.count});
    // Returns true after taking from exactly one slot. Counts are never split across several
    // slots.
    return Value(true);
  }
  return Value(false);
}

}  // namespace bindings

}  // namespace vexa_sim::scripting
