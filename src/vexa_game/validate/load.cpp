// Loading a game file: reading, the checker's steps in their fixed order, and
// the assembly of the ready-to-run game.

#include "vexa_game/validate/load.hpp"

#include <utility>

#include "vexa_game/file/read_game_file.hpp"

namespace vexa_game::validate {

namespace {

// The file as the game keeps it: everything as read after the scripts step,
// with each object list trimmed to its live objects. The heavy scenery lists
// are moved aside while the rest is copied, and only live objects are copied.
file::GameFile kept_file(file::GameFile& file) {
  std::vector<file::ObjectDef> lobby_objects = std::exchange(file.objects, {});
  std::vector<std::vector<file::ObjectDef>> arena_objects;
  arena_objects.reserve(file.arenas.size());
  for (auto& [name, arena] : file.arenas) arena_objects.push_back(std::exchange(arena.objects, {}));

  file::GameFile kept = file;

  const auto live_copy = [](const std::vector<file::ObjectDef>& objects) {
    std::vector<file::ObjectDef> live;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (!is_live(objects[i])) continue;
      live.push_back(objects[i]);
      live.back().id = objects[i].id.value_or(static_cast<std::uint32_t>(i));
    }
    return live;
  };
  kept.objects = live_copy(lobby_objects);
  std::size_t index = 0;
  for (auto& [name, arena] : kept.arenas) arena.objects = live_copy(arena_objects[index++]);

  file.objects = std::move(lobby_objects);
  index = 0;
  for (auto& [name, arena] : file.arenas) arena.objects = std::move(arena_objects[index++]);
  return kept;
}

}  // namespace

Game Checker::game(file::GameFile& file, const ScriptResolver& resolver) {
  GameBuild build;
  check_header(file);                     // 1
  check_players(file);                    // 2
  check_lobby_round(file);                // 3
  check_rigs(file, build);                // 4
  check_liquids(file, build);             // 5
  check_bodies(file, build);              // 6
  check_character(file, build);           // 7
  check_poses(file, build);               // 8
  check_teams(file, build);               // 9
  check_spawn_points(file, build);        // 10
  check_scripts(file, resolver, build);   // 11
  check_rules(file, build);               // 12
  check_actions(file, build);             // 13
  check_player_data(file, build);         // 14
  check_lobby_objects(file, build);       // 15
  check_templates(file, build);           // 16
  check_lobby_spawns(file, build);        // 17
  check_arenas(file, build);              // 18
  check_slots(file, build);               // 19
  check_totals(build);                    // 20

  // 21. The tiers, and the members copied from the file as read.
  Game& game = build.game;
  game.far = std::make_shared<const landscape::Landscape>(build.lobby_landscape.far_tier());
  game.coarse = std::make_shared<const std::vector<landscape::LandscapeObject>>(build.lobby_landscape.coarse_tier());
  game.landscape = std::make_shared<const landscape::Landscape>(std::move(build.lobby_landscape));
  game.players = file.players;
  game.round = file.round;
  game.input = file.input;
  game.name = file.name;
  game.file = kept_file(file);
  return std::move(build.game);
}

std::expected<Game, std::vector<Problem>> load(std::string_view text, const ScriptResolver& resolver) {
  auto read = file::read_game_file(text);
  if (!read) {
    // The document root is "." for the reader and the empty path for a problem.
    std::string path = read.error().path == "." ? std::string() : std::move(read.error().path);
    return std::unexpected(std::vector<Problem>{Problem{std::move(path), std::move(read.error().message)}});
  }
  Checker checker;
  Game game = checker.game(*read, resolver);
  if (!checker.problems.empty()) return std::unexpected(std::move(checker.problems));
  return game;
}

}  // namespace vexa_game::validate
