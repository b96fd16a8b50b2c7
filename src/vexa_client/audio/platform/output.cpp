#include "vexa_client/audio/platform/output.hpp"

#include <SDL.h>

#include <cassert>
#include <utility>

#include "vexa_core/log.hpp"

namespace vexa_client::audio::platform {
namespace {

constexpr const char* log_target = "vexa_client::audio::platform";

// Used when the service cannot tell the device's own format; the device may
// still change both when it opens.
constexpr int fallback_rate = 48000;
constexpr int fallback_channels = 2;

// Runs on the audio service's real-time thread: one lock for the whole buffer,
// no allocation, no logging.
void fill_callback(void* user, Uint8* stream, int length) {
  auto& shared = *static_cast<SharedMixer*>(user);
  const std::span<float> samples(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length) / sizeof(float));
  std::lock_guard lock(shared.mutex);
  fill_frames(shared.mixer, shared.rate, shared.channels, samples);
}

// The default device's own rate and channel count, when the service can tell.
void ask_default_format(SDL_AudioSpec& wanted) {
#if SDL_VERSION_ATLEAST(2, 24, 0)
  char* name = nullptr;
  SDL_AudioSpec device_default{};
  if (SDL_GetDefaultAudioInfo(&name, &device_default, 0) == 0) {
    SDL_free(name);
    if (device_default.freq > 0) wanted.freq = device_default.freq;
    if (device_default.channels > 0) wanted.channels = device_default.channels;
    return;
  }
  vexa_core::log::logger(log_target)->debug("формат устройства по умолчанию неизвестен: {}", SDL_GetError());
#else
  (void)wanted;
#endif
}

}  // namespace

std::expected<Output, std::string> Output::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    vexa_core::log::logger(log_target)->debug("звуковая подсистема: {}", SDL_GetError());
    return std::unexpected(std::string("нет устройства вывода"));
  }
  auto shared = std::make_unique<SharedMixer>();

  SDL_AudioSpec wanted{};
  wanted.freq = fallback_rate;
  wanted.channels = fallback_channels;
  ask_default_format(wanted);
  wanted.format = AUDIO_F32SYS;
  wanted.samples = 0;  // the service's default buffer size
  wanted.callback = fill_callback;
  wanted.userdata = shared.get();

  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::unexpected(std::move(error));
  }
  // The format was not allowed to change: the service converts if the device needs it.
  assert(obtained.format == AUDIO_F32SYS);
  shared->rate = static_cast<float>(obtained.freq);
  shared->channels = obtained.channels;
  SDL_PauseAudioDevice(device, 0);
  return Output(device, std::move(shared));
}

Output::Output(std::uint32_t device, std::unique_ptr<SharedMixer> shared)
    : device_(device), shared_(std::move(shared)) {}

Output::Output(Output&& other) noexcept : device_(std::exchange(other.device_, 0)), shared_(std::move(other.shared_)) {}

Output& Output::operator=(Output&& other) noexcept {
  if (this != &other) {
    close();
    device_ = std::exchange(other.device_, 0);
    shared_ = std::move(other.shared_);
  }
  return *this;
}

Output::~Output() { close(); }

void Output::close() {
  if (device_ == 0) return;
  // Closing waits for a running callback, so the shared mixer outlives it.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
}

void Output::play(std::span<const Tone> tones) {
  std::lock_guard lock(shared_->mutex);
  shared_->mixer.add_sound(tones, shared_->rate);
}

void Output::report_error(std::string_view error) const { vexa_core::log::logger(log_target)->warn("звук: {}", error); }

std::size_t Output::voice_count() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->mixer.voices.size();
}

}  // namespace vexa_client::audio::platform
