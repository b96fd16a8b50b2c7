/*
 * Creates one GpuTimer per named pass and forwards each frame's cycle to all of them in order:
 * begin_frame, timestamp writes while the passes are recorded, resolve into the encoder,
 * after_submit, and last_ms to read results once they are delivered.
 */
#include "vexa_render/renderer/pass_timers.hpp"

namespace vexa_render::renderer {

std::optional<PassTimers> PassTimers::create(const gpu::Device& device, const gpu::Queue& queue) {
  PassTimers timers;
  // One timer per entry in pass_names, in order, so a Pass value cast to size_t indexes timers_.
  for (std::size_t i = 0; i < pass_names.size(); ++i) {
    auto timer = timing::GpuTimer::create(device, queue);
    // If any timer cannot be created, the whole set is abandoned.
    if (!timer) return std::nullopt;
    timers.timers_.push_back(std::move(*timer));
  }
  return timers;
}

void PassTimers::begin_frame() {
  for (timing::GpuTimer& timer : timers_) timer.begin_frame();
}

std::optional<gpu::RenderPassTimestampWrites> PassTimers::writes(Pass pass, bool first, bool last) const {
  const timing::GpuTimer& timer = timers_[static_cast<std::size_t>(pass)];
  // A pass that runs once gets both start and end writes. Over several runs, the first writes the
  // start and the last writes the end. Runs in between get none.
  if (first && last) return timer.single_pass_writes();
  if (first) return timer.start_writes();
  if (last) return timer.end_writes();
  return std::nullopt;
}

void PassTimers::resolve(gpu::CommandEncoder& encoder) const {
  for (const timing::GpuTimer& timer : timers_) timer.resolve(encoder);
}

void PassTimers::after_submit() {
  for (timing::GpuTimer& timer : timers_) timer.after_submit();
}

PassTimes PassTimers::last_ms() const {
  PassTimes result{};
  for (std::size_t i = 0; i < timers_.size(); ++i) result[i] = timers_[i].last_ms();
  return result;
}

}  // namespace vexa_render::renderer
