/*
 * Tests the platform audio output and the `Audio` front end, and checks that sound mixing never
 * allocates. The global `operator new` is replaced so that each C++ allocation is counted as
 * either on `main_thread` or elsewhere. A test sets `main_thread` before it takes a snapshot of a
 * counter and clears it when done. `SDL_AUDIODRIVER`, set through an environment guard, picks the
 * device for each test. The dummy driver exercises the callback thread, the disk driver writes
 * samples to a file that is compared against a reference `Mixer`, and an unknown driver checks
 * that the front end stays silent.
 */
#include "vexa_client/audio/platform/output.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

#include "vexa_client/audio/audio.hpp"
#include "vexa_client/support/environment_guard.hpp"
#include "vexa_client/support/target_log.hpp"

// Counts C++ allocations, split by thread, so a test can see whether the audio
// callback allocates. The platform's own C code uses malloc and is not counted.
namespace {
// Allocations from this thread count as on main. A default id matches no thread, so while it is
// cleared every allocation counts as elsewhere.
std::atomic<std::thread::id> main_thread;
std::atomic<long> allocations_on_main{0};
std::atomic<long> allocations_elsewhere{0};
}  // namespace

// Both replacements use malloc and free, so they match each other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // Each allocation is classified once, when it is made. Frees are not counted.
  if (std::this_thread::get_id() == main_thread.load())
    ++allocations_on_main;
  else
    ++allocations_elsewhere;
  // A zero-byte request still asks `malloc` for one byte, so that a valid empty allocation is not
  // reported as `bad_alloc`.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
