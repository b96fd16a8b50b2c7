#pragma once
// The sound output: a stream on the system's default output device in 32-bit
// float samples, fed by a mixer shared with the audio service's thread.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "vexa_client/audio/platform/mixer.hpp"

namespace vexa_client::audio::platform {

// What the audio thread and the main thread share.
struct SharedMixer {
  std::mutex mutex;
  Mixer mixer;
  float rate = 48000;
  int channels = 2;
};

class Output {
 public:
  // Opens and starts the default device at its own rate and channel count;
  // the error is a text for the log.
  static std::expected<Output, std::string> open();

  Output(Output&& other) noexcept;
  Output& operator=(Output&& other) noexcept;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();  // stops the stream

  // Adds the tones as voices unless voice_limit or more voices sound already.
  void play(std::span<const Tone> tones);

  // A failure the audio service reported for the running stream; logged, and
  // playing goes on as far as the service allows.
  void report_error(std::string_view error) const;

  float rate() const { return shared_->rate; }
  int channels() const { return shared_->channels; }
  std::uint32_t device() const { return device_; }
  std::size_t voice_count() const;

 private:
  Output(std::uint32_t device, std::unique_ptr<SharedMixer> shared);
  void close();

  std::uint32_t device_ = 0;  // the audio service's device id; 0 when moved from
  std::unique_ptr<SharedMixer> shared_;
};

}  // namespace vexa_client::audio::platform
