/*
 * Declares the native functions behind the server scripts' API, split into two shapes. The
 * `shared` readings take a View and ReadingRules, so one body can answer over whichever view the
 * caller filled. Every function in the `bindings` namespaces takes only the GameApi and the call's
 * Args. All of them return an Answer, so functions within a shape share one signature.
 */
#pragma once
// The functions that answer the server scripts' API, grouped by the file that
// defines them. The manifest binds each to its name and call index; nothing
// else looks them up.

#include "vexa_sim/scripting/game_api.hpp"

namespace vexa_sim::scripting {

// shared_queries.cpp: the readings both sides share, over the view each side fills
namespace shared {
// Each reading receives only the view, the rules and its arguments. It has no Simulation or
// GameApi parameter, so what it returns can come only from what the view holds.
Answer players(View& view, const ReadingRules& rules, Args arguments);
Answer player_name(View& view, const ReadingRules& rules, Args arguments);
Answer score_of(View& view, const ReadingRules& rules, Args arguments);
Answer team_of(View& view, const ReadingRules& rules, Args arguments);
Answer team_score(View& view, const ReadingRules& rules, Args arguments);
Answer player_data(View& view, const ReadingRules& rules, Args arguments);
Answer state(View& view, const ReadingRules& rules, Args arguments);
Answer is_open(View& view, const ReadingRules& rules, Args arguments);
Answer time(View& view, const ReadingRules& rules, Args arguments);
Answer round(View& view, const ReadingRules& rules, Args arguments);
Answer round_phase(View& view, const ReadingRules& rules, Args arguments);
Answer time_left(View& view, const ReadingRules& rules, Args arguments);
Answer position_of(View& view, const ReadingRules& rules, Args arguments);
Answer has_tag(View& view, const ReadingRules& rules, Args arguments);
Answer objects_with(View& view, const ReadingRules& rules, Args arguments);
Answer item_count(View& view, const ReadingRules& rules, Args arguments);
Answer held_item(View& view, const ReadingRules& rules, Args arguments);
Answer inventory(View& view, const ReadingRules& rules, Args arguments);
Answer match_of(View& view, const ReadingRules& rules, Args arguments);
Answer matches(View& view, const ReadingRules& rules, Args arguments);
Answer match_players(View& view, const ReadingRules& rules, Args arguments);
Answer arena_of(View& view, const ReadingRules& rules, Args arguments);
Answer match_phase(View& view, const ReadingRules& rules, Args arguments);
Answer launch_in(View& view, const ReadingRules& rules, Args arguments);
}  // namespace shared

// queries.cpp: the readings of the server alone, and log
namespace bindings {
// From here on every function takes the whole GameApi: the view, and the command queue that
// ScriptRunner::call clears before a script runs and applies after it returns.
Answer log(GameApi& api, Args arguments);
Answer players_in(GameApi& api, Args arguments);
Answer player_position(GameApi& api, Args arguments);
Answer owner_of(GameApi& api, Args arguments);
Answer random(GameApi& api, Args arguments);
Answer aim_direction(GameApi& api, Args arguments);
Answer vehicle_of(GameApi& api, Args arguments);
Answer body_of(GameApi& api, Args arguments);
Answer driver_of(GameApi& api, Args arguments);
Answer health_of(GameApi& api, Args arguments);
Answer liquid_of(GameApi& api, Args arguments);
Answer breath_of(GameApi& api, Args arguments);
}  // namespace bindings

// output.cpp: output to players, scores, teams, health, breath, player data, inventories
namespace bindings {
// Several of these names match command kinds applied by CommandApplier in call.cpp (Announce,
// AddScore, Give, Take and others).
Answer announce(GameApi& api, Args arguments);
Answer tell(GameApi& api, Args arguments);
Answer show_to(GameApi& api, Args arguments);
Answer effect(GameApi& api, Args arguments);
Answer effect_to(GameApi& api, Args arguments);
Answer add_score(GameApi& api, Args arguments);
Answer set_score(GameApi& api, Args arguments);
Answer set_team_score(GameApi& api, Args arguments);
Answer set_team(GameApi& api, Args arguments);
Answer damage(GameApi& api, Args arguments);
Answer heal(GameApi& api, Args arguments);
Answer set_health(GameApi& api, Args arguments);
Answer allow(GameApi& api, Args arguments);
Answer set_breath(GameApi& api, Args arguments);
Answer set_player_data(GameApi& api, Args arguments);
Answer give(GameApi& api, Args arguments);
Answer take(GameApi& api, Args arguments);
}  // namespace bindings

// player_changes.cpp: bodies, looks and movement of players
namespace bindings {
// `enter` and `leave_vehicle` here are script functions taking GameApi and Args. They are distinct
// from the Simulation members of the same names that actually seat or unseat a player.
Answer set_player_color(GameApi& api, Args arguments);
Answer teleport(GameApi& api, Args arguments);
Answer set_spawn(GameApi& api, Args arguments);
Answer enter(GameApi& api, Args arguments);
Answer leave_vehicle(GameApi& api, Args arguments);
Answer set_body(GameApi& api, Args arguments);
Answer set_speed(GameApi& api, Args arguments);
Answer set_jump(GameApi& api, Args arguments);
Answer freeze(GameApi& api, Args arguments);
Answer set_look(GameApi& api, Args arguments);
Answer set_scale(GameApi& api, Args arguments);
Answer set_player_visibility(GameApi& api, Args arguments);
Answer set_face(GameApi& api, Args arguments);
Answer set_pose(GameApi& api, Args arguments);
Answer attach(GameApi& api, Args arguments);
Answer detach(GameApi& api, Args arguments);
Answer set_part(GameApi& api, Args arguments);
Answer respawn(GameApi& api, Args arguments);
}  // namespace bindings

// changes.cpp: objects, placed items, area state, timers, rounds and matches
namespace bindings {
// `open` and `close` share one command kind, cm::Door, whose `open` flag tells the two apart when
// it is applied.
Answer set_color(GameApi& api, Args arguments);
Answer spawn(GameApi& api, Args arguments);
Answer launch(GameApi& api, Args arguments);
Answer place_item(GameApi& api, Args arguments);
Answer remove(GameApi& api, Args arguments);
Answer open(GameApi& api, Args arguments);
Answer close(GameApi& api, Args arguments);
Answer move_to(GameApi& api, Args arguments);
Answer set_visible(GameApi& api, Args arguments);
Answer set_solid(GameApi& api, Args arguments);
Answer set_state(GameApi& api, Args arguments);
Answer set_timer(GameApi& api, Args arguments);
Answer clear_timer(GameApi& api, Args arguments);
Answer restart(GameApi& api, Args arguments);
Answer end_round(GameApi& api, Args arguments);
Answer start_match(GameApi& api, Args arguments);
Answer end_match(GameApi& api, Args arguments);
Answer send_to_lobby(GameApi& api, Args arguments);
}  // namespace bindings

}  // namespace vexa_sim::scripting
