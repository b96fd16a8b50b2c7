#pragma once
// Measures how long the GPU spends on the scene part of a frame with two
// timestamp queries, never making the CPU wait: the result is mapped
// asynchronously and arrives in a later non-blocking device poll. At most one
// measurement is in flight; frames that begin while it is pending go
// unmeasured.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"

namespace vexa_render::timing {

// The two resolved timestamps: start then end, little-endian u64 ticks.
inline constexpr std::uint64_t timestamp_bytes = 16;

// What the read-back callback shares with the timer: the only cross-thread
// data of the renderer. One writer at a time by construction.
struct TimerShared {
  std::atomic<bool> pending{false};
  std::atomic<std::uint32_t> last_bits{0};  // f32 bits of the last time in ms; 0 = nothing measured
};

// The read-back callback's work: on success the two little-endian u64 ticks
// (start, end) become milliseconds (0 when the end is before the start); on
// failure the last time stays. Pending is cleared either way.
void store_readback(TimerShared& shared, float period_ns,
                    const std::expected<std::span<const std::byte>, gpu::MapError>& mapped);

// The last measured time in ms, or nothing while the stored bits are all zero.
std::optional<float> last_ms(const TimerShared& shared);

class GpuTimer {
 public:
  // A timer, or nothing when the device has no timestamp queries.
  static std::optional<GpuTimer> create(const gpu::Device& device, const gpu::Queue& queue);

  // Before the frame's passes: the frame is measured unless a read-back is pending.
  void begin_frame();
  bool active() const { return active_; }

  // Timestamp writes for the first measured pass (start) and the last (end);
  // nothing when the frame is not measured.
  std::optional<gpu::RenderPassTimestampWrites> start_writes() const;
  std::optional<gpu::RenderPassTimestampWrites> end_writes() const;
  // Both writes on one pass, to measure that pass alone.
  std::optional<gpu::RenderPassTimestampWrites> single_pass_writes() const;

  // After the last pass, before the encoder is finished: resolves both queries
  // and copies them to the read-back buffer.
  void resolve(gpu::CommandEncoder& encoder) const;
  // Right after submitting: asks for the asynchronous read mapping.
  void after_submit();

  std::optional<float> last_ms() const { return timing::last_ms(*shared_); }
  bool pending() const { return shared_->pending.load(std::memory_order_acquire); }

 private:
  GpuTimer() = default;

  gpu::QuerySet queries_;
  gpu::Buffer resolve_buffer_;
  gpu::Buffer readback_buffer_;
  // Held by the callback too, so a mapping that completes after the timer is
  // gone writes into live memory.
  std::shared_ptr<TimerShared> shared_;
  float period_ns_ = 1.0F;
  bool active_ = false;
};

}  // namespace vexa_render::timing
