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

// Announcements keep at most this many leading characters, counted by first_characters. Longer
// text is cut, not refused.
constexpr std::size_t announcement_characters = 200;

// The function-local static creates the logger once, on first use, and every later log command
// reuses it.
const std::shared_ptr<spdlog::logger>& script_log() {
  static const auto logger = vexa_core::log::logger("vexa_sim::scripting");
  return logger;
}

namespace cm = commands;

// Applies one call's queued commands to the simulation in the calling area
// (`scope`, script `owner`): one overload per command kind, and a catch-all
// that fails to compile, so that a new kind cannot be dropped silently.
// Refusals go to `errors`, naming the function that queued the command.
class CommandApplier {
 public:
  // The prefix is computed once per applier, so every script-given name in one queue is joined to
  // the same prefix, even after a restart command in that queue.
  CommandApplier(Simulation& simulation, Scope scope, std::size_t owner, std::vector<std::string>& errors,
                 std::vector<Private>& privates, Announcements& announcements)
      : simulation_(simulation),
        scope_(scope),
        owner_(owner),
        prefix_(instance_prefix(simulation, scope)),
        errors_(errors),
        privates_(privates),
        announcements_(announcements) {}

  // The function name is stored before dispatch so that report and report_call can name it.
  // function_ is a view into queued.function->name, so that name must outlive the applier.
  void apply(const Queued& queued) {
    function_ = queued.function->name;
    std::visit(*this, queued.command);
  }

  // Output.
  void operator()(const cm::Log& c) { script_log()->info(fill(messages::log_record, {c.text})); }
  void operator()(const cm::Announce& c) {
    announcements_.emplace_back(scope_,
                                std::string(vexa_core::text::first_characters(c.text, announcement_characters)));
  }
  // Private output is collected unchanged. Delivering it is left to whoever drains `privates`.
  void operator()(const cm::Private& c) { privates_.push_back(c.output); }

  // Scores and teams.
  void operator()(const cm::AddScore& c) { simulation_.add_score(c.player, c.amount); }
  void operator()(const cm::SetScore& c) { simulation_.set_score(c.player, c.score); }
  void operator()(const cm::SetTeamScore& c) { simulation_.set_team_score(scope_, c.team, c.score); }
  // Finds a team by exact name in the calling area's team list; the first match wins. Example:
  // teams "red","blue" with "blue" gives 1. No name, no area or an unknown name passes nullopt,
  // and set_team decides what that means.
  void operator()(const cm::SetTeam& c) {
    std::optional<std::size_t> number;
    if (c.team) {
      if (const game::Area* area = simulation_.runtime.area(scope_)) {
        for (std::size_t n = 0; n < area->teams.size(); ++n) {
          if (area->teams[n].name == *c.team) {
            number = n;
            break;
          }
        }
      }
    }
    report(simulation_.set_team(c.player, number));
  }

