// The game's header, players, round settings, teams and lobby spawn points.

#include <cmath>
#include <string_view>
#include <vector>

#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_game/validate/check_helpers.hpp"
#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/messages.hpp"

namespace vexa_game::validate {

using detail::decimal;
using detail::within;
using vexa_core::text::fill;

namespace {

// These limits are fixed, unlike the Checker's adjustable members; the name limit counts code
// points, not bytes.
constexpr std::uint32_t supported_format = 1;
constexpr std::size_t max_game_name = 80;
constexpr std::uint32_t max_inventory_slots = 8;
constexpr std::size_t max_teams = 8;
constexpr std::size_t max_spawn_points = 64;

}  // namespace

void Checker::check_header(const file::GameFile& file) {
  // Only format 1 is accepted; the message names the file's format and then the supported one.
  if (file.format != supported_format) {
    fail("format", fill(messages::format_version, {decimal(file.format), decimal(supported_format)}));
  }
  // A name of 80 multi-byte characters passes even though its bytes exceed 80; an all-whitespace
  // name fails.
  if (vexa_core::text::is_blank(file.name) || vexa_core::text::code_point_count(file.name) > max_game_name) {
    fail("name", messages::game_name);
  }
}

void Checker::check_players(const file::GameFile& file) {
  const file::PlayersDef& players = file.players;
  // Health is checked only when given; a touch radius of exactly 0 or 5 passes.
  if (players.health && !within(*players.health, 1.0F, 10'000.0F)) fail("players.health", messages::health);
  if (!within(players.touch_radius, 0.0F, 5.0F)) fail("players.touch_radius", messages::touch_radius);
  if (players.inventory_slots > max_inventory_slots) {
    fail("players.inventory_slots", fill(messages::inventory_slots, {decimal(players.inventory_slots)}));
  }
  // The chain needs 1 <= min <= max <= max_players: with the default of 32, min 4 with max 2
  // fails, as do min 0 or max 33.
  if (!(1 <= players.min && players.min <= players.max && players.max <= max_players)) {
    fail("players",
         fill(messages::player_counts, {decimal(max_players), decimal(players.min), decimal(players.max)}));
  }
}

void Checker::check_lobby_round(const file::GameFile& file) {
  if (file.round) round("round", *file.round);
}

// The prefix is the path of the round definition, "round" for the lobby, so its fields report as
// "round.countdown" and so on.
void Checker::round(std::string_view prefix, const file::RoundDef& round) {
  const std::string base(prefix);
  if (!within(round.countdown, 0.0F, 60.0F)) fail(base + ".countdown", messages::round_countdown);
  if (round.duration && !within(*round.duration, 1.0F, 3600.0F)) {
    fail(base + ".duration", messages::round_duration);
  }
  // The score limit is an integer, so it is range-checked directly rather than with `within`.
  if (round.score_limit && !(*round.score_limit >= 1 && *round.score_limit <= 1'000'000)) {
    fail(base + ".score_limit", messages::round_score_limit);
  }
  if (!within(round.restart_after, 0.0F, 60.0F)) fail(base + ".restart_after", messages::round_restart_after);
}

void Checker::check_teams(const file::GameFile& file, GameBuild& build) {
  if (file.teams.size() > max_teams) fail("teams", fill(messages::team_count, {decimal(file.teams.size())}));
  // Names are compared as written, untrimmed; blank names are never added, so two blank teams each
  // report blankness rather than repetition.
  std::vector<std::string_view> earlier;  // names of earlier teams that were not blank
  for (std::size_t i = 0; i < file.teams.size(); ++i) {
    const file::TeamDef& team = file.teams[i];
    const std::string path = detail::element("teams", i);
    const bool blank = vexa_core::text::is_blank(team.name);
    bool repeated = false;
    // For "Red", "Blue", "Red" the third is reported at teams[2].name; every team is still built,
    // its colour replaced when refused.
    for (const std::string_view name : earlier) repeated = repeated || name == team.name;
    if (blank || repeated) fail(path + ".name", messages::team_name);
    if (!blank) earlier.push_back(team.name);
    build.game.teams.push_back(Team{team.name, color(path + ".color", team.color)});
  }
}

void Checker::check_spawn_points(const file::GameFile& file, GameBuild& build) {
  // Each point is checked and kept before the count, so a list of 65 points records its point
  // problems first and the count problem last.
  for (std::size_t i = 0; i < file.spawn_points.size(); ++i) {
    build.game.spawn_points.push_back(point(detail::element("spawn_points", i), detail::to_vec3(file.spawn_points[i])));
  }
  if (file.spawn_points.size() > max_spawn_points) {
    fail("spawn_points", fill(messages::spawn_point_count, {decimal(file.spawn_points.size())}));
  }
}

}  // namespace vexa_game::validate
