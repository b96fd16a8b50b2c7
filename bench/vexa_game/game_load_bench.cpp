// Loading a large generated game (200,000 pieces of scenery, 5,000 live objects
// with behaviours, 8 arenas in 16 slots) next to merely reading the same text:
// validation should cost no more than the reading itself.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include "vexa_game/file/read_game_file.hpp"
#include "vexa_game/validate/load.hpp"

namespace {


// std::to_string prints a double with six decimals, so -2000.0 becomes "-2000.000000", which is
// still a valid JSON number.
std::string number(double value) { return std::to_string(value); }

// Scenery spread over a 4 km square, mostly small clutter with every tenth
// piece a large block; every fourth piece is named.
std::string scenery(std::size_t index) {
  // Positions sit on a 1000 by 1000 grid with 4 m spacing starting at -2000. For example, index
  // 1234 gives x = 234 * 4 - 2000 = -1064 and z = 1 * 4 - 2000 = -1996. The grid repeats after
  // 1,000,000 indices.
  const double x = static_cast<double>(index % 1000) * 4.0 - 2000.0;
  const double z = static_cast<double>(index / 1000 % 1000) * 4.0 - 2000.0;
  const char* size = index % 10 == 0 ? "[4, 2, 6]" : "[1, 0.5, 1.5]";
  std::string text = R"({"position": [)" + number(x) + ", 0.5, " + number(z) + R"(], "size": )" + size +
                     R"(, "rotation": [0, 30, 0], "color": "#6d7f96", "material": "ground")";
  // Only indices divisible by 4 get a name. The name carries the index, so two named pieces never
  // share a name.
  if (index % 4 == 0) text += R"(, "name": "камень )" + std::to_string(index) + "\"";
  return text + "}";
}

// A live object with one behaviour, named uniquely.
std::string live(std::size_t index) {
  const std::string n = std::to_string(index);
  // Live objects lie on a 200-wide grid at 1 m spacing: x is index % 200 and z is index / 200.
  const std::string at = "[" + number(static_cast<double>(index % 200)) + ", 0.5, " + number(static_cast<double>(index / 200)) + "]";
  // The kind cycles through five behaviours by index % 5. For example, index 7 gives case 2, a
  // button.
  switch (index % 5) {
    case 0:
      return R"({"name": "кубик )" + n + R"(", "position": )" + at + R"(, "size": [0.6, 0.6, 0.6], "color": "#ffa01f", "body": "trigger", "behaviors": [{"type": "collectible", "score": 1, "score_to": "team"}]})";
    case 1:
      return R"({"name": "лифт )" + n + R"(", "position": )" + at + R"(, "size": [3, 0.4, 3], "color": "#8fa3b8", "material": "metal", "body": "kinematic", "behaviors": [{"type": "moving_platform", "to": [8, 4.2, 2], "period": 8}]})";
    case 2:
      return R"({"name": "рычаг )" + n + R"(", "position": )" + at + R"(, "size": [0.3, 1.2, 0.3], "behaviors": [{"type": "button", "prompt": "Нажать", "radius": 2}]})";
    case 3:
      return R"({"name": "колчан )" + n + R"(", "position": )" + at + R"(, "size": [0.45, 0.6, 0.45], "body": "trigger", "tags": ["склад"], "behaviors": [{"type": "item", "kind": "стрела", "count": 6, "pickup": "touch", "hold": "back"}]})";
    default:
      return R"({"name": "батут )" + n + R"(", "position": )" + at + R"(, "size": [2, 0.2, 2], "body": "trigger", "behaviors": [{"type": "jump_pad", "speed": 12}]})";
  }
}

// A separator goes only between items, so the list has no trailing comma. The generator is called
// with first + i, which lets callers give each list its own range of indices.
template <class Make>
void append_list(std::string& out, std::size_t count, std::size_t first, Make make) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ",\n";
    out += make(first + i);
  }
}