  // Objects named by the script.
  void operator()(const cm::SetColor& c) {
    const std::string name = full(c.object);
    report(foreign(name) ? missing(name) : simulation_.set_color(name, c.colour));
  }
  void operator()(const cm::Remove& c) {
    const std::string name = full(c.object);
    report(foreign(name) ? missing(name) : simulation_.remove_by_name(name));
  }
  // Doors are scheduled at the current tick and never refused by the simulation here; only a
  // missing or foreign name is reported.
  void operator()(const cm::Door& c) {
    const std::string name = full(c.object);
    // A removed door is as missing as an unknown one, for open and close alike.
    const auto index = simulation_.runtime.live_by_name(name);
    if (!index || foreign(name)) {
      report(missing(name));
    } else {
      // Open and close both go through schedule_door, which gets the flag the script chose.
      simulation_.runtime.schedule_door(*index, c.open, simulation_.tick);
    }
  }
  void operator()(const cm::MoveTo& c) {
    const std::string name = full(c.object);
    report_call(name, foreign(name) ? missing(name) : simulation_.move_to(name, c.target, c.ticks));
  }
  void operator()(const cm::SetVisible& c) {
    const std::string name = full(c.object);
    report_call(name, foreign(name) ? missing(name) : simulation_.set_visible(name, c.visible));
  }
  void operator()(const cm::SetSolid& c) {
    const std::string name = full(c.object);
    report_call(name, foreign(name) ? missing(name) : simulation_.set_solid(name, c.solid));
  }
  // The spawned name is prefixed but not checked with foreign(). A failure is reported under the
  // template name, not the object name.
  void operator()(const cm::Spawn& c) {
    const auto spawned = simulation_.spawn_from_template_at(c.template_name, c.position, vexa_core::Quat{0, 0, 0, 1},
                                                            full(c.name), scope_);
    if (!spawned) report_call(c.template_name, std::unexpected(spawned.error()));
  }
  // Like Spawn: a fixed rotation is not involved, but the owner and scope are passed so the
  // launched object belongs to the calling area.
  void operator()(const cm::Launch& c) {
    const auto launched =
        simulation_.launch(c.template_name, c.start, c.direction, c.speed, full(c.name), c.owner, scope_);
    if (!launched) report_call(c.template_name, std::unexpected(launched.error()));
  }

  // Area state, timers and rounds.
  void operator()(const cm::SetState& c) { report_call(c.key, simulation_.set_state_in(scope_, c.key, c.value)); }
  // owner_ is the calling script's index, so the timer is tied to the script that set it and not
  // only to the area.
  void operator()(const cm::SetTimer& c) {
    report_call(c.name, simulation_.set_timer_in(scope_, c.name, c.ticks, owner_));
  }
  // Clearing an unknown timer reports nothing; the result is not inspected.
  void operator()(const cm::ClearTimer& c) { simulation_.clear_timer_in(scope_, c.name); }
  void operator()(const cm::Restart&) {
    // The area is rebuilt here, so that what the script asked after restart()
    // lands in the new round instead of being wiped with the old one; a second
    // restart in the same call changes nothing more.
    if (restarted_) return;
    restarted_ = true;
    simulation_.restart_in(scope_);
  }
  void operator()(const cm::EndRound& c) { report(simulation_.end_round_in(scope_, c.reason)); }

  // Players: place, body, looks and abilities.
  void operator()(const cm::Teleport& c) { simulation_.teleport(c.player, c.position); }
  void operator()(const cm::Respawn& c) { simulation_.respawn(c.player); }
  void operator()(const cm::SetSpawn& c) { simulation_.set_spawn(c.player, c.position); }
  void operator()(const cm::SetBody& c) { report(simulation_.set_body_named(c.player, c.body)); }
  void operator()(const cm::SetPlayerColor& c) { simulation_.set_player_color(c.player, c.colour); }
  // Read-modify-write of the player's traits: only the fields the script supplied change. Example:
  // speed given, jump and frozen absent, so jump and frozen keep their current values.
  void operator()(const cm::SetMovement& c) {
    vexa_physics::Traits traits = simulation_.traits(c.player);
    if (c.speed) traits.speed = *c.speed;
    if (c.jump) traits.jump = *c.jump;
    if (c.frozen) traits.frozen = *c.frozen;
    simulation_.set_traits(c.player, traits);
  }
  // The conditional yields a reference to one of the two flags. Every ability other than Swim sets
  // dive.
  void operator()(const cm::Allow& c) {
    vexa_physics::Traits traits = simulation_.traits(c.player);
    (c.what == cm::Ability::Swim ? traits.swim : traits.dive) = c.allowed;
    simulation_.set_traits(c.player, traits);
  }
  void operator()(const cm::SetLook& c) { report(simulation_.set_look_variant(c.player, c.variant)); }
  void operator()(const cm::SetBreath& c) { simulation_.set_breath(c.player, c.seconds); }
  // The three health changes share one report. The kind picks the simulation call, and the cause
  // is passed through unchanged.
  void operator()(const cm::Health& c) {
    Outcome outcome;
    switch (c.kind) {
      case cm::HealthChange::Damage:
        outcome = simulation_.damage(c.player, c.amount, c.cause);
        break;
      case cm::HealthChange::Heal:
        outcome = simulation_.heal(c.player, c.amount, c.cause);
        break;
      case cm::HealthChange::Set:
        outcome = simulation_.set_health(c.player, c.amount, c.cause);
        break;
    }
    report(outcome);
  }
  void operator()(const cm::SetScale& c) { report(simulation_.set_scale(c.player, c.scale)); }
  void operator()(const cm::SetFace& c) { report(simulation_.set_face(c.player, c.face)); }
  void operator()(const cm::SetPlayerVisibility& c) {
    report(simulation_.set_player_visibility(c.player, c.visibility));
  }
  void operator()(const cm::SetPose& c) { report(simulation_.set_pose(c.player, c.pose, c.seconds)); }
  void operator()(const cm::Attach& c) { report(simulation_.attach(c.player, c.socket, c.template_name, c.offset)); }
  void operator()(const cm::Detach& c) { simulation_.detach(c.player, c.socket); }
  void operator()(const cm::SetPart& c) { report(simulation_.set_part(c.player, c.part, c.size, c.colour, c.shape)); }
  void operator()(const cm::SetPlayerData& c) {
    report_call(c.key, simulation_.set_player_data(c.player, c.key, c.value));
  }

