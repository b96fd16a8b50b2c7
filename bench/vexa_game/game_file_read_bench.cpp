// Reading speed of the game file reader on a large generated game file (many
// objects with behaviours), next to two baselines of the same run: a Boost.JSON
// parse of the same text into a monotonic arena (a tree and nothing more: no
// checks, no messages) and merely scanning the bytes for quotes, the floor any
// reader of the text has to pay.

#include <benchmark/benchmark.h>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include "bench_smoke.hpp"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vexa_game/file/read_game_file.hpp"

namespace {


std::string object_text(std::size_t index) {
  const std::string n = std::to_string(index);
  const std::string x = std::to_string(static_cast<double>(index % 997) * 0.25);
  switch (index % 4) {
    case 0:
      return R"({"name": "платформа )" + n + R"(", "position": [)" + x +
             R"(, 0.5, -12.75], "size": [3, 0.4, 3], "color": "#8fa3b8", "material": "metal", "body": "kinematic", "behaviors": [{"type": "moving_platform", "to": [8, 4.2, 2], "period": 8}]})";
    case 1:
      return R"({"name": "рычаг )" + n + R"(", "position": [)" + x +
             R"(, 0.6, -6.2], "size": [0.3, 1.2, 0.3], "rotation": [0, 45, 0], "color": "#d9402e", "material": {"roughness": 0.4, "metallic": 0.1}, "behaviors": [{"type": "button", "prompt": "Открыть тайник", "radius": 2, "activates": "тайник", "hold": 4}]})";
    case 2:
      return R"({"name": "колчан )" + n + R"(", "position": [)" + x +
             R"(, 0.3, 6], "size": [0.45, 0.6, 0.45], "color": "#c9a45a", "body": "trigger", "tags": ["стрелы", "склад"], "behaviors": [{"type": "item", "kind": "стрела", "count": 6, "pickup": "touch", "usable": false, "hold": "back"}, {"type": "detector"}]})";
    default:
      return R"({"name": "багги )" + n + R"(", "position": [)" + x +
             R"(, 0.55, 9], "size": [1.8, 1.1, 3.0], "rotation": [0, -90, 0], "color": "#e0c040", "material": "glossy", "body": "kinematic", "rig": "car", "behaviors": [{"type": "vehicle", "kind": "car", "speed": 14, "accel": 7, "turn": 1.8, "seats": [{"offset": [0.35, 0.05, -0.2], "driver": true}, {"offset": [-0.35, 0.05, -0.2]}]}]})";
  }
}

// At least 50 MB (about 1 MB in a smoke run) of lobby objects.
const std::string& generated_game_file() {
  static const std::string text = [] {
    const std::size_t target = vexa_bench::smoke_run() ? (1u << 20) : (50u << 20);
    std::string out = R"({"format": 1, "name": "большая игра", "objects": [)";
    out.reserve(target + 4096);
    for (std::size_t i = 0; out.size() < target; ++i) {
      if (i > 0) out += ",\n";
      out += object_text(i);
    }
    out += "]}";
    return out;
  }();
  return text;
}

void BM_ReadGameFile(benchmark::State& state) {
  const std::string& text = generated_game_file();
  for (auto _ : state) {
    auto file = vexa_game::file::read_game_file(text);
    if (!file) state.SkipWithError(file.error().message.c_str());
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadGameFile)->Unit(benchmark::kMillisecond);

// The floor of any reader that builds this model: copying a model already
// read makes the same allocations and writes the same bytes, with no text to
// look at. The copy is destroyed in the loop, as a read model is.
void BM_CopyGameFileModel(benchmark::State& state) {
  const std::string& text = generated_game_file();
  const auto read = vexa_game::file::read_game_file(text);
  if (!read) {
    state.SkipWithError(read.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    vexa_game::file::GameFile copy = *read;
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CopyGameFileModel)->Unit(benchmark::kMillisecond);

// The two above again with the heap keeping what is freed, as the baseline
// below keeps its arena: glibc otherwise hands the pages of a freed model back
// to the system, and the next read faults every one of them in again. The
// setting is process-wide, so these run after the default-heap runs.
void keep_freed_heap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes: lists stay in the heap
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_TOP_PAD, 256 << 20);
}
void BM_ReadGameFile_HeapKept(benchmark::State& state) {
  keep_freed_heap();
  BM_ReadGameFile(state);
}
BENCHMARK(BM_ReadGameFile_HeapKept)->Unit(benchmark::kMillisecond);
void BM_CopyGameFileModel_HeapKept(benchmark::State& state) {
  keep_freed_heap();
  BM_CopyGameFileModel(state);
}
BENCHMARK(BM_CopyGameFileModel_HeapKept)->Unit(benchmark::kMillisecond);

// Baseline: the same text parsed by Boost.JSON into a tree held in a
// monotonic arena. The arena starts in one buffer kept across iterations and
// large enough for the whole tree, so that the parse pays no page faults.
void BM_BoostJsonMonotonicBaseline(benchmark::State& state) {
  const std::string& text = generated_game_file();
  std::vector<unsigned char> buffer(text.size() * 4);
  for (auto _ : state) {
    boost::json::monotonic_resource arena(buffer.data(), buffer.size());
    boost::json::error_code error;
    auto tree = boost::json::parse(text, error, &arena);
    if (error) state.SkipWithError(error.message().c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BoostJsonMonotonicBaseline)->Unit(benchmark::kMillisecond);

// The floor: find every double quote of the same text with memchr.
void BM_ScanQuotes(benchmark::State& state) {
  const std::string& text = generated_game_file();
  for (auto _ : state) {
    std::size_t quotes = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while ((at = static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)))) != nullptr) {
      ++quotes;
      ++at;
    }
    benchmark::DoNotOptimize(quotes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanQuotes)->Unit(benchmark::kMillisecond);

}  // namespace