const std::string& generated_game() {
  // The static is built once on first use and shared by both benchmarks, so neither one times the
  // generation.
  static const std::string text = [] {
    const std::size_t scenery_count = vexa_bench::smoke_run() ? 2'000 : 200'000;
    const std::size_t live_count = vexa_bench::smoke_run() ? 50 : 5'000;
    const std::size_t arena_count = 8;
    // Each arena takes 1% of the scenery and 2% of the live objects. The full run gives 2000 and
    // 100 per arena, leaving the lobby 184,000 and 4,200. The smoke run gives 20 and 1 per arena,
    // with 1,840 and 42 left for the lobby.
    const std::size_t arena_scenery = scenery_count / 100;  // per arena
    const std::size_t arena_live = live_count / 50;         // per arena
    const std::size_t lobby_scenery = scenery_count - arena_count * arena_scenery;
    const std::size_t lobby_live = live_count - arena_count * arena_live;

    std::string out = R"({"format": 1, "name": "большая игра", "players": {"min": 1, "max": 16},
"templates": {"кубик": {"size": [0.6, 0.6, 0.6], "body": "trigger", "behaviors": [{"type": "collectible"}]}},
"objects": [)";
    append_list(out, lobby_scenery, 0, scenery);
    // This comma assumes both lobby lists are non-empty, which holds for both run sizes.
    out += ",\n";
    append_list(out, lobby_live, 0, live);
    out += "],\n\"arenas\": {";
    for (std::size_t a = 0; a < arena_count; ++a) {
      if (a > 0) out += ",\n";
      out += "\"арена " + std::to_string(a) +
             R"(": {"bounds": {"points": [[-45, -45], [45, -45], [45, 45], [-45, 45]], "height": 40, "base": -15}, "spawn_points": [[0, 2, 8]], "spawn": [{"template": "кубик", "count": 12, "area": [[-11, 0.6, -9], [15, 0.6, 12]]}], "objects": [)";
      // Arena indices start at 1,000,000 + a * count, so arena names such as "кубик 1000000" never
      // collide with lobby names, whose indices stay below live_count.
      append_list(out, arena_scenery, 1'000'000 + a * arena_scenery, [](std::size_t i) {
        return R"({"position": [)" + number(static_cast<double>(i % 80) - 40.0) + R"(, 0, 3], "size": [1, 1, 1]})";
      });
      out += ",\n";
      append_list(out, arena_live, 1'000'000 + a * arena_live, live);
      out += "]}";
    }
    out += "},\n\"slots\": [";
    // Sixteen slots place each arena twice through s % arena_count. For example, s = 9 uses arena
    // 1 at x = 3000 + 150 * 9 = 4350 with yaw 135.
    for (std::size_t s = 0; s < 2 * arena_count; ++s) {
      if (s > 0) out += ", ";
      out += "{\"arena\": \"арена " + std::to_string(s % arena_count) + "\", \"at\": [" + std::to_string(3000 + 150 * s) +
             ", 0, 0], \"yaw\": " + std::to_string(15 * s) + "}";
    }
    return out + "]}";
  }();
  return text;
}

// The resolver answers every path with an error, so a load that needed any script would fail and
// stop the benchmark with that error.
std::expected<std::string, std::string> no_scripts(std::string_view path) {
  return std::unexpected("файла " + std::string(path) + " нет");
}

void BM_LoadGame(benchmark::State& state) {
  const std::string& text = generated_game();
  for (auto _ : state) {
    auto game = vexa_game::validate::load(text, no_scripts);
    if (!game) {
      // Only the first error is reported, and the loop stops so no further timings are taken.
      state.SkipWithError(vexa_game::validate::to_string(game.error().front()).c_str());
      break;
    }
    benchmark::DoNotOptimize(game);
  }
  // Throughput counts the whole text once per iteration, the same measure BM_ReadSameText uses, so
  // the two figures compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

// The baseline: reading the same text into its records, without validation.
void BM_ReadSameText(benchmark::State& state) {
  const std::string& text = generated_game();
  for (auto _ : state) {
    // This reads only into the file's records, with no resolver and no validation, which makes it
    // the floor that load is judged against.
    auto file = vexa_game::file::read_game_file(text);
    if (!file) {
      state.SkipWithError(file.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSameText)->Unit(benchmark::kMillisecond);

}  // namespace