  // Vehicles.
  void operator()(const cm::Enter& c) {
    const std::string name = full(c.vehicle);
    const auto vehicle = foreign(name) ? std::nullopt : simulation_.net_id_of(name);
    if (!vehicle) {
      report(refused(fill(messages::unknown_object, {quoted_form(name)})));
    } else if (const auto seated = simulation_.enter(c.player, *vehicle, c.seat); !seated) {
      report(refused(game::text_of(seated.error())));
    }
  }
  // The result is discarded, so leaving while not seated is not reported.
  void operator()(const cm::LeaveVehicle& c) { (void)simulation_.leave_vehicle(c.player); }

  // Inventories.
  void operator()(const cm::Give& c) {
    if (const auto given = simulation_.give_item(c.player, c.kind, c.count); !given) {
      report_call(c.kind, refused(game::text_of(given.error())));
    }
  }
  // Taking more than the player holds, or a kind they lack, reports nothing; the result is
  // discarded.
  void operator()(const cm::Take& c) { (void)simulation_.take_item(c.player, c.kind, c.count); }
  // The held look is optional: a kind with no entry in held_looks is placed with nullopt.
  // Placement failures are discarded.
  void operator()(const cm::PlaceItem& c) {
    std::optional<vexa_core::world::HeldItem> look;
    if (const auto known = simulation_.runtime.held_looks.find(c.kind); known != simulation_.runtime.held_looks.end()) {
      look = known->second;
    }
    (void)simulation_.place_item_named(c.kind, c.count, c.position, look, full(c.name), scope_);
  }

  // Matches.
  void operator()(const cm::StartMatch& c) {
    // The players are those of this moment, not of the script's view.
    std::vector<PlayerId> players;
    // Without a zone, every player currently in the area is taken. A foreign zone name leaves the
    // list empty, and the match is still placed with zero players.
    if (!c.zone) {
      players = simulation_.players_in(scope_);
    } else if (const std::string zone = full(*c.zone); !foreign(zone)) {
      players = simulation_.players_in_zone(zone);
    }
    // match_place picks by arena and player count. Only a Copy start reports its failure. A
    // refused own-world launch is silent, and any other place reports no_free_instance.
    const MatchPlace place = simulation_.match_place(c.arena, players.size());
    if (std::holds_alternative<match_places::OwnWorld>(place)) {
      (void)simulation_.launch_own_world(c.arena, players);
    } else if (const auto* copy = std::get_if<match_places::Copy>(&place)) {
      if (const auto started = simulation_.start_match(copy->instance, players); !started) {
        report_call(c.arena, std::unexpected(started.error()));
      }
    } else {
      report_call(c.arena, refused(messages::no_free_instance));
    }
  }
  void operator()(const cm::EndMatch& c) { report(simulation_.end_match(scope_, c.reason)); }
  void operator()(const cm::SendToLobby& c) { report(simulation_.send_to_lobby(c.player)); }

