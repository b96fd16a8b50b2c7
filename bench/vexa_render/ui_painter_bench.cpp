// The CPU cost of the UI painter: laying out and recording 2,000 characters of
// Russian text (HUD and menu lines, every glyph already in the atlas, as in a
// steady frame) against a memcpy of the vertex bytes it records, in the same
// run. With VEXA_BENCH_SMOKE=1 the text shrinks so that the smoke run stays fast.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vexa_render/ui/painter.hpp"

namespace {

using vexa_render::ui::UiPainter;
using vexa_render::ui::UiVertex;


std::size_t character_count() { return vexa_bench::smoke_run() ? 200 : 2000; }

// Lines of Russian HUD text, cut to the wanted number of characters.
std::string russian_text(std::size_t characters) {
  const char* lines[] = {"Собери кубики раньше соперников!\n", "Игрок номер семь набрал 120 очков\n",
                         "Раунд начнётся через 5 секунд\n", "Осталось времени: 02:45 · команда синих\n"};
  std::string text;
  std::size_t count = 0;
  for (std::size_t line = 0; count < characters; ++line) {
    const char* at = lines[line % 4];
    while (*at != '\0' && count < characters) {
      const auto lead = static_cast<unsigned char>(*at);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      text.append(at, length);
      at += length;
      ++count;
    }
  }
  return text;
}

void BM_PaintRussianText(benchmark::State& state) {
  UiPainter painter;
  painter.set_screen(1600, 900);
  const std::string text = russian_text(character_count());
  painter.text({20.0F, 20.0F}, 18.0F, {1.0F, 1.0F, 1.0F, 1.0F}, vexa_render::ui::Align::Start,
                vexa_render::ui::TextStyle::Plain, text);  // warms the glyph cache
  const std::size_t vertices = painter.vertices().size();
  for (auto _ : state) {
    painter.vertices().clear();
    painter.text({20.0F, 20.0F}, 18.0F, {1.0F, 1.0F, 1.0F, 1.0F}, vexa_render::ui::Align::Start,
                vexa_render::ui::TextStyle::Plain, text);
    benchmark::DoNotOptimize(painter.vertices().data());
    benchmark::ClobberMemory();
  }
  state.counters["glyph_quads"] = static_cast<double>(vertices / 6);
  state.counters["characters"] = static_cast<double>(character_count());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * vertices * sizeof(UiVertex)));
}
BENCHMARK(BM_PaintRussianText);

// The baseline: copying the bytes the painter records for the same text.
void BM_MemcpyVertexBytes(benchmark::State& state) {
  UiPainter painter;
  painter.set_screen(1600, 900);
  painter.text({20.0F, 20.0F}, 18.0F, {1.0F, 1.0F, 1.0F, 1.0F}, vexa_render::ui::Align::Start,
                vexa_render::ui::TextStyle::Plain, russian_text(character_count()));
  const std::vector<UiVertex> source = painter.vertices();
  std::vector<UiVertex> destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size() * sizeof(UiVertex));
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size() * sizeof(UiVertex)));
}
BENCHMARK(BM_MemcpyVertexBytes);

}  // namespace
