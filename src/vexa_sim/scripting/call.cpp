// One call of one server-script function: the view filled, the script run,
// and the commands it queued applied to the simulation in queue order.

#include <type_traits>

#include "vexa_core/log.hpp"
#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

constexpr std::size_t announcement_characters = 200;

const std::shared_ptr<spdlog::logger>& script_log() {
  static const auto logger = vexa_core::log::logger("vexa_sim::scripting");
  return logger;
}

}  // namespace

void ScriptRunner::call(Simulation& simulation, const CallTarget& target, std::string_view function,
                        std::span<const Value> arguments, Announcements& announcements) {
  Loaded* loaded = nullptr;
  Scope scope = Scope::lobby();
  std::size_t owner = 0;
  if (const auto* area = std::get_if<targets::Area>(&target)) {
    const auto record = areas.find(area->scope);
    if (record == areas.end()) return;
    loaded = &record->second.loaded;
    scope = area->scope;
    owner = record->second.script;
  } else {
    const auto& object = std::get<targets::Object>(target);
    auto found = objects.find({object.script, object.scope});
    if (found == objects.end()) {
      auto fresh = load(object.script);
      if (!fresh) return;
      found = objects.emplace(std::pair{object.script, object.scope}, std::move(*fresh)).first;
    }
    loaded = &found->second;
    scope = object.scope;
    owner = object.script;
  }
  if (!loaded->enabled) return;

  GameApi& game_api = api();
  fill_view_header(game_api.view, simulation, scope);
  game_api.view.reset(ViewSource{&simulation, departing ? &*departing : nullptr});
  game_api.commands.clear();

  loaded->call(host_, function, arguments, errors);

  simulation.runtime.rng = game_api.view.rng;
  applying_.clear();
  applying_.swap(game_api.commands);
  apply(simulation, scope, owner, applying_, announcements);
}