  template <typename C>
  void operator()(const C&) {
    static_assert(sizeof(C) == 0, "every command is applied");
  }

 private:
  // The prefix is simply prepended. With prefix P and name "gate", the lookup key is P followed by
  // "gate"; an empty prefix leaves the name as given.
  std::string full(const std::string& object) const { return prefix_ + object; }

  // Script-given names reach only the calling area's own objects: in the lobby
  // a name carrying an arena copy's prefix, or a live object of another area,
  // counts as missing.
  bool foreign(std::string_view name) const {
    // A live object is judged by its scope alone, even in the lobby. A name with no live object is
    // foreign only in the lobby. Instances with an empty prefix are skipped, since every name
    // starts with an empty string.
    if (const auto index = simulation_.runtime.live_by_name(name)) {
      return simulation_.runtime.objects[*index].scope != scope_;
    }
    if (!scope_.is_lobby()) return false;
    for (const auto& instance : simulation_.instances) {
      if (!instance.prefix.empty() && name.starts_with(instance.prefix)) return true;
    }
    return false;
  }

  static Outcome refused(std::string_view text) { return std::unexpected(std::string(text)); }
  static Outcome missing(std::string_view name) { return refused(fill(messages::no_object, {quoted_form(name)})); }

  // report names only the function. report_call also names the object, key or template that
  // failed, quoted.
  void report(const Outcome& outcome) {
    if (!outcome) errors_.push_back(fill(messages::named_refusal, {function_, outcome.error()}));
  }
  void report_call(std::string_view name, const Outcome& outcome) {
    if (!outcome) errors_.push_back(fill(messages::call_refusal, {function_, quoted_form(name), outcome.error()}));
  }

  Simulation& simulation_;
  Scope scope_;
  std::size_t owner_;
  std::string prefix_;
  std::vector<std::string>& errors_;
  std::vector<Private>& privates_;
  Announcements& announcements_;
  std::string_view function_;  // of the command being applied
  // It is per applier and so per queue: a restart in one call does not block a restart in the
  // next.
  bool restarted_ = false;
};

}  // namespace

// An unregistered area returns without running anything. Object scripts are loaded lazily and
// cached per (script, scope) pair; a failed load returns silently and is attempted again on the
// next call.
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
  // A disabled script returns before the view is filled, so its queue and the simulation stay
  // untouched.
  if (!loaded->enabled) return;

  GameApi& game_api = api();
  fill_view_header(game_api.view, simulation, scope);
  // The view reads from the simulation and, when a departing set exists, from it too. Otherwise it
  // gets a null pointer.
  game_api.view.reset(ViewSource{&simulation, departing ? &*departing : nullptr});
  game_api.commands.clear();

  loaded->call(host_, function, arguments, errors);

  // The view's generator state is written back, so draws made through the view carry over to the
  // next call instead of repeating.
  simulation.runtime.rng = game_api.view.rng;
  applying_.clear();
  // The swap hands the queued commands to applying_ without copying them, and keeps both vectors'
  // capacity for later calls.
  applying_.swap(game_api.commands);
  apply(simulation, scope, owner, applying_, announcements);
}

// Each queue gets a fresh applier. The prefix, restart flag and current function name start anew
// for every call.
void ScriptRunner::apply(Simulation& simulation, Scope scope, std::size_t owner, std::vector<Queued>& queue,
                         Announcements& announcements) {
  CommandApplier applier(simulation, scope, owner, errors, privates, announcements);
  // Commands are applied strictly in queue order, so a later command sees the effects of earlier
  // ones, such as objects spawned or a restart.
  for (const Queued& queued : queue) applier.apply(queued);
}

}  // namespace vexa_sim::scripting
