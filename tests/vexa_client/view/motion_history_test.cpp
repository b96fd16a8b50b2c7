// Last frame's model matrices, looked up by piece while this frame records its own.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "vexa_client/view/world_draw_list.hpp"

namespace {

using vexa_client::view::MotionHistory;

glm::mat4 at(float x) { return glm::translate(glm::mat4(1.0F), glm::vec3(x, 0.0F, 0.0F)); }

TEST(MotionHistory, GivesEachPieceItsMatrixOfTheFrameBefore) {
  MotionHistory history;
  EXPECT_EQ(history.find_previous(7), nullptr);  // nothing drawn yet

  for (const std::uint64_t key : {9u, 3u, 7u}) history.record(key, at(static_cast<float>(key)));
  EXPECT_EQ(history.find_previous(7), nullptr) << "this frame's matrices are not the previous ones yet";
  history.end_frame();
  for (const std::uint64_t key : {3u, 7u, 9u}) {
    ASSERT_NE(history.find_previous(key), nullptr) << key;
    EXPECT_EQ(*history.find_previous(key), at(static_cast<float>(key))) << key;
  }
  EXPECT_EQ(history.find_previous(8), nullptr);

  // Next frame: a piece drawn twice keeps its later matrix; one not drawn is forgotten.
  history.record(7, at(70.0F));
  history.record(3, at(30.0F));
  history.record(7, at(71.0F));
  history.end_frame();
  ASSERT_NE(history.find_previous(7), nullptr);
  EXPECT_EQ(*history.find_previous(7), at(71.0F));
  EXPECT_EQ(*history.find_previous(3), at(30.0F));
  EXPECT_EQ(history.find_previous(9), nullptr);
  EXPECT_TRUE(history.current.empty());
}

}  // namespace
