#include "vexa_client/app/user_event.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace vexa_client {
namespace {

class UserEvents : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override {
    discard_user_events();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
};

TEST_F(UserEvents, ArrivesThroughTheQueueAndIsTakenOver) {
  ASSERT_TRUE(post_user_event(RendererFailed{"no device"}));
  SDL_Event event{};
  ASSERT_EQ(SDL_PollEvent(&event), 1);
  const auto taken = take_user_event(event);
  ASSERT_NE(taken, nullptr);
  ASSERT_TRUE(std::holds_alternative<RendererFailed>(*taken));
  EXPECT_EQ(std::get<RendererFailed>(*taken).text, "no device");

  SDL_Event other{};
  other.type = SDL_KEYDOWN;
  EXPECT_EQ(take_user_event(other), nullptr);
}

// The loop may end with the renderer's event still queued: LeakSanitizer
// fails this test if the event is not freed then.
TEST_F(UserEvents, EventsLeftWhenTheLoopEndsAreFreed) {
  ASSERT_TRUE(post_user_event(RendererFailed{std::string(200, 'x')}));
  ASSERT_TRUE(post_user_event(RendererReady{}));
  discard_user_events();
  SDL_Event event{};
  SDL_PumpEvents();
  EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

}  // namespace
}  // namespace vexa_client
