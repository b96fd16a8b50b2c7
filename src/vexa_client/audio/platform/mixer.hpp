#pragma once
// The real-time mixer: sounding tones summed into one mono signal. The output's
// callback thread takes samples while the main thread adds sounds, under one
// mutex held by the output; nothing here allocates while sampling (the voice
// list only shrinks there).

#include <cstdint>
#include <span>
#include <vector>

#include "vexa_client/audio/tone.hpp"

namespace vexa_client::audio::platform {

struct Voice {
  std::uint32_t delay = 0;   // samples still to wait before the tone starts
  std::uint32_t played = 0;  // samples produced since it started
  float phase = 0;           // position in the wave's period, [0, 1)
  float frequency = 0;       // Hz
  float duration = 0;        // seconds; 0 once the tone has ended, which removes the voice
  float volume = 0;
  bool square = false;
};

// Seconds times a rate as a whole sample count: truncated, negative and NaN
// give 0, and values past the 32-bit range saturate.
std::uint32_t sample_count(float seconds, float rate);

// A sound that arrives while this many voices sound is dropped, not queued.
inline constexpr std::size_t voice_limit = 25;

struct Mixer {
  std::vector<Voice> voices;  // in the order they were added

  Mixer() { voices.reserve(64); }

  // Adds one voice per tone, each starting when the one before it ends, unless
  // voice_limit or more voices sound already. Whether the sound was taken.
  bool add_sound(std::span<const Tone> tones, float rate);

  // The next mono sample in [-1, 1]; advances every voice by one sample.
  float sample(float rate);
};

// Fills an interleaved buffer: one mixer sample per frame, written to every
// channel of it (a last, shorter frame included).
void fill_frames(Mixer& mixer, float rate, int channels, std::span<float> samples);

}  // namespace vexa_client::audio::platform
