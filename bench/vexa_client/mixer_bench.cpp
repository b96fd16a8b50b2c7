// The audio callback's work: filling a 1,024-frame stereo buffer from a mixer
// with 24 sounding voices, against a memset of the same buffer as the baseline
// (the least any callback must do).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "vexa_client/audio/platform/mixer.hpp"

namespace {

using vexa_client::audio::Tone;
using vexa_client::audio::platform::Mixer;

constexpr float rate = 48000;
constexpr int channels = 2;
constexpr std::size_t frames = 1024;

// 24 voices long enough to outlast the run, half sine and half square.
Mixer busy_mixer() {
  Mixer mixer;
  for (int voice = 0; voice < 24; ++voice) {
    const Tone tone[] = {{220.0F + 37.0F * static_cast<float>(voice), 1e6F, 0.05F, voice % 2 == 1}};
    mixer.add_sound(tone, rate);
  }
  return mixer;
}

void BM_MemsetBuffer(benchmark::State& state) {
  std::vector<float> buffer(frames * channels);
  for (auto _ : state) {
    std::memset(buffer.data(), 0, buffer.size() * sizeof(float));
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_MemsetBuffer);

void BM_MixerFill24Voices(benchmark::State& state) {
  Mixer mixer = busy_mixer();
  std::vector<float> buffer(frames * channels);
  for (auto _ : state) {
    vexa_client::audio::platform::fill_frames(mixer, rate, channels, buffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  if (mixer.voices.size() != 24) state.SkipWithError("voices ended during the run");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_MixerFill24Voices);

}  // namespace
