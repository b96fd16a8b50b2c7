/*
 * Synthesises the mono signal: add_sound chains a sound's tones into voices through start delays,
 * sample sums every voice's enveloped sine or square wave, and fill_frames spreads each sample
 * over a frame's channels.
 */
#include "vexa_client/audio/platform/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vexa_client::audio::platform {
namespace {

// At 48000 Hz the attack rises linearly over the first 240 samples.
constexpr float attack_seconds = 0.005F;
constexpr float release_share = 0.4F;  // the last 40 % of a tone fades out

}  // namespace

std::uint32_t sample_count(float seconds, float rate) {
  const float samples = seconds * rate;
  // The negated test also returns 0 for NaN.
  if (!(samples > 0)) return 0;
  if (samples >= 4294967296.0F) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(samples);
}

bool Mixer::add_sound(std::span<const Tone> tones, float rate) {
  if (voices.size() >= voice_limit) return false;
  std::uint32_t delay = 0;
  for (const Tone& tone : tones) {
    voices.push_back(Voice{delay, 0, 0, tone.frequency, tone.duration, tone.volume, tone.square});
    // For pickup at 48000 Hz the second tone waits 0.07 × 48000 = 3360 samples.
    delay += sample_count(tone.duration, rate);
  }
  return true;
}

float Mixer::sample(float rate) {
  float sum = 0;
  for (Voice& voice : voices) {
    if (voice.delay > 0) {
      --voice.delay;
      continue;
    }
    const std::uint32_t n = voice.played;
    const float t = static_cast<float>(n) / rate;
    const std::uint32_t total = sample_count(voice.duration, rate);
    const float wave =
        voice.square ? (voice.phase < 0.5F ? 1.0F : -1.0F) : std::sin(2.0F * std::numbers::pi_v<float> * voice.phase);
    const float stepped = voice.phase + voice.frequency / rate;
    voice.phase = stepped - std::floor(stepped);
    // Kept from before the zeroing below, so the last sample's envelope still uses the full
    // length.
    const float duration = voice.duration;
    voice.played = n + 1;
    if (voice.played >= total) voice.duration = 0;
    const float attack = std::min(t / attack_seconds, 1.0F);
    // A 0.1 s tone starts fading at 0.06 s and reaches silence at 0.1 s.
    float release = std::clamp((duration - t) / (release_share * duration), 0.0F, 1.0F);
    if (!(release >= 0)) release = 0;  // a tone of no length would give 0/0 and poison the sum
    sum += attack * release * wave * voice.volume;
  }
  // Removes voices whose length was zeroed or was never positive.
  std::erase_if(voices, [](const Voice& voice) { return !(voice.duration > 0); });
  return std::clamp(sum, -1.0F, 1.0F);
}

void fill_frames(Mixer& mixer, float rate, int channels, std::span<float> samples) {
  // Zero or negative channel counts are treated as one; a stereo buffer of 5 floats draws 3
  // samples.
  const std::size_t width = static_cast<std::size_t>(std::max(channels, 1));
  for (std::size_t start = 0; start < samples.size(); start += width) {
    const float value = mixer.sample(rate);
    const std::size_t end = std::min(start + width, samples.size());
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(start), samples.begin() + static_cast<std::ptrdiff_t>(end),
              value);
  }
}

}  // namespace vexa_client::audio::platform
