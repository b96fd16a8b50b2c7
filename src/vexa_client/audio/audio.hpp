#pragma once
// The sound front end the application holds: plays a sound by name, or stays
// silent when no output could be opened.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vexa_client/audio/platform/output.hpp"

namespace vexa_client::audio {

class Audio {
 public:
  // Tries to open the default output; a failure is logged and leaves it silent.
  Audio();
  explicit Audio(std::optional<platform::Output> output) : output_(std::move(output)) {}

  // Plays the named recipe; unknown names and a silent front end do nothing.
  void play(std::string_view name);

  // The audio service reports that a device went away; logged when it is ours.
  void device_removed(std::uint32_t device);

  platform::Output* output() { return output_ ? &*output_ : nullptr; }

 private:
  std::optional<platform::Output> output_;
};

}  // namespace vexa_client::audio