void ScriptRunner::apply(Simulation& simulation, Scope scope, std::size_t owner, std::vector<Queued>& queue,
                         Announcements& announcements) {
  const std::string prefix(instance_prefix(simulation, scope));
  const auto full = [&](const std::string& object) { return prefix + object; };
  // Script-given names reach only the calling area's own objects: in the lobby
  // a name carrying an arena copy's prefix, or a live object of another area,
  // counts as missing.
  const auto foreign = [&](std::string_view name) {
    if (const auto index = simulation.runtime.live_by_name(name)) {
      return simulation.runtime.objects[*index].scope != scope;
    }
    if (!scope.is_lobby()) return false;
    for (const auto& instance : simulation.instances) {
      if (!instance.prefix.empty() && name.starts_with(instance.prefix)) return true;
    }
    return false;
  };
  const auto refused = [](std::string_view text) -> Outcome { return std::unexpected(std::string(text)); };
  const auto missing = [&](std::string_view name) { return refused(fill(messages::no_object, {quoted_form(name)})); };
  bool restarted = false;

  for (Queued& queued : queue) {
    // A refusal names the function that queued the command.
    const std::string_view function = queued.function->name;
    const auto report = [&](const Outcome& outcome) {
      if (!outcome) errors.push_back(fill(messages::named_refusal, {function, outcome.error()}));
    };
    const auto report_call = [&](std::string_view name, const Outcome& outcome) {
      if (!outcome) errors.push_back(fill(messages::call_refusal, {function, quoted_form(name), outcome.error()}));
    };
    std::visit(
        [&](auto& c) {
          using C = std::decay_t<decltype(c)>;
          namespace cm = commands;
          if constexpr (std::is_same_v<C, cm::Log>) {
            script_log()->info(fill(messages::log_record, {c.text}));
          } else if constexpr (std::is_same_v<C, cm::Announce>) {
            announcements.emplace_back(scope,
                                       std::string(vexa_core::text::first_characters(c.text, announcement_characters)));
          } else if constexpr (std::is_same_v<C, cm::Private>) {
            privates.push_back(c.output);
          } else if constexpr (std::is_same_v<C, cm::SetColor>) {
            const std::string name = full(c.object);
            report(foreign(name) ? missing(name) : simulation.set_color(name, c.colour));
          } else if constexpr (std::is_same_v<C, cm::AddScore>) {
            simulation.add_score(c.player, c.amount);
          } else if constexpr (std::is_same_v<C, cm::SetScore>) {
            simulation.set_score(c.player, c.score);
          } else if constexpr (std::is_same_v<C, cm::SetTeamScore>) {
            simulation.set_team_score(scope, c.team, c.score);
          } else if constexpr (std::is_same_v<C, cm::SetTeam>) {
            std::optional<std::size_t> number;
            if (c.team) {
              if (const game::Area* area = simulation.runtime.area(scope)) {
                for (std::size_t n = 0; n < area->teams.size(); ++n) {
                  if (area->teams[n].name == *c.team) {
                    number = n;
                    break;
                  }
                }
              }
            }
            report(simulation.set_team(c.player, number));
          } else if constexpr (std::is_same_v<C, cm::Teleport>) {
            simulation.teleport(c.player, c.position);
          } else if constexpr (std::is_same_v<C, cm::SetBody>) {
            report(simulation.set_body_named(c.player, c.body));
          } else if constexpr (std::is_same_v<C, cm::Remove>) {
            const std::string name = full(c.object);
            report(foreign(name) ? missing(name) : simulation.remove_by_name(name));
          } else if constexpr (std::is_same_v<C, cm::Door>) {
            const std::string name = full(c.object);
            // A removed door is as missing as an unknown one, for open and close alike.
            const auto index = simulation.runtime.live_by_name(name);
            if (!index || foreign(name)) {
              report(missing(name));
            } else {
              simulation.runtime.schedule_door(*index, c.open, simulation.tick);
            }
          } else if constexpr (std::is_same_v<C, cm::MoveTo>) {
            const std::string name = full(c.object);
            report_call(name, foreign(name) ? missing(name) : simulation.move_to(name, c.target, c.ticks));
          } else if constexpr (std::is_same_v<C, cm::SetVisible>) {
            const std::string name = full(c.object);
            report_call(name, foreign(name) ? missing(name) : simulation.set_visible(name, c.visible));
          } else if constexpr (std::is_same_v<C, cm::SetSolid>) {
            const std::string name = full(c.object);
            report_call(name, foreign(name) ? missing(name) : simulation.set_solid(name, c.solid));
          } else if constexpr (std::is_same_v<C, cm::SetState>) {
            report_call(c.key, simulation.set_state_in(scope, c.key, c.value));
          } else if constexpr (std::is_same_v<C, cm::Spawn>) {
            const auto spawned = simulation.spawn_from_template_at(c.template_name, c.position,
                                                                   vexa_core::Quat{0, 0, 0, 1}, full(c.name), scope);
            if (!spawned) report_call(c.template_name, std::unexpected(spawned.error()));
          } else if constexpr (std::is_same_v<C, cm::SetTimer>) {
            report_call(c.name, simulation.set_timer_in(scope, c.name, c.ticks, owner));
          } else if constexpr (std::is_same_v<C, cm::ClearTimer>) {
            simulation.clear_timer_in(scope, c.name);
          } else if constexpr (std::is_same_v<C, cm::Respawn>) {
            simulation.respawn(c.player);
          } else if constexpr (std::is_same_v<C, cm::Restart>) {
            // The area is rebuilt here, so that what the script asked after
            // restart() lands in the new round instead of being wiped with the
            // old one; a second restart in the same call changes nothing more.
            if (restarted) return;
            restarted = true;
            simulation.restart_in(scope);
          } else if constexpr (std::is_same_v<C, cm::SetPlayerColor>) {
            simulation.set_player_color(c.player, c.colour);
          } else if constexpr (std::is_same_v<C, cm::Enter>) {
            const std::string name = full(c.vehicle);
            const auto vehicle = foreign(name) ? std::nullopt : simulation.net_id_of(name);
            if (!vehicle) {
              report(refused(fill(messages::unknown_object, {quoted_form(name)})));
            } else if (const auto seated = simulation.enter(c.player, *vehicle, c.seat); !seated) {
              report(refused(game::text_of(seated.error())));
            }
          } else if constexpr (std::is_same_v<C, cm::LeaveVehicle>) {
            (void)simulation.leave_vehicle(c.player);
          } else if constexpr (std::is_same_v<C, cm::SetSpawn>) {
            simulation.set_spawn(c.player, c.position);
          } else if constexpr (std::is_same_v<C, cm::SetMovement>) {
            vexa_physics::Traits traits = simulation.traits(c.player);
            if (c.speed) traits.speed = *c.speed;
            if (c.jump) traits.jump = *c.jump;
            if (c.frozen) traits.frozen = *c.frozen;
            simulation.set_traits(c.player, traits);
          } else if constexpr (std::is_same_v<C, cm::Allow>) {
            vexa_physics::Traits traits = simulation.traits(c.player);
            (c.what == cm::Ability::Swim ? traits.swim : traits.dive) = c.allowed;
            simulation.set_traits(c.player, traits);
          } else if constexpr (std::is_same_v<C, cm::SetLook>) {
            report(simulation.set_look_variant(c.player, c.variant));
          } else if constexpr (std::is_same_v<C, cm::SetBreath>) {
            simulation.set_breath(c.player, c.seconds);
          } else if constexpr (std::is_same_v<C, cm::Health>) {
            Outcome outcome;
            switch (c.kind) {
              case cm::HealthChange::Damage: outcome = simulation.damage(c.player, c.amount, c.cause); break;
              case cm::HealthChange::Heal: outcome = simulation.heal(c.player, c.amount, c.cause); break;
              case cm::HealthChange::Set: outcome = simulation.set_health(c.player, c.amount, c.cause); break;
            }
            report(outcome);
          } else if constexpr (std::is_same_v<C, cm::SetScale>) {
            report(simulation.set_scale(c.player, c.scale));
          } else if constexpr (std::is_same_v<C, cm::SetFace>) {
            report(simulation.set_face(c.player, c.face));
          } else if constexpr (std::is_same_v<C, cm::SetPlayerVisibility>) {
            report(simulation.set_player_visibility(c.player, c.visibility));
          } else if constexpr (std::is_same_v<C, cm::SetPose>) {
            report(simulation.set_pose(c.player, c.pose, c.seconds));
          } else if constexpr (std::is_same_v<C, cm::Attach>) {
            report(simulation.attach(c.player, c.socket, c.template_name, c.offset));
          } else if constexpr (std::is_same_v<C, cm::Detach>) {
            simulation.detach(c.player, c.socket);
          } else if constexpr (std::is_same_v<C, cm::SetPart>) {
            report(simulation.set_part(c.player, c.part, c.size, c.colour, c.shape));
          } else if constexpr (std::is_same_v<C, cm::SetPlayerData>) {
            report_call(c.key, simulation.set_player_data(c.player, c.key, c.value));
          } else if constexpr (std::is_same_v<C, cm::Launch>) {
            const auto launched =
                simulation.launch(c.template_name, c.start, c.direction, c.speed, full(c.name), c.owner, scope);
            if (!launched) report_call(c.template_name, std::unexpected(launched.error()));
          } else if constexpr (std::is_same_v<C, cm::EndRound>) {
            report(simulation.end_round_in(scope, c.reason));
          } else if constexpr (std::is_same_v<C, cm::Give>) {
            if (const auto given = simulation.give_item(c.player, c.kind, c.count); !given) {
              report_call(c.kind, refused(game::text_of(given.error())));
            }
          } else if constexpr (std::is_same_v<C, cm::Take>) {
            (void)simulation.take_item(c.player, c.kind, c.count);
          } else if constexpr (std::is_same_v<C, cm::PlaceItem>) {
            std::optional<vexa_core::world::HeldItem> look;
            if (const auto known = simulation.runtime.held_looks.find(c.kind);
                known != simulation.runtime.held_looks.end()) {
              look = known->second;
            }
            (void)simulation.place_item_named(c.kind, c.count, c.position, look, full(c.name), scope);
          } else if constexpr (std::is_same_v<C, cm::StartMatch>) {
            // The players are those of this moment, not of the script's view.
            std::vector<PlayerId> players;
            if (!c.zone) {
              players = simulation.players_in(scope);
            } else if (const std::string zone = full(*c.zone); !foreign(zone)) {
              players = simulation.players_in_zone(zone);
            }
            const MatchPlace place = simulation.match_place(c.arena, players.size());
            if (std::holds_alternative<match_places::OwnWorld>(place)) {
              (void)simulation.launch_own_world(c.arena, players);
            } else if (const auto* copy = std::get_if<match_places::Copy>(&place)) {
              if (const auto started = simulation.start_match(copy->instance, players); !started) {
                report_call(c.arena, std::unexpected(started.error()));
              }
            } else {
              report_call(c.arena, refused(messages::no_free_instance));
            }
          } else if constexpr (std::is_same_v<C, cm::EndMatch>) {
            report(simulation.end_match(scope, c.reason));
          } else if constexpr (std::is_same_v<C, cm::SendToLobby>) {
            report(simulation.send_to_lobby(c.player));
          } else {
            static_assert(sizeof(C) == 0, "every command is applied");
          }
        },
        queued.command);
  }
}

}  // namespace vexa_sim::scripting
