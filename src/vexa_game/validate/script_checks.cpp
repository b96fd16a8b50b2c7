// Scripts with their sources and sizes, rules scripts, actions and player data.

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <set>
#include <string_view>

#include "vexa_core/math/saturate.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_game/validate/action_key.hpp"
#include "vexa_game/validate/check_helpers.hpp"
#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/messages.hpp"

namespace vexa_game::validate {

using detail::decimal;
using detail::field;
using detail::is_good_name;
using vexa_core::text::fill;
using vexa_core::text::plain_form;
using vexa_core::text::quoted_form;

namespace {

constexpr std::size_t max_actions = 16;
constexpr std::size_t max_action_name_bytes = 32;
constexpr std::size_t max_action_args = 4;
// A rate outside these bounds is reported by check_actions, but action_interval still clamps the
// low end, so such an action still gets a finite interval.
constexpr float min_action_rate = 0.1F;
constexpr float max_action_rate = 20.0F;
constexpr std::size_t max_label = 24;
constexpr std::size_t max_player_data = 16;
constexpr std::size_t max_player_data_key = 32;

// Keys the controls use; actions may not take them.
constexpr std::array<std::string_view, 17> reserved_keys{
    "KeyW",   "KeyA",   "KeyS",   "KeyD",   "KeyQ",   "KeyE",   "KeyF",   "KeyG",  "KeyT",
    "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8"};

// A script path stays inside the game's folder: relative, and no ".." among its
// components (split at both kinds of slash).
bool is_safe_script_path(std::string_view path) {
  // A leading slash would make the path absolute.
  if (path.starts_with('/')) return false;
  std::size_t start = 0;
  // The "<=" lets the last component (after the final slash, or the whole path if there is none)
  // be checked too: "a/.." gives "a", then ".." and is refused, while "a/" ends on an empty
  // component and passes.
  while (start <= path.size()) {
    // A missing slash gives npos, which is clamped to the size so the component runs to the end of
    // the path.
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool is_action_name(std::string_view name) {
  // The length limit counts bytes, and only lowercase ASCII letters, digits and underscores are
  // accepted.
  if (name.empty() || name.size() > max_action_name_bytes) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// ceil(60 / rate) ticks, a rate below 0.1 counting as 0.1; never 0.
std::uint32_t action_interval(float rate) {
  // For example, rate 20 gives 60 / 20 = 3 ticks, rate 0.7 gives ceil(85.7) = 86, and rate 0.05 or
  // any negative rate counts as 0.1 and gives 600.
  const float counted = rate < min_action_rate ? min_action_rate : rate;
  const auto ticks = vexa_core::saturating_cast<std::uint32_t>(std::ceil(60.0F / counted));
  // An infinite rate makes 60 / rate zero, and this line turns that into 1.
  return ticks == 0 ? 1 : ticks;
}

}  // namespace

void Checker::check_scripts(file::GameFile& file, const ScriptResolver& resolver, GameBuild& build) {
  std::uint64_t total_bytes = 0;
  for (auto& [name, script] : file.scripts) {
    const std::string path = field("scripts", name);
    // Exactly one of an inline source and a file must be given. A script with both or neither is
    // skipped, never gets a position, and so is reported as unknown by any later rules_script
    // lookup.
    if (script.source.has_value() == script.file.has_value()) {
      fail(path, messages::script_source);
      continue;
    }
    std::string source;
    if (script.source) {
      source = *script.source;
    } else {
      const std::string& script_path = *script.file;
      // The path is checked before the resolver ever sees it.
      if (!is_safe_script_path(script_path)) {
        fail(path + ".file", messages::script_path);
        continue;
      }
      assert(resolver && "load is always given a resolver");
      auto read = resolver(script_path);
      // A failed read carries an error text, which goes into the problem together with the path.
      if (!read) {
        fail(path + ".file", fill(messages::script_unreadable, {script_path, read.error()}));
        continue;
      }
      source = std::move(*read);
    }
    // An oversized script is reported but still counted and added, so the other checks go on.
    if (source.size() > max_script_bytes) {
      fail(path, fill(messages::script_size, {decimal(source.size()), decimal(max_script_bytes)}));
    }
    total_bytes += source.size();
    // The file is rewritten so that every kept script holds its source inline and no file
    // reference.
    script.source = source;
    script.file.reset();
    // This records the index the script is about to take in build.game.scripts.
    build.script_positions[name] = build.game.scripts.size();
    build.game.scripts.push_back(ScriptSpec{name, std::move(source), script.side});
  }
  // The total is checked once, after all scripts, and includes the sizes of the oversized ones.
  if (total_bytes > max_total_script_bytes) {
    fail("scripts", fill(messages::scripts_total, {decimal(total_bytes), decimal(max_total_script_bytes)}));
  }
}

// Needs check_scripts to have run first so that script_positions is filled. It returns the
// script's index in build.game.scripts, refusing only client-side scripts.
std::optional<std::size_t> Checker::rules_script(std::string_view path, std::string_view name,
                                                 const GameBuild& build) {
  const auto found = build.script_positions.find(name);
  if (found == build.script_positions.end()) {
    fail(path, fill(messages::script_unknown, {quoted_form(name)}));
    return std::nullopt;
  }
  if (build.game.scripts[found->second].side == file::Side::client) {
    fail(path, fill(messages::rules_side, {quoted_form(name)}));
    return std::nullopt;
  }
  return found->second;
}

void Checker::check_rules(const file::GameFile& file, GameBuild& build) {
  // Rules stay unset when the file names none, and become nullopt when the lookup fails.
  if (file.rules) build.game.rules = rules_script("rules", *file.rules, build);
}

void Checker::check_actions(const file::GameFile& file, GameBuild& build) {
  // Too many actions is reported, but every action is still checked and built.
  if (file.actions.size() > max_actions) fail("actions", fill(messages::action_count, {decimal(file.actions.size())}));
  // The first action to claim a key keeps it, and any later claim is reported as taken.
  std::set<std::string_view> taken_keys;
  for (const auto& [name, def] : file.actions) {
    const std::string path = field("actions", name);
    if (!is_action_name(name)) fail(path, messages::action_name);
    if (def.args.size() > max_action_args) fail(path + ".args", fill(messages::action_args, {decimal(def.args.size())}));
    if (!detail::within(def.rate, min_action_rate, max_action_rate)) {
      fail(path + ".rate", fill(messages::action_rate, {plain_form(def.rate)}));
    }
    if (def.key) {
      const std::string& key = *def.key;
      if (!is_action_key_name(key)) {
        fail(path + ".key", fill(messages::key_unknown, {quoted_form(key)}));
      } else if (std::find(reserved_keys.begin(), reserved_keys.end(), key) != reserved_keys.end()) {
        fail(path + ".key", fill(messages::key_reserved, {quoted_form(key)}));
      } else if (!taken_keys.insert(key).second) {
        fail(path + ".key", fill(messages::key_taken, {quoted_form(key)}));
      }
      // A keyed action must take no arguments and must have a label, whether or not its key itself
      // passed.
      if (!def.args.empty()) fail(path + ".key", messages::key_with_args);
      if (!def.label) fail(path + ".label", messages::key_needs_label);
    }
    if (def.label && !is_good_name(*def.label, max_label)) fail(path + ".label", messages::label);
    // Each action is added even after problems, with its rate turned into an interval in ticks.
    build.game.actions.push_back(Action{name, def.args, def.key, def.label, action_interval(def.rate)});
  }
}

void Checker::check_player_data(const file::GameFile& file, GameBuild& build) {
  // An oversized count is reported, but all entries are still checked and added.
  if (file.player_data.size() > max_player_data) {
    fail("player_data", fill(messages::player_data_count, {decimal(file.player_data.size())}));
  }
  for (const auto& [key, def] : file.player_data) {
    if (!is_good_name(key, max_player_data_key)) fail(field("player_data", key), messages::player_data_key);
    build.game.player_data.emplace_back(key, def.visible_to);
  }
}

}  // namespace vexa_game::validate
