// The GPU frame timer on the headless device: a measured frame's time arrives
// through a later poll, never by waiting in the frame; while a read-back is
// pending, frames go unmeasured and record nothing for the timer.

#include "vexa_render/timing/gpu_timer.hpp"

#include <gtest/gtest.h>

#include "../gpu_harness.hpp"

namespace vexa_render::timing {
namespace {

class GpuTimerOnDevice : public test::HeadlessGpu {
 protected:
  // One cleared pass carrying the timer's writes, then resolve and submit.
  void frame(GpuTimer& timer) {
    timer.begin_frame();
    gpu::CommandEncoder encoder = device().create_command_encoder("frame");
    const std::array attachments = {gpu::RenderPassColorAttachment{.view = surface_texture().create_view()}};
    encoder
        .begin_render_pass(
            {.label = "measured", .color_attachments = attachments, .timestamp_writes = timer.single_pass_writes()})
        .end();
    timer.resolve(encoder);
    queue().submit(encoder.finish());
    timer.after_submit();
  }

  gpu::Texture& surface_texture() {
    if (!target_) {
      target_ = device().create_texture(
          {.label = "target", .size = {width, height, 1}, .usage = gpu::TextureUsage::RenderAttachment});
    }
    return target_;
  }

 private:
  gpu::Texture target_;
};

TEST_F(GpuTimerOnDevice, MeasuresOneFrameAtATimeWithoutWaiting) {
  std::optional<GpuTimer> made = GpuTimer::create(device(), queue());
  ASSERT_TRUE(made.has_value()) << "the headless device has timestamp queries";
  GpuTimer& timer = *made;
  EXPECT_EQ(timer.last_ms(), std::nullopt);
  EXPECT_FALSE(timer.start_writes().has_value()) << "no frame begun yet";

  frame(timer);
  EXPECT_TRUE(timer.active());
  EXPECT_TRUE(timer.pending());
  // The next frame begins while the read-back is pending: not measured.
  timer.begin_frame();
  EXPECT_FALSE(timer.active());
  EXPECT_FALSE(timer.single_pass_writes().has_value());
  gpu::CommandEncoder encoder = device().create_command_encoder("unmeasured");
  timer.resolve(encoder);  // records nothing
  queue().submit(encoder.finish());
  timer.after_submit();  // asks for no second mapping (the layer would refuse one)
  EXPECT_TRUE(timer.pending());

  device().poll(true);  // tests may wait; the renderer polls without waiting
  EXPECT_FALSE(timer.pending());
  const std::optional<float> ms = timer.last_ms();
  ASSERT_TRUE(ms.has_value());
  EXPECT_GT(*ms, 0.0F);
  EXPECT_LT(*ms, 1000.0F);

  timer.begin_frame();
  EXPECT_TRUE(timer.active()) << "measured again once the result is in";
}

}  // namespace
}  // namespace vexa_render::timing
