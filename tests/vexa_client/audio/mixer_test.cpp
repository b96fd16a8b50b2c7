#include "vexa_client/audio/platform/mixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "vexa_client/audio/tone.hpp"

namespace vexa_client::audio::platform {
namespace {

constexpr float rate = 48000;

// Samples until the mixer falls silent, capped so a fault cannot loop forever.
std::vector<float> run_out(Mixer& mixer) {
  std::vector<float> samples;
  while (!mixer.voices.empty() && samples.size() < 10'000'000) samples.push_back(mixer.sample(rate));
  return samples;
}

TEST(Mixer, ClickAgainstHandValues) {
  Mixer mixer;
  ASSERT_TRUE(mixer.add_sound(click_tones, rate));
  const auto samples = run_out(mixer);
  ASSERT_EQ(samples.size(), 1920u) << "0.04 s at 48 kHz";

  // A 1200 Hz square wave is +1 for the first 20 of every 40 samples. Samples
  // on a half period are left out: the running phase may round to either side.
  const auto square = [](int n) { return n % 40 < 20 ? 1.0F : -1.0F; };
  EXPECT_EQ(samples[0], 0.0F) << "the attack starts at 0";
  // First 5 ms (240 samples): a linear rise to full volume.
  for (const int n : {1, 7, 150, 201, 239}) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(samples[n], 0.25F * square(n) * static_cast<float>(n) / 240.0F, 1e-6);
  }
  // Full volume from 240 until the release begins at 60 % (sample 1152).
  for (const int n : {241, 245, 265, 1005, 1150}) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(samples[n], 0.25F * square(n), 1e-6);
  }
  // The release: a linear fall over the last 40 %, reaching 0 at the end.
  for (const int n : {1210, 1505, 1915}) {
    SCOPED_TRACE(n);
    const float t = static_cast<float>(n) / rate;
    EXPECT_NEAR(samples[n], 0.25F * square(n) * (0.04F - t) / 0.016F, 1e-5);
  }
  EXPECT_LT(std::abs(samples[1919]), 0.25F * 0.002F);
}

TEST(Mixer, SineToneAgainstHandValues) {
  Mixer mixer;
  const Tone tone[] = {{1000, 0.1F, 0.5F, false}};
  mixer.add_sound(tone, rate);
  const auto samples = run_out(mixer);
  ASSERT_EQ(samples.size(), 4800u);
  // 1000 Hz at 48 kHz: 48 samples a period; n = 252 is a quarter past 5 periods.
  EXPECT_NEAR(samples[252], 0.5F, 1e-4);
  EXPECT_NEAR(samples[276], -0.5F, 1e-4);
  EXPECT_NEAR(samples[12], 0.5F * 12.0F / 240.0F, 1e-5);
}

TEST(Mixer, SuccessPlaysItsTonesBackToBack) {
  Mixer mixer;
  ASSERT_TRUE(mixer.add_sound(success_tones, rate));
  ASSERT_EQ(mixer.voices.size(), 3u);
  EXPECT_EQ(mixer.voices[0].delay, 0u);
  EXPECT_EQ(mixer.voices[1].delay, 4800u);
  EXPECT_EQ(mixer.voices[2].delay, 9600u);
  const auto samples = run_out(mixer);
  EXPECT_EQ(samples.size(), 20160u) << "0.42 s";
  EXPECT_EQ(samples[4800], 0.0F) << "the second tone starts from silence";
  EXPECT_NE(samples[4801], 0.0F);
}

TEST(Mixer, TwentyFiveVoicesDropTheNextSound) {
  Mixer mixer;
  for (int voice = 0; voice < 24; ++voice) ASSERT_TRUE(mixer.add_sound(click_tones, rate));
  EXPECT_TRUE(mixer.add_sound(success_tones, rate)) << "24 voices still accept a sound";
  EXPECT_EQ(mixer.voices.size(), 27u);
  EXPECT_FALSE(mixer.add_sound(click_tones, rate));
  EXPECT_EQ(mixer.voices.size(), 27u);
  for (int n = 0; n < 1920; ++n) mixer.sample(rate);
  EXPECT_EQ(mixer.voices.size(), 3u) << "the clicks ended";
  EXPECT_TRUE(mixer.add_sound(click_tones, rate));

  Mixer exactly;
  for (int voice = 0; voice < 25; ++voice) ASSERT_TRUE(exactly.add_sound(click_tones, rate));
  EXPECT_FALSE(exactly.add_sound(click_tones, rate)) << "25 voices already drop a sound";
}

TEST(Mixer, OverlappingSoundsAreClippedNotScaled) {
  Mixer mixer;
  for (int sound = 0; sound < 6; ++sound) mixer.add_sound(hit_tones, rate);
  const auto samples = run_out(mixer);
  EXPECT_TRUE(std::ranges::all_of(samples, [](float s) { return s >= -1.0F && s <= 1.0F; }));
  // Six 0.5 square waves in phase sum to ±3 at full volume: clipped to exactly ±1.
  EXPECT_EQ(samples[300], 1.0F);
  EXPECT_GT(std::ranges::count(samples, -1.0F), 100);
}

TEST(Mixer, ToneOfNoLengthNeverPoisonsTheSignal) {
  Mixer mixer;
  const Tone odd[] = {{440, 0, 1, false}, {440, -1, 1, true}, {440, std::nanf(""), 1, true}};
  mixer.add_sound(odd, rate);
  mixer.add_sound(click_tones, rate);
  const auto samples = run_out(mixer);
  EXPECT_TRUE(std::ranges::all_of(samples, [](float s) { return std::isfinite(s); }));
  EXPECT_EQ(samples.size(), 1920u);
}

TEST(Mixer, EveryChannelOfAFrameGetsTheSameSample) {
  Mixer reference;
  reference.add_sound(pickup_tones, rate);
  Mixer mixer;
  mixer.add_sound(pickup_tones, rate);
  std::vector<float> buffer(2 * 301 + 1, 9.0F);  // a last, shorter frame too
  fill_frames(mixer, rate, 2, buffer);
  for (std::size_t frame = 0; frame < 302; ++frame) {
    const float expected = reference.sample(rate);
    ASSERT_EQ(buffer[2 * frame], expected) << frame;
    if (2 * frame + 1 < buffer.size()) {
      ASSERT_EQ(buffer[2 * frame + 1], expected) << frame;
    }
  }
}

TEST(Mixer, SampleCountsTruncateAndSaturate) {
  EXPECT_EQ(sample_count(0.04F, rate), 1920u);
  EXPECT_EQ(sample_count(0.22F, rate), 10560u);
  EXPECT_EQ(sample_count(0.07F, 44100), 3087u);
  EXPECT_EQ(sample_count(-1, rate), 0u);
  EXPECT_EQ(sample_count(std::nanf(""), rate), 0u);
  EXPECT_EQ(sample_count(1e30F, rate), 4294967295u);
}

TEST(Recipes, NamesAreExact) {
  for (const char* name : {"click", "tick", "pickup", "hit", "success", "fail", "splash", "bubbles"}) {
    EXPECT_TRUE(find_recipe(name)) << name;
  }
  for (const char* name : {"Click", "CLICK", "click ", "", "boom"}) {
    EXPECT_FALSE(find_recipe(name)) << name;
  }
}

}  // namespace
}  // namespace vexa_client::audio::platform
