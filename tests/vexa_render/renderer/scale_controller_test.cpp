#include "vexa_render/renderer/scale_controller.hpp"

#include <gtest/gtest.h>

namespace vexa_render::renderer {
namespace {

// Feeds `frames` frames of `frame_ms` each (and a GPU time when given) and
// returns the scale after them, applying every change the controller asks for.
struct Feed {
  ScaleController controller;
  float time = 0.0F;
  float scale = 1.0F;
  int changes = 0;

  void frames(int count, float frame_ms, std::optional<float> gpu_ms, bool auto_scale = true) {
    for (int i = 0; i < count; ++i) {
      time += frame_ms / 1000.0F;
      if (const auto next = update_scale(controller, time, gpu_ms, scale, auto_scale)) {
        scale = *next;
        ++changes;
      }
    }
  }
};

TEST(ScaleControllerGpuMode, AimsAtEightMillisecondsWithHysteresis) {
  Feed slow_gpu_fast_frames;
  slow_gpu_fast_frames.frames(400, 16.0F, 16.0F);  // lowering waits for frames of 18.5 ms
  EXPECT_EQ(slow_gpu_fast_frames.scale, 1.0F);

  Feed slow;
  slow.frames(119, 20.0F, 16.0F);
  EXPECT_EQ(slow.scale, 1.0F);  // a full window first
  slow.frames(1, 20.0F, 16.0F);
  EXPECT_EQ(slow.scale, 0.5F);  // ideal 0.707 floors to 0.5
  EXPECT_EQ(slow.controller.count, 0U);

  Feed fine;
  fine.frames(400, 16.0F, 6.0F);  // ideal 1.155: candidate 1.0, no change
  EXPECT_EQ(fine.scale, 1.0F);
  EXPECT_EQ(fine.changes, 0);

  Feed fast;
  fast.frames(120, 5.0F, 2.0F);  // ideal 2.0, candidate clamped to 1.5
  EXPECT_EQ(fast.scale, 1.5F);

  Feed off;
  off.frames(400, 30.0F, 30.0F, false);
  EXPECT_EQ(off.scale, 1.0F);
}

TEST(ScaleControllerFrameTimeMode, ReducesOnceAndGivesUpWhenItDidNotHelp) {
  Feed run;
  run.frames(120, 25.0F, std::nullopt);
  EXPECT_EQ(run.scale, 0.75F);
  EXPECT_EQ(run.controller.fallback_state, 1);
  run.frames(120, 25.0F, std::nullopt);  // still above 22.5 ms: undone, for good
  EXPECT_EQ(run.scale, 1.0F);
  EXPECT_EQ(run.controller.fallback_state, 2);
  run.frames(600, 40.0F, std::nullopt);
  EXPECT_EQ(run.scale, 1.0F);

  Feed helped;
  helped.frames(120, 25.0F, std::nullopt);
  helped.frames(120, 15.0F, std::nullopt);  // faster by more than 10%: kept
  EXPECT_EQ(helped.scale, 0.75F);
  EXPECT_EQ(helped.controller.fallback_state, 0);

  Feed floor;
  floor.scale = 0.5F;
  floor.frames(600, 40.0F, std::nullopt);
  EXPECT_EQ(floor.scale, 0.5F);
}

TEST(ScaleControllerFrameTime, StepsAreClampedToAQuarterSecond) {
  ScaleController controller;
  EXPECT_FALSE(update_scale(controller, 100.0F, std::nullopt, 1.0F, true));
  EXPECT_EQ(controller.smoothed_frame_ms, 250.0F);
  EXPECT_EQ(controller.last_time, 100.0F);
  EXPECT_FALSE(update_scale(controller, 50.0F, std::nullopt, 1.0F, true));  // time went back: dt 0
  EXPECT_NEAR(controller.smoothed_frame_ms, 237.5F, 1e-3F);
}

}  // namespace
}  // namespace vexa_render::renderer
