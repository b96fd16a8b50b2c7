// Server-script API calls with arbitrary arguments, as a broken or hostile
// game's scripts could make them, queued and applied to the built-in game:
// whatever the arguments, the API answers or refuses, and the applied commands
// neither crash the simulation nor let a number that is not finite reach a
// character while it keeps stepping.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/fuzz_input.hpp"
#include "vexa_core/log.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace {

using vexa_script::Value;

void require(bool condition) {
  if (!condition) std::abort();
}

struct Reader : vexa_fuzz::FuzzInput {
  double number() {
    // Either a small whole number (players, counts, seats) or any eight bytes.
    const std::uint8_t kind = byte();
    if (kind < 160) return static_cast<double>(kind % 12) - 1;
    std::uint64_t bits = 0;
    for (int n = 0; n < 8; ++n) bits = bits << 8 | byte();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string text() {
    static const char* const known[] = {"walker", "пчела",   "ворота", "стрела", "корона", "head_top", "head",
                                        "swim",   "dive",    "team",   "cheer",  "поле",   "старт",    "#ff8800",
                                        "heal",   "damage",  "all",    "sphere", "happy",  "",         "лук"};
    const std::uint8_t choice = byte();
    if (choice < sizeof known / sizeof known[0]) return known[choice];
    std::string raw;
    for (std::uint8_t length = byte() % 40; length > 0; --length) raw.push_back(static_cast<char>(byte()));
    return raw;
  }
  Value value() {
    switch (byte() % 6) {
      case 0: return Value();
      case 1: return Value(number());
      case 2: return Value(text());
      case 3: return Value((byte() & 1) != 0);
      case 4: {
        const auto x = static_cast<float>(number());
        const auto y = static_cast<float>(number());
        const auto z = static_cast<float>(number());
        return Value(vexa_script::Vector{x, y, z});
      }
      default: return Value(vexa_script::List{Value(number())});
    }
  }
};

void check(const vexa_sim::Simulation& simulation) {
  for (const auto& [player, slot] : simulation.players) {
    const auto* character = simulation.world.entities.get<vexa_sim::Character>(slot.character);
    require(character != nullptr);
    const auto& state = character->state;
    require(std::isfinite(state.position.x) && std::isfinite(state.position.y) && std::isfinite(state.position.z));
    require(std::isfinite(state.vertical_speed) && std::isfinite(state.heading));
  }
}

vexa_sim::Simulation new_simulation(const vexa_game::validate::Game& game) {
  auto simulation = vexa_sim::Simulation::from_game(game, 1, true);
  simulation.add_player(vexa_core::world::PlayerId{0}, "Игрок");
  simulation.add_player(vexa_core::world::PlayerId{1}, "Гость");
  return simulation;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexa_core::log::setup(vexa_core::log::Filter{.default_level = vexa_core::log::Level::off, .directives = {}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexa_game::validate::Game game = vexa_game::bundled();
  static auto made = vexa_sim::scripting::ScriptRunner::create(game);
  require(made.has_value());
  vexa_sim::scripting::ScriptRunner& runner = *made;
  // Building the game and stepping it are nearly all of an input's cost, and
  // about half the inputs queue no command at all. A call that queues nothing
  // changes nothing, so it runs no tick either: that tick would only go on with
  // the motion of the last change, as the next change's tick does. Until the
  // first command, calls read the game built once here (the view only reads);
  // the input's own game is built to apply that command, and each applied
  // call is followed by one tick and the check.
  static const vexa_sim::Simulation pristine = new_simulation(game);
  std::optional<vexa_sim::Simulation> changed;

  Reader reader{{data, size}};
  const auto& names = vexa_sim::api::server_functions();
  vexa_sim::scripting::GameApi& api = runner.api();
  for (int call = 0; call < 16 && reader.size > 0; ++call) {
    const vexa_sim::Simulation& current = changed ? *changed : pristine;
    const vexa_core::world::Scope scope =
        (reader.byte() & 1) != 0 ? vexa_core::world::Scope::lobby() : vexa_core::world::Scope::arena(0);
    vexa_sim::scripting::fill_view_header(api.view, current, scope);
    api.view.reset(vexa_sim::scripting::ViewSource{&current, nullptr});
    api.commands.clear();
    const std::uint32_t function = reader.byte() % names.size();
    std::vector<Value> arguments;
    for (std::uint8_t count = reader.byte() % 7; count > 0; --count) arguments.push_back(reader.value());
    (void)api.call(function, arguments);

    std::vector<vexa_sim::scripting::Queued> queued;
    queued.swap(api.commands);
    if (!queued.empty()) {
      if (!changed) changed.emplace(new_simulation(game));
      vexa_sim::scripting::Announcements announcements;
      runner.apply(*changed, scope, 0, queued, announcements);
      changed->step();
      check(*changed);
    }
    runner.errors.clear();
    runner.privates.clear();
  }
  return 0;
}
