/*
 * Drives a two-query GPU timestamp measurement through a frame. The renderer calls begin_frame,
 * then attaches the writes from start_writes and end_writes (or single_pass_writes) to its passes.
 * It calls resolve before finishing the encoder and after_submit once the commands are submitted.
 * On an unmeasured frame each of these calls does nothing. The read-back callback and the timer
 * share TimerShared through a shared_ptr.
 */
#include "vexa_render/timing/gpu_timer.hpp"

namespace vexa_render::timing {
std::optional<GpuTimer> GpuTimer::create(const gpu::Device& device, const gpu::Queue& queue) {
  // Without timestamp-query support no timer is made, and callers hold an empty optional.
  if (!device.features().timestamp_query) return std::nullopt;
  GpuTimer timer;
  timer.queries_ = device.create_query_set({.label = "frame-timer", .count = 2});
  timer.resolve_buffer_ = device.create_buffer({.label = "timer-resolve",
                                                .size = timestamp_bytes,
                                                .usage = gpu::BufferUsage::QueryResolve | gpu::BufferUsage::CopySrc});
  timer.readback_buffer_ = device.create_buffer({.label = "timer-readback",
                                                 .size = timestamp_bytes,
                                                 .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  timer.shared_ = std::make_shared<TimerShared>();
  timer.period_ns_ = queue.timestamp_period();
  return timer;
}

// active_ is fixed for the whole frame, so the writes, resolve and after_submit all agree on
// whether this frame is measured.
void GpuTimer::begin_frame() { active_ = !pending(); }

std::optional<gpu::RenderPassTimestampWrites> GpuTimer::start_writes() const {
  if (!active_) return std::nullopt;
  // Start and end are separate descriptors, each naming one index, so the pair brackets every pass
  // drawn between the two passes that carry them.
  return gpu::RenderPassTimestampWrites{.query_set = queries_, .beginning_of_pass_write_index = 0};
}

std::optional<gpu::RenderPassTimestampWrites> GpuTimer::end_writes() const {
  if (!active_) return std::nullopt;
  return gpu::RenderPassTimestampWrites{.query_set = queries_, .end_of_pass_write_index = 1};
}

std::optional<gpu::RenderPassTimestampWrites> GpuTimer::single_pass_writes() const {
  if (!active_) return std::nullopt;
  return gpu::RenderPassTimestampWrites{
      .query_set = queries_, .beginning_of_pass_write_index = 0, .end_of_pass_write_index = 1};
}

void GpuTimer::resolve(gpu::CommandEncoder& encoder) const {
  if (!active_) return;
  // Queries 0 and 1 are resolved as two u64 values, then copied into the mappable buffer. That
  // buffer's MapRead usage is combined only with CopyDst.
  encoder.resolve_query_set(queries_, 0, 2, resolve_buffer_, 0);
  encoder.copy_buffer_to_buffer(resolve_buffer_, 0, readback_buffer_, 0, timestamp_bytes);
}

void GpuTimer::after_submit() {
  if (!active_) return;
  // Pending is set before the map request, so each later begin_frame skips measuring until the
  // callback clears it. The callback captures its own shared_ptr copy and the tick period.
  shared_->pending.store(true, std::memory_order_release);
  readback_buffer_.map_read_async(
      0, timestamp_bytes,
      [shared = shared_, period = period_ns_](std::expected<std::span<const std::byte>, gpu::MapError> mapped) {
        store_readback(*shared, period, mapped);
      });
}

}  // namespace vexa_render::timing
