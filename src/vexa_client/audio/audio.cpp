/*
 * Opens the platform output once, at construction, and forwards named recipes to it; each call
 * first checks `output_`, so after a failed open `play` and `device_removed` do nothing.
 */
#include "vexa_client/audio/audio.hpp"

#include "vexa_core/log.hpp"

namespace vexa_client::audio {

Audio::Audio() {
  auto opened = platform::Output::open();
  if (!opened) {
    vexa_core::log::logger("vexa_client::audio")->info("звука не будет: {}", opened.error());
    return;
  }
  output_.emplace(std::move(*opened));
}

void Audio::play(std::string_view name) {
  if (!output_) return;
  if (const auto tones = find_recipe(name)) output_->play(*tones);
}

void Audio::device_removed(std::uint32_t device) {
  // Only the device the open output reports as its own counts; the output is kept and only told of
  // the error.
  if (output_ && output_->device() == device) output_->report_error("устройство вывода отключено");
}

}  // namespace vexa_client::audio