// The sized form also goes to `free`, because objects from the `new` above may be released through
// either delete.
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace vexa_client::audio::platform {
namespace {

using namespace std::chrono_literals;

// Waits until the mixer has played everything; false after five seconds.
bool wait_until_silent(const Output& output) {
  // Polls every 5 ms, up to 1000 times. Only the sleep time is counted, so the real wait can run a
  // little past five seconds.
  for (auto waited = 0ms; waited < 5s; waited += 5ms) {
    if (output.voice_count() == 0) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Drives the mixer directly on the main thread, so any allocation inside `fill_frames` would show
// up in `allocations_on_main`.
TEST(SoundFill, AllocatesNothing) {
  main_thread = std::this_thread::get_id();
  Mixer mixer;
  // Adding the eight sounds allocates here, before the snapshot, so those allocations are
  // excluded.
  for (int sound = 0; sound < 8; ++sound) mixer.add_sound(success_tones, 48000);
  // At 2 channels, 2048 floats are 1024 frames per call. Thirty calls give 30720 frames, which is
  // 0.64 s at 48000 Hz.
  std::vector<float> buffer(2048);
  const long before = allocations_on_main.load();
  for (int block = 0; block < 30; ++block) fill_frames(mixer, 48000, 2, buffer);  // every voice ends in here
  EXPECT_EQ(allocations_on_main.load(), before);
  EXPECT_TRUE(mixer.voices.empty());
  // Cleared so that later allocations on this thread no longer count as main.
  main_thread = std::thread::id();
}

TEST(SoundOutput, DummyDeviceRunsTheCallbackOnItsOwnThread) {
  testing::EnvironmentGuard env;
  env.set("SDL_AUDIODRIVER", "dummy");
  auto output = Output::open();
  ASSERT_TRUE(output) << output.error();
  EXPECT_GT(output->rate(), 0);
  EXPECT_GT(output->channels(), 0);
  ASSERT_EQ(output->voice_count(), 0u);

  // Set only after opening the device. Allocations this thread makes while playing then stay out
  // of the elsewhere count, which should move only from other threads such as the audio callback.
  main_thread = std::this_thread::get_id();
  const long elsewhere_before = allocations_elsewhere.load();
  output->play(success_tones);
  // Checked straight after `play`, before the callback has drained anything, so the count is all
  // three voices of `success_tones`.
  EXPECT_EQ(output->voice_count(), 3u);
  // This thread only sleeps from here on: the voices drain on the service's thread.
  EXPECT_TRUE(wait_until_silent(*output));
  // Any allocation on another thread during playback counts, including the callback's.
  EXPECT_EQ(allocations_elsewhere.load(), elsewhere_before) << "the callback allocated";
  main_thread = std::thread::id();
}

TEST(SoundOutput, DiskDeviceCapturesTheMixersSamples) {
  // `mkdtemp` overwrites the six X's in the buffer with the name it created.
  char pattern[] = "/tmp/vexa-sound-XXXXXX";
  const std::filesystem::path directory = ::mkdtemp(pattern);
  const auto file = directory / "out.raw";
  testing::EnvironmentGuard env;
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", file.string());
  int channels = 0;
  float rate = 0;
  {
    auto output = Output::open();
    if (!output) {
      std::filesystem::remove_all(directory);
      // `GTEST_SKIP` returns from the test, so the directory is removed first.
      GTEST_SKIP() << "no disk audio driver: " << output.error();
    }
    channels = output->channels();
    rate = output->rate();
    output->play(click_tones);
    ASSERT_TRUE(wait_until_silent(*output));
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<float> written;
  // Reads native floats one at a time until a read fails, so a trailing partial sample is dropped.
  for (float sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);) written.push_back(sample);
  std::filesystem::remove_all(directory);
  ASSERT_GT(channels, 0);

  // The click begins one frame before its first non-zero sample (its attack starts at 0).
  const auto first = std::ranges::find_if(written, [](float s) { return s != 0; });
  ASSERT_NE(first, written.end());
  // Rounds the first non-zero index down to its frame, then steps back one frame. For example,
  // with 2 channels, index 7 becomes 6 and then 4.
  const std::size_t start = static_cast<std::size_t>(first - written.begin()) / channels * channels - channels;
  // A fresh mixer replays the click at the device rate, and `sample` yields one value per frame
  // that every channel must equal exactly.
  Mixer reference;
  reference.add_sound(click_tones, rate);
  // 0.04 s is the span of the click that is compared.
  const std::size_t frames = sample_count(0.04F, rate);
  ASSERT_GE(written.size(), start + frames * channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float expected = reference.sample(rate);
    for (int channel = 0; channel < channels; ++channel)
      ASSERT_EQ(written[start + frame * channels + channel], expected) << "frame " << frame << " channel " << channel;
  }
  // The file may end right at the click's last frame, so the silence check runs only when more
  // samples follow.
  if (written.size() > start + frames * channels) {
    EXPECT_EQ(written[start + frames * channels], 0.0F) << "silence after the click";
  }
}

TEST(SoundOutput, UnknownDriverLeavesTheFrontEndSilent) {
  testing::EnvironmentGuard env;
  env.set("SDL_AUDIODRIVER", "no-such-driver");
  // Captures log records under the audio target, so the expected info line can be checked.
  testing::TargetLog log({"vexa_client::audio"});
  Audio audio;
  EXPECT_EQ(audio.output(), nullptr);
  EXPECT_TRUE(log.contains("info звука не будет: нет устройства вывода")) << log.text();
  // With no output, `play` and `device_removed` must be harmless no-ops.
  audio.play("click");  // silent: nothing happens
  audio.device_removed(1);
}

TEST(SoundOutput, FrontEndPlaysOnlyKnownNamesAndReportsALostDevice) {
  testing::EnvironmentGuard env;
  env.set("SDL_AUDIODRIVER", "dummy");
  Audio audio;
  ASSERT_NE(audio.output(), nullptr);
  // Names are matched exactly: "Click" and "boom" start no voice, and "pickup" does.
  audio.play("Click");
  audio.play("boom");
  EXPECT_EQ(audio.output()->voice_count(), 0u);
  audio.play("pickup");
  EXPECT_GE(audio.output()->voice_count(), 1u);

  // Logging is captured only from here on, so just the `device_removed` messages are checked.
  testing::TargetLog log({"vexa_client::audio::platform"});
  // An id that is not the output's device is ignored without a log line.
  audio.device_removed(audio.output()->device() + 1);
  EXPECT_EQ(log.text(), "");
  // Removing the output's own device logs a warning.
  audio.device_removed(audio.output()->device());
  EXPECT_TRUE(log.contains("warning звук: ")) << log.text();
}

}  // namespace
}  // namespace vexa_client::audio::platform
